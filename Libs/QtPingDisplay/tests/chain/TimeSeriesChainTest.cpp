// The "Time Series" dock at the end of the whole ping chain, in a window on the X server: the
// in-process simulator sends 60 pings and 100 "#SKM" of each motion sensor a second over
// loopback, the ping-display manager's interface stores them through its state machine, and
// the dock's refresh timer updates the display. The active sensor's heave curve must lie
// where the simulator's sine puts it, through the display's own axes. Meanwhile the operator
// applies the page with another attitude step, while the input thread stores "#SKM": built
// with the thread checker, this run must stay silent too.
#include "TestEnvironment.h"
#include "PingChainTest.h"
#include "../PingWait.h"
#include "LoopbackPingSetup.h"
#include "PingTestPorts.h"

#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxWidget.h"
#include "Platform/ConfigFolder.h"
#include "PropertyBrowser/Property.h"
#include "PuSimulator/DatagramSounder.h"
#include "PuSimulator/SimulatedMotion.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtTimeSeriesDisplay.h"
#include "QtPingDisplay/QtTimeSeriesSettings.h"
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdBuffer.h"
#include "RealTimeDisplay/RtdCoordsS2F.h"
#include "RealTimeDisplay/RtdDecoder.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdTimeSeriesDecoder.h"
#include "RealTimeDisplay/RtdTimeSeriesDisplay.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

using namespace pingtest;
using D = CRtdTimeSeriesDisplay;

namespace {

const QColor kHeave(0xFF, 0xFF, 0x00);
constexpr int kHeavePoints = 40; // four seconds of heave at the decoder's 10 per second

constexpr int kSeriesColorTolerance = 60;

class TimeSeriesChain : public CPingChainTest
{
protected:
    void SetUp() override { setUpChain(QStringLiteral("timeseries_chain.ini")); }

    void showDock()
    {
        m_poDock = makeDock<CQtTimeSeriesDisplay>(QStringLiteral("Time Series"));
        ASSERT_NE(nullptr, m_poDock->display());
        // The series are the process's: start them empty.
        m_poIf->decoder(6)->reset();
        m_poDock->getGfxWidget()->setRefreshInterval(50);
        m_poDock->startRefreshTimer(false);
        showInWindow({{Qt::LeftDockWidgetArea, m_poDock}}, 800, 500);
        if (HasFatalFailure())
            return;
        QObject::connect(m_poDock->getGfxWidget(), &QOpenGLWidget::frameSwapped, m_poWindow.get(),
                         [this] {
                             if (CRtdTimeSeriesDecoder::getSeries(17)->getCount() >= kHeavePoints)
                                 ++m_nFramesWithHeave;
                         });
    }

    void startSounder()
    {
        SSounderConfig c = chainSounder(24, 16);
        c.nMwcParts = 1;
        c.dSkmRateHz = 100.0;
        startSounderOnFreePort(c, pingtest::loopbackSetup(c.nModel, c.nSerial, 0));
    }

    // The image pixel (top row first) of a time and a Y1 value, from the display's own axes.
    QPoint pixelOf(float fSeconds, float fValue) const
    {
        D &d = *m_poDock->display();
        float t0 = 0, t1 = 0, y0 = 0, y1 = 0;
        d.getAxisRange(D::kTimeAxis, t0, t1);
        d.getAxisRange(D::kY1Axis, y0, y1);
        const float fLeft = float(d.getMargin(CGclGraph::kLeft));
        const float fTop = float(d.getMargin(CGclGraph::kTop));
        const float fWidth = float(d.getPixelWidth() - d.getMargin(CGclGraph::kLeft)
                                   - d.getMargin(CGclGraph::kRight));
        const float fHeight = float(d.getPixelHeight() - d.getMargin(CGclGraph::kTop)
                                    - d.getMargin(CGclGraph::kBottom));
        const float x = fLeft + (fSeconds - t0) / (t1 - t0) * fWidth;
        const float y = fTop + (y1 - fValue) / (y1 - y0) * fHeight;
        return QPoint(int(std::lround(x)), int(std::lround(y)));
    }

