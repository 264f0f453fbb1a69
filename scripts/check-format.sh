#!/usr/bin/env bash
# Fails when a tracked C++ source differs from what .clang-format makes of it; prints the
# offending lines. Fix with: clang-format -i <file>.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.cc')
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: no sources tracked"
  exit 0
fi
if ! printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "${VDSX_JOBS:-2}" clang-format --dry-run --Werror; then
  echo "check-format: the files above differ from .clang-format; run clang-format -i on them" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted as .clang-format says"
