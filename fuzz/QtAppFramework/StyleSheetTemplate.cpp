// A style-sheet template comes from a folder the environment names, so it is input like any
// other: mode blocks, colour definitions and unit scaling must cope with any text.
#include "QtAppFramework/UiStyle.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize < 2)
        return 0;
    const int nMode = pData[0] % 4;
    const int nScale = int(pData[1] % 4);
    const char *pszText = reinterpret_cast<const char *>(pData + 2);
    const size_t nText = strnlen(pszText, nSize - 2);
    const QString strTemplate = QString::fromLatin1(pszText, int(nText));
    const QString strSheet = buildStyleSheet(strTemplate, paletteModeName(nMode), nScale);
    // Only the text of the template can come out: every name is defined or left as written.
    return strSheet.size() > (1 << 30) ? 1 : 0;
}
