// Two XML texts, split at the first NUL: the processing unit's parameter document and an
// update checked and merged into it token by token.
#include "NimbaraConnector/DomDocument.h"

#include <cstddef>
#include <cstdint>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    static const bool s_bQuiet = [] {
        qInstallMessageHandler(quiet);
        return true;
    }();
    (void)s_bQuiet;
    if (nSize > 64 * 1024)
        return 0;
    const QByteArray baAll(reinterpret_cast<const char *>(pData), int(nSize));
    const int nNul = baAll.indexOf('\0');
    const QString strBase = QString::fromUtf8(nNul < 0 ? baAll : baAll.left(nNul));
    const QString strUpdate = nNul < 0 ? QString() : QString::fromUtf8(baAll.mid(nNul + 1));
    QDomDocument oDoc;
    QString strMessage;
    int nLine = 0;
    int nColumn = 0;
    if (CDomDocument::mergeContent(oDoc, strBase, &strMessage, &nLine, &nColumn, false))
        (void)CDomDocument::sanitizeCheck(oDoc);
    (void)CDomDocument::mergeContent(oDoc, strUpdate, &strMessage, &nLine, &nColumn, true);
    (void)oDoc.toString(1);
    return 0;
}
