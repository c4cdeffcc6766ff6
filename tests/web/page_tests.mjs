// The browser page against the native programs: every program runs on the same key script,
// clock and empty drives natively (headless) and in the page in headless Chromium; the final
// text grid and the sound log must agree byte for byte, the final picture pixel for pixel,
// and the utilities' line character for character. Then the page's answers to bad input.
//
// node tests/web/page_tests.mjs BIN_FOLDER WWW_FOLDER
import { spawnSync } from 'node:child_process';
import {
    cpSync,
    existsSync,
    mkdirSync,
    mkdtempSync,
    readFileSync,
    rmSync,
    writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Browser } from './browser.mjs';
import { readPng, firstDifference } from './png.mjs';
import { serveFolder } from '../../web/serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const source = join(here, '..', '..');
const [binFolder, wwwFolder] = process.argv.slice(2).map((folder) => resolve(folder));
const kClock = '1994-05-31 06:22:00';
const kRunTimeoutMs = 120000;

// The menu's programs, as the native menu lists them. A program's script is one of
// tests/web/scripts where there is one, else the gallery's, which reaches its main paths;
// a utility runs with a setting, natively and as the page's address gives it.
const kUtilities = {
    dosver: { settings: { DOSTEN_DOS_VERSION: '3.30' }, address: 'dos=3.30' },
    pctype: { settings: { DOSTEN_BIOS: 'model=FE' }, address: 'bios=model%3DFE' },
};
function testCaseOf(program) {
    if (kUtilities[program]) return { program, utility: true, ...kUtilities[program] };
    const own = `tests/web/scripts/${program}.keys`;
    return { program, script: existsSync(join(source, own)) ? own : `docs/keys/${program}.keys` };
}
const kMenu = spawnSync(join(binFolder, 'dosten'), ['--list'], { encoding: 'utf8' }).stdout;
const kCases = kMenu
    .split('\n')
    .filter((line) => line.trim())
    .map((line) => testCaseOf(line.trim().split(/\s+/)[0]));

// The menu, listing every program the native menu lists.
const kMenuShown = `document.querySelectorAll("#programs a").length === ${kCases.length} && !document.getElementById("menu").hidden`;
// The menu at the page's own address, as Back leaves it.
const kMenuAtItsAddress =
    '!document.getElementById("menu").hidden && document.title === "dosten" && location.search === ""';

// The page's answers to bad input: [what, address, the message must match].
const kBadInput = [
    ['an unknown program', 'program=chess', /no program called "chess"/],
    [
        'a malformed key script',
        'program=worm&script=' + encodeURIComponent('jump 3\n'),
        /script:1: unknown command "jump"/,
    ],
    ['a malformed setting', 'program=worm&pace=fast', /pace: bad value "fast"/],
    [
        'an unknown address parameter',
        'program=worm&colour=red',
        /unknown address parameter "colour"/,
    ],
    ...['constructor', 'toString', '__proto__'].map((name) => [
        `"${name}" as a parameter`,
        `program=worm&${name}=1`,
        new RegExp(`unknown address parameter "${name}"`),
    ]),
];

// A file of the page's drives as IndexedDB holds it (the drives' store), or null.
function storedFile(page, path) {
    return page
        .evaluate(
            `new Promise((resolve) => {
    const opened = indexedDB.open('/dosten');
    opened.onerror = () => resolve(null);
    opened.onsuccess = () => {
      const db = opened.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) { resolve(null); return; }
      const got = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(${JSON.stringify(path)});
      got.onsuccess = () => resolve(got.result && got.result.contents ? Array.from(got.result.contents) : null);
      got.onerror = () => resolve(null);
    };
  })`,
        )
        .then((bytes) => (bytes ? Buffer.from(bytes).toString('latin1') : null));
}

// A painter drawing: its picture file's name, then the pen down through `steps` steps
// around a square, and Enter, which writes the file and leaves.
function drawing(name, steps) {
    const side = Math.ceil(steps / 4);
    const moves = ['right', 'down', 'left', 'up']
        .flatMap((direction) => Array(side).fill(direction))
        .slice(0, steps);
    return `type ${name}\\r\nkey ${moves.join(' ')}\nkey enter\n`;
}

// A folder of its own for what the page downloads.
async function downloadsInto(browser, page, name) {
    const folder = join(scratch, name);
    mkdirSync(folder, { recursive: true });
    await browser.send('Browser.setDownloadBehavior', {
        behavior: 'allow',
        downloadPath: folder,
        browserContextId: page.browserContextId,
    });
    return folder;
}

// Waits up to ten seconds for the download of `file` to land.
async function waitForDownload(file) {
    for (let i = 0; i < 100 && !existsSync(file); ++i) await new Promise((r) => setTimeout(r, 100));
}

