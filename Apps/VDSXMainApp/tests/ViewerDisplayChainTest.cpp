// The window, the viewer object on the viewer stand-in and the runtime link on the
// processing-unit simulator: the scale field shows the map scale of the stand-in's camera on
// this screen, and the logging state the simulator answers reaches the viewer's label.

#include "SimulatorWindow.h"
#include "StandInProcess.h"
#include "StandInLog.h"

#include "OrvidClient/OrvidSchema.h"
#include "OrvidViewer/OrvidViewer.h"
#include "Projection/Projection.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Vantrel::Vorn::Orvid;

// The viewport height of the stand-in's camera: 1000 until a request set one.
double standInViewport(const orvidtest::CStandInProcess &oStandIn)
{
    double dViewport = 1000.0;
    for (const SetCameraDataMessage &o : orvidtest::loggedMessages<SetCameraDataMessage>(oStandIn))
        if (o.CameraData.ViewportHeight)
            dViewport = *o.CameraData.ViewportHeight;
    return dViewport;
}

// "text r,g,b x,y" of each logging label update, colours in 0..255.
QStringList labelUpdates(const orvidtest::CStandInProcess &oStandIn, uint64_t nId)
{
    QStringList lst;
    for (const UpdateOverlayLabelMessage &o :
         orvidtest::loggedMessages<UpdateOverlayLabelMessage>(oStandIn)) {
        if (o.Id != nId)
            continue;
        const Color &oColour = o.LabelStyle.TextColor;
        lst << QStringLiteral("%1 %2,%3,%4 %5,%6")
                   .arg(QString::fromStdString(o.LabelData.Text))
                   .arg(std::lround(oColour.R * 255.0f))
                   .arg(std::lround(oColour.G * 255.0f))
                   .arg(std::lround(oColour.B * 255.0f))
                   .arg(o.OverlayData.X)
                   .arg(o.OverlayData.Y);
    }
    return lst;
}

struct SInstalledViewer {
    explicit SInstalledViewer(COrvidViewer *poViewer) { COrvidViewer::setInstance(poViewer); }
    ~SInstalledViewer() { COrvidViewer::setInstance(nullptr); }
};

} // namespace

TEST(ViewerDisplayChain, ScaleFieldAndLoggingLabelFollowTheStandInAndTheSimulator)
{
    const QScreen *poScreen = QGuiApplication::primaryScreen();
    ASSERT_NE(poScreen, nullptr);
    const int nScreenPx = poScreen->geometry().height();
    const float fScreenCm = float(poScreen->physicalSize().height()) / 10.0f;
    if (nScreenPx <= 0 || !(fScreenCm > 0.0f))
        GTEST_SKIP() << "the screen tells no size";
    constexpr int kHostHeight = 800;

    orvidtest::CStandInProcess oStandIn(VDSX_VIEWER_STAND_IN);
    QTemporaryDir oDir;
    CProjection oProjection(oDir.path() + QLatin1Char('/'));
    oProjection.init();
    QStringList lstBoxes;
    SOrvidViewerParts oParts;
    oParts.fnProjection = [&oProjection] { return &oProjection; };
    oParts.fnRunBox = [&lstBoxes](QMessageBox &oBox) {
        lstBoxes << oBox.text();
        return int(QMessageBox::Ok);
    };
    oParts.fnExitProcess = [&lstBoxes](int n) { lstBoxes << QStringLiteral("exit %1").arg(n); };
    oParts.fnEndEventLoop = [&lstBoxes](int n) { lstBoxes << QStringLiteral("end %1").arg(n); };
    SOrvidViewerTimings oTimings;
    oTimings.nLivenessFirstMs = 600000;
    // The camera is polled every 50 ms.
    qputenv("CAMTIMER", "50");
    COrvidViewer oViewer(nullptr, QString::fromStdString(oStandIn.pipeName()), oParts, oTimings);
    oViewer.setHostHeightSource([] { return kHostHeight; });
    QWidget oHost;
    oViewer.setHostWidget(&oHost, new QVBoxLayout(&oHost));
    const SInstalledViewer oInstalled(&oViewer);
    {
        CSimulatorWindow oRun;
        ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
        ASSERT_TRUE(oRun.open({}));
        qunsetenv("CAMTIMER");
        CMainWindow *poWindow = oRun.poWindow;
        // The window's first view set the scene up.
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            return !oStandIn.loggedLines(QStringLiteral("Vantrel.Vorn.Orvid.CreateCubeMessage"))
                        .isEmpty();
        })) << lstBoxes.join('|').toStdString();

        // The stand-in's camera at this screen's size, over a host 800 pixels high.
        const double dViewHeight = double(fScreenCm) / nScreenPx * kHostHeight / 100.0;
        QString strScale;
        EXPECT_TRUE(vdsxtest::waitFor([&] {
            strScale
                = QStringLiteral("1:%1").arg(int(1.0 / (dViewHeight / standInViewport(oStandIn))));
            return fieldText(poWindow, "Background map scale") == strScale;
        })) << fieldText(poWindow, "Background map scale").toStdString()
            << " not " << strScale.toStdString();

        // The surveyor shows the logging label; the sounder is started.
        oViewer.setLoggingLabelVisible(true);
        const uint64_t nLabel = oViewer.loggingLabelId();
        ASSERT_NE(nLabel, 0u);
        ASSERT_TRUE(oRun.sendSetup()) << oRun.relays();
        ASSERT_TRUE(oRun.clickStart());
        QToolButton *poLog = button(poWindow, kLog);
        ASSERT_NE(poLog, nullptr);
        ASSERT_TRUE(vdsxtest::waitFor([&] { return poLog->isEnabled(); })) << oRun.relays();

        // Each press goes to the simulator; its answer (454, state 6 then 7) is the label.
        const QString strAt = QStringLiteral("0,%1").arg(kHostHeight - 80);
        const QStringList lstExpected
            = {"Logging On 99,176,15 " + strAt, "Logging Off 255,215,0 " + strAt};
        for (const QString &strExpected : lstExpected) {
            SCOPED_TRACE(strExpected.toStdString());
            const int nBefore = labelUpdates(oStandIn, nLabel).size();
            poLog->click();
            ASSERT_TRUE(vdsxtest::waitFor([&] { return poLog->isEnabled(); })) << oRun.relays();
            // An answer to the start may still be on its way when the press goes out: the
            // label must come to the press's answer, whatever arrived before it.
            QStringList lstNew;
            EXPECT_TRUE(vdsxtest::waitFor([&] {
                lstNew = labelUpdates(oStandIn, nLabel).mid(nBefore);
                return !lstNew.isEmpty() && lstNew.last() == strExpected;
            })) << lstNew.join('|').toStdString()
                << "\n"
                << oRun.relays();
        }
        EXPECT_FALSE(oViewer.loggingOn());

        oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
        poWindow->close();
        oRun.oFixture.settle();
    }
    EXPECT_TRUE(lstBoxes.isEmpty()) << lstBoxes.join('|').toStdString();
}
