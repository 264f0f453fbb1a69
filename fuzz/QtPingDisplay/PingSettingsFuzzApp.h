#pragma once

// The world of the ping-display settings entries: an offscreen application, a private
// ProgramData with the display-settings file the docks read, the graphics and display
// libraries, and an interface maker that needs no processing unit. Made once per process and
// never destroyed: the application object must not outlive Qt's own statics at exit.
#include "Graphics/GfxDockWidget.h"
#include "Graphics/GfxLibrary.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtSnrImgDisplayManager.h"
#include "RealTimeDisplay/RtdLibrary.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

class CPingSettingsFuzzApp
{
public:
    // szName must live as long as the process (a literal).
    explicit CPingSettingsFuzzApp(const char *szName)
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ::setenv("ProgramData", m_oDir.path().toLocal8Bit().constData(), 1);
        static int s_nArgc = 1;
        static char *s_apszArgv[] = {const_cast<char *>(szName), nullptr};
        m_poApp = std::make_unique<QApplication>(s_nArgc, s_apszArgv);
        CGfxDockWidget::setDisplaySettingsFileName(QStringLiteral("fuzz_ping.ini"));
        QDir().mkpath(QFileInfo(pingDispFilePath()).path());
        initGfxLibrary(true);
        rtdInitClasses();
        CQtPingDisplayManager::setInterfaceMaker(
            [] { return new CQtPingDisplayInterface(nullptr, 0, false, nullptr, 0); });
    }

    // The settings file as the group header followed by the input; false when it cannot be
    // written, and the input is then skipped.
    static bool writeGroup(const char *szHeader, const uint8_t *pData, size_t nSize)
    {
        QFile oFile(pingDispFilePath());
        if (!oFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        oFile.write(szHeader);
        oFile.write(reinterpret_cast<const char *>(pData), qint64(nSize));
        return true;
    }

    // One pass of the operator over a dock's settings: reload from the file, a new page when
    // bNewPage, Apply, Cancel. A template, so that a dock's own Apply is the one called.
    template <typename D>
    static void passThroughDock(D &oDock, bool bNewPage = true)
    {
        oDock.reloadSettings();
        if (bNewPage)
            oDock.createSettingsPage();
        oDock.onApply();
        oDock.onCancel();
        // Once per kind of dock, after its first pass has made the statics its path makes:
        // handlers run in reverse, so the machines stop before any of those is destroyed.
        static const bool s_bStopAtExit = std::atexit(&CPingSettingsFuzzApp::endDisplays) == 0;
        (void)s_bStopAtExit;
    }

private:
    // The display managers' machines would otherwise run jobs while the process destroys
    // its statics at exit, as the station's window ends them when it closes.
    static void endDisplays()
    {
        CQtSnrImgDisplayManager::deleteInstance();
        CQtPingDisplayManager::deleteInstance();
    }

    QTemporaryDir m_oDir;
    std::unique_ptr<QApplication> m_poApp;
};
