#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Usage: bash scripts/test.sh        (as root, or with sudo available)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# CI builds with warnings as errors; a developer's build keeps them as warnings.
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi

# The benchmarks are built too (not run), so they never fall behind the code they measure.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRV_WERROR=$werror -DBRV_TESTS=ON -DBRV_BENCH=ON
cmake --build build -j2
# Never let JACK (or anything built on it) start a server of its own during the tests.
export JACK_NO_START_SERVER=1
ctest --test-dir build --output-on-failure -j2 --timeout 300

# The engine's and the operations' tests again under ThreadSanitizer: keys arrive on a second thread
# while the test thread changes the play state, devices and loops run on the MIDI thread, so an
# unguarded access shows up as a reported race.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRV_SANITIZE=thread -DBRV_WERROR=$werror \
  -DBRV_TESTS=ON -DBRV_CORE_ONLY=ON
cmake --build build-tsan -j2 --target brv_performance_tests brv_app_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/bin/brv_performance_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/bin/brv_app_tests

# Every fuzz target for 30 s from its seeds under AddressSanitizer and UndefinedBehaviorSanitizer,
# so a new reading path is fuzzed the day it lands. The fuzzers' chatter goes to a log; what they
# found (if anything) is printed.
mkdir -p build
if bash scripts/fuzz.sh 30 >build/fuzz.log 2>&1; then
  grep -E '^(== |Done )' build/fuzz.log
else
  tail -n 80 build/fuzz.log
  echo "A fuzz target failed: the input that made it fail is named above (crash-*, leak-*, timeout-*)." >&2
  exit 1
fi

# The portable core alone, as the browser edition and the tools use it.
bash scripts/check-core.sh

# The same core compiled for the browser, read against the desktop's.
bash scripts/check-web.sh
