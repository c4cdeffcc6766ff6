// The menu of the programs and a run of one: the address's settings checked, the program
// run in the canvas, its lines and results shown when it ends, and painter's pictures
// offered for download.
import { $, core, download, message, removeTree } from './page.js';
import { closeInput, Input, openInput, pushInput } from './input.js';
import { awaitFirstFrame, canvas, fitCanvas } from './canvas.js';
import { audioRunEnds, audioRunStarts } from './audio.js';
import {
    driveFolder,
    kDriveLetters,
    openStorage,
    resetStorage,
    runEnds,
    runStarts,
    storageNote,
} from './storage.js';
import { showTouchKeys } from './touch.js';

// Address parameters that are settings, and the setting each one gives.
const kAddressSettings = new Map([
    ['pace', 'DOSTEN_PACE'],
    ['volume', 'DOSTEN_VOLUME'],
    ['clock', 'DOSTEN_CLOCK'],
    ['bios', 'DOSTEN_BIOS'],
    ['dos', 'DOSTEN_DOS_VERSION'],
    ['scale', 'DOSTEN_SCALE'],
    ['aspect', 'DOSTEN_ASPECT'],
    ['speed', 'DOSTEN_SPEED'],
]);
const kOtherParameters = ['program', 'script', 'dump'];
// Parameters that make a run the address's own: it runs on empty drives of its own, and
// nothing it does is kept, so that a link cannot touch the user's files.
const kOwnDrivesParameters = ['script', 'dump'];
// The run's own files (key script, dumps, its own drives) in memory.
const kRunFolder = '/run';
const kScriptFile = `${kRunFolder}/script.keys`;
const kDumpFolder = `${kRunFolder}/dump`;
// Every run's replay, written as it ends; a dropped replay file.
const kLastReplay = `${kRunFolder}/last.replay`;
const kDroppedReplay = `${kRunFolder}/dropped.replay`;
// The state folder of a run on the kept drives (beside them in the page's storage) and of a
// run on drives of its own (never kept); the saved moments are NAME/SLOT.replay in it.
const kStateFolder = '/dosten/state';
const kOwnStateFolder = `${kRunFolder}/state`;
const kSavesFolder = `${kStateFolder}/dosten/saves`;
const kOwnDrives = `${kRunFolder}/drives`;

// program: the name of the running program; fromMenu: it was opened from the menu (Back
// returns there); addressMoved: Back or Forward ended it, and the page follows the address;
// the lines it wrote to its output and its error output; lastReplay: the program whose run
// wrote kLastReplay.
const run = {
    program: null,
    fromMenu: false,
    addressMoved: false,
    outputLines: [],
    errorLines: [],
    lastReplay: null,
};

export function runningProgram() {
    return run.program;
}

export function printLine(line) {
    run.outputLines.push(line);
}

export function printError(line) {
    run.errorLines.push(line);
}

// The Menu button: Back, to a menu the program was opened from; else the program ends as
// when its window is closed.
export function backToMenu() {
    if (run.fromMenu) history.back();
    else pushInput({ kind: Input.close });
}

// The address moved (Back, Forward): the page shows what it names. A running program ends
// first, as when its window is closed; the address is followed once it has. A program the
// address names with the menu shown is as if chosen there: Back returns to the menu.
export function addressMoved() {
    if (run.program) {
        run.fromMenu = false;
        run.addressMoved = true;
        pushInput({ kind: Input.close });
    } else {
        followAddress(true);
    }
}

function followAddress(fromMenu) {
    const params = new URLSearchParams(location.search);
    if (params.has('program')) {
        run.fromMenu = fromMenu;
        start(params.get('program'), params);
    } else {
        showMenu();
    }
}

function programs() {
    return core.module
        .UTF8ToString(core.module._dosten_menu())
        .trim()
        .split('\n')
        .map((line) => {
            const [name, description, keys] = line.split('\t');
            return { name, description, keys: keys || '' };
        });
}

function showMenu() {
    $('player').hidden = true;
    $('menu').hidden = false;
    document.title = 'dosten';
    listPictures();
    listReplays();
}

// The last run's replay and the saved moments, each downloadable as a file.
function listReplays() {
    const { FS } = core.module;
    const list = $('replay-list');
    list.textContent = '';
    const offer = (text, path, name) => {
        const item = document.createElement('li');
        item.textContent = `${text} `;
        const button = document.createElement('button');
        button.textContent = 'download';
        button.onclick = () =>
            download(name, new Blob([FS.readFile(path)], { type: 'text/plain' }));
        item.append(button);
        list.appendChild(item);
    };
    if (run.lastReplay && FS.analyzePath(kLastReplay).exists) {
        offer(`the last run of ${run.lastReplay}`, kLastReplay, `${run.lastReplay}.replay`);
    }
    if (FS.analyzePath(kSavesFolder).exists) {
        for (const program of FS.readdir(kSavesFolder)
            .filter((n) => !n.startsWith('.'))
            .sort()) {
            const folder = `${kSavesFolder}/${program}`;
            for (const file of FS.readdir(folder)
                .filter((n) => /^[1-9]\.replay$/.test(n))
                .sort()) {
                offer(
                    `${program}, saved in slot ${file[0]}`,
                    `${folder}/${file}`,
                    `${program}-${file}`,
                );
            }
        }
    }
    $('replays').hidden = list.childElementCount === 0;
}

