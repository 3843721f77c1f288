#!/usr/bin/env bash
# Builds the Debian package (build-deb/brenvolada_VERSION_ARCH.deb). Install it with
#   sudo apt install ./build-deb/brenvolada_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRV_TESTS=OFF -DBRV_BENCH=OFF >/dev/null
cmake --build build-deb -j2
(cd build-deb && cpack -G DEB)
ls build-deb/*.deb
