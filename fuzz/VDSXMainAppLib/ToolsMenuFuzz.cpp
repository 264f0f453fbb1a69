// Bytes as "tools.ini", both in the working folder and in the configuration folder, read into
// the Tools menu; the items it added are taken away again after each input.
#include "MainWindowFixture.h"

#include "QtPingDisplay/boostUdp.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalMapper>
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

QMenu *toolsMenu(CMainWindow *poWindow)
{
    for (QAction *poAction : poWindow->menuBar()->actions())
        if (poAction->text() == QStringLiteral("&Tools"))
            return poAction->menu();
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SFuzzWindow &oWorld = window();
    QMenu *poMenu = toolsMenu(oWorld.poWindow);
    if (!poMenu)
        return 0;
    const QDir oDir(oWorld.oDir.path());
    QDir::setCurrent(oDir.path());
    const QString strShared = oDir.filePath(QStringLiteral("shared-tools.ini"));
    for (const QString &strFile : {oDir.filePath(QStringLiteral("tools.ini")), strShared}) {
        QFile oFile(strFile);
        if (!oFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        oFile.write(reinterpret_cast<const char *>(pData), qint64(nSize));
    }
    const QList<QAction *> lstBefore = poMenu->actions();
    const QList<QSignalMapper *> lstMappers = oWorld.poWindow->findChildren<QSignalMapper *>();
    oWorld.poWindow->initToolsMenu(strShared, true);
    for (QAction *poAction : poMenu->actions())
        if (!lstBefore.contains(poAction)) {
            poMenu->removeAction(poAction);
            if (poAction->parent() == poMenu || poAction->parent() == oWorld.poWindow)
                delete poAction;
        }
    for (QSignalMapper *poMapper : oWorld.poWindow->findChildren<QSignalMapper *>())
        if (!lstMappers.contains(poMapper))
            delete poMapper;
    QCoreApplication::processEvents();
    return 0;
}
