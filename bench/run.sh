#!/usr/bin/env bash
# Builds and runs the benchmarks, then times whole programs on the generated 100,000-note file:
# our converter + reader (brenvolada-steps) against Debian's python3-mido merely loading the file.
# Usage: bash bench/run.sh            (installs python3-mido when missing)
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRV_TESTS=OFF -DBRV_BENCH=ON >/dev/null
cmake --build build-bench -j2 --target convert_read_bench engine_latency musicxml_bench playback_bench window_bench write-bench-midi write-bench-musicxml brenvolada-steps tomidxml press_timing press_live movement_latency

build-bench/bin/convert_read_bench --benchmark_min_time=1
build-bench/bin/engine_latency 20000
build-bench/bin/musicxml_bench --benchmark_min_time=1
JACK_NO_START_SERVER=1 build-bench/bin/playback_bench
build-bench/bin/window_bench 5000
build-bench/bin/press_timing
build-bench/bin/movement_latency 300
build-bench/bin/press_live "" 2
build-bench/bin/press_live "" 2 --no-real-time

mkdir -p bench/out
big=bench/out/bench-100k.mid
build-bench/bin/write-bench-midi "$big" 100000 16
largest=$(ls -S ../shared/corpus/midi/*.mid 2>/dev/null | head -n 1 || true)

missing=()
/usr/bin/python3 -c 'import mido' 2>/dev/null || missing+=(python3-mido)
[ -x /usr/bin/time ] || missing+=(time)
if [ "${#missing[@]}" -gt 0 ]; then
  apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}" >/dev/null
fi

# Best of five runs: elapsed seconds and peak resident memory.
best() {
  local best_s="" best_kb=""
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f '%e %M' -o bench/out/time.txt "$@" >/dev/null 2>&1
    read -r s kb < bench/out/time.txt
    if [ -z "$best_s" ] || awk "BEGIN{exit !($s < $best_s)}"; then best_s=$s; fi
    if [ -z "$best_kb" ] || [ "$kb" -gt "$best_kb" ]; then best_kb=$kb; fi
  done
  echo "$best_s s, peak $((best_kb / 1024)) MB"
}
for f in "$big" ${largest:+"$largest"}; do
  echo "== $(basename "$f") ($(stat -c %s "$f") bytes)"
  echo "brenvolada-steps (convert + read): $(best build-bench/bin/brenvolada-steps "$f")"
  echo "tomidxml (convert, write):         $(best build-bench/bin/tomidxml --MIDToX "$f" bench/out/out.midxml)"
  echo "python3-mido (load only):          $(best /usr/bin/python3 -c 'import mido,sys; mido.MidiFile(sys.argv[1])' "$f")"
  echo "python3-mido, MidiFile() alone:     $(/usr/bin/python3 -c 'import mido,sys,time
best = min((lambda t: (mido.MidiFile(sys.argv[1]), time.perf_counter() - t)[1])(time.perf_counter()) for _ in range(5))
print(f"{best:.3f} s")' "$f")"
done

piano=bench/out/bench-2000-bars.xml
build-bench/bin/write-bench-musicxml "$piano" 2000
largestXml=$(ls -S ../shared/corpus/musicxml/*.xml 2>/dev/null | head -n 1 || true)
for f in "$piano" ${largestXml:+"$largestXml"}; do
  echo "== $(basename "$f") ($(stat -c %s "$f") bytes)"
  echo "brenvolada-steps (read):           $(best build-bench/bin/brenvolada-steps "$f")"
  echo "python3 xml.dom.minidom (parse):   $(best /usr/bin/python3 -c 'import xml.dom.minidom,sys; xml.dom.minidom.parse(sys.argv[1])' "$f")"
done

# What opening a piece costs the page's own thread, with and without the reading worker.
if [ -f build-wasm/bin/brenvolada-core.js ]; then
  node bench/page_opening.mjs build-wasm/bin
else
  echo "(no browser build: bash scripts/web.sh --build-only, then node bench/page_opening.mjs)"
fi
