#!/usr/bin/env bash
# The browser edition: builds the core with Emscripten into a WebAssembly module and checks, under
# Node, that it reads every example and corpus file exactly as the desktop's brenvolada-steps does
# (byte for byte) and plays from keys; then tries the page in headless Chromium, with a fake camera
# and microphone too.
# Usage: bash scripts/check-web.sh      (after scripts/test.sh has built build/)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh chromium
bash scripts/web.sh --build-only  # the core in build-wasm, the page in web/dist
node web/tests/core-equality.mjs build-wasm/bin build/bin/brenvolada-steps
node web/tests/core-player.mjs build-wasm/bin
node web/tests/sf2-piano.mjs
node web/tests/browser.mjs
node web/tests/movement.mjs
