#!/usr/bin/env bash
# Fuzzes the readers of outside bytes with libFuzzer (clang, ASan, UBSan).
#   scripts/fuzz.sh                 list the targets
#   scripts/fuzz.sh <target> [s]    fuzz one target for s seconds (default 60)
#   scripts/fuzz.sh all [s]         fuzz every target in turn
# New inputs go to build-fuzz/corpus/<target>; crashes to build-fuzz/artifacts/<target>.
# FUZZ_JOBS=N fuzzes in N processes side by side, each for the time given and
# each writing its log to build-fuzz/artifacts/<target>/fuzz-<i>.log (i from 0);
# the first of them to fail (a crash found) stops the others at once, and the
# run fails (with "all", before the next target).
# FUZZ_FLAGS adds libFuzzer's own options (FUZZ_FLAGS="-runs=1000000", say).
# Each process works in a private folder (tests/fuzz/support/FuzzSupport.h)
# made in a folder of this run under TMPDIR (else /tmp); that folder is
# removed when the run ends, however it ends.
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

# The folder of this run, in which each fuzzing process makes its own; when
# the run ends (or is stopped), the processes still fuzzing are stopped and
# the folder removed.
work="$(mktemp -d "${TMPDIR:-/tmp}/sbfuzz-run.XXXXXX")"
children=()
finish() {
  if [ "${#children[@]}" -gt 0 ]; then
    kill "${children[@]}" 2>/dev/null || true
    wait "${children[@]}" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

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
  local jobs="${FUZZ_JOBS:-1}"
  case "$jobs" in
    ''|*[!0-9]*|0) echo "fuzz: FUZZ_JOBS must be a whole number from 1" >&2; exit 2 ;;
  esac
  local run=("$build/tests/fuzz/$t/fuzz_$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" "${dict[@]}" ${FUZZ_FLAGS:-}
    "$build/corpus/$t" "$root/tests/fuzz/$t/corpus" "${seeds[@]}")
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
  echo "fuzz: $t for $seconds s"
  # Run in the background and waited for, so that a stopped run stops them.
  # The processes share the corpus folder (each reads what the others add);
  # a crash is written under the artifact prefix by the process that found it.
  local i status failed=0
  if [ "$jobs" -eq 1 ]; then
    (cd "$build/artifacts/$t" && TMPDIR="$work" exec "${run[@]}") &
    children+=("$!")
  fi
  for ((i = 0; jobs > 1 && i < jobs; i++)); do
    (cd "$build/artifacts/$t" && TMPDIR="$work" exec "${run[@]}") >"$build/artifacts/$t/fuzz-$i.log" 2>&1 &
    children+=("$!")
  done
  # Each process is waited for as it ends, whichever ends first: the first
  # to end in a failure (a crash found) stops the others at once, so a crash
  # is told as soon as it is found, not after every process has had its time.
  local -A number=()
  for ((i = 0; i < jobs; i++)); do number[${children[$i]}]=$i; done
  local ended
  while [ "${#children[@]}" -gt 0 ]; do
    status=0
    ended=""
    wait -n -p ended "${children[@]}" || status=$?
    if [ -z "$ended" ]; then break; fi  # none of them is left to wait for
    local left=()
    for i in "${children[@]}"; do [ "$i" = "$ended" ] || left+=("$i"); done
    children=("${left[@]}")
    if [ "$status" -ne 0 ]; then
      echo "fuzz: $t process ${number[$ended]} ended with status $status" >&2
      failed=1
      if [ "${#children[@]}" -gt 0 ]; then
        echo "fuzz: $t: the other processes are stopped" >&2
        kill "${children[@]}" 2>/dev/null || true
        wait "${children[@]}" 2>/dev/null || true
        children=()
      fi
    fi
  done
  children=()
  if [ "$jobs" -gt 1 ]; then echo "fuzz: $t logs in $build/artifacts/$t/fuzz-*.log"; fi
  return "$failed"
}

if [ "$target" = all ]; then
  for t in $(targets); do run_one "$t"; done
else
  run_one "$target"
fi