// The page's own behaviour: files kept across a reload, what a reload does to a drawing in
// progress, the missing host shell, and a painter picture downloaded as PNG.
async function pageBehaviour(browser, base) {
    {
        const page = await browser.open(base + '/index.html', { isolated: true });
        await page.waitFor('!document.getElementById("menu").hidden', 20000);
        const drawn = await typedRun(
            page,
            base + '/index.html?program=painter&speed=turbo',
            drawing('house', 40),
        );
        await page.send('Page.reload');
        const listed = await page.waitFor(
            'document.getElementById("pictures").textContent.includes("house.pcx")',
            20000,
        );
        const stored = await storedFile(page, '/dosten/c/house.pcx');
        const problems = [];
        if (!drawn) problems.push('painter did not end on its keys');
        if (!listed) problems.push('after the reload the menu does not list house.pcx');
        if (!stored || !stored.startsWith('r1r1'))
            problems.push(
                'IndexedDB does not hold the picture: ' +
                    JSON.stringify(stored && stored.slice(0, 40)),
            );
        report("painter's picture outlives a reload of the page", problems);

        // The PNG download is painter-replay's picture of the file.
        const downloads = await downloadsInto(browser, page, 'downloads');
        await page.evaluate(
            '[...document.querySelectorAll("#pictures button")].find((b) => b.textContent === "as PNG").click()',
        );
        const downloaded = join(downloads, 'house.png');
        await waitForDownload(downloaded);
        const pcx = join(scratch, 'house.pcx');
        writeFileSync(pcx, Buffer.from(stored || '', 'latin1'));
        const replayed = join(scratch, 'house-native.png');
        const replay = spawnSync(join(binFolder, 'painter-replay'), [pcx, replayed]);
        const pngProblems = [];
        if (!existsSync(downloaded)) pngProblems.push('no house.png was downloaded');
        else if (replay.status !== 0) pngProblems.push('painter-replay failed: ' + replay.stderr);
        else {
            const difference = firstDifference(
                readPng(readFileSync(replayed)),
                readPng(readFileSync(downloaded)),
            );
            if (difference)
                pngProblems.push("the PNG differs from painter-replay's at " + difference);
        }
        report('a painter picture downloads as painter-replay draws it', pngProblems);
        await page.close();
    }
    {
        // Every run's replay downloads as a file; dropped on a page of its own (no key script
        // there) it plays the run again, to the same last screen.
        const script = 'key space\npolls 30\nkey f9\npolls 20\nkey f10\npolls 10\n';
        const recordedPage = await browser.open(
            base +
                '/index.html?program=worm&speed=turbo&dump=1&script=' +
                encodeURIComponent(script),
            { isolated: true },
        );
        await recordedPage.waitFor('document.title === "dosten: done"', kRunTimeoutMs);
        const recorded = await recordedPage.evaluate(
            'document.getElementById("final-text").textContent',
        );
        const downloads = await downloadsInto(browser, recordedPage, 'replays');
        await recordedPage.evaluate(
            '[...document.querySelectorAll("#replay-list li")].find((l) => l.textContent.startsWith("the last run of worm")).querySelector("button").click(); true',
        );
        const downloaded = join(downloads, 'worm.replay');
        await waitForDownload(downloaded);
        await recordedPage.close();
        const problems = [];
        const text = existsSync(downloaded) ? readFileSync(downloaded, 'utf8') : '';
        if (!text.startsWith('dosten-replay 1\nprogram worm 1\n'))
            problems.push('no replay of worm was downloaded: ' + JSON.stringify(text.slice(0, 40)));
        const page = await browser.open(base + '/index.html?dump=1', { isolated: true });
        await page.waitFor('!document.getElementById("menu").hidden', 20000);
        await page.evaluate(`(() => {
      const data = new DataTransfer();
      data.items.add(new File([${JSON.stringify(text)}], 'worm.replay'));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
      return true;
    })()`);
        if (!(await page.waitFor('document.title === "dosten: done"', kRunTimeoutMs)))
            problems.push('the dropped replay did not play to its end');
        const played = await page.evaluate('document.getElementById("final-text").textContent');
        if (
            !recorded.includes('\u2592') &&
            !recorded.includes('\u2591') &&
            !recorded.includes('\u2593')
        )
            problems.push(
                'the recorded run shows no field: ' + JSON.stringify(recorded.slice(0, 80)),
            );
        if (played !== recorded)
            problems.push('the dropped replay ends on another screen than the recorded run');
        report(
            "a run's replay downloads, and the file dropped on the page plays it again",
            problems,
        );
        await page.close();
    }
    {
        // Reloaded while drawing: the pen's pending steps are written first.
        const script = 'type pic\\r\nkey right right right\ntype -\nkey space\nkey down down\n';
        const page = await browser.open(base + '/index.html?program=painter&speed=turbo', {
            isolated: true,
        });
        await page.waitFor('document.title === "dosten: painter"', 20000);
        await typeKeys(page, script);
        await new Promise((r) => setTimeout(r, 1000));
        await page.send('Page.navigate', { url: base + '/index.html' });
        await page.waitFor('!document.getElementById("menu").hidden', 20000);
        const stored = await storedFile(page, '/dosten/c/pic.pcx');
        const want = 'r1r1r1\r\n bm 163, 100 \r\nd1d1\r\n';
        report(
            'a reload while painter draws writes the pending steps first',
            stored === want
                ? []
                : [
                      'the picture file holds ' +
                          JSON.stringify(stored) +
                          ', not ' +
                          JSON.stringify(want),
                  ],
        );
        await page.close();
    }
    {
        // A program chosen from the menu has its own address, and Back ends it for the menu.
        const page = await browser.open(base + '/index.html', { isolated: true });
        await page.waitFor(
            `document.querySelectorAll("#programs a").length === ${kCases.length}`,
            20000,
        );
        await page.evaluate(
            'document.querySelector("#programs a[href=\'?program=worm\']").click(); true',
        );
        const opened = await page.waitFor(
            'document.title === "dosten: worm" && location.search === "?program=worm"',
            20000,
        );
        await page.evaluate('history.back(); true');
        const back = await page.waitFor(kMenuAtItsAddress, 20000);
        report('a program opened from the menu has its address, and Back gives the menu', [
            ...(opened ? [] : ['worm did not open at ?program=worm']),
            ...(back ? [] : ['Back did not give the menu']),
        ]);
        // Forward after Back shows what the address names again, and Back once more the menu.
        await page.evaluate('history.forward(); true');
        const forward = await page.waitFor(
            'document.title === "dosten: worm" && location.search === "?program=worm" && !document.getElementById("player").hidden',
            20000,
        );
        await page.evaluate('history.back(); true');
        const backAgain = await page.waitFor(kMenuAtItsAddress, 20000);
        report(
            'Forward after Back runs the program the address names, and Back gives the menu again',
            [
                ...(forward ? [] : ['Forward did not run worm at ?program=worm']),
                ...(backAgain ? [] : ['Back did not give the menu again']),
            ],
        );
        await page.close();
    }
    {
        // The page's Pause and Ctrl+Break buttons do what Alt+Pause and Ctrl+Break do.
        const page = await browser.open(base + '/index.html?program=worm', { isolated: true });
        await page.waitFor('document.title === "dosten: worm"', 20000);
        await page.evaluate('document.getElementById("pause").click(); true');
        const paused = await page.waitFor(
            'document.getElementById("note").textContent.startsWith("(paused")',
            10000,
        );
        await page.evaluate('document.getElementById("break").click(); true');
        const ended = await page.waitFor('!document.getElementById("menu").hidden', 10000);
        report('the Pause and Ctrl+Break buttons pause and end the program', [
            ...(paused ? [] : ['no pause note']),
            ...(ended ? [] : ['Ctrl+Break did not end the program']),
        ]);
        await page.close();
    }
    {
        // The screenshot button saves the 4:3 picture as shown.
        const page = await browser.open(base + '/index.html?program=worm', {
            isolated: true,
            width: 1000,
            height: 900,
        });
        await page.waitFor('performance.getEntriesByName("dosten-first-frame").length > 0', 20000);
        const downloads = await downloadsInto(browser, page, 'shots');
        await page.evaluate('document.getElementById("shot").click(); true');
        const shot = join(downloads, 'worm.png');
        await waitForDownload(shot);
        const problems = [];
        if (!existsSync(shot)) {
            problems.push('no worm.png was downloaded');
        } else {
            const { width, height, rgb } = readPng(readFileSync(shot));
            if (Math.abs(width * 3 - height * 4) > 4)
                problems.push(`the screenshot is ${width}x${height}, not 4:3`);
            if (!rgb.some((value) => value !== 0)) problems.push('the screenshot is black');
        }
        report('the screenshot button saves the 4:3 picture', problems);
        await page.close();
    }
    {
        const script = 'type r\ntype \\r\ntype ls\\r\n';
        const web = await pageRun(
            browser,
            base,
            'program=lister&speed=turbo&dump=1&script=' + encodeURIComponent(script),
        );
        report(
            'a command for the host shell answers "Bad command or file name"',
            web.text.includes('Bad command or file name')
                ? []
                : ['the final screen does not say so'],
        );
    }
}

// The window's keys as --help lists them: the keys of each row, in the table's order.
function nativeWindowKeys() {
    const help = spawnSync(join(binFolder, 'worm'), ['--help'], { encoding: 'utf8' }).stdout;
    const rows = help.split('Keys of the window')[1].split('\n\n')[0].split('\n').slice(1);
    return rows
        .filter((line) => /^ {2}\S/.test(line))
        .map((line) => line.trim().split(/\s{2,}/)[0]);
}

// The menu lists every key of the window, the bar's controls name the keys that do what they
// do, and the screenshot keys download the picture as the Screenshot button does.
async function windowKeys(browser, base) {
    const table = nativeWindowKeys();
    const menu = await browser.open(base + '/index.html', { isolated: true });
    await menu.waitFor(kMenuShown, 20000);
    const listed = await menu.evaluate(
        '[...document.querySelectorAll("#window-keys kbd")].map((term) => term.textContent)',
    );
    await menu.close();
    const problems = [];
    if (table.length === 0) problems.push('worm --help lists no window keys');
    for (const keys of table)
        if (!listed.includes(keys)) problems.push(`the menu does not list ${keys}`);
    for (const keys of listed)
        if (!table.includes(keys)) problems.push(`the menu lists ${keys}, no key of the window`);
    const controls = [
        ['pause', 'Alt+Pause'],
        ['fullscreen', 'Alt+Enter, F11'],
        ['shot', 'Ctrl+F5, PrintScreen'],
    ];
    const page = await browser.open(base + '/index.html?program=worm', { isolated: true });
    await page.waitFor('performance.getEntriesByName("dosten-first-frame").length > 0', 20000);
    for (const [id, keys] of controls) {
        for (const key of keys.split(', '))
            if (!table.some((row) => row.split(', ').includes(key)))
                problems.push(`${key} is no key of the window`);
        const title = await page.evaluate(`document.getElementById(${JSON.stringify(id)}).title`);
        if (!title.includes(`(${keys})`))
            problems.push(`#${id}'s title "${title}" does not name ${keys}`);
    }
    await page.evaluate(
        'document.addEventListener("keydown", (e) => window.prevented.push(e.defaultPrevented)); true',
    );
    for (const [name, code, modifiers, virtualKey] of [
        ['Ctrl+F5', 'F5', 2, 116],
        ['PrintScreen', 'PrintScreen', 0, 44],
    ]) {
        const downloads = await downloadsInto(browser, page, 'shot-' + code);
        await page.evaluate(
            'window.prevented = []; document.getElementById("screen").focus(); true',
        );
        const event = { code, key: code, modifiers, windowsVirtualKeyCode: virtualKey };
        await page.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...event });
        await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
        const shot = join(downloads, 'worm.png');
        await waitForDownload(shot);
        if (!existsSync(shot)) problems.push(`${name} downloaded no worm.png`);
        if ((await page.evaluate('JSON.stringify(window.prevented)')) !== '[true]')
            problems.push(`${name} reached the browser`);
    }
    await page.close();
    report(
        "the menu lists the window's keys, the controls name theirs, and the screenshot keys download the picture",
        problems,
    );
}

