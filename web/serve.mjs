// A static file server on 127.0.0.1: ./run --web serves the page with it, the page tests
// and benchmarks import it.
//   node web/serve.mjs FOLDER [PORT]   serves FOLDER and prints its address (PORT 0: any free one)
// It serves regular files that really are inside FOLDER: where a name leads through a link
// is read from the opened descriptor, so a link pointing out of the folder is refused.
import { createServer } from 'node:http';
import { constants } from 'node:fs';
import { open, readlink, realpath } from 'node:fs/promises';
import { extname, join, sep } from 'node:path';

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript',
    '.css': 'text/css',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.webmanifest': 'application/manifest+json',
};

// Sent with every answer: types are the server's own, and the page runs its own scripts and
// module only (compiling WebAssembly is the one thing it needs beyond them); pictures come
// from the page itself, or are made by it (data: and blob: addresses).
const kHeaders = {
    'X-Content-Type-Options': 'nosniff',
    'Content-Security-Policy': [
        "default-src 'self'",
        "script-src 'self' 'wasm-unsafe-eval'",
        "img-src 'self' data: blob:",
        "object-src 'none'",
        "base-uri 'none'",
        "form-action 'none'",
        "frame-ancestors 'none'",
    ].join('; '),
};

// The answer to a request's path: { status, type, body }.
async function answer(root, url) {
    let path;
    try {
        path = decodeURIComponent(new URL(url, 'http://x').pathname);
    } catch {
        return { status: 400 };
    }
    if (path.includes('\0')) return { status: 400 };
    if (path.endsWith('/')) path += 'index.html';
    let file;
    try {
        // Without blocking: a FIFO in the folder is refused below rather than waited on.
        file = await open(join(root, path), constants.O_RDONLY | constants.O_NONBLOCK);
    } catch {
        return { status: 404 };
    }
    try {
        const where = await readlink('/proc/self/fd/' + file.fd);
        if (!where.startsWith(root + sep)) return { status: 403 };
        if (!(await file.stat()).isFile()) return { status: 404 };
        return {
            status: 200,
            type: kTypes[extname(where)] || 'application/octet-stream',
            body: await file.readFile(),
        };
    } catch {
        return { status: 404 };
    } finally {
        await file.close();
    }
}

// { address: 'http://127.0.0.1:PORT', close() }
export async function serveFolder(folder, port = 0) {
    const root = await realpath(folder);
    const server = createServer((request, response) => {
        answer(root, request.url).then(({ status, type, body }) => {
            const headers = type
                ? { ...kHeaders, 'Content-Type': type, 'Content-Length': body.length }
                : kHeaders;
            response.writeHead(status, headers).end(body);
        });
    });
    return new Promise((resolve) => {
        server.listen(port, '127.0.0.1', () => {
            resolve({
                address: 'http://127.0.0.1:' + server.address().port,
                close: () => server.close(),
            });
        });
    });
}

if (process.argv[1] && import.meta.url === new URL('file://' + process.argv[1]).href) {
    const [folder, port] = process.argv.slice(2);
    const served = await serveFolder(folder, Number(port || 0));
    console.log('dosten in the browser: ' + served.address + '/  (Ctrl+C stops the server)');
}
