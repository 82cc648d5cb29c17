// A static file server for the built page on 127.0.0.1, which notes every request
// so the test can tell that the page asked for nothing but its own files, and
// which can stop answering, as a server that went away does. `extra` adds pages
// of the caller's own by path, such as the benchmarks' floors.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml', '.png': 'image/png', '.ico': 'image/x-icon', '.dat': 'application/octet-stream' };

export async function serve(folder, extra = {}) {
  const requests = [];
  let answering = true;
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    requests.push(path);
    if (!answering) {
      request.socket.destroy();
      return;
    }
    if (Object.hasOwn(extra, path)) {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end(extra[path]);
      return;
    }
    const file = normalize(join(folder, path === '/' ? 'index.html' : path));
    try {
      if (!file.startsWith(folder)) throw new Error('outside');
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': types[extname(file).toLowerCase()] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    requests,
    // While off, every request is noted and its connection dropped unanswered.
    setAnswering: (on) => { answering = on; },
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}
