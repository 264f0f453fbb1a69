#!/usr/bin/env bash
# Configures (once) and builds everything with Ninja. Extra arguments go to CMake's
# configure step, e.g. scripts/build.sh -DVDSX_SANITIZE=ON with VDSX_BUILD_DIR=build-asan.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

if [ ! -f "$VDSX_BUILD_DIR/build.ninja" ] || [ $# -gt 0 ]; then
  cmake -S "$VDSX_ROOT" -B "$VDSX_BUILD_DIR" -G Ninja "$@"
fi
cmake --build "$VDSX_BUILD_DIR" -j "$VDSX_JOBS"
