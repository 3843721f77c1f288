// Serves web/dist on http://localhost:PORT (8080): a plain static server, enough for the page and
// its tests (the page itself is a static folder and can be put on any web server). As a good web
// server does, it sends the pre-compressed copy (.br, .gz) a browser accepts and answers a browser
// that has a file already with "304 Not Modified"; it counts what it sent, for the tests, and can be
// told to be out of service for some files (server.down = (pathname) => true), as a server that went
// away.
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), 'dist');
const port = Number(process.argv[2] ?? 8080);
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json',
  '.sf2': 'application/octet-stream', '.mid': 'audio/midi', '.json': 'application/json',
};
const isFile = (file) => fs.existsSync(file) && fs.statSync(file).isFile();

export function serve(listenPort = port) {
  const sent = [];  // {path, status, bytes, encoding} of every answer
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    if (server.down?.(url.pathname)) {
      response.writeHead(503).end('out of service');
      sent.push({ path: url.pathname, status: 503, bytes: 0, encoding: '' });
      return;
    }
    const file = path.normalize(path.join(root, decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname)));
    if (!file.startsWith(root + path.sep) || !isFile(file)) {
      response.writeHead(404).end('not found');
      sent.push({ path: url.pathname, status: 404, bytes: 0, encoding: '' });
      return;
    }
    const accepts = String(request.headers['accept-encoding'] ?? '');
    const [body, encoding] = [[`${file}.br`, 'br'], [`${file}.gz`, 'gzip']]
      .find(([f, e]) => accepts.includes(e) && isFile(f)) ?? [file, ''];
    const stat = fs.statSync(body);
    const tag = `"${crypto.createHash('sha1').update(`${body}:${stat.size}:${stat.mtimeMs}`).digest('hex').slice(0, 16)}"`;
    const headers = {
      'Content-Type': types[path.extname(file)] ?? 'application/octet-stream', 'Cache-Control': 'no-cache',
      ETag: tag, Vary: 'Accept-Encoding', ...(encoding ? { 'Content-Encoding': encoding } : {}),
    };
    if (request.headers['if-none-match'] === tag) {
      response.writeHead(304, headers).end();
      sent.push({ path: url.pathname, status: 304, bytes: 0, encoding });
      return;
    }
    response.writeHead(200, { ...headers, 'Content-Length': stat.size });
    fs.createReadStream(body).pipe(response);
    sent.push({ path: url.pathname, status: 200, bytes: stat.size, encoding });
  });
  server.sent = sent;
  server.down = null;
  return new Promise((resolve) => server.listen(listenPort, '127.0.0.1', () => resolve(server)));
}
if (process.argv[1] === fileURLToPath(import.meta.url)) {
  await serve();
  console.log(`Brenvolada in the browser: http://localhost:${port}`);
}
