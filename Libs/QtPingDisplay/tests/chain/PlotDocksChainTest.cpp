// The beam-intensity, scope and sound-velocity-profile docks at the end of the whole ping
// chain, in a window on the X server: the in-process simulator sends 60 pings a second over
// loopback, the manager's interface stores them, the generator's worker decodes each newest
// ping for the beam-intensity dock, and the scope and profile docks read their decoders. A
// second sounder sends its own profile meanwhile. Built with the thread checker, this run
// must stay silent too.
#include "PingChainTest.h"
#include "../PingWait.h"
#include "LoopbackPingSetup.h"
#include "PingTestPorts.h"
#include "RtdDgmBuilder.h"

#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxWidget.h"
#include "Platform/ConfigFolder.h"
#include "PuSimulator/DatagramSounder.h"
#include "QtPingDisplay/PingDispGenerator.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/QtBeamIntensityDisplay.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtSVPDisplay.h"
#include "QtPingDisplay/QtScopeDisplay.h"
#include "RealTimeDisplay/RtdBeamIntensityData.h"
#include "RealTimeDisplay/RtdBeamIntensityDecoder.h"
#include "RealTimeDisplay/RtdBeamIntensityDisplay.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdSVPDisplay.h"
#include "RealTimeDisplay/RtdScopeDecoder.h"
#include "RealTimeDisplay/RtdScopeDisplay.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

using namespace pingtest;

namespace {

constexpr unsigned kPlotBeams = 32;
const QColor kPlotAmplitude(0x1E, 0x90, 0xFF);
const QColor kPlotPhase(0xFF, 0x00, 0x00);
const QColor kAmplitudeMarker(0x1E, 0x90, 0xFF);
// The second sounder's profile was taken on 1 January 2001.
constexpr uint32_t kForeignProfileTime = 978350400u;

class PlotDocksChain : public CPingChainTest
{
protected:
    void SetUp() override { setUpChain(QStringLiteral("plot_chain.ini")); }
    void showDocks()
    {
        m_poBeam = makeDock<CQtBeamIntensityDisplay>(QStringLiteral("Beam Intensity"), 1);
        m_poScope = makeDock<CQtScopeDisplay>(QStringLiteral("Scope"));
        m_poSvp = makeDock<CQtSVPDisplay>(QStringLiteral("Sound Velocity Profile"));
        ASSERT_TRUE(m_poBeam->display() && m_poScope->display() && m_poSvp->display());
        showInWindow({{Qt::LeftDockWidgetArea, m_poBeam},
                      {Qt::BottomDockWidgetArea, m_poScope},
                      {Qt::RightDockWidgetArea, m_poSvp}},
                     1000, 700);
        if (HasFatalFailure())
            return;
        QObject::connect(
            m_poIf->generator(), &CPingDispGenerator::signalBeamIntImg, m_poWindow.get(),
            [this](void *p) {
                m_pBeamDecoder = p;
                ++m_nPings;
            },
            Qt::DirectConnection);
    }
    void startSounder()
    {
        SSounderConfig c = chainSounder(kPlotBeams, 64);
        c.dSvpEverySeconds = 1.0;
        // The tagged datagrams name their sounder by the system id.
        startSounderOnFreePort(c, pingtest::loopbackSetup(c.nModel, c.nSystemId, 0));
        m_nPort = uint16_t(m_poIf->setup().nRecvPort);
    }
    // A profile of another sounder (system id 9) on the same port.
    void sendForeignProfile()
    {
        rtdtest::SSvpNdf a;
        a.h.nSystemId = 9;
        a.nProfileTime = kForeignProfileTime;
        a.aSamples = {{0.0f, 1450.0f}, {100.0f, 1460.0f}};
        const rtdtest::Bytes b = rtdtest::buildSvpNdf(a);
        QUdpSocket oSocket;
        oSocket.writeDatagram(reinterpret_cast<const char *>(b.data()), qint64(b.size()),
                              QHostAddress::LocalHost, m_nPort);
    }

    QPointer<CQtBeamIntensityDisplay> m_poBeam;
    QPointer<CQtScopeDisplay> m_poScope;
    QPointer<CQtSVPDisplay> m_poSvp;
    void *m_pBeamDecoder = nullptr;
    uint16_t m_nPort = 0;
};

} // namespace

