// The helm side of the station's chain: the processing unit's position datagrams reach the
// window's runtime link, which runs on the station's own services, and go on from there to a
// helm station (a RuntimeHost in helm-display mode, a process with folders of its own) and to
// the local planning service. Every port is a free loopback port the test hands in.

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

namespace {

// What both stations add to the helm ports they read from gui.ini.
constexpr int kHelmPortAdd = 10;

// Loopback UDP ports that were free a moment ago, all different: each is held until the
// last one is bound.
template <std::size_t N>
std::array<quint16, N> freeUdpPorts()
{
    std::array<QUdpSocket, N> aSockets;
    std::array<quint16, N> aPorts{};
    for (std::size_t i = 0; i < N; ++i) {
        aSockets[i].bind(QHostAddress(QHostAddress::LocalHost), 0);
        aPorts[i] = aSockets[i].localPort();
    }
    return aPorts;
}

// The helm station: RuntimeHost --mode 4 --print-calls with a home of its own whose gui.ini
// names the helm ports; every line it prints is kept.
class CHelmProcess
{
public:
    CHelmProcess(const QString &strHome, quint16 nPosPort, quint16 nTailPort, quint16 nCtrlPort,
                 quint16 nDataPort)
    {
        const QString strConfig = strHome + QStringLiteral("/pd/Vantrel Zevozezi/vdsx");
        QDir().mkpath(strConfig);
        {
            QSettings oIni(strConfig + QStringLiteral("/gui.ini"), QSettings::IniFormat);
            oIni.beginGroup(QStringLiteral("RUNTIME"));
            oIni.setValue(QStringLiteral("HelmPortAdd"), kHelmPortAdd);
            oIni.setValue(QStringLiteral("HelmPosPort"), nPosPort - kHelmPortAdd);
            oIni.setValue(QStringLiteral("HelmTailPort"), nTailPort - kHelmPortAdd);
            oIni.setValue(QStringLiteral("HelmNoMCAST"), true);
        }
        QProcessEnvironment oEnv = QProcessEnvironment::systemEnvironment();
        oEnv.insert(QStringLiteral("ProgramData"), strHome + QStringLiteral("/pd"));
        oEnv.insert(QStringLiteral("VDSX_DATA_ROOT"), strHome + QStringLiteral("/data"));
        for (const char *pszVar : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            oEnv.insert(QString::fromLatin1(pszVar), strHome + QStringLiteral("/xdg"));
        oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_oProcess.setProcessEnvironment(oEnv);
        m_oProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Its data client goes to the first foreign sender's helm server: a port nobody
        // serves here, so it only retries.
        m_oProcess.start(QStringLiteral(VDSX_RUNTIME_HOST),
                         {"--mode", "4", "--bind", "127.0.0.1", "--helm-ctrl-port",
                          QString::number(nCtrlPort - kHelmPortAdd), "--helm-port",
                          QString::number(nDataPort), "--print-calls"});
    }
    ~CHelmProcess()
    {
        if (m_oProcess.state() != QProcess::NotRunning) {
            m_oProcess.kill();
            m_oProcess.waitForFinished(3000);
        }
    }
    CHelmProcess(const CHelmProcess &) = delete;
    CHelmProcess &operator=(const CHelmProcess &) = delete;

    bool ready() { return lines().contains(QStringLiteral("ready")); }
    QStringList lines()
    {
        m_baOut += m_oProcess.readAllStandardOutput();
        return QString::fromUtf8(m_baOut).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList linesStarting(const QString &strStart)
    {
        QStringList lst;
        for (const QString &strLine : lines())
            if (strLine.startsWith(strStart))
                lst << strLine;
        return lst;
    }
    // Ends it as a service manager would; true when it quit cleanly in time.
    bool stop()
    {
        m_oProcess.terminate();
        return m_oProcess.waitForFinished(4000) && m_oProcess.exitStatus() == QProcess::NormalExit
               && m_oProcess.exitCode() == 0;
    }

private:
    QProcess m_oProcess;
    QByteArray m_baOut;
};

} // namespace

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
    for (const auto &oPair : {std::pair<const char *, QVariant>{"HelmPortAdd", kHelmPortAdd},
                              {"HelmPosPort", nHelmPos - kHelmPortAdd},
                              {"HelmTailPort", nHelmTail - kHelmPortAdd},
                              {"HelmNoMCAST", true},
                              {"SendIP", QStringLiteral("127.0.0.1")}})
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QString::fromLatin1(oPair.first),
                                 oPair.second);
    oRun.oConfig.nPlanningPort = oPlanning.localPort();
    const QString strFolder = oProjection.path() + QLatin1Char('/');
    oRun.oFixture.services().makeRuntimeLink = [&oRun, strFolder](int nMode) -> CRuntimeLink * {
        oRun.poLink = new CMXRuntime(nMode, oRun.oConfig, stationRuntimeServices(strFolder));
        oRun.oSimulator.setStation(QHostAddress(QHostAddress::LocalHost), oRun.poLink->ctrlPort());
        return oRun.poLink.data();
    };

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
