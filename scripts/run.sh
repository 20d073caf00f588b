#!/usr/bin/env bash
# Sets up, builds and runs the demo book through the host application
# manager: the launcher starts first, checks the device and starts the book
# named in the title folder's AppInfo.json. In a window with sound when there
# is a display; otherwise headless, turning a few pages by script and leaving
# screenshots in build/screenshots and the sound in build/sound.wav. Extra
# arguments go to the runner.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
# A build folder already configured keeps its configuration, so
# BUILD_DIR=build-test runs the sanitizer build that scripts/test.sh makes.
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" >/dev/null
else
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTORYBOOK_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target sbrunner titlelauncher demobook_content soundlevels

library="$build/Src/libtitlelauncher.so"
title="$build/demobook/title/"
args=(--library "$library" --title "$title" --base "$build/demobook/device/" --data "$build/player-data")
# A sanitizer build's leak check passes over the system libraries named there.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/HostPlatform/sbrunner" --window "${args[@]}" "$@"
fi
# Headless: the boot logo, the first page, a turn within the spread, a turn
# to the next spread (through the loading scene), and a screenshot of each.
script="$build/demo-input.txt"
next="456 248"
printf '60 touch-down %s\n62 touch-up %s\n120 touch-down %s\n122 touch-up %s\n' \
  "$next" "$next" "$next" "$next" > "$script"
# The runner takes the last of an option given twice, so arguments passed
# here may name other places for the screenshots and the sound: what is
# printed is where they went, once the run has made them.
shots="$build/screenshots"
sound="$build/sound.wav"
rest=("$@")
for ((i = 0; i + 1 < ${#rest[@]}; ++i)); do
  case "${rest[i]}" in
    --screenshots) shots="${rest[i + 1]}"; i=$((i + 1)) ;;
    --audio-out) sound="${rest[i + 1]}"; i=$((i + 1)) ;;
  esac
done
rm -rf "$build/screenshots"
"$build/HostPlatform/sbrunner" --headless "${args[@]}" --frames 240 --input "$script" \
  --screenshots "$build/screenshots" --screenshot-frames 2,40,100,239 --audio-out "$build/sound.wav" "$@"
if [ -d "$shots" ] && [ -n "$(ls -A "$shots")" ]; then echo "screenshots: $shots"; fi
if [ -f "$sound" ]; then echo "sound: $sound"; fi
