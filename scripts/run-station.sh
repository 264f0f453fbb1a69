#!/usr/bin/env bash
# Installs the dependencies, builds, and starts the operator station (with the processing-unit
# simulator when it is built). Arguments go to the station; decode plugins come from the
# "plugins" folder of the folder it is run in (see start-station.sh).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

"$VDSX_ROOT/scripts/install-deps.sh"
"$VDSX_ROOT/scripts/build.sh"

if [ "$(id -u)" = 0 ]; then
  # The web views' engine refuses to run as root inside its sandbox.
  export QTWEBENGINE_DISABLE_SANDBOX="${QTWEBENGINE_DISABLE_SANDBOX:-1}"
fi
exec "$VDSX_ROOT/scripts/start-station.sh" "$@"
