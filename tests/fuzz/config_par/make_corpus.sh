#!/usr/bin/env bash
# Writes the seed corpus of the ".par" reader with our own writer: every XML
# seed of config_xml that loads, converted by tools/config2par.
#   tests/fuzz/config_par/make_corpus.sh [build folder, default build-test]
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build="${1:-$root/build-test}"
out="$root/tests/fuzz/config_par/corpus"
for xml in "$root"/tests/fuzz/config_xml/corpus/*.xml; do
  name="$(basename "$xml" .xml)"
  "$build/tools/config2par/config2par" "$xml" "$out/$name.par" || rm -f "$out/$name.par"
done
