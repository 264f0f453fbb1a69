// The 3D view on the station's chain: the viewer object talks to a stand-in viewer, the
// window's runtime link runs on the station's own services and talks to the processing-unit
// simulator. The operator's right-click, scripted in the stand-in, opens the main menu;
// "Toggle logging" sends one logging request, and the simulator's answer turns the window's
// logging on. A measure pick and a finished measurement, scripted the same way, leave the
// link as waypoint sentences for the receiver the settings token names.

#include "LocalPorts.h"
#include "SimulatorWindow.h"
#include "WaypointToken.h"

#include "OrvidViewerFakes.h"
#include "PuSimulator/VesselTrack.h"
#include "StandInProcess.h"
#include "TestFiles.h"

#include "OrvidViewer/OrvidViewer.h"
#include "VDSXMainApp/StationRuntimeServices.h"
#include "VDSXRuntime/LinkProjection.h"

#include <QAction>
#include <QMenu>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

const QByteArray kUtm32N = "<DSX_Projection>\r\nEPSG:4326\r\n"
                           "+proj=utm +zone=32 +north +datum=WGS84 +units=cm\r\n";

// The viewer object on a stand-in playing strScript, found by the window through the
// process-wide pointer until the end, and the window on a real link with the station's
// services and the projection of strFolder, talking to the simulator.
class CViewerChain
{
public:
    CViewerChain(const QString &strFolder, const QString &strScript,
                 std::function<QAction *(QMenu &)> fnExecMenu = nullptr)
        : oStandIn(VDSX_VIEWER_STAND_IN, strScript)
    {
        SOrvidViewerParts oParts = oWorld.parts();
        if (fnExecMenu)
            oParts.fnExecMenu = std::move(fnExecMenu);
        SOrvidViewerTimings oTimings = orvidviewertest::shortTimings();
        oTimings.nLivenessFirstMs = 600000;
        ptrViewer = std::make_unique<COrvidViewer>(
            nullptr, QString::fromStdString(oStandIn.pipeName()), oParts, oTimings);
        ptrViewer->setHostWidget(&oHost, new QVBoxLayout(&oHost));
        COrvidViewer::setInstance(ptrViewer.get());
        oRun.oFixture.services().makeRuntimeLink = [this, strFolder](int nMode) -> CRuntimeLink * {
            oRun.poLink = new CMXRuntime(nMode, oRun.oConfig, stationRuntimeServices(strFolder));
            oRun.oSimulator.setStation(QHostAddress(QHostAddress::LocalHost),
                                       oRun.poLink->ctrlPort());
            return oRun.poLink.data();
        };
    }

    bool open() { return oRun.bStarted && ptrViewer->hostWindow() && oRun.open({}); }

    // The operator's input the script plays comes after what the viewer object sent so far.
    void sendCursor()
    {
        Vantrel::Vorn::Orvid::SetCursorMessage oCursor;
        oCursor.Cursor = "arrow";
        ptrViewer->getDispatcher()->send(oCursor);
    }

    void close()
    {
        oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
        oRun.poWindow->close();
        oRun.oFixture.settle();
    }

    orvidtest::CStandInProcess oStandIn;
    orvidviewertest::CViewerWorld oWorld;
    std::unique_ptr<COrvidViewer> ptrViewer;
    QWidget oHost;

private:
    struct SInstanceReset {
        ~SInstanceReset() { COrvidViewer::setInstance(nullptr); }
    } m_oInstanceReset;

public:
    CSimulatorWindow oRun;
};

// The fields of "$<fields>*<checksum>\r\n" when the checksum holds; none otherwise.
QStringList sentenceFields(const QByteArray &baSentence)
{
    if (!baSentence.startsWith('$') || !baSentence.endsWith("\r\n"))
        return {};
    const QByteArray baBody = baSentence.mid(1, baSentence.size() - 6);
    if (baSentence.at(baSentence.size() - 5) != '*')
        return {};
    quint8 nSum = 0;
    for (const char c : baBody)
        nSum ^= quint8(c);
    bool bOk = false;
    if (baSentence.mid(baSentence.size() - 4, 2).toUInt(&bOk, 16) != nSum || !bOk)
        return {};
    return QString::fromLatin1(baBody).split(QLatin1Char(','));
}

// Degrees of "(d)ddmm.mmmmmm" with its hemisphere letter.
double degrees(const QString &strDegMin, const QString &strHemisphere)
{
    const double dValue = strDegMin.toDouble();
    const double dDegrees = std::floor(dValue / 100.0) + std::fmod(dValue, 100.0) / 60.0;
    return strHemisphere == QLatin1String("S") || strHemisphere == QLatin1String("W") ? -dDegrees
                                                                                      : dDegrees;
}