// The utilities' line in sight when chosen from the menu, scrolled to as a user scrolls to
// its link.
async function utilitiesFromTheMenu(browser, base) {
    const page = await browser.open(base + '/index.html', {
        isolated: true,
        width: 800,
        height: 600,
    });
    await page.waitFor(kMenuShown, 20000);
    for (const program of ['dosver', 'pctype']) {
        await page.evaluate(
            `document.querySelector("#programs a[href='?program=${program}']").scrollIntoView(); true`,
        );
        await page.evaluate(
            `document.querySelector("#programs a[href='?program=${program}']").click(); true`,
        );
        const ran = await page.waitFor(
            `document.getElementById('menu-output').textContent.startsWith('${program}: ') && !document.getElementById('menu').hidden`,
            20000,
        );
        // The browser's own scrolling after Back, if any, comes with the next frame.
        await page.evaluate(
            'new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true))))',
        );
        const shown = await page.evaluate(`(() => {
      const line = document.getElementById('menu-output');
      const box = line.getBoundingClientRect();
      return { text: line.textContent, inSight: box.height > 0 && box.top >= 0 && box.bottom <= innerHeight };
    })()`);
        const problems = [];
        if (!ran) problems.push(program + ' did not end');
        if (!shown.text.startsWith(program + ': '))
            problems.push('the line is ' + JSON.stringify(shown.text));
        if (!shown.inSight) problems.push('the line is not in sight');
        report(`${program} chosen from the menu answers in sight`, problems);
    }
    await page.close();
}

// Opened from disk, where browsers run no module scripts, the page says how to serve it.
async function openedFromDisk(browser) {
    const page = await browser.open('file://' + join(wwwFolder, 'index.html'), { isolated: true });
    const said = await page.waitFor(
        '!document.getElementById("from-disk").hidden && document.getElementById("from-disk").textContent.includes("./run --web")',
        20000,
    );
    report(
        'opened from disk, the page says how to serve it',
        said ? [] : ['the page does not say so'],
    );
    await page.close();
}

// The room the browser gives the page's origin from now on: its own limit on what IndexedDB
// takes, and the remaining quota it reports to the page.
async function setStorageRoom(page, room) {
    const origin = new URL(await page.evaluate('location.href')).origin;
    if (page.roomScript)
        await page.send('Page.removeScriptToEvaluateOnNewDocument', {
            identifier: page.roomScript,
        });
    page.roomScript = null;
    if (room === null) {
        await page.send('Storage.overrideQuotaForOrigin', { origin });
        return;
    }
    const { usage } = await page.evaluate('navigator.storage.estimate()');
    await page.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: usage + room });
    const { identifier } = await page.send('Page.addScriptToEvaluateOnNewDocument', {
        source: `{
    const estimate = navigator.storage.estimate.bind(navigator.storage);
    navigator.storage.estimate = () => estimate().then((e) => ({ ...e, quota: e.usage + ${room} }));
  }`,
    });
    page.roomScript = identifier;
}

// The page navigated to the address; resolves when the run is done.
async function navigateRun(page, address) {
    await page.send('Page.navigate', { url: address });
    return page.waitFor('document.title === "dosten: done"', kRunTimeoutMs);
}

// A record put into the page's drives as IndexedDB holds them, for the next load; `record`
// is its JavaScript source.
function storeRecord(page, path, record) {
    return page.evaluate(`new Promise((resolve) => {
    const opened = indexedDB.open('/dosten');
    opened.onsuccess = () => {
      const transaction = opened.result.transaction('FILE_DATA', 'readwrite');
      transaction.objectStore('FILE_DATA').put(${record}, ${JSON.stringify(path)});
      transaction.oncomplete = () => { opened.result.close(); resolve(true); };
      transaction.onabort = () => { opened.result.close(); resolve(false); };
    };
    opened.onerror = () => resolve(false);
  })`);
}

function storeFile(page, path, bytes) {
    return storeRecord(
        page,
        path,
        `{ timestamp: new Date(), mode: 0o100644, contents: new Uint8Array(${JSON.stringify([...bytes])}) }`,
    );
}

// The keys of a key script's lines ("type TEXT" with \r for Enter, "key NAME ..."), as a
// US keyboard sends them.
const kNamedKeys = {
    right: ['ArrowRight', 39],
    left: ['ArrowLeft', 37],
    up: ['ArrowUp', 38],
    down: ['ArrowDown', 40],
    space: ['Space', 32, ' '],
    enter: ['Enter', 13],
    esc: ['Escape', 27],
};
const kTypedKeys = {
    ' ': ['Space', 32],
    '.': ['Period', 190],
    '>': ['Period', 190, true],
    ':': ['Semicolon', 186, true],
    '-': ['Minus', 189],
};

function scriptKeys(script) {
    const keys = [];
    for (const line of script.split('\n')) {
        const [command, ...words] = line.split(' ');
        if (command === 'key') {
            for (const name of words) {
                const [code, virtualKey, key = code] = kNamedKeys[name];
                keys.push({ code, key, virtualKey });
            }
        } else if (command === 'type') {
            for (const character of words.join(' ').replace(/\\r/g, '\r'))
                keys.push(typedKey(character));
        } else if (line.trim() && !line.startsWith('#')) {
            throw new Error('no keys for the line ' + JSON.stringify(line));
        }
    }
    return keys;
}

function typedKey(character) {
    if (character === '\r') return { code: 'Enter', key: 'Enter', virtualKey: 13 };
    if (/[0-9]/.test(character))
        return { code: 'Digit' + character, key: character, virtualKey: character.charCodeAt(0) };
    if (/[a-z]/i.test(character)) {
        return {
            code: 'Key' + character.toUpperCase(),
            key: character,
            virtualKey: character.toUpperCase().charCodeAt(0),
            shift: character !== character.toLowerCase(),
        };
    }
    const [code, virtualKey, shift = false] = kTypedKeys[character];
    return { code, key: character, virtualKey, shift };
}

// The script's keys pressed on the page's canvas one after the other, as a user types them:
// each after the page has drawn a frame since the last, so that the program has had the
// time to take it. The page is brought to the front first, as a user's typing would be.
async function typeKeys(page, script) {
    await page.send('Page.bringToFront');
    await page.evaluate('document.getElementById("screen").focus(); true');
    for (const { code, key, virtualKey, shift } of scriptKeys(script)) {
        await press(page, code, key, { virtualKey, shift });
        await page.evaluate('new Promise((resolve) => requestAnimationFrame(() => resolve(true)))');
    }
}

// The page navigated to the address (a program on the stored drives), the script's keys
// typed once the program runs; true when the program has ended and the menu is back.
async function typedRun(page, address, script) {
    const program = new URL(address).searchParams.get('program');
    await page.send('Page.navigate', { url: address });
    if (!(await page.waitFor(`document.title === "dosten: ${program}"`, 20000))) return false;
    await typeKeys(page, script);
    return page.waitFor('!document.getElementById("menu").hidden', kRunTimeoutMs);
}

// The program started from the menu's link, the page not loaded again, its keys typed; true
// when it has ended and the menu is back.
async function menuRun(page, program, script) {
    const link = `document.querySelector("#programs a[href='?program=${program}']")`;
    if (!(await page.evaluate(`${link} !== null && (${link}.click(), true)`))) return false;
    if (!(await page.waitFor(`document.title === "dosten: ${program}"`, 20000))) return false;
    await typeKeys(page, script);
    return page.waitFor('!document.getElementById("menu").hidden', kRunTimeoutMs);
}

// A link cannot touch the user's files: a run whose address carries a key script or asks
// for a dump runs on empty drives of its own, and nothing of it is kept.
async function linkRuns(browser, base) {
    const deleteAll = 'type d\ntype y\\r\nkey esc\n';
    const cases = [
        ['a key script', 'program=lister&speed=turbo&script=' + encodeURIComponent(deleteAll), ''],
        ['dump=1', 'program=lister&speed=turbo&dump=1', deleteAll],
    ];
    for (const [what, address, typed] of cases) {
        const page = await browser.open(base + '/index.html', { isolated: true });
        await page.waitFor(kMenuShown, 20000);
        const problems = [];
        if (!(await storeFile(page, '/dosten/c/keep.txt', Buffer.from('mine'))))
            problems.push('keep.txt could not be stored');
        await page.send('Page.navigate', { url: `${base}/index.html?${address}` });
        if (typed) {
            await page.waitFor('document.title === "dosten: lister"', 20000);
            await typeKeys(page, typed);
        }
        if (!(await page.waitFor('!document.getElementById("menu").hidden', kRunTimeoutMs)))
            problems.push('lister did not end');
        await page.send('Page.navigate', { url: base + '/index.html' });
        await page.waitFor(kMenuShown, 20000);
        const kept = await storedFile(page, '/dosten/c/keep.txt');
        if (kept !== 'mine') problems.push('C:\\KEEP.TXT holds ' + JSON.stringify(kept));
        report(`a run with ${what} in its address leaves the user's files as they are`, problems);
        await page.close();
    }
}

