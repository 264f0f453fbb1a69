// The "Water Column" dock at the end of the whole ping chain, in a window on the X server:
// the in-process simulator sends 60 two-head pings a second over loopback (quiet water and
// the seabed echo at each beam's detected range), the interface joins each ping's
// water-column parts, the generator's legacy worker decodes them and the dock draws the fan
// while the operator applies and zooms. Then the echo lies in the colour map's top colour
// where the display's transform puts each beam's detected range.
// Built with the thread checker, this run must stay silent too.
#include "PingChainTest.h"
#include "../PingWait.h"
#include "LoopbackPingSetup.h"
#include "PingTestPorts.h"

#include "Graphics/GfxSbHSVColorMap.h"
#include "Graphics/GfxWidget.h"
#include "PuSimulator/DatagramSounder.h"
#include "QtPingDisplay/PingDispGenerator.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtWaterColumnDisplay.h"
#include "RealTimeDisplay/RtdWaterColData.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdWaterColDisplay.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

using namespace pingtest;

namespace {

constexpr unsigned kBeams = 32;
constexpr unsigned kSamples = 64;
constexpr int kPings = 10;
constexpr int kColorTolerance = 40;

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
        m_poWindow = std::make_unique<QMainWindow>();
        m_poDock = new CQtWaterColumnDisplay(QStringLiteral("Water Column"), m_poWindow.get());
        m_poIf = CQtPingDisplayManager::instance()->getInterface();
        ASSERT_NE(nullptr, m_poDock->display());
        m_poWindow->addDockWidget(Qt::BottomDockWidgetArea, m_poDock);
        showWindow(400, 300);
        if (HasFatalFailure())
            return;
        QObject::connect(m_poIf->generator(), &CPingDispGenerator::signalWaterColumnImageLeg,
                         m_poWindow.get(), [this](void *) { ++m_nPings; });
    }
    void startSounder()
    {
        SSounderConfig c;
        c.nPingPort = freePortWithMstPort();
        ASSERT_NE(c.nPingPort, 0);
        c.nHeads = 2;
        c.nBeams = kBeams;
        c.nSamples = kSamples;
        // The legacy decode reads one partition of a head's ping.
        c.nMwcParts = 1;
        c.bLegacyKinds = false;
        c.dPingRateHz = 60.0;
        SPingDispSetup s = pingtest::loopbackSetup(c.nModel, c.nSerial, c.nPingPort);
        s.nNumHeads = 2;
        CQtPingDisplayManager::instance()->setupDisplays(&s);
        runSounder(c);
    }
    // The busy operator: Apply and a zoom drag and its reset, over and over.
    void operatorWorks()
    {
        int nSteps = 0;
        QTimer oOperator;
        QObject::connect(&oOperator, &QTimer::timeout, m_poWindow.get(), [&] {
            ++nSteps;
            m_poDock->onApply();
            CRtdWaterColDisplay &d = *m_poDock->display();
            d.mousePressed(100, 80);
            d.mouseMove(200, 160);
            d.mouseReleased(200, 160, false);
            m_poDock->onResetZoom();
        });
        oOperator.start(3);
        EXPECT_TRUE(waitUntil([&] { return nSteps >= 10; }, 30000)) << nSteps;
        oOperator.stop();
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
    int m_nPings = 0;
};

} // namespace

TEST_F(WaterColumnChain, SeabedEchoAtTheDetectedRangeWhileTheOperatorWorks)
{
    showDock();
    ASSERT_FALSE(HasFatalFailure());
    QTimer oHandOver;
    CQtPingDisplayInterface *poIf = m_poIf;
    QObject::connect(&oHandOver, &QTimer::timeout, poIf, [poIf] { poIf->timeoutUpdateDisplay(); });
    oHandOver.start(10);
    startSounder();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return m_nPings >= kPings / 2; }, 15000)) << m_nPings;
    operatorWorks();
    ASSERT_TRUE(waitUntil([&] { return m_nPings >= kPings; }, 15000)) << m_nPings;
    oHandOver.stop();
    // Frozen: no worker writes the record-path images while the picture is checked.
    m_poSim->stop();
    stopInput();
    CRtdWaterColDisplay &d = *m_poDock->display();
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
            const CRtdWaterColData::SGridCell *c = o.getCell(kSamples * 3 / 4, k);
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
        oImage.save(QDir::temp().filePath(QStringLiteral("vdsx-watercolumn-chain.png")));
}
