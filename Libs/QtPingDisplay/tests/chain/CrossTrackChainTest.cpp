// The "Cross Track" dock at the end of the whole ping chain, in a window on the X server: the
// in-process simulator sends 60 pings a second over loopback, the ping-display manager's
// interface stores them through its state machine and hands the newest to the generator on
// its timers, and the dock draws the profile the generator's worker decoded. The profile's
// pixels must carry the colours the display's colour rule gives the simulator's soundings.
// Built with the thread checker, this run must stay silent too.
#include "TestEnvironment.h"
#include "PingChainTest.h"
#include "../PingWait.h"
#include "LoopbackPingSetup.h"
#include "PingTestPorts.h"
#include "RtdDgmBuilder.h"

#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxSbHSVColorMap.h"
#include "Graphics/GfxWidget.h"
#include "Platform/ConfigFolder.h"
#include "PuSimulator/DatagramSounder.h"
#include "QtPingDisplay/PingDispGenerator.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/QtCrossTrackDisplay.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "RealTimeDisplay/RtdCrossTrackDisplay.h"
#include "RealTimeDisplay/RtdLibrary.h"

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
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace pingtest;

namespace {

constexpr unsigned kCrossTrackBeams = 24;
// Each step is an apply and a redraw, every tenth a resize (both ways in turn): forty steps
// take every path four times over and keep the test short on a busy machine.
constexpr int kOperatorSteps = 40;
// Settings hold 0xAARRGGBB. Neither colour lies on the colour map's walk from red through
// yellow, green, cyan and blue to dark red, so a profile in map colours shows neither.
constexpr unsigned kAmplitudeSetting = 0xFFFF00FFu; // magenta
constexpr unsigned kPhaseSetting = 0xFF008080u;     // dark teal
const QColor kAmplitude(0xFF, 0x00, 0xFF);
const QColor kPhase(0x00, 0x80, 0x80);
// The simulator's flat seabed lies between 49.5 and 49.73 m below the water line; the map is
// asked for 100 times the depth.
constexpr float kMapMin = 4950.0f;
constexpr float kMapMax = 4975.0f;

// One sounding as the simulator sends it and the cross-track decoder keeps it.
struct SSounding {
    float fAcross = 0.0f;
    float fDepth = 0.0f;
    bool bAmplitude = false;
};

// The simulator builds every ping's beams with the test-support builder; the decoder takes
// the depth less the reference offset, and method 1 as an amplitude detection.
std::vector<SSounding> simulatedProfile()
{
    const rtdtest::SMpdPing oPing = rtdtest::makeMpdPing(kCrossTrackBeams);
    std::vector<SSounding> a;
    for (const rtdtest::SMpdBeam &b : oPing.aBeams)
        a.push_back({b.fAcross, b.fDepth - oPing.fRefOffset, b.nMethod == 1});
    return a;
}

// One run of the chain: the colour rule and how the pings reach the display.
struct SProfileRun {
    int nColorCoding;
    // 0: only the interface's own timers hand pings over; otherwise also its depth slot
    // this often, as fast as the generator takes them.
    int nHandOverMs;
    int nPings;
    // Halfway the operator applies the settings page and resizes the window, over and
    // over, while pings keep coming: each of these redraws from the newest ping's data.
    bool bOperator;
};

class CrossTrackChain : public CPingChainTest
{
protected:
    void SetUp() override
    {
        setUpChain(QStringLiteral("crosstrack_chain.ini"));
        if (IsSkipped())
            return;
        m_oMap.setRange(kMapMin, kMapMax);
    }

    void onInputStopped() override { m_poIf->crossTrackColorMap() = nullptr; }

    void writeSettings(int nColorCoding)
    {
        writeSettingsFile(
            QStringLiteral("[CrossTrack]\nColorCoding=%1\nAmplitude1AC=%2\nPhase1AC=%3\n")
                .arg(nColorCoding)
                .arg(kAmplitudeSetting)
                .arg(kPhaseSetting)
                .toLatin1());
    }

