// Bytes as the edge connector's "appsettings.json", then a switch of its mode. The first byte
// picks the mode and whether the operator accepts the name dialog; the file is the rest.
#include "MainWindowFixture.h"

#include "QtPingDisplay/boostUdp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

struct SFuzzWindow {
    SFuzzWindow()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("ProgramData", oDir.path().toUtf8());
        qputenv("XDG_DATA_HOME", oDir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", oDir.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", oDir.path().toUtf8());
        qputenv("VDSX_DATA_ROOT", oDir.filePath(QStringLiteral("data")).toUtf8());
        qInstallMessageHandler(quietMessages);
        pApp = std::make_unique<QApplication>(nArgc, aszArgv);
        // The ping input's I/O thread is process-wide; made now, it outlives this world,
        // whose window closes its sockets on it at exit.
        pingIoContext();
        pFixture = std::make_unique<CMainWindowFixture>();
        poWindow = pFixture->build();
    }
    ~SFuzzWindow() { pFixture.reset(); }

    QTemporaryDir oDir;
    int nArgc = 1;
    char szName[8] = "fuzz";
    char *aszArgv[2] = {szName, nullptr};
    std::unique_ptr<QApplication> pApp;
    std::unique_ptr<CMainWindowFixture> pFixture;
    CMainWindow *poWindow = nullptr;
};

SFuzzWindow &window()
{
    static SFuzzWindow oWindow;
    return oWindow;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SFuzzWindow &oWorld = window();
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
