// The window's map view on a real runtime link with the station's own services: the link's
// first follow of the vessel reaches the map view on the GUI thread, a planning command asks
// the viewer for a new line, and a lite station has no map view for either.

#include "LocalPorts.h"
#include "MainWindowFixture.h"

#include "TestFiles.h"

#include "MapView/MapView2D.h"
#include "MapView/RaRevAzidManager.h"
#include "MapViewFakes.h"
#include "OrvidViewer/OrvidViewer.h"
#include "Platform/ThreadHandOver.h"
#include "VDSXMainApp/StationRuntimeServices.h"
#include "VDSXRuntime/MXRuntime.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// A position datagram ('Q') of the vessel at 59.5 N, 10.25 E.
QByteArray positionDatagram()
{
    QByteArray baData(34, '\0');
    baData[0] = 0x02;
    baData[1] = 'Q';
    auto put16 = [&](int nAt, quint16 n) { qToLittleEndian(n, baData.data() + nAt); };
    auto put32 = [&](int nAt, qint32 n) { qToLittleEndian(n, baData.data() + nAt); };
    put16(2, 7100);
    put16(14, 12);
    put32(16, qint32(59.5 * 20000000.0));
    put32(20, qint32(10.25 * 10000000.0));
    put16(30, 9000);
    baData[32] = 2;
    return baData + QByteArray("Vessel") + QByteArray(1, '\0');
}

QByteArray nmea(const QByteArray &baBody)
{
    quint8 nSum = 0;
    for (char c : baBody)
        nSum ^= static_cast<quint8>(c);
    return "$" + baBody + "*" + QByteArray::number(nSum, 16).rightJustified(2, '0').toUpper()
           + "\r\n";
}

// The window built on a real link whose map view records what reaches the viewer.
class CMapViewWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oSaved = CMapView2D::defaultParts();
        SMapViewParts oParts;
        auto ptrRecordCopy = ptrRecord;
        oParts.fnMakeViewer = [ptrRecordCopy] {
            return std::make_unique<mapviewtest::CRecordingViewer>(ptrRecordCopy);
        };
        CMapView2D::setDefaultParts(oParts);
        ptrRecord->poViewer = &m_oViewerObject;
        vdsxtest::writeBytes(m_oFolder.filePath(QStringLiteral("dsx_projv6.txt")),
                             "<DSX_Projection>\r\nEPSG:4326\r\n+proj=utm +zone=32 +north "
                             "+datum=WGS84 +units=cm\r\n");
    }
    void TearDown() override { CMapView2D::setDefaultParts(m_oSaved); }

    // nLinkMode: the link's operating mode when not the window's.
    CMainWindow *build(int nLite, int nLinkMode = -1)
    {
        SRuntimeConfig oConfig;
        oConfig.oBindAddress = QHostAddress(QHostAddress::LocalHost);
        oConfig.nCtrlPort = oConfig.nDepthPort = 0;
        oConfig.nPuPort = oConfig.nControllerPort = oConfig.nSounderServicePort
            = oConfig.nClosingPort = freeUdpPort();
        oConfig.nSetupPauseMs = 10;
        oConfig.bHelmServer = false;
        oConfig.nFirstFollowMs = 20;
        oConfig.nLiteLevel = nLite;
        g_nLiteLevel = nLite;
        // The fixture's wait for the recording link's first request does not apply here.
        oFixture.bWithRuntime = false;
        oFixture.services().makeRuntimeLink
            = [this, oConfig, nLinkMode](int nMode) -> CRuntimeLink * {
            poLink = new CMXRuntime(nLinkMode >= 0 ? nLinkMode : nMode, oConfig,
                                    stationRuntimeServices(m_oFolder.path() + QLatin1Char('/')));
            return poLink.data();
        };
        return oFixture.build();
    }
    // Runs on the link's thread and returns once it has.
    void onLink(std::function<void()> fnWork) { platform::callAndWait(poLink, fnWork); }
    void close(CMainWindow *poWindow)
    {
        oFixture.lstAnswers.push_back({QMessageBox::Yes});
        poWindow->close();
        oFixture.settle();
    }

    std::shared_ptr<mapviewtest::SViewerRecord> ptrRecord
        = std::make_shared<mapviewtest::SViewerRecord>();
    CMainWindowFixture oFixture;
    QPointer<CMXRuntime> poLink;

private:
    COrvidViewer m_oViewerObject; // detached: no viewer process
    QTemporaryDir m_oFolder;
    SMapViewParts m_oSaved;
};

} // namespace

