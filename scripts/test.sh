#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
# Usage: bash scripts/test.sh        (as root, or with sudo available)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# CI builds with warnings as errors; a developer's build keeps them as warnings.
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRV_WERROR=$werror -DBRV_TESTS=ON
cmake --build build -j2
# Never let JACK (or anything built on it) start a server of its own during the tests.
export JACK_NO_START_SERVER=1
ctest --test-dir build --output-on-failure -j2 --timeout 300
