#!/usr/bin/env bash
# Runs each test program whole, every suite in one process: in order, then shuffled with each
# seed of VDSX_WHOLE_SEEDS (default "3 17"), and, with VDSX_WHOLE_REPEAT=N, each run N times
# over in the same process. ctest runs a suite per process, which hides a suite that leaves
# files, settings or singletons behind for the next one; this finds it. Not part of the CI
# run (it takes about as long as the suite again). VDSX_WHOLE_ARGS adds GoogleTest arguments to
# every run (a --gtest_filter to narrow a failure down to the suites that meet).
#   scripts/test-whole.sh [program...]   # default: every *_tests, *_x11tests, *_gltests built
# Each run has its own X server and, where unshare works (root), its own network and process
# namespaces, so helpers and fixed ports never meet another run's. VDSX_JOBS runs go side by
# side; logs go to <build>/Testing/whole/, and each failed case is printed with its run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
self="$(realpath "$0")"

seeds="${VDSX_WHOLE_SEEDS:-3 17}"
repeat="${VDSX_WHOLE_REPEAT:-1}"
limit="${VDSX_WHOLE_TIMEOUT:-3600}"
logs="$VDSX_BUILD_DIR/Testing/whole"
mkdir -p "$logs"

# One run: <program> <name of the run> [gtest arguments...]; its own Xvfb and namespaces.
if [ "${1:-}" = "--one" ]; then
  shift
  prog="$1" run="$2"
  shift 2
  if [ "${VDSX_WHOLE_INSIDE:-}" != 1 ] && unshare --net --pid --fork --mount-proc true 2>/dev/null; then
    exec unshare --net --pid --fork --mount-proc env VDSX_WHOLE_INSIDE=1 "$self" --one "$prog" "$run" "$@"
  fi
  [ "${VDSX_WHOLE_INSIDE:-}" = 1 ] && ip link set lo up
  display_file="$(mktemp)"
  Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  DISPLAY=":$(head -n1 "$display_file")"
  rm -f "$display_file"
  export DISPLAY QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" QTWEBENGINE_DISABLE_SANDBOX=1
  rc=0
  timeout -k 30 "$limit" "$prog" --gtest_brief=1 "$@" >"$logs/$(basename "$prog").$run.log" 2>&1 || rc=$?
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ "$rc" -eq 0 ]; then
    echo "pass  $(basename "$prog") $run"
  else
    echo "FAIL  $(basename "$prog") $run (exit $rc, $logs/$(basename "$prog").$run.log)"
    grep -E '^\[  FAILED  \] [A-Za-z0-9_/]+\.[A-Za-z0-9_/]+' "$logs/$(basename "$prog").$run.log" \
      | sed 's/^/        /' | sort -u || true
  fi
  exit "$rc"
fi

progs=("$@")
if [ ${#progs[@]} -eq 0 ]; then
  mapfile -t progs < <(find "$VDSX_BUILD_DIR" -type f -executable \
    \( -name '*_tests' -o -name '*_x11tests' -o -name '*_gltests' \) | sort)
fi
runs=()
for prog in "${progs[@]}"; do
  prog="$(realpath "$prog")"
  extra=(${VDSX_WHOLE_ARGS:-})
  [ "$repeat" -gt 1 ] && extra+=("--gtest_repeat=$repeat")
  runs+=("$prog plain ${extra[*]}")
  for seed in $seeds; do
    runs+=("$prog shuffle$seed --gtest_shuffle --gtest_random_seed=$seed ${extra[*]}")
  done
done
failed=0
# xargs -L takes a line that ends in a blank on into the next one.
printf '%s\n' "${runs[@]}" | sed 's/ *$//' | xargs -P "$VDSX_JOBS" -L1 "$self" --one || failed=1
exit "$failed"
