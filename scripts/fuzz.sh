#!/usr/bin/env bash
# Fuzzes the readers of outside bytes with libFuzzer (clang, ASan, UBSan).
#   scripts/fuzz.sh                 list the targets
#   scripts/fuzz.sh <target> [s]    fuzz one target for s seconds (default 60)
#   scripts/fuzz.sh all [s]         fuzz every target in turn
# New inputs go to build-fuzz/corpus/<target>; crashes to build-fuzz/artifacts/<target>.
# FUZZ_JOBS=N fuzzes in N processes side by side (each for the time given; their
# logs go to build-fuzz/artifacts/<target>/fuzz-*.log). FUZZ_FLAGS adds
# libFuzzer's own options (FUZZ_FLAGS="-runs=1000000", say).
# The seed corpus in tests/fuzz/<target>/corpus, and the content folders a
# target names as seeds, are read, never written.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
target="${1:-}"
seconds="${2:-60}"

targets() {
  find "$root/tests/fuzz" -mindepth 2 -maxdepth 2 -name CMakeLists.txt -printf '%h\n' |
    xargs -n1 basename | sort
}

if [ -z "$target" ]; then
  echo "usage: scripts/fuzz.sh <target>|all [seconds]"
  echo "targets:"
  targets | sed 's/^/  /'
  exit 0
fi
case "$seconds" in
  ''|*[!0-9]*) echo "fuzz: seconds must be a whole number" >&2; exit 2 ;;
esac

"$root/scripts/setup.sh"
CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSTORYBOOK_FUZZ=ON >/dev/null

run_one() {
  local t="$1"
  if [ ! -d "$root/tests/fuzz/$t/corpus" ]; then
    echo "fuzz: no target named $t" >&2
    exit 2
  fi
  cmake --build "$build" --target "fuzz_$t" -j "$(nproc)"
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
  # Folders of the book's own content that also serve as seeds, as the
  # target's CMake list names them.
  local seeds=()
  if [ -s "$build/tests/fuzz/$t/seeds.txt" ]; then mapfile -t seeds < "$build/tests/fuzz/$t/seeds.txt"; fi
  # A target's dictionary (tests/fuzz/<target>/fuzz.dict): the words its
  # inputs are made of, which mutations splice in.
  local dict=()
  if [ -f "$root/tests/fuzz/$t/fuzz.dict" ]; then dict=(-dict="$root/tests/fuzz/$t/fuzz.dict"); fi
  local jobs=()
  case "${FUZZ_JOBS:-1}" in
    ''|*[!0-9]*|0) echo "fuzz: FUZZ_JOBS must be a whole number from 1" >&2; exit 2 ;;
    1) ;;
    *) jobs=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS") ;;
  esac
  echo "fuzz: $t for $seconds s"
  (cd "$build/artifacts/$t" &&
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
    "$build/tests/fuzz/$t/fuzz_$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" "${dict[@]}" "${jobs[@]}" ${FUZZ_FLAGS:-} \
      "$build/corpus/$t" "$root/tests/fuzz/$t/corpus" "${seeds[@]}")
}

if [ "$target" = all ]; then
  for t in $(targets); do run_one "$t"; done
else
  run_one "$target"
fi
