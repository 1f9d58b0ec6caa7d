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
# Older Pythons do not know the types of wasm and the web app manifest.
exec python3 -c '
import http.server, sys
handler = http.server.SimpleHTTPRequestHandler
handler.extensions_map.update({".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                               ".ogg": "audio/ogg", ".woff2": "font/woff2", ".js": "text/javascript"})
http.server.ThreadingHTTPServer((sys.argv[1], int(sys.argv[2])), handler).serve_forever()
' "$host" "$port"
