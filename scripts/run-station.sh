#!/usr/bin/env bash
# Installs the dependencies, builds, and starts the operator station. Until the program
# entry exists it lists what the build produced and how to run it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

"$VDSX_ROOT/scripts/install-deps.sh"
"$VDSX_ROOT/scripts/build.sh"

station="$VDSX_BUILD_DIR/Apps/VDSXMainApp/VDSXMainApp"
if [ -x "$station" ]; then
  exec "$station" "$@"
fi
echo
echo "The station's program entry is not built yet. What can be run today:"
find "$VDSX_BUILD_DIR" -maxdepth 3 -type f -executable \
     \( -path '*/Tools/*' -o -path '*/bench/*' \) ! -name '*.so*' 2>/dev/null | sort | sed "s|^$VDSX_ROOT/|  |"
echo "  scripts/test.sh            (the whole test suite)"