// Two tabs of the page in one browser: each keeps the other's files and hears of them, and a
// file both write at once ends as one whole version, which both then see. The first tab's
// runs start from its menu, so that it never loads the page, and the drives, again.
async function twoTabs(browser, base) {
    const first = await browser.open(base + '/index.html', { isolated: true });
    await first.waitFor(kMenuShown, 20000);
    const second = await browser.open(base + '/index.html', { beside: first });
    await second.waitFor(kMenuShown, 20000);
    const problems = [];
    if (
        !(await typedRun(
            second,
            base + '/index.html?program=painter&speed=turbo',
            drawing('second', 8),
        ))
    )
        problems.push('painter did not end in the second tab');
    if (
        !(await first.waitFor(
            'document.getElementById("pictures").textContent.includes("second.pcx")',
            20000,
        ))
    )
        problems.push("the first tab does not list the second's picture");
    if (
        !(await menuRun(
            first,
            'lister',
            'type r\ntype echo first>first.txt\\r\nkey space\nkey esc\n',
        ))
    )
        problems.push('lister did not end in the first tab');
    if ((await storedFile(first, '/dosten/c/second.pcx')) === null)
        problems.push("the first tab's run deleted the second's picture");
    const written = await storedFile(first, '/dosten/c/first.txt');
    if (written !== 'first\r\n') problems.push('first.txt holds ' + JSON.stringify(written));
    report("two tabs keep each other's files, and one hears of the other's", problems);

    const bothProblems = [];
    for (const [page, text] of [
        [first, 'aaaa'],
        [second, 'bbbb'],
    ]) {
        await page.evaluate(
            'document.querySelector("#programs a[href=\'?program=lister\']").click(); true',
        );
        if (!(await page.waitFor('document.title === "dosten: lister"', 20000)))
            bothProblems.push('lister did not start');
        await typeKeys(page, `type r\ntype echo ${text}>x.txt\\r\n`);
    }
    for (const page of [first, second]) {
        await typeKeys(page, 'key space\nkey esc\n');
        if (!(await page.waitFor('!document.getElementById("menu").hidden', kRunTimeoutMs)))
            bothProblems.push('lister did not end');
    }
    const both = await storedFile(first, '/dosten/c/x.txt');
    if (both !== 'aaaa\r\n' && both !== 'bbbb\r\n')
        bothProblems.push('x.txt holds ' + JSON.stringify(both));
    if (!(await menuRun(first, 'lister', 'type r\ntype copy x.txt y.txt\\r\nkey space\nkey esc\n')))
        bothProblems.push('lister did not end');
    const seen = await storedFile(first, '/dosten/c/y.txt');
    if (seen !== both)
        bothProblems.push(
            `the first tab's next run saw x.txt as ${JSON.stringify(seen)}, the storage holds ${JSON.stringify(both)}`,
        );
    report(
        'a file both tabs write at once ends as one whole version, which the next run sees',
        bothProblems,
    );
    await second.close();
    await first.close();
}

// Stored records damaged in each way: [what, path, the record as JavaScript, the page's name
// for it].
const kDamagedRecords = [
    [
        'a file without its mode',
        '/dosten/c/nomode.txt',
        '{ timestamp: new Date(), contents: new Uint8Array([104, 105]) }',
        'C:\\nomode.txt',
    ],
    [
        'a file without its contents',
        '/dosten/c/nothing.txt',
        '{ timestamp: new Date(), mode: 0o100644 }',
        'C:\\nothing.txt',
    ],
    [
        "C:'s folder stored as a file",
        '/dosten/c',
        '{ timestamp: new Date(), mode: 0o100644, contents: new Uint8Array([104, 105]) }',
        'C:\\',
    ],
    ['a record that is no file or folder', '/dosten/a/junk', '"junk"', 'A:\\junk'],
];

// Damaged storage is survived: the bad record skipped and named, the others loaded, and
// storage on; then the menu's reset empties the drives, the pictures offered first.
async function damagedStorage(browser, base) {
    let page = null;
    for (const [what, path, record, name] of kDamagedRecords) {
        if (page) await page.close();
        page = await browser.open(base + '/index.html', { isolated: true });
        await page.waitFor(kMenuShown, 20000);
        const problems = [];
        if (!(await storeFile(page, '/dosten/c/good.pcx', Buffer.from('r1r1\r\n'))))
            problems.push('good.pcx could not be stored');
        if (!(await storeRecord(page, path, record)))
            problems.push('the damaged record could not be stored');
        await page.send('Page.reload');
        if (!(await page.waitFor(kMenuShown, 20000))) problems.push('no menu');
        const shown = await page.evaluate(`({
      message: document.getElementById('message').textContent,
      pictures: document.getElementById('pictures').textContent,
      kept: document.getElementById('files-kept') ? document.getElementById('files-kept').textContent : '',
    })`);
        if (!shown.message.includes(name))
            problems.push('the page says ' + JSON.stringify(shown.message));
        if (!shown.pictures.includes('good.pcx')) problems.push('good.pcx is not listed');
        if (!shown.kept.includes('stay in this browser'))
            problems.push('the menu says ' + JSON.stringify(shown.kept));
        if (
            !(await menuRun(
                page,
                'lister',
                'type r\ntype echo yes>on.txt\\r\nkey space\nkey esc\n',
            ))
        )
            problems.push('lister did not end');
        const on = await storedFile(page, '/dosten/c/on.txt');
        if (on !== 'yes\r\n') problems.push('on.txt, written after, holds ' + JSON.stringify(on));
        report(`storage with ${what} loads the rest, names it and stays on`, problems);
    }

    const problems = [];
    await page.evaluate('document.getElementById("reset")?.click(); true');
    const offered =
        await page.evaluate(`document.getElementById('reset-question')?.hidden === false &&
    document.getElementById('reset-picture-list').textContent.includes('good.pcx')`);
    if (!offered) problems.push('the question does not offer good.pcx for download');
    if ((await storedFile(page, '/dosten/c/good.pcx')) === null)
        problems.push('the question alone deleted good.pcx');
    await page.evaluate('document.getElementById("reset-yes")?.click(); true');
    if (
        !(await page.waitFor(
            'document.getElementById("message").textContent.startsWith("The drives are empty")',
            20000,
        ))
    )
        problems.push('the page does not say the drives are empty');
    for (const gone of ['/dosten/c/good.pcx', '/dosten/c/on.txt']) {
        if ((await storedFile(page, gone)) !== null) problems.push(gone + ' is still stored');
    }
    await page.send('Page.reload');
    await page.waitFor(kMenuShown, 20000);
    const after = await page.evaluate(
        'document.getElementById("message").textContent + document.getElementById("pictures").textContent',
    );
    if (after !== '') problems.push('after a reload the page shows ' + JSON.stringify(after));
    report("the menu's reset asks first, offers the pictures, and empties the drives", problems);
    await page.close();
}

// Storage the browser refuses (site data blocked): a sentence, the menu, and the menu's
// line says the files last until the page is closed.
async function storageRefused(base) {
    const blocked = await Browser.launch([], {
        preferences: { profile: { default_content_setting_values: { cookies: 2 } } },
    });
    try {
        const page = await blocked.open(base + '/index.html');
        const problems = [];
        if (!(await page.waitFor(kMenuShown, 20000))) problems.push('no menu');
        const shown = await page.evaluate(`({
      message: document.getElementById('message').textContent,
      kept: document.getElementById('files-kept') ? document.getElementById('files-kept').textContent : '',
    })`);
        if (
            !/^Storage: the browser keeps no files for this page \(.*\); files last until it is closed\.$/.test(
                shown.message,
            )
        )
            problems.push('the page says ' + JSON.stringify(shown.message));
        if (!shown.kept.includes('last until the page is closed'))
            problems.push('the menu says ' + JSON.stringify(shown.kept));
        report(
            'storage the browser refuses gives a sentence, and the menu says the files last the visit',
            problems,
        );
    } finally {
        await blocked.close();
    }
}