    // The station's order: the dock in the main window first (which makes the manager, its
    // interface and the display), the sounder's set-up when it is known.
    void showDock()
    {
        m_poDock = makeDock<CQtCrossTrackDisplay>(QStringLiteral("Cross Track"));
        ASSERT_NE(nullptr, m_poDock->display());
        showInWindow({{Qt::LeftDockWidgetArea, m_poDock}}, 800, 500);
        if (HasFatalFailure())
            return;
        m_poIf->crossTrackColorMap() = &m_oMap;
        // After the dock's own (direct) connection, so a count means the dock has the ping.
        countPings(&CPingDispGenerator::signalCrossImg, Qt::DirectConnection);
        QObject::connect(m_poDock->getGfxWidget(), &QOpenGLWidget::frameSwapped, m_poWindow.get(),
                         [this] {
                             if (m_nPings > 0)
                                 ++m_nFramesAfterPing;
                         });
    }

    void startSounder()
    {
        SSounderConfig c = chainSounder(kCrossTrackBeams, 64);
        c.nMwcParts = 3;
        // Every ping the same flat profile, whichever of them the frame shows.
        c.bLivingSeabed = false;
        c.bMixedDetections = false;
        startSounderOnFreePort(c, pingtest::loopbackSetup(c.nModel, c.nSerial, 0));
    }

    // The image pixel (top row first) of a sounding, from the display's own transform: the
    // across axis left to right over the plot, the depth axis downwards.
    QPoint pixelOf(const SSounding &s) const
    {
        CRtdCrossTrackDisplay &d = *m_poDock->display();
        float x0 = 0, x1 = 0, d0 = 0, d1 = 0;
        d.getAxisRange(CRtdCrossTrackDisplay::kAcrossAxis, x0, x1);
        d.getAxisRange(CRtdCrossTrackDisplay::kDepthAxis, d0, d1);
        const float fLeft = float(d.getMargin(CGclGraph::kLeft));
        const float fTop = float(d.getMargin(CGclGraph::kTop));
        const float x = fLeft + (s.fAcross - x0) / (x1 - x0) * d.plotWidth();
        const float y = fTop + (s.fDepth - d0) / (d1 - d0) * d.plotHeight();
        return QPoint(int(x), int(y));
    }

    QColor mapColour(float fDepth)
    {
        float r = 0, g = 0, b = 0;
        m_oMap.getColor(100.0f * fDepth, r, g, b, false);
        return QColor::fromRgbF(double(r), double(g), double(b));
    }

    // Runs the chain under the run's colour rule until the pings asked for are drawn and
    // shown; answers what the window shows then: the widget's frame, drawn again from the
    // display's state (null after a fatal failure).
    QImage runChain(const SProfileRun &r)
    {
        writeSettings(r.nColorCoding);
        showDock();
        if (HasFatalFailure())
            return QImage();
        QTimer oHandOver;
        if (r.nHandOverMs > 0)
            handOverEvery(oHandOver, r.nHandOverMs, &CQtPingDisplayInterface::timeoutDepthData);
        startSounder();
        if (HasFatalFailure())
            return QImage();
        const int nWidthBefore = m_poDock->getGfxWidget()->width();
        int nPingsWanted = r.nPings;
        if (r.bOperator) {
            if (!waitUntil([&] { return m_nPings >= r.nPings / 2; }, 60000)) {
                ADD_FAILURE() << "only " << m_nPings << " pings drawn";
                return QImage();
            }
            if (!operatorWorks())
                return QImage();
            // Two more pings drawn at the new size.
            nPingsWanted = std::max(nPingsWanted, m_nPings + 2);
            m_nFramesAfterPing = 0;
        }
        const bool bShown = waitUntil(
            [&] {
                return m_nPings >= nPingsWanted && m_nFramesAfterPing >= 1
                       && (!r.bOperator || m_poDock->getGfxWidget()->width() > nWidthBefore);
            },
            15000);
        oHandOver.stop();
        if (!bShown) {
            ADD_FAILURE() << m_nPings << " pings drawn of " << nPingsWanted << ", "
                          << m_nFramesAfterPing << " frames shown after one, dock "
                          << m_poDock->getGfxWidget()->width() << " pixels wide (" << nWidthBefore
                          << " before)";
            return QImage();
        }
        const QImage oImage = m_poDock->getGfxWidget()->grabFramebuffer();
        if (oImage.isNull())
            ADD_FAILURE() << "no framebuffer: the OpenGL context could not be made";
        else
            EXPECT_EQ(m_poDock->display()->getPixelWidth(), oImage.width());
        return oImage;
    }

    // The operator applies the settings page and resizes the window, over and over, while
    // pings keep coming; ends at a width larger than the start's. False when the steps
    // did not all come.
    bool operatorWorks()
    {
        const bool bDone = operatorSteps(kOperatorSteps, 2, [this](int nStep) {
            m_poDock->onApply();
            if (nStep % 10 == 0) {
                const int k = nStep / 10 % 2;
                m_poWindow->resize(800 + 100 * k, 500 + 60 * k);
            }
        });
        m_poWindow->resize(900, 560);
        return bDone;
    }

