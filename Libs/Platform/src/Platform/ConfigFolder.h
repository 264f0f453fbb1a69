#pragma once

#include <QString>

// Where the station keeps its configuration and data on this machine.
//
// The configuration folder is "<base>/Vantrel Zevozezi/vdsx/", where <base> is the
// "ProgramData" environment variable when set and the XDG data folder otherwise. Callers
// append file names to it directly, so it always ends with '/'. Nothing here creates or
// tests a folder.

namespace platform {

// The configuration folder, ending with '/'.
QString getProgramDataDir();

// The maker's folder above it ("<base>/Vantrel Zevozezi/"), ending with '/'.
QString getVendorDataDir();

// The root below which survey data ("raw", "grids") lives, ending with '/'. It comes from
// the "VDSX_DATA_ROOT" environment variable, else "DataRoot" in the "Paths" group of
// gui.ini, else a "dsxdata" folder in the XDG data folder.
QString getDataRootDir();

} // namespace platform
