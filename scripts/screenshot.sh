#!/usr/bin/env bash
# Starts the program in a virtual X display and saves a picture of its window.
# Usage: bash scripts/screenshot.sh [OUT.png]      (needs xvfb and imagemagick; installs them)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}

if ! command -v Xvfb >/dev/null || ! command -v import >/dev/null; then
  bash scripts/install-deps.sh xvfb imagemagick
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target brenvolada

tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null || true; rm -rf "$tmp"' EXIT
until [ -s "$tmp/display" ]; do sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display")
export JACK_NO_START_SERVER=1
build/bin/brenvolada >/dev/null 2>&1 &
app=$!
sleep 3
import -window root -trim +repage "$out"
echo "saved $out"
