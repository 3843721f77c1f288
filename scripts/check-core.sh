#!/usr/bin/env bash
# Builds the portable core and the tools alone (no Qt, no RtMidi, no FluidSynth), runs their tests,
# checks that nothing of those libraries got in, and that the core-only steps tool (expat as its XML
# parser) reads every corpus file and example exactly as the desktop build's (Qt Core) does.
# Usage: bash scripts/check-core.sh      (after scripts/test.sh has built build/)
set -euo pipefail
cd "$(dirname "$0")/.."

werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
cmake -S . -B build-core -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRV_CORE_ONLY=ON -DBRV_TESTS=ON \
  -DBRV_WERROR=$werror
cmake --build build-core -j2
ctest --test-dir build-core --output-on-failure -j2 --timeout 300

for program in build-core/bin/brenvolada-steps build-core/bin/brenvolada-perform build-core/bin/tomidxml; do
  if ldd "$program" | grep -iE 'qt6|rtmidi|fluidsynth'; then
    echo "$program links a library the core must do without" >&2
    exit 1
  fi
done

corpus=../shared/corpus
files=(examples/*.mid examples/*.midxml)
if [ -d "$corpus" ]; then
  files+=("$corpus"/musicxml/*.xml "$corpus"/mxl/*.mxl "$corpus"/midi/*.mid)
else
  echo "the shared corpus is not there: only the examples are compared"
fi
compared=0
for file in "${files[@]}"; do
  for options in "" "--hands 1 2-100"; do
    # shellcheck disable=SC2086  # the options are words
    if ! cmp -s <(build/bin/brenvolada-steps $options "$file" 2>&1) <(build-core/bin/brenvolada-steps $options "$file" 2>&1); then
      echo "the core-only build reads $file ($options) otherwise than the desktop build" >&2
      exit 1
    fi
    compared=$((compared + 1))
  done
done
echo "Core-only build: no Qt, RtMidi or FluidSynth; $compared readings equal to the desktop build's."