    void saveOnFailure(const QImage &oImage, int nColorCoding)
    {
        if (HasFailure())
            oImage.save(QDir(vdsxtest::failureFolder())
                            .filePath(QStringLiteral("vdsx-chain-%1.png").arg(nColorCoding)));
    }

    CGfxSbHSVColorMap m_oMap;
    QPointer<CQtCrossTrackDisplay> m_poDock;
    int m_nFramesAfterPing = 0;
};

} // namespace

// Amplitude and phase detections each in their colour from the settings; the pings come on
// the interface's own timers alone.
TEST_F(CrossTrackChain, ProfilePixelsCarryTheBeamDetectionColours)
{
    const QImage oImage = runChain({0, 0, 2, false});
    if (oImage.isNull())
        return;
    const std::vector<SSounding> aProfile = simulatedProfile();
    int nAmplitude = 0, nPhase = 0;
    for (unsigned j = 0; j < aProfile.size(); ++j) {
        SCOPED_TRACE("beam " + std::to_string(j));
        const SSounding &s = aProfile[j];
        const QPoint p = pixelOf(s);
        const QColor &oOwn = s.bAmplitude ? kAmplitude : kPhase;
        const QColor &oOther = s.bAmplitude ? kPhase : kAmplitude;
        EXPECT_TRUE(hasColorNear(oImage, p, oOwn, kColorTolerance, 2, 2)) << describe(oImage, p);
        // The sounding's own point lies over both lines; the other colour may only show
        // where the line runs on to a neighbour of the other kind.
        EXPECT_FALSE(nearColor(QColor(oImage.pixel(p)), oOther, kColorTolerance))
            << describe(oImage, p);
        (s.bAmplitude ? nAmplitude : nPhase) += 1;
    }
    EXPECT_GT(nAmplitude, 0);
    EXPECT_GT(nPhase, 0);
    // Between two amplitude soundings only the amplitude line is in front.
    for (unsigned j = 0; j + 1 < aProfile.size(); ++j) {
        if (!aProfile[j].bAmplitude || !aProfile[j + 1].bAmplitude)
            continue;
        SCOPED_TRACE("between beams " + std::to_string(j) + " and " + std::to_string(j + 1));
        SSounding m;
        m.fAcross = (aProfile[j].fAcross + aProfile[j + 1].fAcross) / 2.0f;
        m.fDepth = (aProfile[j].fDepth + aProfile[j + 1].fDepth) / 2.0f;
        const QPoint p = pixelOf(m);
        EXPECT_TRUE(hasColorNear(oImage, p, kAmplitude, kColorTolerance, 2, 2))
            << describe(oImage, p);
        EXPECT_FALSE(hasColorNear(oImage, p, kPhase, kColorTolerance, 2, 2)) << describe(oImage, p);
    }
    saveOnFailure(oImage, 0);
}

// Every sounding in the colour map's colour of its depth, after the operator applied the
// settings and resized the window over and over while pings are handed over every 10 ms.
TEST_F(CrossTrackChain, ProfilePixelsCarryTheDepthMapColoursWhileTheOperatorWorks)
{
    const QImage oImage = runChain({1, 10, 20, true});
    if (oImage.isNull())
        return;
    const std::vector<SSounding> aProfile = simulatedProfile();
    for (unsigned j = 0; j < aProfile.size(); ++j) {
        SCOPED_TRACE("beam " + std::to_string(j));
        const QPoint p = pixelOf(aProfile[j]);
        EXPECT_TRUE(hasColorNear(oImage, p, mapColour(aProfile[j].fDepth), kColorTolerance, 2, 2))
            << describe(oImage, p);
        EXPECT_FALSE(hasColorNear(oImage, p, kAmplitude, kColorTolerance, 2, 2))
            << describe(oImage, p);
        EXPECT_FALSE(hasColorNear(oImage, p, kPhase, kColorTolerance, 2, 2)) << describe(oImage, p);
    }
    // The map colours of the swath's two ends differ: the profile is not one colour.
    EXPECT_FALSE(nearColor(mapColour(aProfile.front().fDepth), mapColour(aProfile.back().fDepth),
                           kColorTolerance));
    saveOnFailure(oImage, 1);
}
