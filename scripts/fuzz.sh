#!/usr/bin/env bash
# Builds the fuzz entries of the fuzz configuration (clang, libFuzzer, AddressSanitizer and
# UBSan) into build-fuzz/ and runs every fuzz entry for VDSX_FUZZ_SECONDS (20) over its seeds,
# VDSX_JOBS entries at a time. Fails when an entry crashes, leaks, hangs or is missing; the
# input that did it is kept in build-fuzz/fuzz-runs/<entry>/ with the entry's log.
# Inputs the fuzzer finds go to build-fuzz/fuzz-runs/<entry>/corpus, never into fuzz/corpus.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

FUZZ_BUILD_DIR="${VDSX_FUZZ_BUILD_DIR:-$VDSX_ROOT/build-fuzz}"
seconds="${VDSX_FUZZ_SECONDS:-20}"

mapfile -t entries < <(cd "$VDSX_ROOT/fuzz" && ls */*.cpp | grep -v '^common/' | xargs -n1 basename | sed 's/\.cpp$//' | sort)

# Only the entries are built unless VDSX_FUZZ_BUILD_ALL=1: the rest of the configuration
# costs a second full build for little more than a link check.
targets=("${entries[@]}")
[ "${VDSX_FUZZ_BUILD_ALL:-0}" = 1 ] && targets=(all)
CC=clang CXX=clang++ cmake -S "$VDSX_ROOT" -B "$FUZZ_BUILD_DIR" -G Ninja -DVDSX_FUZZ=ON -DVDSX_PCH=OFF
cmake --build "$FUZZ_BUILD_DIR" -j "$VDSX_JOBS" --target "${targets[@]}"

# The distribution's Qt has no frame pointers: the fast unwinder stops inside it, and a
# leak Qt's JSON parser makes on malformed input would then escape its suppression by name.
export ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

runs="$FUZZ_BUILD_DIR/fuzz-runs"
rm -rf "$runs"
mkdir -p "$runs"

# One entry: its seeds (the committed ones and those the build copies from the sources),
# a scratch corpus first so that new inputs land there, and a verdict line.
run_entry() {
  local entry=$1 seconds=$2 build=$3 root=$4
  local out="$build/fuzz-runs/$entry" bin="$build/fuzz/$entry"
  mkdir -p "$out/corpus"
  if [ ! -x "$bin" ]; then
    echo "fuzz: $entry FAILED: $bin was not built"
    return 1
  fi
  local seeds=()
  for d in "$root/fuzz/corpus/$entry" "$build/fuzz/corpus/$entry"; do
    [ -d "$d" ] && seeds+=("$d")
  done
  if QT_QPA_PLATFORM=offscreen "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus" "${seeds[@]}" \
       >"$out/log.txt" 2>&1; then
    echo "fuzz: $entry ok, $(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log.txt") runs in ${seconds} s"
  else
    echo "fuzz: $entry FAILED (log: $out/log.txt)"
    grep -E 'ERROR|SUMMARY|Test unit written|runtime error|Direct leak' "$out/log.txt" | head -n 20 | sed "s/^/fuzz: $entry: /"
    return 1
  fi
}
export -f run_entry

echo "fuzz: ${#entries[@]} entries, ${seconds} s each, ${VDSX_JOBS} at a time"
printf '%s\n' "${entries[@]}" \
  | xargs -P "$VDSX_JOBS" -I{} bash -c 'run_entry "$@"' _ {} "$seconds" "$FUZZ_BUILD_DIR" "$VDSX_ROOT" \
  | tee "$runs/summary.txt"
if grep -q FAILED "$runs/summary.txt"; then
  echo "fuzz: $(grep -c ' FAILED' "$runs/summary.txt") entries failed"
  exit 1
fi
echo "fuzz: every entry ran ${seconds} s without a finding"
