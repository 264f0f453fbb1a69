// The "Waterfall" dock at the end of the whole ping chain, in a window on the X server: the
// in-process simulator sends 60 pings a second over loopback (its living seabed, with a few
// beams of every ping left without a detection), the ping-display manager's interface and
// generator hand each decoded ping to the dock, and the operator applies and turns the
// view meanwhile. Then the window shows the surface over the background, and the newest
// row holds the simulator's detections and its holes.
// Built with the thread checker, this run must stay silent too.
#include "TestEnvironment.h"
#include "PingChainTest.h"
#include "../PingWait.h"
#include "LoopbackPingSetup.h"
#include "PingTestPorts.h"

#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxVwFullViewer.h"
#include "Graphics/GfxWidget.h"
#include "Platform/ConfigFolder.h"
#include "PuSimulator/DatagramSounder.h"
#include "QtPingDisplay/PingDispGenerator.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtWaterfallDisplay.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdWaterfallData.h"
#include "RealTimeDisplay/RtdWaterfallDecoder.h"
#include "RealTimeDisplay/RtdWaterfallDisplay.h"
#include "RealTimeDisplay/RtdWaterfallGridSh.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <memory>
#include <string>

using namespace pingtest;

namespace {

constexpr unsigned kWaterfallBeams = 24;
constexpr int kWaterfallPings = 10;
// Unlit and grey: every surface pixel is the material colour exactly.
const QColor kSurface(0xE7, 0xE7, 0xE7);

constexpr int kWaterfallColorTolerance = 24;

class WaterfallChain : public CPingChainTest
{
protected:
    void SetUp() override
    {
        setUpChain(QStringLiteral("waterfall_chain.ini"));
        if (IsSkipped())
            return;
        writeSettingsFile("[Waterfall]\nLighting=false\nGrayScale=true\nWaterStyle=0\n");
    }
    void showDock()
    {
        m_poDock = makeDock<CQtWaterfallDisplay>(QStringLiteral("Waterfall"));
        ASSERT_NE(nullptr, m_poDock->display());
        showInWindow({{Qt::LeftDockWidgetArea, m_poDock}}, 400, 300);
        if (!HasFatalFailure())
            countPings(&CPingDispGenerator::signalWaterfallImg);
    }
    void startSounder()
    {
        SSounderConfig c = chainSounder(kWaterfallBeams, 64);
        c.nMwcParts = 3;
        startSounderOnFreePort(c, pingtest::loopbackSetup(c.nModel, c.nSerial, 0));
    }
    // The busy operator: Apply and a Shift drag back and forth, over and over.
    void operatorWorks()
    {
        operatorSteps(10, 3, [this](int nStep) {
            m_poDock->onApply();
            CRtdWaterfallDisplay &d = *m_poDock->display();
            const int k = nStep % 2 ? 10 : -10;
            d.startRotate(200, 200);
            d.rotate(200 + k, 200);
            d.endRotate(200 + k, 200);
            d.startPan(200, 200);
            d.pan(200, 200 + k);
            d.endPan(200, 200 + k);
        });
        // Looked at from straight above, no part of the surface hides another.
        m_poDock->onResetView();
        m_poDock->display()->getDataViewport()->resetModelRotation();
        m_poDock->display()->getDataViewport()->panHome();
        // Wide enough for the whole surface: the aspect compensation zooms a wide window in.
        m_poDock->display()->zoomOut(100.0f);
    }
    QPointer<CQtWaterfallDisplay> m_poDock;
};

} // namespace

TEST_F(WaterfallChain, SurfaceOfTheSimulatedPingsWithHolesWhileTheOperatorWorks)
{
    showDock();
    ASSERT_FALSE(HasFatalFailure());
    // Pings handed over as fast as the generator takes them, besides the interface's timers.
    QTimer oHandOver;
    handOverEvery(oHandOver, 10, &CQtPingDisplayInterface::timeoutDepthData);
    startSounder();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return m_nPings >= kWaterfallPings / 2; }, 60000)) << m_nPings;
    operatorWorks();
    // Enough distinct pings in the surface: a ping handed over twice is drawn once.
    auto filledRows = [] {
        const std::lock_guard<std::recursive_mutex> oLock(CRtdWaterfallDecoder::recordDataMutex());
        const CRtdWaterfallData &o = *CRtdWaterfallDecoder::getData(true);
        int n = 0;
        for (uint32_t r = 0; r < o.m_nRows; ++r)
            n += std::any_of(o.m_anIndex.begin() + long(r * o.m_nBeams),
                             o.m_anIndex.begin() + long((r + 1) * o.m_nBeams),
                             [](int32_t i) { return i >= 0; })
                     ? 1
                     : 0;
        return n;
    };
    ASSERT_TRUE(waitUntil(
        [&] { return m_nPings >= kWaterfallPings && filledRows() >= kWaterfallPings; }, 60000))
        << m_nPings << " pings, " << filledRows() << " rows";
    oHandOver.stop();
    freezeChain();
    CRtdWaterfallDisplay &d = *m_poDock->display();
    d.update(true);
    const QImage oImage = m_poDock->getGfxWidget()->grabFramebuffer();
    ASSERT_FALSE(oImage.isNull()) << "no framebuffer: the OpenGL context could not be made";
    const CRtdWaterfallData &oData = *CRtdWaterfallDecoder::getData(true);
    const uint32_t nNewest = oData.m_nRows - 1;
    int nDetected = 0, nHoles = 0;
    for (uint32_t j = 0; j < kWaterfallBeams; ++j)
        (oData.m_anIndex[size_t(nNewest) * oData.m_nBeams + j] >= 0 ? nDetected : nHoles) += 1;
    // The surface is drawn in the window, in its material colour, over the background.
    int nSurface = 0, nBackground = 0;
    for (int y = 0; y < oImage.height(); ++y)
        for (int x = 0; x < oImage.width(); ++x) {
            const QColor c(oImage.pixel(x, y));
            nSurface += nearColor(c, kSurface, kWaterfallColorTolerance) ? 1 : 0;
            nBackground += nearColor(c, QColor(0, 0, 0), kWaterfallColorTolerance) ? 1 : 0;
        }
    EXPECT_GT(nSurface, 20);
    EXPECT_GT(nBackground, 200);
    if (HasFailure())
        oImage.save(
            QDir(vdsxtest::failureFolder()).filePath(QStringLiteral("vdsx-waterfall-chain.png")));
    EXPECT_GT(nDetected, int(kWaterfallBeams) / 2);
    EXPECT_GT(nHoles, 0) << "the simulator's holes reach the display";
}
