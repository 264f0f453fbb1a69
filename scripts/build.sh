#!/usr/bin/env bash
# Configures and builds everything with Ninja. Extra arguments go to CMake's configure
# step, e.g. scripts/build.sh -DVDSX_SANITIZE=ON with VDSX_BUILD_DIR=build-asan.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

# CMake runs again when the build folder is new, when options are given, or when a library,
# tool, app, fuzz or benchmark folder came or went since it last ran (a merged branch, say).
# Files within known folders are the globs' business: Ninja checks those on every build.
folders=$(cd "$VDSX_ROOT" && ls -d Libs/*/ Tools/*/ Apps/*/ fuzz/*/ bench/*/ 2>/dev/null | tr '\n' ' ')
stamp="$VDSX_BUILD_DIR/vdsx-folders.txt"
if [ ! -f "$VDSX_BUILD_DIR/build.ninja" ] || [ $# -gt 0 ] \
   || [ "$(cat "$stamp" 2>/dev/null)" != "$folders" ]; then
  cmake -S "$VDSX_ROOT" -B "$VDSX_BUILD_DIR" -G Ninja "$@"
  echo "$folders" > "$stamp"
fi
cmake --build "$VDSX_BUILD_DIR" -j "$VDSX_JOBS"