struct SLatLon {
    double dLat = 0.0;
    double dLon = 0.0;
};

} // namespace

TEST(ViewerMenuChain, RightClickInTheViewerTogglesLoggingThroughTheProcessingUnit)
{
    QTemporaryDir oProjection;
    ASSERT_TRUE(oProjection.isValid());
    vdsxtest::writeBytes(oProjection.filePath(QStringLiteral("dsx_projv6.txt")), kUtm32N);
    QStringList lstMenus;
    // The stand-in answers the cursor request the test sends with the operator's right-click.
    CViewerChain o(
        oProjection.path() + QLatin1Char('/'), QStringLiteral("SetCursor ShowContextMenu 4242\n"),
        [&lstMenus](QMenu &oMenu) -> QAction * {
            QStringList lst;
            for (QAction *poAction : oMenu.actions())
                lst << (poAction->isSeparator() ? QStringLiteral("-") : poAction->text());
            lstMenus << lst.join(QLatin1Char('|'));
            for (QAction *poAction : oMenu.actions())
                if (poAction->text() == QLatin1String("Toggle logging")) {
                    poAction->trigger();
                    return poAction;
                }
            return nullptr;
        });
    ASSERT_TRUE(o.open()) << o.oRun.strError.toStdString();
    CMainWindow *poWindow = o.oRun.poWindow;
    ASSERT_TRUE(o.oRun.sendSetup()) << o.oRun.relays();
    ASSERT_TRUE(o.oRun.clickStart());
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return buttonState(poWindow, kLog) == QLatin1String("Not Logging/off/enabled");
    })) << buttonState(poWindow, kLog).toStdString()
        << " " << o.oRun.relays();

    const int nBefore = o.oRun.requests().size();
    o.sendCursor();
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        return buttonState(poWindow, kLog) == QLatin1String("Logging/on/enabled");
    })) << buttonState(poWindow, kLog).toStdString()
        << " " << o.oRun.relays();
    EXPECT_EQ(lstMenus, QStringList{QStringLiteral("Toggle pinging|Toggle logging|New line|-|"
                                                   "Move to vessel|Toggle follow vessel")});
    EXPECT_EQ(o.oRun.requests().mid(nBefore),
              QList<QByteArray>{"$VTDSX,450,Alpha,454,MX7100_41\n\r"});
    o.close();
}