// A replay file dropped on the page plays, in the program its second line names.
function listenForDrops() {
    document.addEventListener('dragover', (event) => event.preventDefault());
    document.addEventListener('drop', async (event) => {
        event.preventDefault();
        const file = event.dataTransfer.files[0];
        if (!file) return;
        if (run.program) {
            message('End the program first; then drop the replay on the page.');
            return;
        }
        const text = await file.text();
        const named = /^dosten-replay \d+\nprogram (\S+) [12]\n/.exec(text);
        if (!named || !programs().some((p) => p.name === named[1])) {
            message(`${file.name} is no replay of a program of the page.`);
            return;
        }
        core.module.FS.writeFile(kDroppedReplay, text);
        start(named[1], new URLSearchParams(location.search), kDroppedReplay);
    });
}

function buildMenu() {
    const list = $('programs');
    for (const program of programs()) {
        const item = document.createElement('li');
        const link = document.createElement('a');
        link.href = `?program=${program.name}`;
        link.textContent = program.name;
        link.onclick = (event) => {
            event.preventDefault();
            history.pushState({ program: program.name }, '', link.href);
            run.fromMenu = true;
            start(program.name, new URLSearchParams());
        };
        const description = document.createElement('span');
        description.className = 'description';
        description.textContent = program.description;
        item.append(link, ' ', description);
        if (program.keys) {
            const keys = document.createElement('div');
            keys.className = 'keys';
            keys.textContent = program.keys;
            item.appendChild(keys);
        }
        list.appendChild(item);
    }
}

// The drives opened, the menu, and the program the address names started.
export async function openMenu() {
    core.module.FS.mkdir(kRunFolder);
    await openStorage(() => {
        if (!run.program) listPictures();
    });
    buildMenu();
    listenForDrops();
    listenToReset();
    followAddress(false);
}

// Painter's pictures on drive C:, each downloadable as it is and as a PNG: in the menu, and
// in the question before the drives are emptied.
function listPictures() {
    const { FS } = core.module;
    const folder = driveFolder('C');
    const names = FS.readdir(folder)
        .filter((n) => /\.pcx$/i.test(n))
        .sort();
    $('files').hidden = names.length === 0;
    $('reset-pictures').hidden = names.length === 0;
    for (const list of [$('pictures'), $('reset-picture-list')]) {
        list.textContent = '';
        for (const name of names) list.appendChild(pictureItem(folder, name));
    }
}

function pictureItem(folder, name) {
    const { FS } = core.module;
    const item = document.createElement('li');
    item.textContent = `${name} `;
    const pcx = document.createElement('button');
    pcx.textContent = 'download';
    pcx.onclick = () => download(name, new Blob([FS.readFile(`${folder}/${name}`)]));
    const png = document.createElement('button');
    png.textContent = 'as PNG';
    png.onclick = () => downloadPicturePng(`${folder}/${name}`, name.replace(/\.pcx$/i, '.png'));
    item.append(pcx, ' ', png);
    return item;
}

// The menu's offer to empty the drives: asked first, with the pictures to download.
function listenToReset() {
    const question = $('reset-question');
    $('reset').onclick = () => {
        question.hidden = false;
        $('reset').hidden = true;
    };
    $('reset-no').onclick = () => {
        question.hidden = true;
        $('reset').hidden = false;
    };
    $('reset-yes').onclick = async () => {
        question.hidden = true;
        $('reset').hidden = false;
        await resetStorage();
        listPictures();
        message(
            storageNote() ||
                'The drives are empty: every file the page kept in this browser is deleted.',
        );
    };
}

async function downloadPicturePng(path, name) {
    const out = `${kRunFolder}/replay.png`;
    run.errorLines = [];
    const status = await core.module.ccall(
        'dosten_replay',
        'number',
        ['string', 'string'],
        [path, out],
        {
            async: true,
        },
    );
    if (status !== 0) {
        message(run.errorLines.join(' ') || 'The picture cannot be drawn.');
        return;
    }
    download(name, new Blob([core.module.FS.readFile(out)], { type: 'image/png' }));
}

