// Bytes as the edge connector's "appsettings.json", then a switch of its mode. The first byte
// picks the mode and whether the operator accepts the name dialog; the file is the rest.
#include "FuzzMainWindow.h"

#include <QDir>
#include <QFile>

namespace {

SFuzzMainWindow &window()
{
    static SFuzzMainWindow oWindow;
    return oWindow;
}

} // namespace

// The window is made before the first input, so that its slow start (a full window under
// the sanitizers) does not count against that input's time limit.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    window();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SFuzzMainWindow &oWorld = window();
    if (nSize == 0)
        return 0;
    const QString strFolder
        = QDir(oWorld.oDir.path()).filePath(QStringLiteral("Vantrel Zevozezi/EdgeConnector"));
    QDir().mkpath(strFolder);
    QFile oFile(QDir(strFolder).filePath(QStringLiteral("appsettings.json")));
    if (!oFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    oFile.write(reinterpret_cast<const char *>(pData) + 1, qint64(nSize - 1));
    oFile.close();
    oWorld.pFixture->lstAnswers.push_back(
        {(pData[0] & 2) ? int(QDialog::Accepted) : int(QDialog::Rejected)});
    oWorld.poWindow->setEdgeConnectorMode((pData[0] & 1) ? 1 : 2);
    oWorld.pFixture->lstAnswers.clear();
    oWorld.pFixture->lstBoxes.clear();
    QCoreApplication::processEvents();
    return 0;
}