// With "Measure Distance" on, the stand-in plays a pick 1 km north of the vessel and then a
// measurement from there 1 km east. The pick leaves as a bearing-and-distance sentence from
// the vessel's last position (no waypoint name), the measurement as a waypoint sentence for
// its start and a bearing-and-distance sentence to its end ("WP1"), all at the listener the
// token "RERUDAZ_CSI2_IPADDR" names.
TEST(ViewerMenuChain, MeasurePickAndMeasurementReachTheWaypointReceiver)
{
    QTemporaryDir oProjection;
    ASSERT_TRUE(oProjection.isValid());
    const QString strFolder = oProjection.path() + QLatin1Char('/');
    vdsxtest::writeBytes(strFolder + QStringLiteral("dsx_projv6.txt"), kUtm32N);
    CLinkProjection oLinkProjection(strFolder);
    const SLatLon oVessel{59.9, 9.0};
    double dVesselN = 0.0;
    double dVesselE = 0.0;
    ASSERT_GE(oLinkProjection.forward(oVessel.dLat, oVessel.dLon, dVesselN, dVesselE), 0);
    // Whole metres, which the viewer object turns into centimetres exactly.
    const qint64 nEast = qRound64(dVesselE / 100.0);
    const qint64 nNorth = qRound64(dVesselN / 100.0) + 1000;
    const auto position = [&](qint64 nE, qint64 nN) {
        SLatLon oAt;
        EXPECT_GE(oLinkProjection.inverse(nN * 100.0, nE * 100.0, oAt.dLat, oAt.dLon), 0);
        return oAt;
    };
    const SLatLon oFrom = position(nEast, nNorth);
    const SLatLon oTo = position(nEast + 1000, nNorth);

    QUdpSocket oReceiver;
    ASSERT_TRUE(oReceiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const CScopedWaypointToken oToken(oReceiver.localPort());
    CViewerChain o(strFolder, QStringLiteral("SetCursor pick - %1 %2 0\n"
                                             "SetCursor measure 0 77 %1,%2,0 %3,%2,0\n")
                                  .arg(nEast)
                                  .arg(nNorth)
                                  .arg(nEast + 1000));
    ASSERT_TRUE(o.open()) << o.oRun.strError.toStdString();
    CMainWindow *poWindow = o.oRun.poWindow;

    // The link keeps the vessel's position datagram; the announcement behind it on the same
    // socket tells that it has been read.
    SVesselFix oFix;
    oFix.dLatitude = oVessel.dLat;
    oFix.dLongitude = oVessel.dLon;
    const QString strMarker = QStringLiteral("19:");
    const int nMarkers = o.oRun.lstRelays.count(strMarker);
    o.oRun.oSimulator.sendSentence(oFix.datagram());
    o.oRun.oSimulator.sendAnnouncement(19);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return o.oRun.lstRelays.count(strMarker) > nMarkers; }))
        << o.oRun.relays();

    QAction *poMeasure = nullptr;
    for (QAction *poAction : poWindow->findChildren<QAction *>())
        if (poAction->text() == QLatin1String("Measure Distance"))
            poMeasure = poAction;
    ASSERT_NE(poMeasure, nullptr);
    poMeasure->trigger();
    ASSERT_TRUE(poMeasure->isChecked());
    o.sendCursor();

    QList<QByteArray> lstGot;
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        while (oReceiver.hasPendingDatagrams())
            lstGot << oReceiver.receiveDatagram().data();
        return lstGot.size() >= 3;
    })) << QByteArray(lstGot.join("|")).toStdString();
    ASSERT_EQ(lstGot.size(), 3) << QByteArray(lstGot.join("|")).toStdString();
    QList<QStringList> lstFields;
    for (const QByteArray &baGot : lstGot) {
        lstFields << sentenceFields(baGot);
        ASSERT_FALSE(lstFields.back().isEmpty()) << "not a sentence: " << baGot.toStdString();
    }

    // The pick: from the vessel, about north, 1 km less the vessel's part of a metre.
    const QStringList &lstPick = lstFields.at(0);
    ASSERT_EQ(lstPick.size(), 14) << lstGot.at(0).toStdString();
    EXPECT_EQ(lstPick.at(0), QLatin1String("PVBWR"));
    EXPECT_NEAR(degrees(lstPick.at(2), lstPick.at(3)), oVessel.dLat, 1e-6);
    EXPECT_NEAR(degrees(lstPick.at(4), lstPick.at(5)), oVessel.dLon, 1e-6);
    const double dBearing = lstPick.at(6).toDouble();
    EXPECT_LT(std::min(dBearing, 360.0 - dBearing), 0.1) << lstGot.at(0).toStdString();
    const double dPickNm
        = std::hypot(nEast * 100.0 - dVesselE, nNorth * 100.0 - dVesselN) / 100.0 / 1852.0;
    EXPECT_NEAR(lstPick.at(10).toDouble(), dPickNm, 1e-4) << lstGot.at(0).toStdString();
    EXPECT_EQ(lstPick.at(12), QString());

    // The measurement: its start as the waypoint, then its end due east 1 km away.
    const QStringList &lstWaypoint = lstFields.at(1);
    ASSERT_EQ(lstWaypoint.size(), 6) << lstGot.at(1).toStdString();
    EXPECT_EQ(lstWaypoint.at(0), QLatin1String("PVWPL"));
    EXPECT_NEAR(degrees(lstWaypoint.at(1), lstWaypoint.at(2)), oFrom.dLat, 1e-6);
    EXPECT_NEAR(degrees(lstWaypoint.at(3), lstWaypoint.at(4)), oFrom.dLon, 1e-6);
    EXPECT_EQ(lstWaypoint.at(5), QLatin1String("WP1"));
    const QStringList &lstEnd = lstFields.at(2);
    ASSERT_EQ(lstEnd.size(), 14) << lstGot.at(2).toStdString();
    EXPECT_EQ(lstEnd.at(0), QLatin1String("PVBWR"));
    EXPECT_NEAR(degrees(lstEnd.at(2), lstEnd.at(3)), oTo.dLat, 1e-6);
    EXPECT_NEAR(degrees(lstEnd.at(4), lstEnd.at(5)), oTo.dLon, 1e-6);
    EXPECT_EQ(lstEnd.mid(6, 7),
              (QStringList{QStringLiteral("90.00"), QStringLiteral("T"), QStringLiteral("0.0"),
                           QStringLiteral("M"), QStringLiteral("0.5400"), QStringLiteral("N"),
                           QStringLiteral("WP1")}));
    o.close();
}
