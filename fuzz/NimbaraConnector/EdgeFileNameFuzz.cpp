// Arbitrary text as a file name handed to the edge service: its kind, the kind's name for a
// sounder, and the topic it would be published under, with and without a vessel.
#include "NimbaraConnector/EdgeConnector.h"
#include "NimbaraConnector/EdgeFileNames.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    static const EdgeFileNameTable s_oNames = [] {
        qInstallMessageHandler(quiet);
        return makeEdgeFileNames();
    }();
    const QString strName = QString::fromUtf8(reinterpret_cast<const char *>(pData),
                                              int(std::min<size_t>(nSize, 4096)));
    QString strSounder;
    const int nStage1 = edgeDataKind(s_oNames, strName, &strSounder);
    const int nKind = classifyEdgeFileName(strName);
    if (nKind < 0 || nKind > edgekind::kMax || nStage1 < 0 || nStage1 > edgekind::kMax)
        __builtin_trap();
    // A name the table gave back for its sounder part is that kind's name again.
    if (nStage1 != edgekind::kUnknown && !strSounder.isEmpty()
        && edgeFileName(s_oNames, nStage1, strSounder) != strName)
        __builtin_trap();
    (void)CEdgeConnector::topicForFile(strName, QString());
    (void)CEdgeConnector::topicForFile(strName, strSounder);
    return 0;
}
