#!/usr/bin/env bash
# Serves the built web site on localhost (a secure context, so the service
# worker and offline play work). Any static web server will do in production.
# Usage: web-serve.sh [SITE_DIR] [PORT]   (HOST=0.0.0.0 to serve the network;
#        SERVICES=URL prints the address that plays with the online services there)
set -euo pipefail
site=${1:-build/web/site}
port=${2:-8080}
host=${HOST:-127.0.0.1}
[ -f "$site/index.html" ] || { echo "no site in $site: run make web first" >&2; exit 1; }
address=http://localhost:$port/
[ -n "${SERVICES:-}" ] && address="$address?services=$SERVICES"
echo "Gyrelle: $address (Ctrl-C stops)"
cd "$site"
# Older Pythons do not know the types of wasm and the web app manifest. A
# browser that takes Brotli or gzip gets the build's compressed copy of a
# file, as a production host would send it.
exec python3 -c '
import http.server, os, sys

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                      ".ogg": "audio/ogg", ".woff2": "font/woff2", ".js": "text/javascript"}

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        accepts = self.headers.get("Accept-Encoding", "")
        for coding, suffix in (("br", ".br"), ("gzip", ".gz")):
            if coding in accepts and os.path.isfile(path + suffix):
                body = open(path + suffix, "rb")
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(path))
                self.send_header("Content-Encoding", coding)
                self.send_header("Content-Length", str(os.fstat(body.fileno()).st_size))
                self.send_header("Vary", "Accept-Encoding")
                self.end_headers()
                return body
        return super().send_head()

http.server.ThreadingHTTPServer((sys.argv[1], int(sys.argv[2])), Handler).serve_forever()
' "$host" "$port"
