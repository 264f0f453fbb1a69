#!/usr/bin/env bash
# Builds the two checking configurations of the README ("Builds for checking") and runs the
# whole suite in each as it documents: AddressSanitizer + UBSan in build-asan/, then
# ThreadSanitizer in build-tsan/ with the documented TSAN_OPTIONS (the ping tests, those of
# the QtPingDisplay executables, with the ping file). Prints one summary line per suite and
# fails when either has a failure. Extra arguments go to ctest (-R to narrow, for instance).
#   VDSX_JOBS   build and ctest parallelism (default 4)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
export VDSX_JOBS="${VDSX_JOBS:-4}"
logs="$(mktemp -d "${TMPDIR:-/tmp}/vdsx-sanitizers-XXXXXX")"
started=$(date +%s)

VDSX_BUILD_DIR=build-asan scripts/build.sh -DVDSX_SANITIZE=ON
VDSX_BUILD_DIR=build-tsan scripts/build.sh -DVDSX_TSAN=ON

# "<passed> <skipped> <failed> <total>" from ctest logs (0 0 0 0 when they ran nothing). ctest
# counts a skipped test as passed; it names each under "did not run" with "(Skipped)".
counts() {
  awk '/^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+$/ { failed += $4; total += $NF }
       /^[ \t]*[0-9]+ - [^ ]+ \(Skipped\)$/ { skipped++ }
       END { print total - failed - skipped, skipped + 0, failed + 0, total + 0 }' "$@"
}
summary() { # <name> <passed> <skipped> <failed> <total>
  if [ "$5" -eq 0 ]; then
    echo "$1: no test ran"
  else
    echo "$1: $2 passed, $3 skipped, $4 failed out of $5"
  fi
}

# The tests of a ctest log that failed only because LeakSanitizer's own tracer (the thread that
# stops the others to look for leaks) crashed at the program's exit: every case passed, and
# the log has that crash and no finding of a checker. The leak check did not run there.
tracer_crashes() { # <LastTest.log>
  python3 - "$1" <<'EOF'
import re, sys
text = open(sys.argv[1], errors="replace").read()
parts = re.split(r"^\d+/\d+ Testing: (\S+)\n", text, flags=re.M)
for name, block in zip(parts[1::2], parts[2::2]):
    if re.search(r"^Test (Passed|Skipped|Not Run|Pass Reason)", block, flags=re.M):
        continue
    if ("Tracer caught signal" in block
            and "LeakSanitizer has encountered a fatal error" in block
            and re.search(r"^\[  PASSED  \] \d+ tests?\.", block, flags=re.M)
            and not re.search(r"^\[  FAILED  \]", block, flags=re.M)
            and not re.search(r"ERROR: (Address|Leak)Sanitizer:|runtime error:|Timeout", block)):
        print(name)
EOF
}

set +e
VDSX_BUILD_DIR=build-asan scripts/test.sh "$@" 2>&1 | tee "$logs/asan.log"
asan_rc=${PIPESTATUS[0]}
# Such a test runs once more, where the leak check runs again: when every failure of the run
# was such a crash and each passes then, the half passes, and says which ones it ran again.
asan_rerun=""
if [ "$asan_rc" -ne 0 ] && [ -f build-asan/Testing/Temporary/LastTest.log ]; then
  mapfile -t crashed < <(tracer_crashes build-asan/Testing/Temporary/LastTest.log)
  read -r _ _ asan_failed _ < <(counts "$logs/asan.log")
  if [ "${#crashed[@]}" -gt 0 ] && [ "${#crashed[@]}" -eq "$asan_failed" ]; then
    names=$(printf '%s\n' "${crashed[@]}" | sed 's/[][\.*^$()+?{}|]/\\&/g' | paste -sd'|')
    VDSX_BUILD_DIR=build-asan scripts/test.sh -R "^(${names})\$" 2>&1 | tee "$logs/asan-rerun.log"
    if [ "${PIPESTATUS[0]}" -eq 0 ]; then
      asan_rc=0
      asan_rerun="${crashed[*]}"
    fi
  fi
fi

# Numbers of the ping executables' tests, then of the rest, as ctest -I takes them (the
# whole list's numbering; the extra arguments narrow the run as they did above), into
# ping_ids and other_ids.
# The listing runs every test program once: under the options of the runs below (both lists
# of suppressions, as it runs the programs of both), or a false report of Qt's (exit 66)
# leaves a program's tests out of both lists. A listing that failed or found nothing fails
# the check, after the summary of what ran.
list_tsan() {
  cat "$root/Libs/QtAppFramework/tests/tsan-qt.supp" "$root/Libs/QtPingDisplay/tests/tsan-ping.supp" \
    >"$logs/tsan-listing.supp"
  TSAN_OPTIONS="suppressions=$logs/tsan-listing.supp ignore_noninstrumented_modules=1" \
    ctest --test-dir build-tsan --show-only=json-v1 >"$logs/tests.json" || {
    echo "check-sanitizers: ctest could not list the ThreadSanitizer build's tests" >&2
    return 1
  }
  read -r ping_ids other_ids < <(python3 - "$logs/tests.json" <<'EOF'
import json, sys
tests = json.load(open(sys.argv[1]))["tests"]
ping, other = [], []
for n, t in enumerate(tests, 1):
    cmd = " ".join(t.get("command", []))
    (ping if "/Libs/QtPingDisplay/" in cmd else other).append(str(n))
if not ping or not other:
    sys.exit("check-sanitizers: the listing of the ThreadSanitizer build names no %s tests"
             % ("ping" if not ping else "other"))
print("0,0,0," + ",".join(ping), "0,0,0," + ",".join(other))
EOF
  )
  if [ -z "${ping_ids:-}" ] || [ -z "${other_ids:-}" ]; then
    echo "check-sanitizers: no list of the ThreadSanitizer build's tests" >&2
    return 1
  fi
}
tsan_rc=1
if list_tsan; then
  tsan_rc=0
  for part in other ping; do
    supp="$root/Libs/QtAppFramework/tests/tsan-qt.supp"
    ids="$other_ids"
    if [ "$part" = ping ]; then
      supp="$root/Libs/QtPingDisplay/tests/tsan-ping.supp"
      ids="$ping_ids"
    fi
    TSAN_OPTIONS="suppressions=$supp ignore_noninstrumented_modules=1" \
      VDSX_BUILD_DIR=build-tsan scripts/test.sh "$@" -I "$ids" 2>&1 | tee "$logs/tsan-$part.log"
    [ "${PIPESTATUS[0]}" -eq 0 ] || tsan_rc=1
  done
fi
set -e

echo
echo "Logs: $logs; took $(( ($(date +%s) - started) / 60 )) min"
summary "AddressSanitizer+UBSan" $(counts "$logs/asan.log")
if [ -n "$asan_rerun" ]; then
  echo "AddressSanitizer+UBSan: failed only by LeakSanitizer's tracer crashing at exit, and" \
       "passed when run again: $asan_rerun"
fi
summary "ThreadSanitizer" $(cat "$logs"/tsan-*.log 2>/dev/null | counts)
[ "$asan_rc" -eq 0 ] && [ "$tsan_rc" -eq 0 ]
