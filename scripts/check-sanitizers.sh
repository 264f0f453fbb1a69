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

set +e
VDSX_BUILD_DIR=build-asan scripts/test.sh "$@" 2>&1 | tee "$logs/asan.log"
asan_rc=${PIPESTATUS[0]}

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
summary "ThreadSanitizer" $(cat "$logs"/tsan-*.log 2>/dev/null | counts)
[ "$asan_rc" -eq 0 ] && [ "$tsan_rc" -eq 0 ]
