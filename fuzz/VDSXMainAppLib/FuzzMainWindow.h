#pragma once

// The world of the main-window entries: an offscreen application whose data, configuration
// and runtime folders all point into one temporary folder, quiet messages, and one main
// window built by the test fixture. fnPrepare (may be empty) adjusts the fixture before the
// window is built; it gets the temporary folder's path.
#include "MainWindowFixture.h"

#include "Projection/ProjFile.h"
#include "QtPingDisplay/boostUdp.h"

#include <QApplication>
#include <QTemporaryDir>

#include <functional>
#include <memory>

struct SFuzzMainWindow {
    explicit SFuzzMainWindow(
        const std::function<void(CMainWindowFixture &, const QString &)> &fnPrepare = {})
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
        // So is PROJ's default context, which every new projection copies: made before the
        // window, it is destroyed after it, and the ping input's thread, which may still be
        // making a projection when the process exits, never copies a destroyed one.
        projfile::release(projfile::createContext(oDir.path()), nullptr);
        pFixture = std::make_unique<CMainWindowFixture>();
        if (fnPrepare)
            fnPrepare(*pFixture, oDir.path());
        poWindow = pFixture->build();
    }
    ~SFuzzMainWindow() { pFixture.reset(); }
    SFuzzMainWindow(const SFuzzMainWindow &) = delete;
    SFuzzMainWindow &operator=(const SFuzzMainWindow &) = delete;

    static void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

    QTemporaryDir oDir;
    int nArgc = 1;
    char szName[8] = "fuzz";
    char *aszArgv[2] = {szName, nullptr};
    std::unique_ptr<QApplication> pApp;
    std::unique_ptr<CMainWindowFixture> pFixture;
    CMainWindow *poWindow = nullptr;
};
