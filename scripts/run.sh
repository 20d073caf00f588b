#!/usr/bin/env bash
# Sets up, builds and runs the demo title through the host application manager.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTORYBOOK_TESTS=OFF -DSTORYBOOK_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
mkdir -p "$root/samples"
exec "$build/HostPlatform/sbrunner" --library "$build/libstorybook.so" --title "$root/samples" \
  --data "$build/player-data" "$@"
