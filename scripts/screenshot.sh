#!/usr/bin/env bash
# Starts the program in a virtual X display with the demo piece, plays its first steps on the
# computer keyboard (one key still held), and saves a picture of the window.
# Usage: [BRV_SCREEN=WxH] bash scripts/screenshot.sh [--larger-text] [--high-contrast] [OUT.png]
#        (needs xvfb, imagemagick and xdotool; installs them)
set -euo pipefail
cd "$(dirname "$0")/.."
view=()
while [ $# -gt 0 ]; do
  case "$1" in
    --larger-text) view+=("textSize=150"); shift ;;
    --high-contrast) view+=("highContrast=true"); shift ;;
    *) break ;;
  esac
done
out=${1:-docs/screenshot.png}

if ! command -v Xvfb >/dev/null || ! command -v import >/dev/null || ! command -v xdotool >/dev/null; then
  bash scripts/install-deps.sh xvfb imagemagick xdotool
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target brenvolada tomidxml

tmp=$(mktemp -d)
# No auto-repeat while a key is held for the picture (a desktop marks repeats; this server may not).
Xvfb -displayfd 3 -screen 0 "${BRV_SCREEN:-1280x1024}x24" -ardelay 60000 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null || true; rm -rf "$tmp"' EXIT
until [ -s "$tmp/display" ]; do sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display")
export JACK_NO_START_SERVER=1
# A first run (no remembered devices) with a copy of the demo, so nothing in the tree changes.
export XDG_CONFIG_HOME="$tmp/config"
if [ ${#view[@]} -gt 0 ]; then
  mkdir -p "$tmp/config/Brenvolada"
  printf '[view]\n' >"$tmp/config/Brenvolada/Brenvolada.conf"
  printf '%s\n' "${view[@]}" >>"$tmp/config/Brenvolada/Brenvolada.conf"
fi
cp examples/ode-to-joy.mid "$tmp/"
build/bin/brenvolada "$tmp/ode-to-joy.mid" >/dev/null 2>&1 &
app=$!
sleep 3
# The newest window is the box saying the MIDI file was converted: OK it.
box=$(xdotool search --sync --onlyvisible --name 'Brenvolada' | tail -n 1)
xdotool windowfocus --sync "$box" key Return
sleep 1
window=$(xdotool search --sync --onlyvisible --name 'Brenvolada' | head -n 1)
xdotool windowfocus --sync "$window" key space    # "Start playing" has the focus
sleep 1
for key in q w e r t y u i; do xdotool key "$key"; sleep 0.15; done
xdotool keydown o
sleep 1
import -window "$window" "$out"
xdotool keyup o
echo "saved $out"
