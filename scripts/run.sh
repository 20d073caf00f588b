#!/usr/bin/env bash
# Sets up, builds and runs the title through the host application manager:
# in a window when there is a display, otherwise headless, leaving
# screenshots in build/screenshots. Extra arguments go to the runner.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTORYBOOK_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target sbrunner titlelauncher testtitle testtitle_content launcher_content

# The launcher starts first, checks the device and starts the title named in
# the title folder's AppInfo.json. Until the book itself is part of the title
# library, that is the small title the end-to-end tests use.
library="$build/Src/libtitlelauncher.so"
title="$build/tests/title/content"
args=(--library "$library" --title "$title" --base "$build/tests/title/device" --data "$build/player-data")
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/HostPlatform/sbrunner" --window "${args[@]}" "$@"
fi
script="$build/demo-input.txt"
printf '30 touch-down 240 200\n40 touch-move 300 220\n50 touch-up 300 220\n' > "$script"
rm -rf "$build/screenshots"
"$build/HostPlatform/sbrunner" --headless "${args[@]}" --frames 90 --input "$script" \
  --screenshots "$build/screenshots" --screenshot-frames 20,45,89 --audio-out "$build/sound.wav" "$@"
echo "screenshots: $build/screenshots"
echo "sound: $build/sound.wav"
