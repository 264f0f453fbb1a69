// The "Water Column" dock at the end of the whole ping chain, in a window on the X server:
// the in-process simulator sends 60 two-head pings a second over loopback (quiet water and
// the seabed echo at each beam's detected range), the interface joins each ping's
// water-column parts, the generator's legacy worker decodes them and the dock draws the fan
// while the operator applies and zooms. Then the echo lies in the colour map's top colour
// where the display's transform puts each beam's detected range (each beam its own, where
// it meets the seabed).
// With the runtime link on a thread of its own and the simulator's sentence side, the
// operator's picks and coverage drags reach the processing unit and its coverage answers
// move the alternative dock's lines.
// Built with the thread checker, this run must stay silent too.
#include "TestEnvironment.h"
#include "PingChainTest.h"
#include "SimulatorRuntimeLink.h"
#include "../PingWait.h"
#include "LoopbackPingSetup.h"
#include "PingTestPorts.h"

#include "Graphics/GfxSbHSVColorMap.h"
#include "Graphics/GfxWidget.h"
#include "PuSimulator/DatagramSounder.h"
#include "PuSimulator/SentenceSimulator.h"
#include "QtPingDisplay/PaintWidget.h"
#include "QtPingDisplay/PingDispGenerator.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtWaterColumnAltDisplay.h"
#include "QtPingDisplay/QtWaterColumnDisplay.h"
#include "RealTimeDisplay/RtdWaterColData.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdWaterColDisplay.h"
#include "RuntimeFakes.h"
#include "RuntimeHarness.h"
#include "VDSXRuntime/MXRuntime.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>

using namespace pingtest;

namespace {

constexpr unsigned kBeams = 32;
constexpr unsigned kSamples = 64;
constexpr int kPings = 10;

class WaterColumnChain : public CPingChainTest
{
protected:
    void SetUp() override
    {
        setUpChain(QStringLiteral("watercolumn_chain.ini"));
        if (IsSkipped())
            return;
        // Cut at the crossing: no head blends over the other; axes off for a larger fan.
        writeSettingsFile("[WaterColumn]\nOverlapMode=0\nColorScaleLegend=false\n");
    }
    void showDock()
    {
        m_poDock = makeDock<CQtWaterColumnDisplay>(QStringLiteral("Water Column"));
        ASSERT_NE(nullptr, m_poDock->display());
        showInWindow({{Qt::BottomDockWidgetArea, m_poDock}}, 400, 300);
        if (!HasFatalFailure())
            countPings(&CPingDispGenerator::signalWaterColumnImageLeg);
    }
    void startSounder()
    {
        SSounderConfig c = chainSounder(kBeams, kSamples);
        c.nHeads = 2;
        // The legacy decode reads one partition of a head's ping.
        c.nMwcParts = 1;
        SPingDispSetup s = pingtest::loopbackSetup(c.nModel, c.nSerial, 0);
        s.nNumHeads = 2;
        startSounderOnFreePort(c, s);
    }
    // The busy operator: Apply and a zoom drag and its reset, over and over.
    void operatorWorks()
    {
        operatorSteps(10, 3, [this](int) {
            m_poDock->onApply();
            CRtdWaterColDisplay &d = *m_poDock->display();
            d.mousePressed(100, 80);
            d.mouseMove(200, 160);
            d.mouseReleased(200, 160, false);
            m_poDock->onResetZoom();
        });
    }
    // The display, once the hand-over slot stopped and the chain froze.
    CRtdWaterColDisplay &frozenDisplay(QTimer &oHandOver)
    {
        oHandOver.stop();
        freezeChain();
        return *m_poDock->display();
    }
    // The widget pixel (top row first) of a point of the across/depth plane.
    QPoint pixelOf(CRtdWaterColDisplay &d, float fAcross, float fDepth) const
    {
        float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        d.getAxisRange(CRtdWaterColDisplay::kAcrossAxis, x0, x1);
        d.getAxisRange(CRtdWaterColDisplay::kDepthAxis, y0, y1);
        const float fLeft = float(d.getMargin(CGclGraph::kLeft));
        const float fTop = float(d.getMargin(CGclGraph::kTop));
        return QPoint(int(fLeft + (fAcross - x0) / (x1 - x0) * d.plotWidth()),
                      int(fTop + (fDepth - y0) / (y1 - y0) * d.plotHeight()));
    }
    QPointer<CQtWaterColumnDisplay> m_poDock;
};

// Both water-column docks connected to a real runtime link as the station's window connects
// them, the link on a thread of its own talking to the simulator's sentence side.
class WaterColumnRuntimeChain : public WaterColumnChain
{
protected:
    static constexpr int kSimPort = 50;
    static constexpr int kSimStarboard = 40;

