// A static server for one site that counts what it serves, so a first
// visit can be weighed: every request's body bytes as sent, and as they
// would be uncompressed. Text, scripts and the module go compressed to a
// browser that asks for it, as static hosts send them, Brotli where the
// browser takes it, else gzip: each site's files compressed before the first
// request, as a host serves files it compressed ahead (the web build writes
// Gyrelle's), so a bigger file's compression is not counted as the page's
// loading time, and both games are served alike.

import { createServer } from 'node:http';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { extname, join, normalize, resolve } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.svg': 'image/svg+xml',
  '.ogg': 'audio/ogg',
  '.mp3': 'audio/mpeg',
  '.m4a': 'audio/mp4',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
  '.txt': 'text/plain; charset=utf-8',
};

const COMPRESSED = new Set(['.html', '.js', '.css', '.json', '.wasm', '.webmanifest', '.svg', '.ico', '.txt', '.ttf']);

function compress(body) {
  return {
    br: brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: body.length } }),
    gzip: gzipSync(body, { level: 9 }),
  };
}

function compressAhead(root) {
  const compressed = new Map();  // file -> { br, gzip }
  for (const entry of readdirSync(root, { recursive: true, withFileTypes: true })) {
    const file = join(entry.parentPath ?? entry.path, entry.name);
    if (entry.isFile() && COMPRESSED.has(extname(file))) compressed.set(file, compress(readFileSync(file)));
  }
  return compressed;
}

export async function serveCounting(site) {
  const root = resolve(site);
  const log = [];
  const compressed = compressAhead(root);
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    let body, modified;
    try {
      if (!file.startsWith(root)) throw new Error('outside');
      body = readFileSync(file);
      modified = statSync(file).mtime.toUTCString();
    } catch {
      res.writeHead(404);
      res.end();
      log.push({ path, bytes: 0, raw: 0, at: Date.now(), status: 404 });
      return;
    }
    // Revalidation, as any real server answers it: unchanged files cost nothing.
    if (req.headers['if-modified-since'] === modified) {
      res.writeHead(304, { 'Last-Modified': modified });
      res.end();
      log.push({ path, bytes: 0, raw: 0, at: Date.now(), status: 304 });
      return;
    }
    const headers = { 'Last-Modified': modified, 'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
                      'Cache-Control': 'no-cache', Vary: 'Accept-Encoding' };
    let sent = body;
    const accepts = req.headers['accept-encoding'] || '';
    const coding = /\bbr\b/.test(accepts) ? 'br' : /\bgzip\b/.test(accepts) ? 'gzip' : null;
    if (COMPRESSED.has(extname(file)) && coding) {
      if (!compressed.has(file)) compressed.set(file, compress(body));  // written since the start
      sent = compressed.get(file)[coding];
      headers['Content-Encoding'] = coding;
    }
    res.writeHead(200, headers);
    res.end(sent);
    log.push({ path, bytes: sent.length, raw: body.length, at: Date.now(), status: 200 });
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return {
    url: `http://localhost:${server.address().port}/`,
    log,
    // Bytes served, from request `from` of the log on, and those finished by `until` (epoch ms).
    bytes: (from = 0, until = Infinity) => log.slice(from).reduce((sum, r) => sum + (r.at <= until ? r.bytes : 0), 0),
    rawBytes: (from = 0) => log.slice(from).reduce((sum, r) => sum + r.raw, 0),
    lastRequestAt: () => (log.length ? log[log.length - 1].at : 0),
    close: () => new Promise((ok) => { server.closeAllConnections?.(); server.close(ok); }),
  };
}
