// The helm side of the station's chain: the processing unit's position datagrams reach the
// window's runtime link, which runs on the station's own services, and go on from there to a
// helm station (a RuntimeHost in helm-display mode, a process with folders of its own) and to
// the local planning service. Every port is a free loopback port the test hands in.

#include "HelmProcess.h"
#include "SimulatorWindow.h"

#include "PuSimulator/VesselTrack.h"
#include "TestFiles.h"
#include "VDSXMainApp/StationRuntimeServices.h"

#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

using namespace helmtest;

// The simulator's vessel sails north-east at 10 knots from 59.9 N, 10.5 E. Its fixes reach the
// helm unchanged (the helm's own projection, 100 cm per millidegree, places them) and the
// planning service with the positioning system's valid flag taken off the descriptor.
TEST(HelmChain, SimulatorPositionsReachTheHelmProcessAndThePlanningService)
{
    QTemporaryDir oHelmHome;
    QTemporaryDir oProjection;
    ASSERT_TRUE(oHelmHome.isValid() && oProjection.isValid());
    vdsxtest::writeBytes(oProjection.filePath(QStringLiteral("dsx_projv6.txt")),
                         "<DSX_Projection>\r\nEPSG:4326\r\n"
                         "+proj=utm +zone=32 +north +datum=WGS84 +units=cm\r\n");
    const auto aUdp = freeUdpPorts<3>();
    const quint16 nHelmPos = aUdp[0];
    const quint16 nHelmTail = aUdp[1];
    const quint16 nHelmCtrl = aUdp[2];
    QUdpSocket oPlanning;
    ASSERT_TRUE(oPlanning.bind(QHostAddress(QHostAddress::LocalHost), 0));

    CSimulatorWindow oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    // The vessel station sends to the helm over loopback, without multicast.
    setVesselHelmPorts(nHelmPos, nHelmTail);
    oRun.oConfig.nPlanningPort = oPlanning.localPort();
    const QString strFolder = oProjection.path() + QLatin1Char('/');
    oRun.oFixture.services().makeRuntimeLink = [&oRun, strFolder](int nMode) -> CRuntimeLink * {
        oRun.poLink = new CMXRuntime(nMode, oRun.oConfig, stationRuntimeServices(strFolder));
        oRun.oSimulator.setStation(QHostAddress(QHostAddress::LocalHost), oRun.poLink->ctrlPort());
        return oRun.poLink.data();
    };

    // Its data client tries a port nobody serves here, so it only retries.
    CHelmProcess oHelm(oHelmHome.path(), nHelmPos, nHelmTail, nHelmCtrl, freeTcpPort());
    ASSERT_TRUE(oRun.open({}));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oHelm.ready(); }, 15000))
        << oHelm.lines().join(QLatin1Char('\n')).toStdString();

    CVesselTrack oTrack;
    ASSERT_TRUE(oTrack.parse(QStringLiteral("59.9,10.5,45,10")));
    QList<QByteArray> lstSent;
    oTrack.setSender([&](const QByteArray &baFix) {
        lstSent << baFix;
        oRun.oSimulator.sendSentence(baFix);
    });
    oTrack.start(100);
    QList<QByteArray> lstPlanning;
    const auto arrived = [&] {
        while (oPlanning.hasPendingDatagrams())
            lstPlanning << oPlanning.receiveDatagram().data();
        return !lstPlanning.isEmpty()
               && !oHelm.linesStarting(QStringLiteral("call updatePosition ")).isEmpty();
    };
    EXPECT_TRUE(vdsxtest::waitFor(arrived, 15000))
        << lstPlanning.size() << " planning datagrams; helm:\n"
        << oHelm.lines().join(QLatin1Char('\n')).toStdString();
    oTrack.stop();

    const QRegularExpression oCall(
        QStringLiteral("^call updatePosition (\\d+)\\|(\\d+)\\|4500\\|Alpha:7100_41$"));
    const QStringList lstCalls = oHelm.linesStarting(QStringLiteral("call updatePosition "));
    for (const QString &strCall : lstCalls) {
        const QRegularExpressionMatch oMatch = oCall.match(strCall);
        ASSERT_TRUE(oMatch.hasMatch()) << strCall.toStdString();
        // Within a few hundred metres of the start: the vessel sails 5 m a second.
        EXPECT_NEAR(oMatch.captured(1).toDouble(), 1050000.0, 1000.0) << strCall.toStdString();
        EXPECT_NEAR(oMatch.captured(2).toDouble(), 5990000.0, 1000.0) << strCall.toStdString();
    }
    // The control socket's reader ends every datagram with "\n\r", and the relays pass it on.
    for (const QByteArray &baGot : lstPlanning) {
        ASSERT_GT(baGot.size(), 32);
        EXPECT_EQ(quint8(baGot.at(32)), 1u);
        QByteArray baAsSent = baGot;
        baAsSent[32] = char(0x81);
        ASSERT_TRUE(baAsSent.endsWith("\n\r")) << baGot.toHex().toStdString();
        baAsSent.chop(2);
        EXPECT_TRUE(lstSent.contains(baAsSent)) << baGot.toHex().toStdString();
    }

    oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
    oRun.poWindow->close();
    oRun.oFixture.settle();
    EXPECT_TRUE(oHelm.stop());
}
