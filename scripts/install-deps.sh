#!/usr/bin/env bash
# Installs every Debian package the station, its tests and its benchmarks need.
# Idempotent: when everything is present it changes nothing and touches no network.
set -euo pipefail

PACKAGES=(
  # toolchain
  cmake ninja-build ccache g++ pkg-config clang libclang-rt-14-dev lld
  # the sanitizers' symbolizer (leak suppressions match function names) and the checks of .ci/run
  llvm clang-format python3 git
  # Qt 5
  qtbase5-dev libqt5websockets5-dev libqt5serialport5-dev qtwebengine5-dev
  libqt5sql5-sqlite libqt5svg5-dev libqt5opengl5-dev
  # graphics, geodesy, storage
  libcoin-dev libproj-dev proj-data libsqlite3-dev libgeotiff-dev libtiff-dev
  libgeographiclib-dev
  # transport, logging, queues
  libboost-dev libboost-thread-dev libboost-system-dev liblog4cplus-dev libtbb-dev
  # settings database
  unixodbc unixodbc-dev libsqliteodbc
  # the demo installation of the start script builds its settings database with it
  sqlite3
  # tests and benchmarks; the overlay tests write their GeoTIFFs with a common writer
  libgtest-dev libgmock-dev libbenchmark-dev gdal-bin
  # the test command's namespaces (their loopback)
  iproute2 util-linux
  # headless display for OpenGL and window tests; keys pressed in a running station (XTEST)
  xvfb xauth libgl1-mesa-dri xdotool
  # the viewer's window is found below ours with xcb
  libxcb1-dev
  # the station's font
  fonts-lato
  # the comma-decimal locale of the tests' second run
  locales
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
else
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Debian package registers the driver as "SQLite3"; make sure the entry is there
# even where odbcinst.ini was edited by hand.
if ! odbcinst -q -d -n SQLite3 >/dev/null 2>&1; then
  lib=$(find /usr/lib -name 'libsqlite3odbc.so' 2>/dev/null | head -n1)
  if [ -n "$lib" ]; then
    printf '[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%s\nSetup=%s\nUsageCount=1\n' "$lib" "$lib" > /tmp/vdsx-odbcinst.ini
    ${SUDO:-} odbcinst -i -d -f /tmp/vdsx-odbcinst.ini >/dev/null
    rm -f /tmp/vdsx-odbcinst.ini
  fi
fi

# Every test binary runs a second time under a comma-decimal locale; generate it once.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "install-deps: generating the de_DE.UTF-8 locale"
  as_root=""
  [ "$(id -u)" -ne 0 ] && as_root="sudo"
  $as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8 \
    || echo "install-deps: could not generate de_DE.UTF-8; the CommaLocale tests will be skipped"
fi