    QPointer<CQtTimeSeriesDisplay> m_poDock;
    int m_nFramesWithHeave = 0;
};

} // namespace

TEST_F(TimeSeriesChain, HeaveCurveFollowsTheSimulatorsSineWhileTheOperatorApplies)
{
    showDock();
    if (HasFatalFailure())
        return;
    startSounder();
    if (HasFatalFailure())
        return;
    CRtdAttitudeBuffer &oAttitude = *dynamic_cast<CRtdAttitudeBuffer *>(m_poIf->buffer(0));
    // The operator changes the attitude step back and forth while "#SKM" keep coming.
    // The input thread stores into the buffer: its count is read under the buffer's lock.
    ASSERT_TRUE(waitUntil(
        [&] {
            const CRtdBufferLock oLock(oAttitude);
            return oAttitude.getCount() > 0;
        },
        60000));
    CProperty *poStep
        = m_poDock->settingEntries()
              .value(SDisplaySettingKey{timeseries::kDisplayId, timeseries::eAttitudeStep})
              .poProperty;
    ASSERT_NE(nullptr, poStep);
    for (int i = 0; i < 20; ++i) {
        poStep->setValue(QString::number(1 + i % 2));
        m_poDock->onApply();
        QTest::qWait(5);
    }
    poStep->setValue(QStringLiteral("1"));
    m_poDock->onApply();
    EXPECT_EQ(1u, oAttitude.getSampleStep());

    m_nFramesWithHeave = 0;
    ASSERT_TRUE(waitUntil([&] { return m_nFramesWithHeave >= 2; }, 60000))
        << CRtdTimeSeriesDecoder::getSeries(17)->getCount() << " heave points";
    // Frozen: no "#SKM" still in flight moves the curve or its time axis between the picture
    // and the series it is checked against.
    freezeChain();
    // The pitch curve on the second axis crosses the heave curve wherever both pass their
    // midlines, and whichever is drawn last hides the other there: only the heave is checked.
    m_poDock->display()->setYAxisVisible(1, false);
    m_poDock->display()->update(true);
    const QImage oImage = m_poDock->getGfxWidget()->grabFramebuffer();
    ASSERT_FALSE(oImage.isNull()) << "no framebuffer: the OpenGL context could not be made";

    // Along the drawn stretch, the simulator's own heave at the time of each sample lies on
    // the curve. Between samples the curve is a chord of the sine, and how far that strays
    // from the sine depends on how many samples a busy machine let through: the samples
    // themselves are checked, spread over the stretch.
    const CRtdCoordsS2F &s = *CRtdTimeSeriesDecoder::getSeries(17);
    const float fFirst = s.at(0).x;
    const float fLast = s.at(s.getCount() - 1).x;
    ASSERT_GT(fLast - fFirst, 2.0f);
    auto sampleNear = [&s](float fTime) {
        unsigned nBest = 0;
        for (unsigned n = 1; n < s.getCount(); ++n)
            if (std::abs(s.at(n).x - fTime) < std::abs(s.at(nBest).x - fTime))
                nBest = n;
        return s.at(nBest).x;
    };
    int nChecked = 0;
    for (int i = 1; i < 20; ++i) {
        const float t = sampleNear(fFirst + (fLast - fFirst) * float(i) / 20.0f);
        const float fHeave = sensorMotionAt(double(t), 0).fHeave;
        const QPoint p = pixelOf(t, fHeave);
        EXPECT_TRUE(hasColorNear(oImage, p, kHeave, kSeriesColorTolerance, 2, 3))
            << "at " << t << " s heave " << fHeave << ": pixel (" << p.x() << ", " << p.y() << ") "
            << QColor(oImage.pixel(p)).name().toStdString();
        ++nChecked;
    }
    EXPECT_EQ(19, nChecked);
    if (HasFailure())
        oImage.save(
            QDir(vdsxtest::failureFolder()).filePath(QStringLiteral("vdsx-chain-timeseries.png")));
}
