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
rc=0
ctest --output-on-failure --no-label-summary -j "$VDSX_JOBS" --timeout 600 "$@" || rc=$?
# A log read from its end shows only the summary: each failed test's first assertions
# follow it, so the reason survives a cut log.
if [ "$rc" -ne 0 ]; then
  "$VDSX_ROOT/scripts/failure-digest.py" Testing/Temporary/LastTest.log || true
fi
exit "$rc"
