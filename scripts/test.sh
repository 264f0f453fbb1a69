#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the whole test suite under a private X
# server (OpenGL and window tests need one). Extra arguments go to ctest.
#
# The suite runs in process, network and mount namespaces of its own where the machine
# allows them (as root, or as a user where user namespaces are allowed): the stations,
# helpers and viewers the tests start see only the suite's processes, and its loopback and
# its /tmp, /dev/shm and home folder are its own. Outside it, stand-ins named like a running
# station's viewer and helpers live through the suite, which fails when one is gone.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
self="$(realpath "${BASH_SOURCE[0]}")"

# The account's home, from the password file (the suite's own HOME is a sandbox); looked up
# outside, where the user is still the account's and not the root of a user namespace.
account_home="${VDSX_TEST_ACCOUNT_HOME:-$(getent passwd "$(id -un)" | cut -d: -f6)}"
export VDSX_TEST_ACCOUNT_HOME="$account_home"

# True when folder $1 holds the sources or the build: such a folder cannot be hidden.
# Paths are compared as given and with links resolved: a link below it hides with the folder.
holds_ours() {
  local dir ours
  dir="$(realpath -m "$1")"
  for ours in "$(realpath -m "$VDSX_ROOT")" "$(realpath -ms "$VDSX_ROOT")" \
              "$(realpath -m "$VDSX_BUILD_DIR")" "$(realpath -ms "$VDSX_BUILD_DIR")"; do
    case "$ours/" in "$dir"/*) return 0 ;; esac
  done
  return 1
}

if [ "${VDSX_TEST_INSIDE:-}" != 1 ]; then
  "$VDSX_ROOT/scripts/install-deps.sh"
  "$VDSX_ROOT/scripts/build.sh"
  namespaces=()
  # --kill-child: unshare itself ignores SIGTERM, and the namespace's first process ignores
  # signals it has no handler for, so only a SIGKILL of unshare ends a run stopped from outside.
  for candidate in "unshare --pid --net --fork --mount-proc --kill-child" \
                   "unshare --user --map-root-user --pid --net --fork --mount-proc --kill-child"; do
    # shellcheck disable=SC2086
    if $candidate true 2>/dev/null; then
      read -r -a namespaces <<<"$candidate"
      break
    fi
  done
  if [ ${#namespaces[@]} -eq 0 ]; then
    echo "test: no namespaces of its own here (unshare was refused): the stations the tests" \
         "start see the account's processes and would end a running station's viewer and" \
         "helpers; the suite runs without them, and without the stand-ins that check this"
    exec env VDSX_TEST_INSIDE=1 VDSX_TEST_NAMESPACES=0 "$self" "$@"
  fi
  # Named as a running station's viewer (with the station's pipe switch) and helpers are
  # named, and found by that name: the viewer by its program name and argument, a helper by
  # its program name. Each waits on a FIFO nobody writes, so it stays until it is ended or
  # this script is gone (killed past its traps, say). The FIFO is held open here and in the
  # stand-ins and needs no name after: its folder goes at once, so that a run killed past its
  # traps leaves nothing in the temporary folder.
  standins="$(mktemp -d "${TMPDIR:-/tmp}/vdsx-standins-XXXXXX")"
  mkfifo "$standins/hold"
  exec {hold}<>"$standins/hold"
  rm -rf "$standins"
  standin_pids=()
  standin_names=()
  start_standin() { # <name> [argument...]
    # shellcheck disable=SC2016
    (exec -a "$1" bash -c 'while kill -0 '"$$"' 2>/dev/null; do
                             read -r -t 5 _ <&'"$hold"' || true; done' standin "${@:2}") &
    standin_pids+=("$!")
    standin_names+=("$1")
  }
  start_standin Vantrel.Vorn.Orvid.exe --PipeName=dsx5
  start_standin Watchdog
  start_standin MxInterface
  start_standin Tavrix
  end_standins() {
    for pid in "${standin_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
  }
  trap end_standins EXIT
  # In the background, so that a signal here ends the run in the namespaces with it.
  "${namespaces[@]}" env VDSX_TEST_INSIDE=1 VDSX_TEST_NAMESPACES=1 "$self" "$@" {hold}<&- &
  run_pid=$!
  for signal in HUP INT TERM; do
    # shellcheck disable=SC2064
    trap "kill -KILL $run_pid 2>/dev/null; exit $((128 + $(kill -l "$signal")))" "$signal"
  done
  rc=0
  wait "$run_pid" || rc=$?
  trap - HUP INT TERM
  gone=()
  for i in "${!standin_pids[@]}"; do
    name="$(tr '\0' '\n' 2>/dev/null <"/proc/${standin_pids[$i]}/cmdline" | head -n1 || true)"
    [ "$name" = "${standin_names[$i]}" ] || gone+=("${standin_names[$i]} (${standin_pids[$i]})")
  done
  if [ ${#gone[@]} -ne 0 ]; then
    echo "test: a test ended processes it did not start: the stand-ins of a running" \
         "station's viewer and helpers must outlive the suite, and these did not: ${gone[*]}"
    rc=1
  fi
  exit "$rc"
fi

# In the namespaces: the loopback is down in a new network namespace; /tmp, /dev/shm and the
# account's home become empty folders of this run, checked afterwards, unless one holds the
# sources or the build.
private=()
if [ "${VDSX_TEST_NAMESPACES:-}" = 1 ]; then
  ip link set lo up
  for dir in /tmp /dev/shm "$account_home"; do
    if [ -z "$dir" ] || [ ! -d "$dir" ] || holds_ours "$dir"; then
      echo "test: $dir holds the sources or the build: the suite shares it, and it is not watched"
      continue
    fi
    mode=1777
    [ "$dir" = "$account_home" ] && mode=0700
    mount -t tmpfs -o "mode=$mode" vdsx-test "$dir"
    private+=("$dir")
  done
  # The X server compiles its keymap into this folder under its display's number, and with
  # /tmp private every run's display is :0: runs side by side would swap keymaps.
  if [ -d /var/lib/xkb ]; then
    mount -t tmpfs -o mode=0755 vdsx-xkb /var/lib/xkb
  fi
fi

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; wait 2>/dev/null || true; }
trap cleanup EXIT
# In a network namespace of its own an X server outside can be reached only through its
# socket in /tmp, which is now the run's own: the run always has an X server of its own.
[ "${VDSX_TEST_NAMESPACES:-}" = 1 ] && unset DISPLAY
if [ -z "${DISPLAY:-}" ]; then
  # Its log tells why a client was refused or dropped (a test that died of SIGPIPE at
  # start-up, say, had its connection closed by the server).
  mkdir -p "$VDSX_BUILD_DIR/Testing"
  display_file="$VDSX_BUILD_DIR/Testing/xvfb.display"
  : >"$display_file"
  Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$display_file" \
    >"$VDSX_BUILD_DIR/Testing/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$display_file")"
fi
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export QTWEBENGINE_DISABLE_SANDBOX=1

# How far the tests may stretch their waits in this run, and ctest its limits with them: the
# harness stretches a wait with the machine's load up to VDSX_TEST_SLOWDOWN_CAP times, and
# ctest's limits are written for 4 and grow in proportion (cmake/VdsxTestLimits.cmake). The
# machine's part is measured once, now: the 1-minute load over the cores the run may use
# (nproc counts those of its affinity mask), or VDSX_TEST_SLOWDOWN where the caller gives it.
# The ceiling is twice that, for the load the run itself adds and for what comes later,
# rounded up to 4 times a power of two so that nearby loads give the same limits; a caller
# may give the ceiling itself.
if ! [[ "${VDSX_TEST_SLOWDOWN_CAP:-}" =~ ^[0-9]+$ ]]; then
  machine="${VDSX_TEST_SLOWDOWN:-$(LC_ALL=C awk -v cores="$(nproc)" '{ print $1 / cores }' /proc/loadavg)}"
  VDSX_TEST_SLOWDOWN_CAP="$(LC_ALL=C awk -v m="$machine" 'BEGIN { c = 4; while (c < 2 * m) c *= 2; print c }')"
  echo "test: the machine's slowdown is ${machine} now (load $(cut -d' ' -f1 /proc/loadavg) on" \
       "$(nproc) cores${VDSX_TEST_SLOWDOWN:+, VDSX_TEST_SLOWDOWN given}): the tests stretch their" \
       "waits up to ${VDSX_TEST_SLOWDOWN_CAP} times and ctest its limits with them"
fi
export VDSX_TEST_SLOWDOWN_CAP
default_limit=$(( (600 * VDSX_TEST_SLOWDOWN_CAP + 3) / 4 ))

cd "$VDSX_BUILD_DIR"
# The account's folders, as the tests see them, are a watched folder: every test keeps to a
# sandbox of its own (the test programs' main, the tools' tests and the fuzz replays each make
# one), so whatever is found here afterwards was written past it, which on a station machine
# is into the running station's logs, traces and locks in the temporary folder.
outside="$PWD/Testing/account"
rm -rf "$outside"
mkdir -p "$outside/home" "$outside/tmp"
rc=0
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME -u XDG_RUNTIME_DIR \
  -u ProgramData -u VDSX_DATA_ROOT -u VDSX_MACHINE_SETTINGS \
  HOME="$outside/home" TMPDIR="$outside/tmp" ODBCINI="$outside/home/.odbc.ini" \
  ctest --output-on-failure --no-label-summary -j "$VDSX_JOBS" --timeout "$default_limit" "$@" || rc=$?
# Its lock file goes with it.
if [ -n "$xvfb_pid" ]; then
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
fi
escaped=$(cd "$outside" && find home tmp -mindepth 1 | sort)
# In the private folders only the X server's socket folder and the lock files by which the
# tests of side-by-side programs take turns belong there.
for dir in "${private[@]}"; do
  escaped+=$'\n'$(find "$dir" -mindepth 1 -maxdepth 1 ! -name .X11-unix ! -name '.X*-lock' \
                   ! -name 'vdsx-*.lock' ! -name 'vdsx-test-*' | sort)
  # A test program removes its own sandbox as its last act: one left behind belongs to a
  # program that ended without it (which its test shows too), or something wrote into it
  # afterwards. Named with the program that made it, or with what came after.
  while IFS= read -r left; do
    [ -n "$left" ] || continue
    echo "test: a test program's sandbox outlived it: $left ($(head -c 300 "$left/.program" 2>/dev/null || echo "program not recorded"))"
    # Without its record, the program did remove it, and something wrote into it afterwards:
    # what that was says who outlived the program.
    [ -f "$left/.program" ] || (cd "$left" && find . -mindepth 1 -printf '    %P %TT\n' | head -n 12)
    rc=1
  done < <(find "$dir" -mindepth 1 -maxdepth 1 -name 'vdsx-test-*' | sort)
done
escaped=$(sed '/^$/d' <<<"$escaped")
if [ -n "$escaped" ]; then
  echo "test: the tests wrote past their sandboxes into the account's folders ($outside" \
       "${private[*]}):"
  echo "$escaped" | head -n 20 | sed 's/^/  /'
  rc=1
fi
# A log read from its end shows only the summary: each failed test's first assertions
# follow it, so the reason survives a cut log.
if [ "$rc" -ne 0 ]; then
  "$VDSX_ROOT/scripts/failure-digest.py" Testing/Temporary/LastTest.log || true
fi
exit "$rc"
