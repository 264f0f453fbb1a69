# Sourced by the build scripts: one place for the build folder and the cache settings.
VDSX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VDSX_BUILD_DIR="${VDSX_BUILD_DIR:-$VDSX_ROOT/build}"
# A fresh clone in another folder must still hit the compiler cache.
export CCACHE_BASEDIR="$VDSX_ROOT"
# With debug info ccache hashes the build folder too, which alone would make every object
# of a fresh clone a miss.
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
VDSX_JOBS="${VDSX_JOBS:-$(nproc)}"
