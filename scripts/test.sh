#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the whole test suite under a private X
# server (OpenGL and window tests need one). Extra arguments go to ctest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

"$VDSX_ROOT/scripts/install-deps.sh"
"$VDSX_ROOT/scripts/build.sh"

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; wait 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 130); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    # Its log tells why a client was refused or dropped (a test that died of SIGPIPE at
    # start-up, say, had its connection closed by the server).
    mkdir -p "$VDSX_BUILD_DIR/Testing"
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$VDSX_BUILD_DIR/Testing/xvfb.log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    break
  done
fi
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export QTWEBENGINE_DISABLE_SANDBOX=1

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
  ctest --output-on-failure --no-label-summary -j "$VDSX_JOBS" --timeout 600 "$@" || rc=$?
escaped=$(cd "$outside" && find home tmp -mindepth 1 | sort)
if [ -n "$escaped" ]; then
  echo "test: the tests wrote past their sandboxes into the account's folders ($outside):"
  echo "$escaped" | head -n 20 | sed 's/^/  /'
  rc=1
fi
# A log read from its end shows only the summary: each failed test's first assertions
# follow it, so the reason survives a cut log.
if [ "$rc" -ne 0 ]; then
  "$VDSX_ROOT/scripts/failure-digest.py" Testing/Temporary/LastTest.log || true
fi
exit "$rc"