TEST_F(PlotDocksChain, BarsMarkerAndTheConfiguredSoundersProfile)
{
    showDocks();
    ASSERT_FALSE(HasFatalFailure());
    startSounder();
    ASSERT_FALSE(HasFatalFailure());
    // Besides the interface's own one-second timer, the depth slot every 10 ms.
    QTimer oHandOver;
    handOverEvery(oHandOver, 10, &CQtPingDisplayInterface::timeoutDepthData);
    CRtdSVPDisplay &oSvp = *m_poSvp->display();
    // The busy operator: the three pages applied over and over while pings come.
    int nApplied = 0;
    const bool bDrawn = waitUntil(
        [&] {
            if (nApplied < 30) {
                m_poBeam->onApply();
                m_poScope->onApply();
                m_poSvp->onApply();
                ++nApplied;
            }
            sendForeignProfile();
            oSvp.update(false);
            return m_nPings >= 5 && nApplied >= 30 && oSvp.getDateLabel() != " ";
        },
        15000);
    ASSERT_TRUE(bDrawn) << m_nPings << " pings drawn, profile label \"" << oSvp.getDateLabel()
                        << "\"";
    oHandOver.stop();
    sendForeignProfile();
    freezeChain();
    // The last foreign profile came after the configured sounder's last one.
    oSvp.update(false);
    EXPECT_NE(0u, m_poSim->sentCounts().at("#SVP"));
    EXPECT_EQ(std::string::npos, oSvp.getDateLabel().find("01/01/01"))
        << oSvp.getDateLabel() << ": the second sounder's profile";

    // The newest stored record handed over and decoded, so that no later job rewrites the
    // record data under the picture; then its bars against the record data.
    m_poIf->timeoutDepthData();
    ASSERT_TRUE(waitUntil(
        [&] { return m_poIf->generator()->runningThreads() == 0 && !m_poIf->depthPending(); }));
    m_poBeam->updateGfx(m_pBeamDecoder);
    const QImage oBeam = frameOf(*m_poBeam);
    ASSERT_FALSE(oBeam.isNull());
    CRtdBeamIntensityDisplay &b = *m_poBeam->display();
    EXPECT_EQ(b.getPixelWidth(), oBeam.width());
    float x0 = 0, x1 = 0;
    b.getAxisRange(0, x0, x1);
    const float fLeft = float(b.getMargin(CGclGraph::kLeft));
    const float fTop = float(b.getMargin(CGclGraph::kTop));
    const float fWidth = float(b.getPixelWidth()) - fLeft - float(b.getMargin(CGclGraph::kRight));
    const float fHeight = float(b.getPixelHeight()) - fTop - float(b.getMargin(CGclGraph::kBottom));
    int anSeen[3] = {};
    {
        std::lock_guard<std::recursive_mutex> oLock(CRtdBeamIntensityDecoder::recordDataMutex());
        const CRtdBeamIntensityData &d = *CRtdBeamIntensityDecoder::getRecordData();
        ASSERT_EQ(kPlotBeams, d.m_nNumBeams);
        const float w = float(kPlotBeams) / float(kPlotBeams + 1);
        for (unsigned j = 0; j < kPlotBeams; ++j) {
            const int nType = d.m_anDetection[j];
            if (nType != 1 && nType != 2)
                continue;
            // Halfway between the bar's top and the higher of the window's floor and the
            // quality bar's top (the quality bar lies in front).
            const float fQualityTop = d.m_afIfremerQuality[j] / 4.0f * 60.0f - 60.0f;
            const float fFloor = std::max(-60.0f, fQualityTop);
            const float fTopDb = d.m_afReflectivity[j];
            if (fTopDb < fFloor + 4.0f)
                continue;
            const float fDb = (fTopDb + fFloor) / 2.0f;
            const float fX = 1.0f + (float(j) + 0.5f) * w;
            const QPoint p(int(fLeft + (fX - x0) / (x1 - x0) * fWidth),
                           int(fTop + (0.0f - fDb) / 60.0f * fHeight));
            SCOPED_TRACE("beam " + std::to_string(j));
            EXPECT_TRUE(hasColorNear(oBeam, p, nType == 1 ? kPlotAmplitude : kPlotPhase,
                                     kColorTolerance, 1, 1))
                << describe(oBeam, p);
            ++anSeen[nType];
        }
    }
    EXPECT_GT(anSeen[1], 0) << "amplitude bars";
    EXPECT_GT(anSeen[2], 0) << "phase bars";

    // Scope: the newest record, its marker at the detection, away from the curves.
    CRtdScopeDisplay &s = *m_poScope->display();
    s.update(false);
    const QImage oScope = frameOf(*m_poScope);
    ASSERT_FALSE(oScope.isNull());
    const CRtdScopeDecoder *poScopeDecoder = s.getDecoder();
    ASSERT_NE(nullptr, poScopeDecoder);
    float r0 = 0, r1 = 0;
    s.getAxisRange(0, r0, r1);
    const float fScopeLeft = float(s.getMargin(CGclGraph::kLeft));
    const float fScopeTop = float(s.getMargin(CGclGraph::kTop));
    const float fScopeWidth
        = float(s.getPixelWidth()) - fScopeLeft - float(s.getMargin(CGclGraph::kRight));
    const float fScopeHeight
        = float(s.getPixelHeight()) - fScopeTop - float(s.getMargin(CGclGraph::kBottom));
    // At a phase of 150 degrees the curves lie elsewhere.
    const QPoint m(
        int(fScopeLeft + (poScopeDecoder->m_fDetectRange - r0) / (r1 - r0) * fScopeWidth),
        int(fScopeTop + (180.0f - 150.0f) / 360.0f * fScopeHeight));
    const QColor oMarker = poScopeDecoder->m_bPhaseDetect ? kPlotPhase : kAmplitudeMarker;
    EXPECT_TRUE(hasColorNear(oScope, m, oMarker, kColorTolerance, 1, 4)) << describe(oScope, m);
}
