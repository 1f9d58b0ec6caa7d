#!/usr/bin/env bash
# Writes a Brotli (.br) and a gzip (.gz) copy beside every text file and the
# module of the web build, for hosts that serve files compressed ahead
# (nginx's brotli_static and gzip_static, Caddy's `precompressed`): Brotli
# at its best setting takes a quarter off the module against gzip, more
# than a host compressing each request on the fly would spend time on.
# Files under a kilobyte go as they are.
# Usage: web-compress.sh SITE_DIR
set -euo pipefail
site=$1
# Emscripten brings node; its zlib has both.
node - "$site" <<'JS'
const { readdirSync, readFileSync, writeFileSync, statSync } = require('node:fs');
const { join, extname } = require('node:path');
const zlib = require('node:zlib');
const TEXT = new Set(['.html', '.js', '.css', '.json', '.wasm', '.webmanifest', '.svg', '.txt', '.ico']);
function* files(dir) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) yield* files(path);
    else if (entry.isFile()) yield path;
  }
}
for (const file of [...files(process.argv[2])]) {
  if (!TEXT.has(extname(file)) || statSync(file).size < 1024) continue;
  const body = readFileSync(file);
  writeFileSync(file + '.br', zlib.brotliCompressSync(body, {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: body.length },
  }));
  writeFileSync(file + '.gz', zlib.gzipSync(body, { level: 9 }));
}
JS
