#pragma once

// What the chain tests share: a dock in a real window on the X server at the end of the
// whole ping chain (in-process simulator over loopback, manager, interface, generator). The
// set-up picks the settings file and an interface on a free port; the tear-down stops the
// chain in the one safe order and removes the file. Pixel checks compare colours within a
// tolerance, since the X server's visual may round them.
#include "../PingWait.h"
#include "OwnReceivePort.h"

#include "Graphics/GfxDockWidget.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxWidget.h"
#include "Platform/ConfigFolder.h"
#include "PuSimulator/DatagramSounder.h"
#include "QtPingDisplay/PingDispGenerator.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/PingDisplayDock.h"
#include "QtPingDisplay/QtPingDisplayFsm.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "RealTimeDisplay/RtdLibrary.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

// How far a pixel's channels may lie from the colour a check expects.
constexpr int kColorTolerance = 40;

class CPingChainTest : public ::testing::Test
{
public:
    // Chosen before the shared main makes the application, which keeps a platform already
    // set: the docks are to be drawn in a real window, not in an offscreen surface.
    inline static const bool s_bXcbChosen = [] {
        if (std::getenv("DISPLAY") && *std::getenv("DISPLAY"))
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        return true;
    }();

    static bool nearColor(const QColor &a, const QColor &b, int nTolerance)
    {
        return std::abs(a.red() - b.red()) < nTolerance
               && std::abs(a.green() - b.green()) < nTolerance
               && std::abs(a.blue() - b.blue()) < nTolerance;
    }

    // Whether a pixel within nDx across and nDy down of p is near the colour.
    static bool hasColorNear(const QImage &oImage, QPoint p, const QColor &oColor, int nTolerance,
                             int nDx, int nDy)
    {
        for (int dy = -nDy; dy <= nDy; ++dy)
            for (int dx = -nDx; dx <= nDx; ++dx) {
                const QPoint q(p.x() + dx, p.y() + dy);
                if (oImage.valid(q) && nearColor(QColor(oImage.pixel(q)), oColor, nTolerance))
                    return true;
            }
        return false;
    }

    static std::string describe(const QImage &oImage, QPoint p)
    {
        const QColor c = oImage.valid(p) ? QColor(oImage.pixel(p)) : QColor();
        return "at (" + std::to_string(p.x()) + ", " + std::to_string(p.y())
               + "): " + c.name().toStdString();
    }

protected:
    static void SetUpTestSuite()
    {
        initGfxLibrary(true);
        rtdInitClasses();
    }

