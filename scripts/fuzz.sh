#!/usr/bin/env bash
# Builds the fuzz entries of the fuzz configuration (clang, libFuzzer, AddressSanitizer and
# UBSan) into build-fuzz/ and runs them.
#
#   scripts/fuzz.sh
#     every fuzz entry for VDSX_FUZZ_SECONDS (20) over its seeds, VDSX_JOBS entries at a
#     time; a fresh build-fuzz/fuzz-runs/ each time.
#   scripts/fuzz.sh <entry> [seconds] [libFuzzer flags...]
#     one entry, open-ended: seconds 0 (the default) runs until stopped; the inputs it finds
#     stay in build-fuzz/fuzz-runs/<entry>/corpus and seed the next run.
#
# Fails when an entry crashes, leaks, hangs, is missing, or writes outside its sandbox; the
# input that did it is kept in build-fuzz/fuzz-runs/<entry>/ with the entry's log. Inputs the
# fuzzer finds never go into fuzz/corpus. VDSX_FUZZ_NO_BUILD=1 runs what is built.
#
# Each entry makes its own sandbox (fuzz/common/FuzzSandbox.cpp) and points the home, XDG,
# configuration, temporary and ODBC folders into it. To see that nothing escapes it, the entry
# is started with a stand-in home and temporary folder of its own (fuzz-runs/<entry>/outside/),
# ODBC files there whose data sources name databases in there, and no XDG or configuration
# folders set: a file in there after the run is a write past the sandbox, and fails the entry;
# so does a file of the account's home folder that changed meanwhile.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
export VDSX_ROOT

FUZZ_BUILD_DIR="${VDSX_FUZZ_BUILD_DIR:-$VDSX_ROOT/build-fuzz}"

