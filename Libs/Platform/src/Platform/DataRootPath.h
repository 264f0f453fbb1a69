#pragma once

#include <QString>

namespace platform {

// A survey path received from the vessel station, moved below this machine's data root:
// '\' becomes '/', a leading drive ("X:") is dropped, and everything up to and including the
// first component named "dsxdata" (case ignored) is replaced by getDataRootDir(). A path
// without such a component is returned as it is (with '/' separators). A path holding a ".."
// component would leave the data root and gives an empty text.
QString rerootToDataRoot(const QString &strPath);

} // namespace platform