    void SetUp() override
    {
        WaterColumnChain::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        writeSettingsFile("[WaterColumn]\nOverlapMode=0\nColorScaleLegend=false\n"
                          "EnableForceDepth=true\nEnableScopeBeam=true\n");
        QString strError;
        ASSERT_TRUE(pingchain::startSentenceSide(m_poSentences, strError))
            << strError.toStdString();
        m_poSentences->setCoverage(kSimPort, kSimStarboard);
        SRuntimeConfig c = pingchain::simulatorRuntimeConfig(*m_poSentences);
        m_poHarness = pingchain::startSimulatorLink(*m_poSentences, c, m_oFakes);
    }
    void TearDown() override
    {
        // The link first: nothing more is queued to the docks while they go.
        if (m_poHarness) {
            EXPECT_TRUE(m_poHarness->stop());
        }
        WaterColumnChain::TearDown();
        m_poHarness.reset();
        m_poSentences.reset();
    }
    // The docks side by side, each row of the window's connections to the link.
    void showDocks()
    {
        m_poDock = makeDock<CQtWaterColumnDisplay>(QStringLiteral("Water Column"));
        m_poAlt = makeDock<CQtWaterColumnAltDisplay>(QStringLiteral("Water Column New"));
        ASSERT_NE(nullptr, m_poDock->display());
        CMXRuntime *poLink = m_poHarness->runtime();
        QObject::connect(m_poDock, &CQtWaterColumnDisplay::depthPicked, poLink,
                         &CMXRuntime::onWcolDepthPicked);
        QObject::connect(m_poDock, &CQtWaterColumnDisplay::beamPicked, poLink,
                         &CMXRuntime::onWcolBeamPicked);
        QObject::connect(m_poAlt, &CQtWaterColumnAltDisplay::signalUserSetCoverage, poLink,
                         &CMXRuntime::userSetCoverage);
        QObject::connect(m_poAlt, &CQtWaterColumnAltDisplay::requestDefaultCoverage, poLink,
                         &CMXRuntime::requestDefaultCoverage);
        QObject::connect(poLink, &CMXRuntime::signalSetPortCoverage, m_poAlt,
                         &CQtWaterColumnAltDisplay::setPortCoverage);
        QObject::connect(poLink, &CMXRuntime::signalSetStarbCoverage, m_poAlt,
                         &CQtWaterColumnAltDisplay::setStarbCoverage);
        showInWindow({{Qt::LeftDockWidgetArea, m_poDock}, {Qt::RightDockWidgetArea, m_poAlt}}, 800,
                     400);
        if (!HasFatalFailure())
            countPings(&CPingDispGenerator::signalWaterColumnImageLeg);
    }
    // A left click with these modifiers on the dock, at a pixel of its display.
    void click(Qt::KeyboardModifiers eMods, const QPoint &oPos)
    {
        QMouseEvent oPress(QEvent::MouseButtonPress, oPos, Qt::LeftButton, Qt::LeftButton, eMods);
        QCoreApplication::sendEvent(m_poDock, &oPress);
        QMouseEvent oRelease(QEvent::MouseButtonRelease, oPos, Qt::LeftButton, Qt::NoButton, eMods);
        QCoreApplication::sendEvent(m_poDock, &oRelease);
    }
    void mouse(QEvent::Type eType, const QPoint &oPos)
    {
        CPaintWidget *po = m_poAlt->paintWidget();
        QMouseEvent o(eType, oPos, po->mapToGlobal(oPos), Qt::LeftButton,
                      eType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(po, &o);
    }
    // The line the paint widget draws for a coverage (degrees, positive toward its own side).
    QLine lineFor(int nDegrees, bool bPort) const
    {
        CPaintWidget *po = m_poAlt->paintWidget();
        const float fAngle = float(bPort ? -nDegrees : nDegrees) * 3.14159265358979f / 180.0f;
        return QLine(QPoint(po->canvas().width() / 2, 0), po->pointAtAngle(fAngle));
    }
    QList<QByteArray> requestsOfType(int nType) const
    {
        QList<QByteArray> lst;
        const QByteArray baType = "," + QByteArray::number(nType) + ",";
        for (const QByteArray &ba : m_poSentences->recordedOn(m_poSentences->puPort()))
            if (ba.contains(baType))
                lst << ba;
        return lst;
    }
    QList<QByteArray> controllerSentences() const
    {
        return m_poSentences->recordedOn(m_poSentences->controllerPort());
    }
    int coverageEvents(const char *szSignal, int nValue) const
    {
        int n = 0;
        for (const SRuntimeEvent &o : m_poHarness->events())
            n += o.strSignal == QLatin1String(szSignal) && o.lstArgs.value(0).toInt() == nValue;
        return n;
    }

    SFakeServices m_oFakes;
    std::unique_ptr<CSentenceSimulator> m_poSentences;
    std::unique_ptr<CRuntimeHarness> m_poHarness;
    QPointer<CQtWaterColumnAltDisplay> m_poAlt;
};

} // namespace

TEST_F(WaterColumnChain, SeabedEchoAtTheDetectedRangeWhileTheOperatorWorks)
{
    showDock();
    ASSERT_FALSE(HasFatalFailure());
    QTimer oHandOver;
    handOverEvery(oHandOver, 10, &CQtPingDisplayInterface::timeoutUpdateDisplay);
    startSounder();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return m_nPings >= kPings / 2; }, 15000)) << m_nPings;
    operatorWorks();
    ASSERT_TRUE(waitUntil([&] { return m_nPings >= kPings; }, 15000)) << m_nPings;
    CRtdWaterColDisplay &d = frozenDisplay(oHandOver);
    ASSERT_TRUE(d.update(true));
    // The grab renders the frame itself: no wait for a repaint.
    const QImage oImage = m_poDock->getGfxWidget()->grabFramebuffer();
    ASSERT_FALSE(oImage.isNull()) << "no framebuffer: the OpenGL context could not be made";
    ASSERT_NE(nullptr, d.getDecoder());
    float r = 0, g = 0, b = 0, fMin = 0, fMax = 0;
    d.getDecoder()->m_oColorMap.getRange(fMin, fMax);
    d.getDecoder()->m_oColorMap.lookupColor(fMax + 100.0f, r, g, b,
                                            CGfxSbHSVColorMap::kSchemeTable);
    const QColor oEcho = QColor::fromRgbF(double(r), double(g), double(b));
    const std::lock_guard<std::recursive_mutex> oLock(CRtdWaterColDecoder::recordDataMutex());
    int nChecked = 0, nEcho = 0;
    for (unsigned h = 1; h <= 2; ++h) {
        const CRtdWaterColData &o = *CRtdWaterColDecoder::getHeadData(h);
        EXPECT_EQ(kBeams, o.m_nMaxCells) << "head " << h;
        for (unsigned k = 1; k + 1 < o.m_nMaxCells; ++k) {
            // The beam's cell at its detected range: where the decoder put its detection.
            if (k >= o.m_oDetections.getCount()
                || o.m_oDetections.data()[k].z == CRtdWaterColData::kHidden)
                continue;
            const SGfxSbPoint3f &oHit = o.m_oDetections.data()[k];
            const CRtdWaterColData::SGridCell *c = nullptr;
            for (unsigned u = 0; !c && u < o.m_nRowsAdded; ++u) {
                const CRtdWaterColData::SGridCell *e = o.getCell(u, k);
                if (e && e->across == oHit.x && e->depth == oHit.y)
                    c = e;
            }
            if (!c || c->alpha != 255)
                continue;
            ++nChecked;
            const QPoint p = pixelOf(d, c->across, c->depth);
            if (hasColorNear(oImage, p, oEcho, kColorTolerance, 2, 2))
                ++nEcho;
            else
                ADD_FAILURE() << "head " << h << " beam " << k << " " << describe(oImage, p);
        }
    }
    EXPECT_GT(nChecked, int(kBeams) / 2);
    EXPECT_EQ(nChecked, nEcho);
    if (HasFailure())
        oImage.save(
            QDir(vdsxtest::failureFolder()).filePath(QStringLiteral("vdsx-watercolumn-chain.png")));
}