mapfile -t entries < <(cd "$VDSX_ROOT/fuzz" && ls */*.cpp | grep -v '^common/' | xargs -n1 basename | sed 's/\.cpp$//' | sort)

single=""
if [ $# -gt 0 ]; then
  single=$1
  shift
  # Matched in the shell: under pipefail, "grep -q" leaving early would fail the printf.
  known=0
  for e in "${entries[@]}"; do [ "$e" = "$single" ] && known=1; done
  if [ $known = 0 ]; then
    echo "fuzz: no entry $single; the entries are: ${entries[*]}" >&2
    exit 2
  fi
  seconds="${1:-0}"
  [ $# -gt 0 ] && shift
else
  seconds="${VDSX_FUZZ_SECONDS:-20}"
fi

if [ "${VDSX_FUZZ_NO_BUILD:-0}" != 1 ]; then
  # Only the entries are built unless VDSX_FUZZ_BUILD_ALL=1: the rest of the configuration
  # costs a second full build for little more than a link check.
  targets=("${entries[@]}")
  [ -n "$single" ] && targets=("$single")
  [ "${VDSX_FUZZ_BUILD_ALL:-0}" = 1 ] && targets=(all)
  CC=clang CXX=clang++ cmake -S "$VDSX_ROOT" -B "$FUZZ_BUILD_DIR" -G Ninja -DVDSX_FUZZ=ON -DVDSX_PCH=OFF >/dev/null
  cmake --build "$FUZZ_BUILD_DIR" -j "$VDSX_JOBS" --target "${targets[@]}"
fi

# The sanitizer options come with the entries (fuzz/common/FuzzSandbox.cpp): the slow
# unwinder, which the suppression of a leak in Qt's JSON parser needs, for every entry whose
# input reaches that parser. ASAN_OPTIONS, when set, still overrides them.
export QT_QPA_PLATFORM=offscreen

# The libFuzzer command of one entry: the corpus it adds to first, then its seeds (the
# committed ones and those the build copies from the sources), and its dictionary.
fuzz_command() {
  local entry=$1 seconds=$2 build=$3 root=$4 out=$5
  shift 5
  local cmd=("$build/fuzz/$entry" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
             -print_final_stats=1 -artifact_prefix="$out/")
  [ -f "$build/fuzz/dict/$entry.dict" ] && cmd+=(-dict="$build/fuzz/dict/$entry.dict")
  cmd+=("$@" "$out/corpus")
  for d in "$root/fuzz/corpus/$entry" "$build/fuzz/corpus/$entry"; do
    [ -d "$d" ] && cmd+=("$d")
  done
  printf '%s\0' "${cmd[@]}"
}

# Runs the command with the stand-in folders and files (fuzz/common/run-confined.sh); fails
# when anything landed in them or in the account's home folder.
run_confined() {
  mkdir -p "$1/corpus"
  VDSX_CONFINED_ACCOUNT_HOME=1 bash "$VDSX_ROOT/fuzz/common/run-confined.sh" "$@"
}

# One line of figures from libFuzzer's final statistics and last status line.
figures() {
  local log=$1
  local runs rate rss cov
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
  cov=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
  echo "${runs:-?} runs, ${rate:-?}/s, ${cov:-cov: ?}, peak RSS ${rss:-?} MB"
}

run_entry() {
  local entry=$1 seconds=$2 build=$3 root=$4
  local out="$build/fuzz-runs/$entry" bin="$build/fuzz/$entry"
  mkdir -p "$out"
  if [ ! -x "$bin" ]; then
    echo "fuzz: $entry FAILED: $bin was not built"
    return 1
  fi
  local cmd=()
  mapfile -d '' cmd < <(fuzz_command "$entry" "$seconds" "$build" "$root" "$out")
  if run_confined "$out" "$out/log.txt" "${cmd[@]}"; then
    echo "fuzz: $entry ok in ${seconds} s: $(figures "$out/log.txt")"
  else
    echo "fuzz: $entry FAILED (log: $out/log.txt)"
    grep -E 'ERROR|SUMMARY|Test unit written|runtime error|Direct leak|outside its sandbox|^\./' \
      "$out/log.txt" | head -n 20 | sed "s/^/fuzz: $entry: /"
    return 1
  fi
}
export -f fuzz_command run_confined figures run_entry

if [ -n "$single" ]; then
  out="$FUZZ_BUILD_DIR/fuzz-runs/$single"
  mkdir -p "$out"
  mapfile -d '' cmd < <(fuzz_command "$single" "$seconds" "$FUZZ_BUILD_DIR" "$VDSX_ROOT" "$out" "$@")
  echo "fuzz: $single for ${seconds} s (0: until stopped), log $out/log.txt"
  if VDSX_FUZZ_ECHO=1 run_confined "$out" "$out/log.txt" "${cmd[@]}"; then
    echo "fuzz: $single ok: $(figures "$out/log.txt")"
  else
    echo "fuzz: $single FAILED (log: $out/log.txt)"
    grep -E 'ERROR|SUMMARY|Test unit written|runtime error|Direct leak|outside its sandbox|^\./' \
      "$out/log.txt" | head -n 20 | sed "s/^/fuzz: $single: /"
    exit 1
  fi
  exit 0
fi

runs="$FUZZ_BUILD_DIR/fuzz-runs"
rm -rf "$runs"
mkdir -p "$runs"
echo "fuzz: ${#entries[@]} entries, ${seconds} s each, ${VDSX_JOBS} at a time"
printf '%s\n' "${entries[@]}" \
  | xargs -P "$VDSX_JOBS" -I{} bash -c 'run_entry "$@"' _ {} "$seconds" "$FUZZ_BUILD_DIR" "$VDSX_ROOT" \
  | tee "$runs/summary.txt"
if grep -q FAILED "$runs/summary.txt"; then
  echo "fuzz: $(grep -c ' FAILED' "$runs/summary.txt") entries failed"
  exit 1
fi
echo "fuzz: every entry ran ${seconds} s without a finding"
