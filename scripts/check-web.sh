#!/usr/bin/env bash
# The browser edition: builds the core with Emscripten into a WebAssembly module and checks, under
# Node, that it reads every example and corpus file exactly as the desktop's brenvolada-steps does
# (byte for byte) and plays from keys; then builds the page and tries it in headless Chromium.
# Usage: bash scripts/check-web.sh      (after scripts/test.sh has built build/)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh emscripten chromium
command -v node >/dev/null || bash scripts/install-deps.sh nodejs
command -v npm >/dev/null || bash scripts/install-deps.sh npm
(cd web && npm ci --no-audit --no-fund --loglevel=error)

werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
# em++'s JavaScript optimiser needs Debian's acorn, which a node not from Debian does not look for.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-wasm -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRV_WERROR=$werror >/dev/null
cmake --build build-wasm -j2
node web/tests/core-equality.mjs build-wasm/bin build/bin/brenvolada-steps
node web/tests/core-player.mjs build-wasm/bin
node web/build.mjs build-wasm/bin /usr/share/sounds/sf2/TimGM6mb.sf2
node web/tests/browser.mjs