// Storage that runs out: COPY says so as on a full disk, painter ends with its report and
// what it wrote before is there after a reload.
async function storageFull(browser, base) {
    const lister = base + '/index.html?program=lister&speed=turbo';
    const page = await browser.open(base + '/index.html', { isolated: true });
    await page.waitFor(
        `document.querySelectorAll("#programs a").length === ${kCases.length}`,
        20000,
    );
    const problems = [];
    if (!(await storeFile(page, '/dosten/c/big.dat', Buffer.alloc(64 << 10, 'b'))))
        problems.push('big.dat could not be stored');
    await setStorageRoom(page, 16 << 10);
    const copy =
        'type r\ntype copy big.dat a: > copy.txt\\r\nkey space\ntype r\ntype dir > dir.txt\\r\nkey space\nkey esc\n';
    if (!(await typedRun(page, lister, copy))) problems.push('lister did not end');
    const said = await storedFile(page, '/dosten/c/copy.txt');
    if (!/^Insufficient disk space\r?\n\s*0 file\(s\) copied/.test(said || ''))
        problems.push('COPY says ' + JSON.stringify(said));
    if ((await storedFile(page, '/dosten/a/big.dat')) !== null) problems.push('A: holds a big.dat');
    const listing = await storedFile(page, '/dosten/c/dir.txt');
    const free = /([\d,]+) bytes free/.exec(listing || '');
    if (!free || Number(free[1].replace(/,/g, '')) >= 16 << 10)
        problems.push('DIR says ' + JSON.stringify(free ? free[0] : listing));
    report(
        'a COPY past the storage\'s room says "Insufficient disk space" and copies nothing, and DIR shows the room',
        problems,
    );

    // painter with no room for its file, and with room for its first lines: the drawing as
    // the native painter writes it for the same keys.
    const steps = 450;
    const scriptPath = join(scratch, 'room-drawing.keys');
    writeFileSync(scriptPath, drawing('whole', steps));
    nativeRun({ program: 'painter', folder: 'room-drawing', scriptPath });
    const wholePicture = readFileSync(
        join(scratch, 'room-drawing', 'drives', 'c', 'whole.pcx'),
        'latin1',
    );
    const painterCases = [
        { room: 0, name: 'none', keeps: (kept) => kept === null, what: 'no picture' },
        {
            room: 1024,
            name: 'home',
            keeps: (kept) =>
                kept &&
                kept.endsWith('\r\n') &&
                kept.length < wholePicture.length &&
                wholePicture.startsWith(kept),
            what: 'whole lines of the drawing',
        },
    ];
    for (const { room, name, keeps, what } of painterCases) {
        await setStorageRoom(page, room);
        const drawn = await typedRun(
            page,
            base + '/index.html?program=painter&speed=turbo',
            drawing(name, steps),
        );
        const shown = drawn
            ? await page.evaluate('document.getElementById("message").textContent')
            : '';
        await page.send('Page.navigate', { url: base + '/index.html' });
        await page.waitFor('!document.getElementById("menu").hidden', 20000);
        const kept = await storedFile(page, '/dosten/c/' + name + '.pcx');
        const listed = await page.evaluate(
            `document.getElementById("pictures").textContent.includes("${name}.pcx")`,
        );
        const painterProblems = [];
        if (!/Disk full/.test(shown))
            painterProblems.push('the page says ' + JSON.stringify(shown));
        if (!keeps(kept))
            painterProblems.push(
                'after the reload the picture holds ' +
                    JSON.stringify(kept && kept.slice(0, 60)) +
                    ', not ' +
                    what,
            );
        if (listed !== (kept !== null))
            painterProblems.push("the menu's list of pictures does not match the drive");
        report(
            `painter with ${room} bytes of storage left reports "Disk full" and keeps ${what}`,
            painterProblems,
        );
    }
    await setStorageRoom(page, null);
    await page.close();
}

// A browser that keeps nothing for the page: it says so, and painter draws and its
// picture is there to download until the tab closes.
async function storageDenied(browser, base) {
    const page = await browser.open('about:blank', { isolated: true });
    await page.send('Page.addScriptToEvaluateOnNewDocument', {
        source: 'Object.defineProperty(window, "indexedDB", { value: undefined });',
    });
    const drawn = await typedRun(
        page,
        base + '/index.html?program=painter&speed=turbo',
        drawing('house', 40),
    );
    const result = await page.evaluate(`({
    message: document.getElementById('message').textContent,
    listed: document.getElementById('pictures').textContent.includes('house.pcx'),
  })`);
    await page.close();
    const problems = [];
    if (!drawn) problems.push('painter did not finish');
    if (!/files last until it is closed/.test(result.message))
        problems.push('the page says ' + JSON.stringify(result.message));
    if (!result.listed) problems.push('the menu does not list house.pcx');
    report(
        "without the browser's storage the page says so and painter's picture lasts the visit",
        problems,
    );
}

// Files deleted and renamed just before the page goes away stay so.
async function changesBeforeLeaving(browser, base) {
    const lister = base + '/index.html?program=lister&speed=turbo';
    const page = await browser.open(base + '/index.html', { isolated: true });
    await page.waitFor(
        `document.querySelectorAll("#programs a").length === ${kCases.length}`,
        20000,
    );
    const problems = [];
    if (
        !(await typedRun(
            page,
            lister,
            'type r\ntype echo note > note.txt\\r\nkey space\ntype r\ntype echo old > old.txt\\r\nkey space\nkey esc\n',
        ))
    )
        problems.push('lister did not write the files');
    const old = await storedFile(page, '/dosten/c/old.txt');
    await page.send('Page.navigate', { url: lister });
    await page.waitFor('document.title === "dosten: lister"', 20000);
    await typeKeys(
        page,
        'type r\ntype del note.txt\\r\nkey space\ntype r\ntype ren old.txt new.txt\\r\n',
    );
    await new Promise((r) => setTimeout(r, 1000));
    await page.send('Page.navigate', { url: base + '/index.html' });
    await page.waitFor('!document.getElementById("menu").hidden', 20000);
    const stored = {};
    for (const name of ['note.txt', 'old.txt', 'new.txt'])
        stored[name] = await storedFile(page, '/dosten/c/' + name);
    await page.close();
    if (!old) problems.push('old.txt was not stored');
    if (stored['note.txt'] !== null) problems.push('the deleted note.txt came back');
    if (stored['old.txt'] !== null) problems.push('old.txt is still there after its rename');
    if (stored['new.txt'] !== old)
        problems.push(
            'new.txt holds ' +
                JSON.stringify(stored['new.txt']) +
                ", not old.txt's " +
                JSON.stringify(old),
        );
    report('files deleted and renamed just before the page goes away stay so', problems);
}

// A key pressed on the page as the keyboard would: its code, what it types, its modifiers.
async function press(page, code, key, { ctrl = false, shift = false, virtualKey = 0 } = {}) {
    const typed = key.length === 1 && !ctrl;
    const event = {
        code,
        key,
        modifiers: (ctrl ? 2 : 0) | (shift ? 8 : 0),
        windowsVirtualKeyCode: virtualKey || key.toUpperCase().charCodeAt(0),
    };
    await page.send('Input.dispatchKeyEvent', {
        type: typed ? 'keyDown' : 'rawKeyDown',
        text: typed ? key : undefined,
        ...event,
    });
    await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
}

// Keys typed on the page reach the program as the key script's do, and the keys the
// programs use never reach the browser.
async function keyboard(browser, base) {
    const keys = [
        ['Space', ' '],
        ['Digit1', '1'],
        ['Enter', 'Enter', 13],
        ['Digit2', '2'],
        ['Enter', 'Enter', 13],
        ['Digit5', '5'],
        ['Enter', 'Enter', 13],
        ['Digit3', '3'],
        ['Enter', 'Enter', 13],
        ['Digit9', '9'],
        ['Enter', 'Enter', 13],
    ];
    const page = await browser.open(
        base +
            '/index.html?program=crosszero&speed=turbo&dump=1&clock=' +
            encodeURIComponent(kClock),
        { isolated: true },
    );
    await page.waitFor('document.title === "dosten: crosszero"', 20000);
    await page.evaluate('document.getElementById("screen").focus(); true');
    for (const [code, key, virtualKey] of keys) await press(page, code, key, { virtualKey });
    await press(page, 'KeyC', 'c', { ctrl: true, virtualKey: 67 });
    await page.waitFor('document.title === "dosten: done"', kRunTimeoutMs);
    const text = await page.evaluate('document.getElementById("final-text").textContent');
    await page.close();

    // lister's menu passes over every key but its letters, and Escape, last, leaves it.
    const browserKeys = [
        ['F1', 112],
        ['F5', 116],
        ['F10', 121],
        ['ArrowUp', 38],
        ['ArrowLeft', 37],
        ['Home', 36],
        ['End', 35],
        ['PageUp', 33],
        ['PageDown', 34],
        ['Backspace', 8],
        ['Tab', 9],
        ['Escape', 27],
    ];
    const lister = await browser.open(base + '/index.html?program=lister', { isolated: true });
    await lister.waitFor('document.title === "dosten: lister"', 20000);
    await lister.evaluate(
        `window.prevented = []; document.addEventListener('keydown', (e) => prevented.push(e.code + ':' + e.defaultPrevented)); document.getElementById('screen').focus(); true`,
    );
    for (const [code, virtualKey] of browserKeys)
        await lister.send('Input.dispatchKeyEvent', {
            type: 'rawKeyDown',
            code,
            key: code,
            windowsVirtualKeyCode: virtualKey,
        });
    const prevented = await lister.evaluate('prevented');
    await lister.close();
    const script = join(scratch, 'crosszero-keys.keys');
    writeFileSync(script, 'key space\ntype 1\\r\ntype 2\\r\ntype 5\\r\ntype 3\\r\ntype 9\\r\n');
    const native = nativeRun({ program: 'crosszero', scriptPath: script });
    const problems = [];
    if (!native.text || text !== native.text.toString('utf8'))
        problems.push("the final screen differs from the script's");
    const reached = prevented.filter((entry) => entry.endsWith(':false'));
    if (reached.length > 0) problems.push('these reached the browser: ' + reached.join(' '));
    if (prevented.length !== browserKeys.length)
        problems.push('not every key was seen: ' + prevented.join(' '));
    report(
        "keys typed on the page are the key script's, and none of them reaches the browser",
        problems,
    );
}

