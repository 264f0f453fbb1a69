// The window on a real runtime link with the station's own services: the link's projection
// turns measured map points back into positions that go out as waypoint sentences, and a
// projection that cannot be built sends nothing.

#include "LocalPorts.h"
#include "MainWindowFixture.h"
#include "WaypointToken.h"

#include "TestFiles.h"

#include "VDSXMainApp/RuntimeTailSink.h"
#include "VDSXMainApp/StationRuntimeServices.h"
#include "VDSXRuntime/MXRuntime.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

TEST(StationProjection, MeasuredPointsGoOutAsWaypointsThroughTheLinksProjection)
{
    const struct {
        const char *pszName;
        const char *pszTarget;
        QList<QByteArray> lstPrefixes;
    } kCases[] = {
        {"UTM 32N", "+proj=utm +zone=32 +north +datum=WGS84 +units=cm", {"$PVWPL,", "$PVBWR,"}},
        {"refused by PROJ", "+proj=", {}},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.pszName);
        QTemporaryDir oFolder;
        vdsxtest::writeBytes(oFolder.filePath(QStringLiteral("dsx_projv6.txt")),
                             QByteArray("<DSX_Projection>\r\nEPSG:4326\r\n") + c.pszTarget
                                 + "\r\n");
        QUdpSocket oListener;
        ASSERT_TRUE(oListener.bind(QHostAddress(QHostAddress::LocalHost), 0));
        const CScopedWaypointToken oToken(oListener.localPort());

        SRuntimeConfig oConfig;
        oConfig.oBindAddress = QHostAddress(QHostAddress::LocalHost);
        oConfig.nCtrlPort = oConfig.nDepthPort = 0;
        oConfig.nPuPort = oConfig.nControllerPort = oConfig.nSounderServicePort
            = oConfig.nClosingPort = freeUdpPort();
        oConfig.nSetupPauseMs = 10;
        oConfig.bHelmServer = false;
        CMainWindowFixture oFixture;
        QPointer<CMXRuntime> poLink;
        oFixture.services().makeRuntimeLink = [&](int nMode) -> CRuntimeLink * {
            poLink = new CMXRuntime(nMode, oConfig,
                                    stationRuntimeServices(oFolder.path() + QLatin1Char('/')));
            return poLink.data();
        };
        CMainWindow *poWindow = oFixture.build();
        ASSERT_TRUE(poLink);
        ASSERT_NE(poLink->thread(), QThread::currentThread());

        // Two points 1 km apart in easting near 59.9 N, 9 E (centimetres of the projection).
        QPoint oFrom(50000000, 664000000);
        QPoint oTo(50100000, 664000000);
        poWindow->measureSlot(oFrom, oTo);
        // The measurement runs on the link's thread; a call queued after it has run once it
        // is done, and loopback datagrams are there when their send returns.
        QMetaObject::invokeMethod(
            poLink, [] {}, Qt::BlockingQueuedConnection);
        QList<QByteArray> lstGot;
        while (oListener.hasPendingDatagrams())
            lstGot << oListener.receiveDatagram().data();
        ASSERT_EQ(lstGot.size(), c.lstPrefixes.size());
        for (int i = 0; i < lstGot.size(); ++i)
            EXPECT_TRUE(lstGot.at(i).startsWith(c.lstPrefixes.at(i))) << lstGot.at(i).toStdString();
        oFixture.lstAnswers.push_back({QMessageBox::Yes});
        poWindow->close();
        oFixture.settle();
    }
}

// The ping input's tail records go to the window's link while it runs; once the close
// sequence has begun ending the link's thread, none reaches it any more.
TEST(StationProjection, DepthTailsReachTheLinkUntilItsThreadEnds)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    ASSERT_TRUE(poWindow);
    const auto tails = [&] {
        return oFixture.pRuntimeLog->notes().filter(QStringLiteral("takeDepthTail")).size();
    };
    CRuntimeTailSink::instance().processRTDepths(QByteArray(48, 'x'));
    EXPECT_EQ(oFixture.pRuntimeLog->notes().filter(QStringLiteral("takeDepthTail 48")).size(), 1);
    oFixture.lstAnswers.push_back({QMessageBox::Yes});
    poWindow->close();
    oFixture.settle();
    const int nBefore = tails();
    CRuntimeTailSink::instance().processRTDepths(QByteArray(48, 'x'));
    EXPECT_EQ(tails(), nBefore);
}
