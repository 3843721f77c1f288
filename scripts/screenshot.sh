#!/usr/bin/env bash
# Starts the program in a virtual X display with a piece (the demo unless --piece), plays its first
# steps on the computer keyboard (one key still held), and saves a picture of the window.
# Usage: [BRV_SCREEN=WxH] bash scripts/screenshot.sh [--larger-text] [--high-contrast]
#          [--piece FILE] [--two-hands] [--to-bar N] [--size WxH] [--bars N] [OUT.png]
#   --two-hands  chooses the hands the program suggests (Options > "Choose hands ..."), then plays
#                both hands' steps in the order of the score, up to bar N (--to-bar, default 2)
#   --size       the window's size; --bars: the bars the piano roll shows (View > Zoom)
#   --camera     plays from "Camera (movement)" with a made-up picture (a hand coming into the zone
#                now and then) in place of a camera, and shows its set-up
#   --press-plays beat|bar  a press plays a beat or a bar, with the left hand playing by itself
#                (what the piece's ".play" file beside the copy says)
#   --ornaments each  a score's ornaments played out, each note a press (the ".play" file too)
#        (needs xvfb, imagemagick and xdotool; installs them)
set -euo pipefail
cd "$(dirname "$0")/.."
view=()
piece=examples/ode-to-joy.mid
two_hands=0
to_bar=2
size=
camera=0
press_plays=
ornaments=
while [ $# -gt 0 ]; do
  case "$1" in
    --larger-text) view+=("textSize=150"); shift ;;
    --high-contrast) view+=("highContrast=true"); shift ;;
    --piece) piece=$2; shift 2 ;;
    --two-hands) two_hands=1; shift ;;
    --to-bar) to_bar=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --bars) view+=("rollBars=$2"); shift 2 ;;
    --camera) camera=1; shift ;;
    --press-plays) press_plays=$2; shift 2 ;;
    --ornaments) ornaments=$2; shift 2 ;;
    *) break ;;
  esac
done
out=${1:-docs/screenshot.png}

if ! command -v Xvfb >/dev/null || ! command -v import >/dev/null || ! command -v xdotool >/dev/null; then
  bash scripts/install-deps.sh xvfb imagemagick xdotool
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target brenvolada tomidxml brenvolada-steps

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
if [ "$camera" = 1 ]; then
  mkdir -p "$tmp/config/Brenvolada"
  printf '[devices]\ninput=Camera (movement)\n' >>"$tmp/config/Brenvolada/Brenvolada.conf"
  # A room 160 x 120, 30 pictures a second; a bright hand in the middle for a few pictures each second.
  python3 - "$tmp/room.y4m" <<'PY'
import random, sys
w, h = 160, 120
with open(sys.argv[1], "wb") as out:
    out.write(b"YUV4MPEG2 W160 H120 F30:1 Ip A1:1 C420jpeg\n")
    for f in range(90):
        y = bytearray(60 + (x * 37 + r * 91) % 130 + random.randint(-3, 3) for r in range(h) for x in range(w))
        if f % 30 < 5:
            for r in range(45, 75):
                y[r * w + 62 + f * 2:r * w + 92 + f * 2] = bytes([235]) * 30
        out.write(b"FRAME\n" + bytes(y) + bytes([128]) * (w * h // 2))
PY
  export BRV_CAMERA_FILE="$tmp/room.y4m"
fi
cp "$piece" "$tmp/"
copy="$tmp/$(basename "$piece")"
if [ -n "$press_plays" ] || [ -n "$ornaments" ]; then
  {
    printf 'Brenvolada playing\npress-plays=%s\nleft-hand-plays-by-itself=%s\n' "${press_plays:-step}" \
      "$([ -n "$press_plays" ] && echo yes || echo no)"
    [ -n "$ornaments" ] && printf 'ornaments=%s\n' "$ornaments"
  } >"${copy%.*}.play"
fi
build/bin/brenvolada "$copy" >/dev/null 2>&1 &
app=$!
sleep 3
case "$copy" in
  *.mid|*.midi|*.kar|*.xml|*.musicxml|*.mxl)
    # The newest window is the box saying the MIDI file was converted (or what a score opens with): OK it.
    box=$(xdotool search --sync --onlyvisible --name 'Brenvolada' | tail -n 1)
    xdotool windowfocus --sync "$box" key Return
    sleep 1 ;;
esac
window=$(xdotool search --sync --onlyvisible --name 'Brenvolada' | head -n 1)
[ -n "$size" ] && xdotool windowsize --sync "$window" "${size%x*}" "${size#*x}" && sleep 0.5
if [ "$two_hands" = 1 ]; then
  xdotool windowfocus --sync "$window" key ctrl+h   # the chooser opens with the suggested hands
  sleep 1
  xdotool key Return
  sleep 1
  # Both hands' steps in the order of the score up to the bar: J plays the right hand, F the left.
  # A score is played with its repeats, as the window opens it: the bars counted are played bars.
  repeats=; case "$copy" in *.xml|*.musicxml|*.mxl) repeats=--play-repeats ;; esac
  [ -n "$ornaments" ] && repeats="$repeats --ornaments $ornaments"
  keys=$(build/bin/brenvolada-steps --voices "$copy" | python3 -c '
import json, subprocess, sys
s = json.load(sys.stdin)["suggestion"]
t = json.loads(subprocess.run(["build/bin/brenvolada-steps", "--times", "--hands", s["right"], s["left"]] +
                              sys.argv[3:] + [sys.argv[1]], capture_output=True, check=True).stdout)
end = t["bars"][int(sys.argv[2]) - 1]["tick"]
steps = sorted((tick, hand) for hand, key in ((0, "j"), (1, "f"))
               for tick in t["hands"][hand]["stepTick"] if tick < end)
print(" ".join("j" if hand == 0 else "f" for _, hand in steps))' "$copy" "$to_bar" $repeats)
  xdotool windowfocus --sync "$window" key space    # "Start playing" has the focus again
  sleep 1
  # shellcheck disable=SC2086
  [ -n "$keys" ] && xdotool key --delay 40 $keys
  sleep 0.5
  xdotool keydown j
elif [ "$camera" = 1 ]; then
  # "Start playing", where the window's layout puts it; the made-up hand plays from then on.
  xdotool mousemove --window "$window" 244 349 click 1
  sleep 3.1
else
  xdotool windowfocus --sync "$window" key space    # "Start playing" has the focus
  sleep 1
  for key in q w e r t y u i; do xdotool key "$key"; sleep 0.15; done
  xdotool keydown o
fi
sleep 1
import -window "$window" "$out"
xdotool keyup o j 2>/dev/null || true
echo "saved $out"
