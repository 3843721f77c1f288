#!/usr/bin/env bash
# Installs what is missing, builds the program and starts its window.
# Usage: bash scripts/run.sh            (as root, or with sudo available; needs a desktop session)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2 --target brenvolada tomidxml brenvolada-steps

# JACK must never start a server of its own when the program looks for MIDI ports.
export JACK_NO_START_SERVER=1
exec build/bin/brenvolada examples/ode-to-joy.midxml