// Ctrl+F2 saves the moment in the page's storage, where it outlives the run and the menu
// offers it; Ctrl+F3 brings it back.
async function pageSaves(browser, base) {
    const page = await browser.open(
        base + '/index.html?program=crosszero&speed=turbo&clock=' + encodeURIComponent(kClock),
        { isolated: true },
    );
    await page.waitFor('document.title === "dosten: crosszero"', 20000);
    await page.evaluate('document.getElementById("screen").focus(); true');
    await press(page, 'Space', ' ');
    await press(page, 'F2', 'F2', { ctrl: true, virtualKey: 113 });
    await press(page, 'Digit1', '1');
    const saved = await page.waitFor(
        'document.getElementById("note").textContent === "(saved in slot 1)"',
        20000,
    );
    await press(page, 'Digit5', '5');
    await press(page, 'Enter', 'Enter', { virtualKey: 13 });
    await press(page, 'F3', 'F3', { ctrl: true, virtualKey: 114 });
    await press(page, 'Digit1', '1');
    const loaded = await page.waitFor(
        'document.getElementById("note").textContent === "(slot 1)"',
        20000,
    );
    await page.evaluate('document.getElementById("break").click(); true');
    const listed = await page.waitFor(
        'document.getElementById("replay-list").textContent.includes("crosszero, saved in slot 1")',
        20000,
    );
    const stored = await storedFile(page, '/dosten/state/dosten/saves/crosszero/1.replay');
    await page.close();
    const problems = [];
    if (!saved) problems.push('Ctrl+F2 1 did not say "(saved in slot 1)"');
    if (!loaded) problems.push('Ctrl+F3 1 did not say "(slot 1)"');
    if (!listed) problems.push('the menu does not offer the save');
    if (!stored || !stored.startsWith('dosten-replay 1\nprogram crosszero 1\n'))
        problems.push(
            'IndexedDB does not hold the save: ' + JSON.stringify(stored && stored.slice(0, 40)),
        );
    report(
        'a moment saved in the page is kept in its storage, offered by the menu and brought back',
        problems,
    );

    // A run on drives of its own (an address with a key script or dump) keeps no save either:
    // its Ctrl+F2 cannot overwrite the user's slot.
    const linked = await browser.open(
        base +
            '/index.html?program=roulette&speed=turbo&dump=1&clock=' +
            encodeURIComponent(kClock),
        { isolated: true },
    );
    await linked.waitFor('document.title === "dosten: roulette"', 20000);
    await linked.evaluate('document.getElementById("screen").focus(); true');
    await press(linked, 'F2', 'F2', { ctrl: true, virtualKey: 113 });
    await press(linked, 'Digit1', '1');
    const linkedSaved = await linked.waitFor(
        'document.getElementById("note").textContent === "(saved in slot 1)"',
        20000,
    );
    await linked.evaluate('document.getElementById("break").click(); true');
    await linked.waitFor('document.title === "dosten: done"', kRunTimeoutMs);
    const linkedStored = await storedFile(linked, '/dosten/state/dosten/saves/roulette/1.replay');
    await linked.close();
    const linkedProblems = [];
    if (!linkedSaved) linkedProblems.push('Ctrl+F2 1 did not say "(saved in slot 1)"');
    if (linkedStored !== null)
        linkedProblems.push('IndexedDB holds the save of a run on drives of its own');
    report("a run on drives of its own keeps no save in the page's storage", linkedProblems);
}

// A page as a phone shows it: its viewport, touch and no mouse or keyboard.
async function openPhone(browser, url, { width = 390, height = 844 } = {}) {
    const page = await browser.open('about:blank', { isolated: true, width, height });
    const orientation =
        width < height
            ? { type: 'portraitPrimary', angle: 0 }
            : { type: 'landscapePrimary', angle: 90 };
    await page.send('Emulation.setDeviceMetricsOverride', {
        width,
        height,
        deviceScaleFactor: 2,
        mobile: true,
        screenOrientation: orientation,
    });
    await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await page.send('Page.navigate', { url });
    return page;
}

// The touch keys of these names pressed at once (each a finger of its own), held, released.
async function touchKeys(page, names, holdMs = 50) {
    const points = await page.evaluate(`${JSON.stringify(names)}.map((name, id) => {
    const button = [...document.querySelectorAll('#player button')].find((b) => (b.getAttribute('aria-label') || b.textContent) === name);
    if (!button) return null;
    const box = button.getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2, id };
  })`);
    if (points.includes(null)) throw new Error('no touch key among ' + names.join(' '));
    await page.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points });
    await new Promise((r) => setTimeout(r, holdMs));
    await page.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// Programs played on a phone through the touch keys end as the native programs on the same
// keys; keys touched at once reach the program as two keys; a held key repeats.
async function touchPlay(browser, base) {
    // [program, the touches (names pressed at once), the native script of the same keys]
    const kTouchCases = [
        [
            'crosszero',
            [
                ['Enter'],
                ['1', 'Enter'],
                ['2', 'Enter'],
                ['5', 'Enter'],
                ['3', 'Enter'],
                ['9', 'Enter'],
            ],
            'key enter\ntype 1\\r\ntype 2\\r\ntype 5\\r\ntype 3\\r\ntype 9\\r\n',
        ],
        // The turning keys touched at once while the score waits for Space: they pass.
        [
            'worm',
            [['Space'], ['F9', '+'], ['Space']],
            'key space\npolls 200\nkey f9\ntype +\nkey space\npolls 200\n',
        ],
    ];
    for (const [program, touches, script] of kTouchCases) {
        const page = await openPhone(
            browser,
            base +
                `/index.html?program=${program}&speed=turbo&dump=1&clock=` +
                encodeURIComponent(kClock),
        );
        const name = `${program} played through the touch keys, two at once, is the native program on the same keys`;
        if (
            !(await page.waitFor(
                `document.title === "dosten: ${program}" && document.querySelectorAll('.touch-key').length > 0`,
                20000,
            ))
        ) {
            report(name, ['no touch keys']);
            await page.close();
            continue;
        }
        for (const names of touches) {
            await touchKeys(page, names);
            await new Promise((r) => setTimeout(r, 500));
        }
        await page.evaluate('document.getElementById("break").click(); true');
        await page.waitFor('document.title === "dosten: done"', kRunTimeoutMs);
        const web = await page.evaluate(
            `({ text: document.getElementById('final-text').textContent, png: document.getElementById('final-png').getAttribute('src') || '' })`,
        );
        await page.close();
        const scriptFile = join(scratch, program + '-touch.keys');
        writeFileSync(scriptFile, script);
        const native = nativeRun({ program, scriptPath: scriptFile, folder: program + '-touch' });
        const problems = [];
        if (!native.text || web.text !== native.text.toString('utf8'))
            problems.push("the final screen differs from the native run's:\n" + web.text);
        if (!native.png || !web.png.startsWith('data:image/png;base64,'))
            problems.push('no final picture');
        else {
            const difference = firstDifference(
                readPng(native.png),
                readPng(Buffer.from(web.png.split(',')[1], 'base64')),
            );
            if (difference) problems.push('the final picture differs at ' + difference);
        }
        report(name, problems);
    }

    // rocket's distance typed by holding 5: pressed, repeated while held, not after.
    const page = await openPhone(browser, base + '/index.html?program=rocket&speed=turbo&dump=1');
    const name = 'a touch key held down repeats as a PC key does, and looks pressed while held';
    if (
        !(await page.waitFor(
            'document.title === "dosten: rocket" && document.querySelectorAll(".touch-key").length > 0',
            20000,
        ))
    ) {
        report(name, ['no touch keys']);
        await page.close();
        return;
    }
    await touchKeys(page, ['Space']);
    await touchKeys(page, ['Space']);
    await new Promise((r) => setTimeout(r, 500));
    const held = touchKeys(page, ['5'], 1300);
    await new Promise((r) => setTimeout(r, 700));
    const pressedLook = await page.evaluate(
        '[...document.querySelectorAll(".touch-key")].find((b) => b.textContent === "5").classList.contains("pressed")',
    );
    await held;
    const releasedLook = await page.evaluate(
        '[...document.querySelectorAll(".touch-key")].find((b) => b.textContent === "5").classList.contains("pressed")',
    );
    await new Promise((r) => setTimeout(r, 1500));
    await page.evaluate('document.getElementById("break").click(); true');
    await page.waitFor('document.title === "dosten: done"', kRunTimeoutMs);
    const text = await page.evaluate('document.getElementById("final-text").textContent');
    await page.close();
    const typed = (/5+/.exec(text) || [''])[0].length;
    const problems = [];
    // Held 1.3 s: the press, and one repeat each 0.1 s after the first half second (at most 9).
    if (typed < 3 || typed > 10) problems.push(`holding 5 for 1.3 s typed ${typed} fives`);
    if (!pressedLook) problems.push('the held key does not look pressed');
    if (releasedLook) problems.push('the released key still looks pressed');
    report(name, problems);
}

