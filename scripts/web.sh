#!/usr/bin/env bash
# Builds the browser edition (the core with Emscripten, the page into web/dist) and serves it on
# http://localhost:8080. web/dist is a static folder: copy it to any web server to deploy.
# Usage: bash scripts/web.sh [--build-only] [PORT]
set -euo pipefail
cd "$(dirname "$0")/.."
serve=1
if [ "${1:-}" = "--build-only" ]; then serve=0; shift; fi
port=${1:-8080}

bash scripts/install-deps.sh emscripten
command -v node >/dev/null || bash scripts/install-deps.sh nodejs
command -v npm >/dev/null || bash scripts/install-deps.sh npm
(cd web && npm ci --no-audit --no-fund --loglevel=error)
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
# em++'s JavaScript optimiser needs Debian's acorn, which a node not from Debian does not look for.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-wasm -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRV_WERROR=$werror >/dev/null
cmake --build build-wasm -j2
node web/build.mjs build-wasm/bin /usr/share/sounds/sf2/TimGM6mb.sf2
if [ "$serve" = 1 ]; then exec node web/serve.mjs "$port"; fi
