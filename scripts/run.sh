#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it with the demo piece
# (or with the piece and options given on the command line).
# Usage: bash scripts/run.sh [--hands RIGHT LEFT] [FILE]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRV_TESTS=OFF
cmake --build build -j2 --target brenvolada tomidxml brenvolada-steps

export JACK_NO_START_SERVER=1
if [ "$#" -eq 0 ]; then
  set -- --hands 1 2 examples/ode-to-joy.mid
fi
exec build/bin/brenvolada "$@"