// The keyboard key brings up the device's keyboard, and what it types reaches the program:
// lister's command line typed on it (ver > v.txt, and the listing then has V.TXT).
async function touchTyping(browser, base) {
    const page = await openPhone(browser, base + '/index.html?program=lister');
    const problems = [];
    if (
        !(await page.waitFor(
            'document.getElementById("screen-text").textContent.includes("Directory of C:")',
            20000,
        ))
    )
        problems.push('lister did not start');
    else {
        await touchKeys(page, ['r']);
        await touchKeys(page, ['Keyboard']);
        const focused = await page.waitFor(
            'document.activeElement === document.getElementById("typing")',
            5000,
        );
        if (!focused) problems.push('the keyboard key does not bring up the typing field');
        await page.send('Input.insertText', { text: 'ver > v.txt' });
        await page.send('Input.dispatchKeyEvent', {
            type: 'rawKeyDown',
            code: 'Enter',
            key: 'Enter',
            windowsVirtualKeyCode: 13,
        });
        await page.send('Input.dispatchKeyEvent', {
            type: 'keyUp',
            code: 'Enter',
            key: 'Enter',
            windowsVirtualKeyCode: 13,
        });
        // The listing lister shows after the command has the file it wrote.
        if (
            !(await page.waitFor(
                'document.getElementById("screen-text").textContent.includes("V.TXT")',
                20000,
            ))
        ) {
            problems.push(
                "the command typed on the device's keyboard did not run: " +
                    JSON.stringify(
                        await page.evaluate('document.getElementById("screen-text").textContent'),
                    ),
            );
        }
        if (!(await page.evaluate('document.body.classList.contains("touch-keys")')))
            problems.push("typing on the device's keyboard put the touch keys away");
    }
    await page.close();
    report("the keyboard key types on the device's own keyboard into the program", problems);
}

// Where the touch keys go: on a phone, upright and on its side, the picture 4:3 and as large as
// the keys leave room for, every key on the screen and off the picture, nothing to scroll;
// on a desktop no touch keys at all.
async function touchLayout(browser, base) {
    const kLayouts = [
        ['worm', 390, 844, true],
        ['crosszero', 844, 390, true],
        ['painter', 390, 844, true],
        ['lister', 844, 390, true],
        ['worm', 1024, 768, false],
    ];
    for (const [program, width, height, phone] of kLayouts) {
        const url = base + `/index.html?program=${program}`;
        const page = phone
            ? await openPhone(browser, url, { width, height })
            : await browser.open(url, { isolated: true, width, height });
        await page.waitFor('performance.getEntriesByName("dosten-first-frame").length > 0', 20000);
        const layout = await page.evaluate(`(() => {
      const box = (element) => element.getBoundingClientRect();
      const frame = box(document.getElementById('screen'));
      const keys = [...document.querySelectorAll('.touch-key')].filter((b) => b.offsetParent).map(box);
      return { frame: [frame.x, frame.y, frame.width, frame.height], keys: keys.map((k) => [k.x, k.y, k.width, k.height]),
        scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight], view: [innerWidth, innerHeight] };
    })()`);
        await page.close();
        const problems = [];
        const [fx, fy, fw, fh] = layout.frame;
        if (!phone) {
            if (layout.keys.length > 0) problems.push(`${layout.keys.length} touch keys are shown`);
        } else {
            if (layout.keys.length === 0) problems.push('no touch keys');
            if (layout.scroll[0] > layout.view[0] || layout.scroll[1] > layout.view[1])
                problems.push('the page scrolls: ' + layout.scroll);
            if (Math.abs(fw * 3 - fh * 4) > 8) problems.push(`the picture is ${fw}x${fh}, not 4:3`);
            // Upright the picture takes the width; on its side the height below the bar.
            if (width < height ? fw < width - 2 : fh < height - 60)
                problems.push(`the picture is only ${fw}x${fh}`);
            for (const [x, y, w, h] of layout.keys) {
                if (x < 0 || y < 0 || x + w > width || y + h > height)
                    problems.push(`a key at ${x},${y} is off the screen`);
                if (x < fx + fw && x + w > fx && y < fy + fh && y + h > fy)
                    problems.push(`a key at ${x},${y} covers the picture`);
            }
        }
        report(
            `${program} at ${width}x${height} ${phone ? 'on a phone' : 'on a desktop'}: the picture and the touch keys`,
            problems,
        );
    }
}

// The text screen is in the page as text for screen readers, its changed lines in a live
// region; a graphics mode has none.
async function screenAsText(browser, base) {
    const page = await browser.open(base + '/index.html?program=lister', { isolated: true });
    await page.waitFor(
        'document.getElementById("screen-text").textContent.includes("Directory of C:")',
        20000,
    );
    await page.evaluate('document.getElementById("screen").focus(); true');
    await press(page, 'KeyV', 'v');
    const changed = await page.waitFor(
        'document.getElementById("screen-changes").textContent.includes("MS-DOS Version 6.22")',
        20000,
    );
    const shown = await page.evaluate(`({
    text: document.getElementById('screen-text').textContent,
    changes: document.getElementById('screen-changes').textContent,
    live: document.getElementById('screen-changes').getAttribute('aria-live'),
    describedBy: document.getElementById('screen').getAttribute('aria-describedby'),
    label: document.getElementById('screen').getAttribute('aria-label'),
  })`);
    await page.close();
    const problems = [];
    if (!changed) problems.push('the live region says ' + JSON.stringify(shown.changes));
    if (!/press <SPACE> to continue/.test(shown.text))
        problems.push('the screen as text is ' + JSON.stringify(shown.text.slice(0, 200)));
    if (shown.changes.includes('Directory of C:'))
        problems.push('the live region repeats a line that did not change');
    if (
        shown.live !== 'polite' ||
        shown.describedBy !== 'screen-text' ||
        shown.label !== "lister's screen"
    )
        problems.push('the canvas is not labelled and described: ' + JSON.stringify(shown));
    const painter = await browser.open(base + '/index.html?program=painter', { isolated: true });
    await painter.waitFor('performance.getEntriesByName("dosten-first-frame").length > 0', 20000);
    const graphicsText = await painter.evaluate(
        'document.getElementById("screen-text").textContent',
    );
    await painter.close();
    if (graphicsText !== '')
        problems.push(
            "painter's graphics screen has the text " + JSON.stringify(graphicsText.slice(0, 80)),
        );
    report('the text screen is text for screen readers, what changed in a live region', problems);
}

