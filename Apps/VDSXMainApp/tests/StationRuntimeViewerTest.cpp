// The window's runtime link with the station's own services against the processing-unit
// simulator: what the link hands its viewer reaches the viewer object on the window's thread,
// in the order the link handed it over.

#include "SimulatorWindow.h"

#include "OrvidViewer/OrvidViewer.h"
#include "VDSXMainApp/StationGlobals.h"
#include "VDSXMainApp/StationRuntimeServices.h"
#include "VDSXMainApp/StationRuntimeViewer.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

class CDynamicObjectViewer : public COrvidViewer
{
public:
    void addDynObj(const QString &strName, const QString &strText) override
    {
        const bool bGui = QThread::currentThread() == QCoreApplication::instance()->thread();
        lstCalls << strName + QLatin1Char(' ') + strText + (bGui ? " gui" : " other");
    }
    QStringList lstCalls;
};

} // namespace

TEST(StationRuntimeViewer, TargetsReachTheViewerObjectOnTheWindowsThreadInOrder)
{
    CDynamicObjectViewer oViewer;
    COrvidViewer::setInstance(&oViewer);
    {
        CSimulatorWindow oRun;
        ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
        oRun.oFixture.services().makeRuntimeLink = [&oRun](int nMode) -> CRuntimeLink * {
            oRun.poLink = new CMXRuntime(nMode, oRun.oConfig, stationRuntimeServices());
            oRun.oSimulator.setStation(QHostAddress(QHostAddress::LocalHost),
                                       oRun.poLink->ctrlPort());
            return oRun.poLink.data();
        };
        ASSERT_TRUE(oRun.open({}));
        oRun.oSimulator.sendSentence("$PVXNSSB,1,T1,A,0,R,0,0,0.1,0.2,5");
        oRun.oSimulator.sendSentence("$PVXNSSB,1,T2,A,0,R,0,0,0.1,0.2,7");
        ASSERT_TRUE(vdsxtest::waitFor([&] { return oViewer.lstCalls.size() >= 2; }));
        EXPECT_EQ(oViewer.lstCalls,
                  (QStringList{"T1 11.459156,5.729578,-5 gui", "T2 11.459156,5.729578,-7 gui"}));
        oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
        oRun.poWindow->close();
        oRun.oFixture.settle();
    }
    COrvidViewer::setInstance(nullptr);
}

// A sender of new dynamic objects faster than the window's thread takes them: no more than
// the bound wait between the threads, the rest are dropped, and those that waited reach the
// viewer object in order once the thread takes them.
TEST(StationRuntimeViewer, DynamicObjectsWaitingForTheWindowsThreadAreBounded)
{
    CDynamicObjectViewer oViewer;
    COrvidViewer::setInstance(&oViewer);
    const int nBound = CStationRuntimeViewer::kMaxWaitingDynObjs;
    CStationRuntimeViewer oLinkViewer;
    for (int i = 0; i < 200000; ++i)
        oLinkViewer.addDynObj(QStringLiteral("peer-%1").arg(i), QStringLiteral("1,2,3"));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(oViewer.lstCalls.size(), nBound);
    if (!oViewer.lstCalls.isEmpty()) {
        EXPECT_EQ(oViewer.lstCalls.front(), QStringLiteral("peer-0 1,2,3 gui"));
        EXPECT_EQ(oViewer.lstCalls.last(), QStringLiteral("peer-%1 1,2,3 gui").arg(nBound - 1));
    }
    // Once they are taken, the next ones wait again.
    oLinkViewer.addDynObj(QStringLiteral("buoy"), QStringLiteral("1,2,3"));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(oViewer.lstCalls.last(), QStringLiteral("buoy 1,2,3 gui"));
    COrvidViewer::setInstance(nullptr);
}

// The operator is told when the link cannot have its control port.
TEST(StationRuntimeViewer, TakenControlPortIsShownInABox)
{
    QUdpSocket oTaken;
    ASSERT_TRUE(oTaken.bind(QHostAddress(QHostAddress::LocalHost), 0));
    CSimulatorWindow oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    oRun.oConfig.nCtrlPort = oTaken.localPort();
    oRun.oFixture.services().makeRuntimeLink = [&oRun](int nMode) -> CRuntimeLink * {
        oRun.poLink = new CMXRuntime(nMode, oRun.oConfig, stationRuntimeServices());
        return oRun.poLink.data();
    };
    oRun.poWindow = oRun.oFixture.build({});
    QMessageBox *poBox = nullptr;
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        for (QWidget *poWidget : QApplication::topLevelWidgets())
            if (auto *po = qobject_cast<QMessageBox *>(poWidget);
                po && po->isVisible() && po->windowTitle() == QLatin1String("Error opening socket"))
                poBox = po;
        return poBox != nullptr;
    }));
    if (poBox)
        poBox->close();
    oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
    oRun.poWindow->close();
    oRun.oFixture.settle();
}

// A lite station's link has no viewer to call.
TEST(StationRuntimeViewer, LiteStationHandsItsLinkNoViewer)
{
    const int nBefore = g_nLiteLevel;
    for (int nLevel : {0, 1, 2}) {
        g_nLiteLevel = nLevel;
        EXPECT_EQ(stationRuntimeServices().pViewer != nullptr, nLevel == 0) << nLevel;
    }
    g_nLiteLevel = nBefore;
}
