#!/usr/bin/env bash
# Sets up, builds (Debug, AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-test}"
jobs="$(nproc)"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTORYBOOK_SANITIZE=ON
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build"
# A build that has not run its tests yet starts from their recorded times
# (CTest's own record, which it keeps up to date after each run): the
# longest start first, so that none begins last and holds the suite.
costs=Testing/Temporary/CTestCostData.txt
if [ ! -f "$costs" ]; then
  mkdir -p Testing/Temporary
  cp "$root/tests/TestTimes.txt" "$costs"
fi
ctest --output-on-failure -j "$jobs" "$@"
