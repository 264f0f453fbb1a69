// Palette files come from disk and from other stations: a block is either applied whole or
// refused with the map unchanged, and whatever was applied saves back to the same bytes and
// evaluates without trouble.
#include "OrvidViewer/ColorMap.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const QByteArray baBlock(reinterpret_cast<const char *>(pData), int(nSize));
    ColorMap oMap;
    const QByteArray baBefore = oMap.save();
    if (!oMap.load(baBlock)) {
        if (oMap.save() != baBefore)
            std::abort();
        return 0;
    }
    ColorMap oAgain;
    if (!oAgain.load(oMap.save()) || oAgain.save() != oMap.save())
        std::abort();
    for (double t : {-1e300, -1.0, 0.0, 0.25, 0.5, 1.0, 7.5, 1e300})
        oMap.eval(t, -2.0, 9.0);
    return 0;
}