    // Skips the test without the xcb platform (the caller returns when IsSkipped()); the
    // settings file is the given one, removed, and the interface listens on a free port.
    void setUpChain(const QString &strSettingsFile)
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform (DISPLAY is not set): run under Xvfb";
        QDir().mkpath(platform::getProgramDataDir());
        CGfxDockWidget::setDisplaySettingsFileName(strSettingsFile);
        QFile::remove(pingDispFilePath());
        CQtPingDisplayManager::setInterfaceMaker([] {
            return new CQtPingDisplayInterface(nullptr, 0, false, nullptr, pingtest::freePort());
        });
    }

    // The settings file with these contents, in place of what it held.
    static void writeSettingsFile(const QByteArray &oText)
    {
        QFile oFile(pingDispFilePath());
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(oFile.write(oText), oText.size());
    }

    // The window with its docks at this size, shown and exposed on the X server.
    void showWindow(int nWidth, int nHeight)
    {
        m_poWindow->resize(nWidth, nHeight);
        m_poWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_poWindow.get(), int(vdsxtest::scaledMs(5000))));
    }

    // A dock of type D in the station's window (made with the first dock), built with these
    // arguments after its title; the interface is then the one of the manager the docks made.
    template <typename D, typename... A>
    D *makeDock(const QString &strTitle, A... args)
    {
        if (!m_poWindow)
            m_poWindow = std::make_unique<QMainWindow>();
        auto *poDock = new D(strTitle, args..., m_poWindow.get());
        m_poIf = CQtPingDisplayManager::instance()->getInterface();
        return poDock;
    }

    struct SDockAt {
        Qt::DockWidgetArea eArea;
        QDockWidget *poDock;
    };

    // The docks in their areas of the window, shown at this size.
    void showInWindow(std::initializer_list<SDockAt> lstDocks, int nWidth, int nHeight)
    {
        for (const SDockAt &o : lstDocks)
            m_poWindow->addDockWidget(o.eArea, o.poDock);
        showWindow(nWidth, nHeight);
    }

    // m_nPings counts the generator's images of one kind (with a direct connection made after
    // the dock's own, a count means the dock has the image).
    template <typename S>
    void countPings(S pSignal, Qt::ConnectionType eType = Qt::AutoConnection)
    {
        QObject::connect(
            m_poIf->generator(), pSignal, m_poWindow.get(), [this](void *) { ++m_nPings; }, eType);
    }

    // A sounder of this many beams and samples, its pings in the tagged kinds only, 60 a second.
    static SSounderConfig chainSounder(unsigned nBeams, unsigned nSamples)
    {
        SSounderConfig c;
        c.nBeams = nBeams;
        c.nSamples = nSamples;
        c.bLegacyKinds = false;
        c.dPingRateHz = 60.0;
        return c;
    }

    // The interface's hand-over slot called this often besides its own timers, as fast as the
    // generator takes the pings, until oTimer stops.
    void handOverEvery(QTimer &oTimer, int nMs, void (CQtPingDisplayInterface::*pSlot)())
    {
        CQtPingDisplayInterface *poIf = m_poIf;
        QObject::connect(&oTimer, &QTimer::timeout, poIf, [poIf, pSlot] { (poIf->*pSlot)(); });
        oTimer.start(nMs);
    }

    // The busy operator: fnStep (given the step's number, from 1) every nMs ms until nSteps
    // of them came; false when they did not all come within 30 s.
    bool operatorSteps(int nSteps, int nMs, const std::function<void(int)> &fnStep)
    {
        int nDone = 0;
        QTimer oOperator;
        QObject::connect(&oOperator, &QTimer::timeout, m_poWindow.get(), [&] { fnStep(++nDone); });
        oOperator.start(nMs);
        const bool bDone = pingtest::waitUntil([&] { return nDone >= nSteps; }, 30000);
        oOperator.stop();
        EXPECT_TRUE(bDone) << nDone << " operator steps";
        return bDone;
    }

    // Frozen: the sounder and the input stop, so that no worker writes the record-path data
    // while a picture is checked.
    void freezeChain()
    {
        m_poSim->stop();
        stopInput();
    }

    // Redraws the dock and waits for the frame to reach the screen.
    QImage frameOf(CPingDisplayDock &oDock)
    {
        int nFrames = 0;
        const QMetaObject::Connection c = QObject::connect(
            oDock.getGfxWidget(), &QOpenGLWidget::frameSwapped, [&] { ++nFrames; });
        oDock.requestRepaint();
        EXPECT_TRUE(pingtest::waitUntil([&] { return nFrames > 0; }, 5000));
        QObject::disconnect(c);
        return oDock.getGfxWidget()->grabFramebuffer();
    }

    // The displays set up as given on a receive port of their own, and the simulated sounder of
    // this configuration sending there (its "#MST" server two ports above, when bMst; should
    // that port have gone meanwhile, both move on to fresh ones). Between the set-up and the
    // first datagram, beforeSending runs.
    void startSounderOnFreePort(SSounderConfig oConfig, SPingDispSetup oSetup, bool bMst = false,
                                const std::function<void()> &beforeSending = {})
    {
        constexpr int kTries = 3;
        std::string strLast;
        for (int nTry = 0; nTry < kTries; ++nTry) {
            const uint16_t nPort = pingtest::setUpOnOwnPort([&](uint16_t n) {
                oSetup.nRecvPort = n;
                CQtPingDisplayManager::instance()->setupDisplays(&oSetup, true);
            });
            ASSERT_NE(nPort, 0) << "no receive port of the displays' own";
            oConfig.nPingPort = nPort;
            oConfig.nMstPort = bMst ? uint16_t(nPort + 2) : 0;
            auto poSim = std::make_unique<CDatagramSounder>(oConfig);
            if (!poSim->open()) {
                strLast = poSim->error();
                continue;
            }
            if (beforeSending)
                beforeSending();
            m_poSim = std::move(poSim);
            m_poSim->start();
            return;
        }
        FAIL() << "the sounder could not open in " << kTries << " tries; last: " << strLast;
    }

    void TearDown() override
    {
        stopChain();
        CQtPingDisplayManager::setInterfaceMaker(nullptr);
        QFile::remove(pingDispFilePath());
    }

    // The sounder first, then the input and the generator's jobs (which draw into the
    // docks); the window with its docks before the manager, which owns the displays.
    void stopChain()
    {
        if (m_poSim)
            m_poSim->stop();
        stopInput();
        if (m_poIf)
            onInputStopped();
        m_poWindow.reset();
        m_poSim.reset();
        if (m_poIf)
            CQtPingDisplayManager::deleteInstance();
        m_poIf = nullptr;
    }

    void stopInput()
    {
        if (!m_poIf)
            return;
        m_poIf->stopFsm();
        EXPECT_TRUE(
            pingtest::waitUntil([&] { return m_poIf->generator()->runningThreads() == 0; }));
    }

    // Between the input's end and the window's: what the test lent the interface goes back.
    virtual void onInputStopped() {}

    std::unique_ptr<QMainWindow> m_poWindow;
    std::unique_ptr<CDatagramSounder> m_poSim;
    CQtPingDisplayInterface *m_poIf = nullptr;
    int m_nPings = 0;
};
