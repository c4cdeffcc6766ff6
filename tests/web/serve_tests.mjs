// The page's server (web/serve.mjs) as ./run --web starts it, asked with raw requests: the
// type of each answer, malformed and hostile paths, links out of its folder, the headers
// every answer carries, and the page's icon in the built page.
//
// node tests/web/serve_tests.mjs WWW_FOLDER
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const server = join(here, '..', '..', 'web', 'serve.mjs');
const wwwFolder = resolve(process.argv[2]);

// The server on a free port: { address: { host, port }, child }.
function startServer(folder) {
    const child = spawn(process.execPath, [server, folder, '0'], {
        stdio: ['ignore', 'pipe', 'inherit'],
    });
    return new Promise((resolveStart, rejectStart) => {
        let said = '';
        child.stdout.on('data', (chunk) => {
            said += chunk;
            const found = /http:\/\/([\d.]+):(\d+)\//.exec(said);
            if (found) resolveStart({ address: { host: found[1], port: Number(found[2]) }, child });
        });
        child.on('exit', (code) =>
            rejectStart(new Error('the server ended with ' + code + ': ' + said)),
        );
    });
}

// One request as written on the wire: { status, headers, body } (status 0: no answer).
function request({ host, port }, path) {
    return new Promise((resolveRequest) => {
        const socket = connect(port, host);
        const chunks = [];
        socket.on('connect', () =>
            socket.write(`GET ${path} HTTP/1.1\r\nHost: ${host}\r\nConnection: close\r\n\r\n`),
        );
        socket.on('data', (chunk) => chunks.push(chunk));
        socket.on('error', () => {});
        socket.on('close', () => {
            const whole = Buffer.concat(chunks);
            const end = whole.indexOf('\r\n\r\n');
            if (end < 0) {
                resolveRequest({ status: 0, headers: {}, body: '' });
                return;
            }
            const [statusLine, ...lines] = whole.subarray(0, end).toString('latin1').split('\r\n');
            const headers = Object.fromEntries(
                lines.map((line) => {
                    const colon = line.indexOf(':');
                    return [line.slice(0, colon).toLowerCase(), line.slice(colon + 1).trim()];
                }),
            );
            resolveRequest({
                status: Number(statusLine.split(' ')[1]),
                headers,
                body: whole.subarray(end + 4).toString('utf8'),
            });
        });
    });
}

let failures = 0;
function report(name, problems) {
    if (problems.length === 0) {
        console.log('ok ' + name);
    } else {
        failures += 1;
        console.log('not ok ' + name + '\n  ' + problems.join('\n  '));
    }
}

// The served folder, beside a file and a folder outside it that links in it lead to.
const scratch = mkdtempSync(join(tmpdir(), 'dosten-serve-tests-'));
const folder = join(scratch, 'www');
mkdirSync(join(folder, 'sub'), { recursive: true });
mkdirSync(join(scratch, 'private'));
writeFileSync(join(folder, 'index.html'), '<!DOCTYPE html><title>page</title>\n');
writeFileSync(join(folder, 'sub', 'page.js'), 'script\n');
writeFileSync(join(scratch, 'secret.txt'), 'secret\n');
writeFileSync(join(scratch, 'private', 'key.txt'), 'key\n');
symlinkSync(join(scratch, 'secret.txt'), join(folder, 'leak.txt'));
symlinkSync(join(scratch, 'private'), join(folder, 'out'));
symlinkSync('sub/page.js', join(folder, 'inside.js'));

// [what, path as sent, status, type, body]; each answer carries the common headers.
const kCases = [
    [
        "the folder's address is its index.html, as a page",
        '/',
        200,
        'text/html; charset=utf-8',
        '<!DOCTYPE html><title>page</title>\n',
    ],
    [
        'index.html',
        '/index.html',
        200,
        'text/html; charset=utf-8',
        '<!DOCTYPE html><title>page</title>\n',
    ],
    ['a script in a sub-folder', '/sub/page.js', 200, 'text/javascript', 'script\n'],
    ['a link to a file inside the folder', '/inside.js', 200, 'text/javascript', 'script\n'],
    ['a link to a file outside the folder', '/leak.txt', 403],
    ['a file through a link to a folder outside', '/out/key.txt', 403],
    ['an escaped way up', '/..%2fsecret.txt', 403],
    ['a way up', '/../secret.txt', 404],
    ['a folder', '/sub', 404],
    ['a file that is not there', '/missing.js', 404],
    ['a malformed escape', '/%', 400],
    ['an escape of half a character', '/%E2%82', 400],
];

try {
    const { address, child } = await startServer(folder);
    let ended = null;
    child.on('exit', (code) => {
        ended = code;
    });
    for (const [what, path, status, type, body] of kCases) {
        const got = await request(address, path);
        const problems = [];
        if (got.status !== status) problems.push(`status ${got.status}, not ${status}`);
        if (type && got.headers['content-type'] !== type)
            problems.push(`type ${got.headers['content-type']}, not ${type}`);
        if (body !== undefined && got.body !== body)
            problems.push(`body ${JSON.stringify(got.body)}`);
        if (status !== 200 && /secret|key/.test(got.body))
            problems.push('the answer shows the file outside');
        if (got.headers['x-content-type-options'] !== 'nosniff')
            problems.push('no X-Content-Type-Options: nosniff');
        if (
            !/script-src 'self' 'wasm-unsafe-eval'/.test(
                got.headers['content-security-policy'] || '',
            )
        )
            problems.push('no Content-Security-Policy for the page');
        report(`${what} (${path})`, problems);
    }
    report(
        'the server is still running after every request',
        ended === null ? [] : ['it ended with ' + ended],
    );
    child.kill();

    // The built page names its icon, and the server gives it as a picture.
    const built = await startServer(wwwFolder);
    const page = await request(built.address, '/');
    const icon = /<link rel="icon" href="([^"]+)" type="image\/svg\+xml">/.exec(page.body);
    const iconAnswer = icon ? await request(built.address, '/' + icon[1]) : null;
    const problems = [];
    if (!icon) problems.push('index.html names no SVG icon');
    else if (
        iconAnswer.status !== 200 ||
        iconAnswer.headers['content-type'] !== 'image/svg+xml' ||
        !iconAnswer.body.startsWith('<svg')
    ) {
        problems.push(
            `the icon is answered ${iconAnswer.status} ${iconAnswer.headers['content-type']}`,
        );
    }
    report('the page has its icon', problems);
    built.child.kill();
} finally {
    rmSync(scratch, { recursive: true, force: true });
}
process.exit(failures === 0 ? 0 : 1);
