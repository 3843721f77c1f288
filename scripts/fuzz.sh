#!/usr/bin/env bash
# Builds the fuzz targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer and runs
# each for SECONDS (default 60), seeded with the demo piece and, when present, the shared corpus.
# Usage: bash scripts/fuzz.sh [SECONDS] [TARGET ...]     (default: every target, one after another)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(smf_fuzzer midixml_fuzzer musicxml_fuzzer mxl_fuzzer mapfile_fuzzer)

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRV_TESTS=OFF -DBRV_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="$sanitize -fsanitize=fuzzer-no-link" -DCMAKE_EXE_LINKER_FLAGS="$sanitize"
cmake --build build-fuzz -j2 --target "${targets[@]}" tomidxml

corpus=../shared/corpus/midi
mkdir -p fuzz/corpus-smf fuzz/corpus-midixml fuzz/corpus-musicxml fuzz/corpus-mxl fuzz/corpus-mapfile
cp examples/*.mid fuzz/corpus-smf/
cp examples/*.midxml fuzz/corpus-midixml/
if [ -d "$corpus" ]; then
  cp "$corpus"/*.mid fuzz/corpus-smf/
  for f in "$corpus"/*.mid; do
    build-fuzz/bin/tomidxml --MIDToX "$f" "fuzz/corpus-midixml/$(basename "$f")xml" || true
  done
fi
# The MusicXML target takes its hand mode, the play order and the ornaments from the first byte;
# minified copies seed the layout path.
if [ -d ../shared/corpus/musicxml ]; then
  for f in ../shared/corpus/musicxml/*.xml; do
    { printf '\x01'; cat "$f"; } > "fuzz/corpus-musicxml/$(basename "$f")"
    { printf '\x01'; tr -d '\n' < "$f"; } > "fuzz/corpus-musicxml/minified-$(basename "$f")"
    { printf '\x19'; cat "$f"; } > "fuzz/corpus-musicxml/ornaments-$(basename "$f")"
  done
fi
[ -d ../shared/corpus/mxl ] && cp ../shared/corpus/mxl/*.mxl fuzz/corpus-mxl/
# Map files: a few written by the program's own tests' worked examples.
printf ' 3 \r\n4\r\n 64 \r\n\r\n,2-15,3-15,4-15\r\n\r\n\r\n 0 \r\n 0 \r\n 1 \r\n 1 \r\n' > fuzz/corpus-mapfile/example.map
printf ' 2 \r\n\r\n 64 \r\n\r\n,1-25\r\n\r\n 1 \r\n 0 \r\n 0 \r\n' > fuzz/corpus-mapfile/joined.map
# The MidiXML target takes its settings from the first three bytes.
for f in fuzz/corpus-midixml/*.midxml; do
  [ -f "$f" ] || continue
  { printf '\x03\x40\x04'; cat "$f"; } > "$f.seed" && mv "$f.seed" "$f"
done

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in "${targets[@]}"; do
  dir=fuzz/corpus-${target%_fuzzer}
  echo "== $target for ${seconds}s"
  build-fuzz/bin/$target -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$dir" || status=1
done
exit $status