// The settings lines for the run (with the replay it plays, if any), or a message naming what
// the address got wrong.
function runSettings(params, replay) {
    const lines = ['DOSTEN_VIDEO=window', `DOSTEN_RECORD=${kLastReplay}`];
    if (replay) lines.push(`DOSTEN_REPLAY=${replay}`);
    for (const [name, value] of params) {
        if (kAddressSettings.has(name)) {
            if (/[\r\n]/.test(value)) return { problem: `${name}: one line only` };
            lines.push(`${kAddressSettings.get(name)}=${value}`);
        } else if (!kOtherParameters.includes(name)) {
            return { problem: `unknown address parameter "${name}"` };
        }
    }
    const own = kOwnDrivesParameters.some((name) => params.has(name));
    const folder = drivesOfRun(own);
    for (const drive of kDriveLetters) lines.push(`DOSTEN_DRIVE_${drive}=${folder(drive)}`);
    const home = folder('C');
    const state = own ? kOwnStateFolder : kStateFolder;
    if (params.has('script')) {
        core.module.FS.writeFile(kScriptFile, params.get('script'));
        lines.push(`DOSTEN_SCRIPT=${kScriptFile}`);
    }
    if (params.get('dump') === '1') {
        removeTree(kDumpFolder);
        core.module.FS.mkdir(kDumpFolder);
        lines.push(`DOSTEN_DUMP=${kDumpFolder}`);
    }
    return { text: `${lines.join('\n')}\n`, home, state };
}

// The drives the run works on, by letter: the stored drives, or (own) empty drives of its own.
function drivesOfRun(own) {
    const { FS } = core.module;
    if (!own) return driveFolder;
    const folder = (letter) => `${kOwnDrives}/${letter.toLowerCase()}`;
    removeTree(kOwnDrives);
    removeTree(kOwnStateFolder);
    FS.mkdir(kOwnDrives);
    for (const letter of kDriveLetters) FS.mkdir(folder(letter));
    return folder;
}

// Setting names in a message as the address spells them.
function addressNames(text) {
    for (const [name, setting] of kAddressSettings) text = text.split(setting).join(name);
    return text.split(kScriptFile).join('script');
}

// The menu instead of the program, with the reason.
function refuse(text, params) {
    message(text);
    showMenu();
    if (params.get('dump') === '1') document.title = 'dosten: done';
}

async function start(name, params, replay = null) {
    const known = programs().find((p) => p.name === name);
    if (!known) {
        refuse(`There is no program called "${name}"; choose one of these.`, params);
        return;
    }
    const settings = runSettings(params, replay);
    if (settings.problem) {
        refuse(`The address: ${settings.problem}.`, params);
        return;
    }
    message(storageNote());
    $('menu').hidden = true;
    $('player').hidden = false;
    $('program-name').textContent = name;
    $('line-output').hidden = true;
    document.title = `dosten: ${name}`;
    run.program = name;
    canvas.setAttribute('aria-label', `${name}'s screen`);
    showTouchKeys(known.keys);
    openInput();
    run.errorLines = [];
    run.outputLines = [];
    if (core.module.FS.analyzePath(kLastReplay).exists) core.module.FS.unlink(kLastReplay);
    fitCanvas();
    canvas.focus();
    audioRunStarts();
    awaitFirstFrame();
    await runStarts();
    core.module.FS.chdir(settings.home);
    performance.mark('dosten-run-start');
    const status = await core.module.ccall(
        'dosten_run',
        'number',
        ['string', 'string', 'string'],
        [name, settings.text, settings.state],
        { async: true },
    );
    // For the benchmarks: how long the run took, and its sound's lead.
    performance.mark('dosten-run-end', { detail: audioRunEnds() });
    run.program = null;
    showTouchKeys('');
    run.lastReplay = name;
    closeInput();
    await runEnds();
    finish(name, status, params.get('dump') === '1');
}

function finish(name, status, dumped) {
    const output = run.outputLines.join('\n');
    if (run.outputLines.length > 0) {
        $('line-output').hidden = false;
        $('line-output').textContent = output;
    }
    if (run.errorLines.length > 0) message(addressNames(run.errorLines.join('\n')));
    if (dumped) writeDump();
    const moved = run.addressMoved;
    run.addressMoved = false;
    if (run.fromMenu) {
        run.fromMenu = false;
        history.back();
    } else if (!dumped && !moved) {
        history.replaceState(null, '', location.pathname);
    }
    showMenu();
    if (run.outputLines.length > 0) {
        $('menu-output').hidden = false;
        $('menu-output').textContent = `${name}: ${output}`;
        $('menu-output').scrollIntoView({ block: 'nearest' });
    }
    if (dumped) document.title = 'dosten: done';
    if (moved) followAddress(false);
}

function readText(path) {
    const { FS } = core.module;
    return FS.analyzePath(path).exists ? FS.readFile(path, { encoding: 'utf8' }) : '';
}

function writeDump() {
    const { FS } = core.module;
    $('final-text').textContent = readText(`${kDumpFolder}/final.txt`);
    $('sound-log').textContent = readText(`${kDumpFolder}/sound.log`);
    const png = `${kDumpFolder}/final.png`;
    if (FS.analyzePath(png).exists) {
        const bytes = FS.readFile(png);
        let binary = '';
        for (let i = 0; i < bytes.length; i += 0x8000) {
            binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        }
        $('final-png').src = `data:image/png;base64,${btoa(binary)}`;
    }
}