// The page once seen opens and runs a program with no network: the browser's emulation
// off and the server gone. Then a new build served to it replaces the one it keeps.
async function offline(browser) {
    const www = join(scratch, 'www-offline');
    cpSync(wwwFolder, www, { recursive: true });
    const cacheNames = (page) =>
        page.evaluate(
            'caches.keys().then((names) => names.filter((name) => name.startsWith("dosten-")))',
        );
    const worm = readFileSync(join(source, 'docs/keys/worm.keys'), 'utf8');
    const wormAddress =
        '/index.html?program=worm&speed=turbo&dump=1&clock=' +
        encodeURIComponent(kClock) +
        '&script=' +
        encodeURIComponent(worm);
    const problems = [];
    {
        const server = await serveFolder(www);
        const page = await browser.open(server.address + '/index.html', { isolated: true });
        if (!(await page.waitFor('navigator.serviceWorker.controller !== null', 20000)))
            problems.push('no service worker took the page');
        server.close();
        await page.send('Network.enable');
        await page.send('Network.emulateNetworkConditions', {
            offline: true,
            latency: 0,
            downloadThroughput: -1,
            uploadThroughput: -1,
        });
        await page.send('Page.reload');
        if (
            !(await page.waitFor(
                `document.querySelectorAll("#programs a").length === ${kCases.length}`,
                20000,
            ))
        )
            problems.push('offline, the reload shows no menu');
        const ran = await navigateRun(page, server.address + wormAddress);
        const text = ran
            ? await page.evaluate('document.getElementById("final-text").textContent')
            : '';
        if (text !== readFileSync(join(scratch, 'worm', 'native', 'final.txt'), 'utf8'))
            problems.push('offline, worm does not run as it does natively');
        await page.close();
    }
    report('the page once seen opens and runs a program offline', problems);

    const buildProblems = [];
    const server = await serveFolder(www);
    const page = await browser.open(server.address + '/index.html', { isolated: true });
    await page.waitFor('navigator.serviceWorker.controller !== null', 20000);
    const first = await cacheNames(page);
    // Another build: a changed page, and the worker the build writes for it.
    writeFileSync(
        join(www, 'index.html'),
        readFileSync(join(www, 'index.html'), 'utf8').replace(
            '</body>',
            '<!-- another build --></body>',
        ),
    );
    const written = spawnSync('cmake', [
        '-DWWW=' + www,
        '-DTEMPLATE=' + join(source, 'web', 'service-worker.js.in'),
        '-P',
        join(source, 'web', 'service_worker.cmake'),
    ]);
    if (written.status !== 0)
        buildProblems.push('the service worker was not written: ' + written.stderr);
    await page.send('Page.reload');
    const replaced = await page.waitFor(
        `caches.keys().then((names) => { const ours = names.filter((name) => name.startsWith("dosten-")); return ours.length === 1 && ours[0] !== ${JSON.stringify(first[0])}; })`,
        20000,
    );
    await page.send('Page.reload');
    const shown = await page.waitFor(
        'document.documentElement.outerHTML.includes("another build")',
        20000,
    );
    if (first.length !== 1) buildProblems.push('the first build kept ' + JSON.stringify(first));
    if (!replaced)
        buildProblems.push(
            'the caches are ' + JSON.stringify(await cacheNames(page)) + ' after the new build',
        );
    if (!shown) buildProblems.push('the reload does not show the new build');
    await page.close();
    server.close();
    report('a new build replaces the one the page keeps', buildProblems);
}

// Chromium can install the page.
async function installable(browser, base) {
    const page = await browser.open(base + '/index.html');
    await page.waitFor('navigator.serviceWorker.controller !== null', 20000);
    const { installabilityErrors } = await page.send('Page.getInstallabilityErrors');
    await page.close();
    report(
        'the page is installable',
        installabilityErrors.map((error) => 'Chromium says: ' + error.errorId),
    );
}

const scratch = mkdtempSync(join(tmpdir(), 'dosten-page-tests-'));
let failures = 0;

function report(name, problems) {
    if (problems.length === 0) {
        console.log('ok ' + name);
    } else {
        failures += 1;
        console.log('not ok ' + name + '\n  ' + problems.join('\n  '));
    }
}

// testCase: { program, script or scriptPath, settings, folder (under the scratch folder;
// default: the program's name) }
function nativeRun(testCase) {
    const folder = join(scratch, testCase.folder || testCase.program);
    const drives = {};
    for (const drive of ['a', 'b', 'c']) {
        drives['DOSTEN_DRIVE_' + drive.toUpperCase()] = join(folder, 'drives', drive);
        mkdirSync(join(folder, 'drives', drive), { recursive: true });
    }
    const dump = join(folder, 'native');
    mkdirSync(dump, { recursive: true });
    const environment = {
        PATH: process.env.PATH,
        HOME: folder,
        XDG_CONFIG_HOME: folder,
        XDG_DATA_HOME: folder,
        DOSTEN_VIDEO: 'headless',
        DOSTEN_CLOCK: kClock,
        DOSTEN_DUMP: dump,
        ...drives,
        ...(testCase.settings || {}),
    };
    if (testCase.script) environment.DOSTEN_SCRIPT = join(source, testCase.script);
    if (testCase.scriptPath) environment.DOSTEN_SCRIPT = testCase.scriptPath;
    const run = spawnSync(join(binFolder, testCase.program), [], {
        cwd: join(folder, 'drives', 'c'),
        env: environment,
        timeout: kRunTimeoutMs,
    });
    const read = (name) => (existsSync(join(dump, name)) ? readFileSync(join(dump, name)) : null);
    if (run.error)
        return {
            status: -1,
            stdout: '',
            stderr: String(run.error),
            text: null,
            sound: null,
            png: null,
        };
    return {
        status: run.status,
        stdout: run.stdout.toString('latin1'),
        stderr: run.stderr.toString(),
        text: read('final.txt'),
        sound: read('sound.log'),
        png: read('final.png'),
    };
}

async function pageRun(browser, base, address) {
    const page = await browser.open(base + '/index.html?' + address, { isolated: true });
    const done = await page.waitFor('document.title === "dosten: done"', kRunTimeoutMs);
    const result = await page.evaluate(`({
    text: document.getElementById('final-text').textContent,
    sound: document.getElementById('sound-log').textContent,
    png: document.getElementById('final-png').getAttribute('src') || '',
    message: document.getElementById('message').textContent,
    line: document.getElementById('menu-output').textContent,
    lineInSight: (() => {
      const box = document.getElementById('menu-output').getBoundingClientRect();
      return box.height > 0 && box.top >= 0 && box.bottom <= innerHeight;
    })(),
    menuShown: !document.getElementById('menu').hidden,
  })`);
    result.done = done;
    result.pageMessages = page.messages;
    await page.close();
    return result;
}

// What the page's messages say the server's policy refused.
function refused(web) {
    return web.pageMessages.filter((message) =>
        message.includes('refused by the content security policy'),
    );
}

function compareProgram(testCase, native, web) {
    const problems = refused(web);
    if (!web.done)
        problems.push(
            'the page did not finish: ' + web.message + ' ' + web.pageMessages.join(' | '),
        );
    if (native.status !== 0)
        problems.push('the native run ended with ' + native.status + ': ' + native.stderr);
    if (web.message) problems.push('the page says: ' + web.message);
    if (!native.text || web.text !== native.text.toString('utf8'))
        problems.push('final.txt differs');
    if (!native.sound || web.sound !== native.sound.toString('utf8'))
        problems.push('sound.log differs');
    if (!native.png || !web.png.startsWith('data:image/png;base64,')) {
        problems.push('no final picture');
    } else {
        const difference = firstDifference(
            readPng(native.png),
            readPng(Buffer.from(web.png.split(',')[1], 'base64')),
        );
        if (difference) problems.push('final.png differs at ' + difference);
    }
    return problems;
}

function compareUtility(testCase, native, web) {
    const problems = refused(web);
    if (!web.done) problems.push('the page did not finish');
    const line = native.stdout.replace(/\r?\n$/, '').replace(/\r$/, '');
    const shown = web.line
        .replace(new RegExp('^' + testCase.program + ': '), '')
        .replace(/\r$/, '');
    if (native.status !== 0) problems.push('the native run ended with ' + native.status);
    if (shown !== line) problems.push(`the page shows "${shown}", the program writes "${line}"`);
    if (!web.lineInSight) problems.push('the line is not in sight');
    return problems;
}

const server = await serveFolder(wwwFolder);
const browser = await Browser.launch();
try {
    const runs = kCases.map(async (testCase) => {
        const native = nativeRun(testCase);
        let address =
            'program=' +
            testCase.program +
            '&speed=turbo&clock=' +
            encodeURIComponent(kClock) +
            '&dump=1';
        if (testCase.script)
            address +=
                '&script=' +
                encodeURIComponent(readFileSync(join(source, testCase.script), 'utf8'));
        if (testCase.address) address += '&' + testCase.address;
        const web = await pageRun(browser, server.address, address);
        report(
            testCase.program + ' in the page is the native program',
            testCase.utility
                ? compareUtility(testCase, native, web)
                : compareProgram(testCase, native, web),
        );
    });
    await Promise.all(runs);
    await pageBehaviour(browser, server.address);
    await windowKeys(browser, server.address);
    await utilitiesFromTheMenu(browser, server.address);
    await openedFromDisk(browser);
    await storageFull(browser, server.address);
    await storageDenied(browser, server.address);
    await changesBeforeLeaving(browser, server.address);
    await linkRuns(browser, server.address);
    await twoTabs(browser, server.address);
    await damagedStorage(browser, server.address);
    await storageRefused(server.address);
    await keyboard(browser, server.address);
    await pageSaves(browser, server.address);
    await installable(browser, server.address);
    await touchPlay(browser, server.address);
    await touchLayout(browser, server.address);
    await touchTyping(browser, server.address);
    await screenAsText(browser, server.address);
    await offline(browser);
    for (const [what, address, pattern] of kBadInput) {
        const web = await pageRun(browser, server.address, address + '&dump=1');
        const problems = [];
        if (!pattern.test(web.message))
            problems.push(`the message "${web.message}" does not match ${pattern}`);
        if (!web.menuShown) problems.push('the menu is not shown');
        report(what + ' in the address gives the menu and a message', problems);
    }
} finally {
    await browser.close();
    server.close();
    rmSync(scratch, { recursive: true, force: true });
}
process.exit(failures === 0 ? 0 : 1);