TEST_F(WaterColumnRuntimeChain, PicksAndCoverageReachTheProcessingUnitAndItsAnswerMovesTheLines)
{
    if (IsSkipped())
        return;
    showDocks();
    ASSERT_FALSE(HasFatalFailure());
    CPaintWidget &oLines = *m_poAlt->paintWidget();
    EXPECT_EQ(0, m_poAlt->portCoverage());
    QString strVessel;
    m_poHarness->call([&](CMXRuntime &r) {
        r.setActiveSounder(QStringLiteral("MX7100_41"));
        strVessel = r.currentVessel();
    });

    // Selecting the sounder asks for its coverage, and so does the dock once built; the
    // answers move both lines.
    auto fnQueries = [&] {
        int n = 0;
        for (const QByteArray &ba : controllerSentences())
            n += ba.startsWith("$VTDSX,261,");
        return n;
    };
    ASSERT_TRUE(waitUntil([&] {
        return fnQueries() == 2 && coverageEvents("signalSetStarbCoverage", kSimStarboard) == 2;
    })) << controllerSentences().join('|').constData();
    ASSERT_TRUE(waitUntil([&] {
        return m_poAlt->portCoverage() == kSimPort && m_poAlt->starbCoverage() == kSimStarboard;
    })) << m_poAlt->portCoverage()
        << " " << m_poAlt->starbCoverage();
    EXPECT_TRUE(controllerSentences().contains(
        "$VTDSX,261,MX7100_41,RUNT_PARAM_PU_ANGLE_PORT_RX1,RUNT_PARAM_PU_ANGLE_STARB_RX1"));
    EXPECT_EQ(lineFor(kSimPort, true), oLines.portLine());
    EXPECT_EQ(lineFor(kSimStarboard, false), oLines.starbLine());

    // The starboard line dragged to 45 degrees: the setting goes to the controller, whose
    // answer comes back through the link.
    m_poAlt->showCoverageControls(true);
    const int nHalf = oLines.canvas().width() / 2;
    mouse(QEvent::MouseButtonPress, QPoint(nHalf + 50, 50));
    ASSERT_EQ(2, oLines.dragSide());
    mouse(QEvent::MouseMove, QPoint(nHalf + 100, 100));
    mouse(QEvent::MouseButtonRelease, QPoint(nHalf + 100, 100));
    const QByteArray baSetting = "$VTDSX,262,MX7100_41,RUNT_PARAM_PU_ANGLE_PORT_RX1=50,"
                                 "RUNT_PARAM_PU_ANGLE_STARB_RX1=45";
    ASSERT_TRUE(waitUntil([&] { return controllerSentences().contains(baSetting); }))
        << controllerSentences().join('|').constData();
    ASSERT_TRUE(waitUntil([&] { return coverageEvents("signalSetStarbCoverage", 45) == 1; }));
    EXPECT_EQ(3, coverageEvents("signalSetPortCoverage", kSimPort))
        << "the answer to the setting carries the port side too";
    // An answer that differs moves the line from where the drag left it.
    m_poSentences->setCoverage(kSimPort, 30);
    m_poHarness->call([](CMXRuntime &r) { r.requestDefaultCoverage(); });
    ASSERT_TRUE(waitUntil([&] { return m_poAlt->starbCoverage() == 30; }));
    EXPECT_EQ(lineFor(30, false), oLines.starbLine());
    EXPECT_EQ(lineFor(kSimPort, true), oLines.portLine());

    // Pings until the fan stands, then a still picture for the picks.
    startSounder();
    ASSERT_FALSE(HasFatalFailure());
    QTimer oHandOver;
    handOverEvery(oHandOver, 10, &CQtPingDisplayInterface::timeoutUpdateDisplay);
    ASSERT_TRUE(waitUntil([&] { return m_nPings >= kPings; }, 15000)) << m_nPings;
    CRtdWaterColDisplay &d = frozenDisplay(oHandOver);
    ASSERT_TRUE(d.update(true));
    QPoint p;
    {
        const std::lock_guard<std::recursive_mutex> oLock(CRtdWaterColDecoder::recordDataMutex());
        // Half way down the middle beam, whose samples end a little past its seabed.
        const CRtdWaterColData &o = *CRtdWaterColDecoder::getHeadData(1);
        const CRtdWaterColData::SGridCell *c
            = o.getCell(o.getSampleCount(kBeams / 2) / 2u, kBeams / 2);
        ASSERT_TRUE(c && c->alpha == 255);
        p = pixelOf(d, c->across, c->depth);
    }

    // Ctrl picks a depth, Shift a beam: each becomes the request of its kind.
    QSignalSpy oDepth(m_poDock, &CQtWaterColumnDisplay::depthPicked);
    QSignalSpy oBeam(m_poDock, &CQtWaterColumnDisplay::beamPicked);
    click(Qt::ControlModifier, p);
    ASSERT_EQ(1, oDepth.count());
    float fDepth = 0.0f;
    ASSERT_TRUE(d.pixelToValue(p.x(), p.y(), fDepth));
    EXPECT_FLOAT_EQ(fDepth, float(oDepth.at(0).at(0).toDouble()));
    click(Qt::ShiftModifier, p);
    ASSERT_EQ(1, oBeam.count()) << "no beam of the fan under " << p.x() << "," << p.y();
    const int nBeam = oBeam.at(0).at(0).toInt();
    EXPECT_TRUE((nBeam >= 1 && nBeam <= int(kBeams))
                || (nBeam > 1000 && nBeam <= 1000 + int(kBeams)))
        << nBeam;
    const QByteArray baPrefix = "$VTDSX,450," + strVessel.toLatin1();
    const QByteArray baDepth
        = baPrefix + ",467,MX7100_41," + QByteArray::number(oDepth.at(0).at(0).toDouble()) + "\n\r";
    const QByteArray baBeam = baPrefix + ",468,MX7100_41," + QByteArray::number(nBeam) + "\n\r";
    ASSERT_TRUE(waitUntil([&] {
        return requestsOfType(467).size() + requestsOfType(468).size() >= 2;
    })) << requestsOfType(467).size()
        << " " << requestsOfType(468).size();
    EXPECT_EQ(QList<QByteArray>{baDepth}, requestsOfType(467));
    EXPECT_EQ(QList<QByteArray>{baBeam}, requestsOfType(468));
}
