// A static file server on 127.0.0.1: ./run --web serves the page with it, the page tests
// and benchmarks import it.
//   node web/serve.mjs FOLDER [PORT]   serves FOLDER and prints its address (PORT 0: any free one)
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png',
};

// { address: 'http://127.0.0.1:PORT', close() }
export function serveFolder(folder, port = 0) {
  const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (path.includes('..')) { response.writeHead(403).end(); return; }
    try {
      const body = await readFile(join(folder, path === '/' ? 'index.html' : path));
      response.writeHead(200, { 'Content-Type': kTypes[extname(path)] || 'application/octet-stream' }).end(body);
    } catch (error) {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => {
      resolve({ address: 'http://127.0.0.1:' + server.address().port, close: () => server.close() });
    });
  });
}

if (process.argv[1] && import.meta.url === new URL('file://' + process.argv[1]).href) {
  const [folder, port] = process.argv.slice(2);
  const served = await serveFolder(folder, Number(port || 0));
  console.log('dosten in the browser: ' + served.address + '/  (Ctrl+C stops the server)');
}