TEST_F(CMapViewWindowTest, FirstFollowOfTheVesselReachesTheMapViewOnTheGuiThread)
{
    CMainWindow *poWindow = build(0);
    ASSERT_TRUE(poLink);
    ASSERT_NE(CRaRevAzidManager::instance()->getMapView(), nullptr);
    ptrRecord->lstCalls.clear();
    QByteArray baPosition = positionDatagram();
    onLink([&] { poLink->processShipPosition(baPosition, QStringLiteral("127.0.0.1")); });
    // The link's own move (not clicked) turns the view; the first follow, a moment later,
    // is a click: it moves the camera to the vessel.
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return ptrRecord->lstCalls.contains(QStringLiteral("moveToVessel(false, 0)")); },
        3000));
    EXPECT_EQ(ptrRecord->lstCalls, QStringList({QStringLiteral("alignViewToHeading()"),
                                                QStringLiteral("moveToVessel(false, 0)")}));
    EXPECT_TRUE(ptrRecord->lstOffGuiThread.isEmpty());
    // Later positions (here a GGA sentence) come as the link's own moves: with follow on,
    // the camera moves and the view turns.
    CRaRevAzidManager::instance()->getMapView()->toggleFollowShip(true);
    ptrRecord->lstCalls.clear();
    QByteArray baGga = nmea("GPGGA,120000.00,5930.000,N,01015.000,E,1,08,0.9,1.0,M,0.0,M,,");
    onLink([&] { poLink->processGGAPosition(baGga); });
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return ptrRecord->lstCalls.contains(QStringLiteral("alignViewToHeading()")); },
        3000));
    EXPECT_EQ(ptrRecord->lstCalls, QStringList({QStringLiteral("moveToVessel(true, 0)"),
                                                QStringLiteral("alignViewToHeading()")}));
    close(poWindow);
}

// A remote operator or a helm display follows the vessel from its first position on; a
// vessel station leaves following to the operator.
TEST_F(CMapViewWindowTest, TheFirstPositionOfARemoteOperatorTurnsFollowingOn)
{
    const struct {
        const char *szName;
        int nLinkMode;
        bool bFollowing;
    } aRows[] = {
        {"remote operator", CMXRuntime::ModeRemoteOperator, true},
        {"vessel station", CMXRuntime::ModeVessel, false},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.szName);
        CMainWindow *poWindow = build(0, oRow.nLinkMode);
        ASSERT_TRUE(poLink);
        CMapView2D *poView = CRaRevAzidManager::instance()->getMapView();
        ASSERT_NE(poView, nullptr);
        ASSERT_FALSE(poView->isFollowingVessel());
        ptrRecord->lstCalls.clear();
        QByteArray baPosition = positionDatagram();
        onLink([&] { poLink->processShipPosition(baPosition, QStringLiteral("127.0.0.1")); });
        // What the link emitted for the position reaches the window before a call queued
        // after it.
        bool bQueuedAfter = false;
        QMetaObject::invokeMethod(
            poWindow, [&] { bQueuedAfter = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(vdsxtest::waitFor([&] { return bQueuedAfter; }));
        EXPECT_EQ(poView->isFollowingVessel(), oRow.bFollowing);
        close(poWindow);
    }
}

TEST_F(CMapViewWindowTest, NewLineCommandAsksTheViewerForPlanningTypeZero)
{
    CMainWindow *poWindow = build(0);
    ASSERT_TRUE(poLink);
    ptrRecord->lstCalls.clear();
    QByteArray baCommand("$PQDSX,VALTY_TGM,GET_NEW_LINE\n\r");
    onLink([&] { poLink->processCtrlDatagrams(baCommand, QStringLiteral("127.0.0.1")); });
    ASSERT_TRUE(vdsxtest::waitFor([&] { return !ptrRecord->lstCalls.isEmpty(); }, 3000));
    EXPECT_EQ(ptrRecord->lstCalls, QStringList({QStringLiteral("toggleCalibMode(false)"),
                                                QStringLiteral("togglePlanMode(true, 0)")}));
    close(poWindow);
}

TEST_F(CMapViewWindowTest, LiteStationHasNoMapViewAndTheLinkReachesNothing)
{
    CMainWindow *poWindow = build(1);
    ASSERT_TRUE(poLink);
    EXPECT_EQ(CRaRevAzidManager::instance()->getMapView(), nullptr);
    QByteArray baCommand("$PQDSX,VALTY_TGM,GET_NEW_LINE\n\r");
    QByteArray baPosition = positionDatagram();
    onLink([&] {
        poLink->processCtrlDatagrams(baCommand, QStringLiteral("127.0.0.1"));
        poLink->processShipPosition(baPosition, QStringLiteral("127.0.0.1"));
    });
    // What the link queued for the GUI thread has run once a later posted call has.
    bool bDone = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { bDone = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return bDone; }, 3000));
    EXPECT_TRUE(ptrRecord->lstCalls.isEmpty()) << ptrRecord->lstCalls.join(' ').toStdString();
    close(poWindow);
}
