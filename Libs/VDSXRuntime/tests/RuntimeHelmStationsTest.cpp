/*
 * Runs a vessel runtime and a helm display runtime side by side in one process, linked by real
 * sockets, and checks what the helm receives against its fakes and its data folder. The fixture
 * first writes the shared settings and a small survey on disk. startStations then builds the
 * vessel before the helm, because the helm needs the TCP port the vessel was given. Tests feed
 * positions and tail records into the vessel with runExchange, and the unicast tests go on to
 * expectSurveyAtTheHelm, which relies on the connection those positions brought about.
 */
#include "RuntimeDatagrams.h"
#include "RuntimeHarness.h"
#include "RuntimeTestFixture.h"

#include "Platform/ConfigFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace runtimetest;

const QString g_strGroup = QStringLiteral("225.1.13.70");

// Why multicast cannot be tried here, or empty with the address of an interface on which a
// datagram sent to the helm group came back.
QString multicastUnavailable(QHostAddress &oAddress)
{
    // Tells the two failure texts apart: an interface was tried and stayed silent, or there was
    // none to try.
    bool bCandidate = false;
    for (const QNetworkInterface &oInterface : QNetworkInterface::allInterfaces()) {
        const auto eFlags = oInterface.flags();
        if (!(eFlags & QNetworkInterface::CanMulticast) || !(eFlags & QNetworkInterface::IsRunning)
            || (eFlags & QNetworkInterface::IsLoopBack))
            continue;
        // The probe runs over IPv4, so an interface without an IPv4 address is passed over; with
        // several, the last one listed is used.
        QHostAddress oOwn;
        for (const QNetworkAddressEntry &oEntry : oInterface.addressEntries())
            if (oEntry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                oOwn = oEntry.ip();
        if (oOwn.isNull())
            continue;
        bCandidate = true;
        // New sockets for each interface, so a group joined on the previous one cannot let a probe
        // through on this one.
        QUdpSocket oReceiver;
        QUdpSocket oSender;
        if (!oReceiver.bind(QHostAddress(QHostAddress::AnyIPv4), 0, QUdpSocket::ShareAddress)
            || !oReceiver.joinMulticastGroup(QHostAddress(g_strGroup), oInterface)
            || !oSender.bind(oOwn, 0))
            continue;
        oSender.setMulticastInterface(oInterface);
        // Receiver and sender sit on the same computer, so the probe arrives only if the system
        // loops multicast back to its own host.
        oSender.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
        oSender.writeDatagram("probe", QHostAddress(g_strGroup), oReceiver.localPort());
        if (oReceiver.waitForReadyRead(int(vdsxtest::scaledMs(500)))) {
            oAddress = oOwn;
            return QString();
        }
    }
    return bCandidate
               ? QStringLiteral("no interface here delivers %1 back to itself").arg(g_strGroup)
               : QStringLiteral("no running multicast interface besides loopback");
}

// A vessel station and a helm station, each a runtime on its own thread with fakes of its
// own, joined by the relays and the helm file exchange as two computers would be. Both read
// one gui.ini: "HelmPortAdd" 10 and ports the test picks.
class HelmStationsTest : public RuntimeFixture
{
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        ASSERT_TRUE(m_oDir.isValid());
        // The tests use offsets up to 20 from this base: 0 for positions, 5 for tails, 10 for the
        // helm's ship port and 20 for its control commands.
        m_nBase = freeBlock();
        ASSERT_NE(m_nBase, 0);
        // The helm's grids folder lies below this root, and files left from an earlier test would
        // spoil the exact file lists compared later.
        QDir(platform::getDataRootDir()).removeRecursively();
        QDir().mkpath(platform::getDataRootDir());
        ASSERT_TRUE(m_oPlanning.bind(QHostAddress(QHostAddress::LocalHost), 0));
        setIni("HelmPortAdd", 10);
        setIni("HelmPosPort", m_nBase);
        setIni("HelmTailPort", m_nBase + 5);
        setIni("HelmNoMCAST", true);
        setIni("SendIP", QStringLiteral("127.0.0.1"));
        writeFile(QStringLiteral("Survey7/dsx_projv6.txt"), "proj");
        writeFile(QStringLiteral("Survey7/GridIndex.properties"), "index");
        // Each tile holds its own relative path as content. Three tiffs are expected at the helm
        // from these four, as many as lie under 10/.
        for (const char *szTile : {"1/0/old.tiff", "10/0/a.tiff", "10/0/b.tiff", "10/1/c.tiff"})
            writeFile(QStringLiteral("Survey7/Terrain/zMedian/") + QLatin1String(szTile), szTile);
        // The converter stand-in writes its arguments, one a line.
        m_strArgs = m_oDir.filePath(QStringLiteral("args.txt"));
        // The script appends, so the arguments of several runs add up in args.txt instead of
        // replacing each other.
        writeFile(QStringLiteral("converter.sh"),
                  "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> \"" + m_strArgs.toUtf8()
                      + "\"\n");
        // A newly written file is not executable, and the script has to be started as a program.
        QFile::setPermissions(m_oDir.filePath(QStringLiteral("converter.sh")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(platform::getProgramDataDir());
        QFile oIni(platform::getProgramDataDir() + QStringLiteral("helpers.ini"));
        ASSERT_TRUE(oIni.open(QIODevice::WriteOnly));
        oIni.write("[Vantrel.Quarn.Converter.exe]\nProgram="
                   + m_oDir.filePath(QStringLiteral("converter.sh")).toUtf8() + "\n");
    }
    void TearDown() override
    {
        // Either pointer is still null when SetUp failed or the test was skipped before
        // startStations. The helm stops first, while the vessel it connects to is still running.
        if (m_pHelm) {
            EXPECT_TRUE(m_pHelm->stop());
        }
        if (m_pVessel) {
            EXPECT_TRUE(m_pVessel->stop());
        }
    }
    // A base port with the next 25 ports free.
    static int freeBlock()
    {
        // Bases run from 20000 to 59999, so the last port probed is at most 60023 and fits in 16
        // bits. One busy port rejects the whole block and a new base is drawn; after 50 failed
        // draws the result is 0, which SetUp refuses.
        for (int nTry = 0; nTry < 50; ++nTry) {
            const int nBase = 20000 + int(QRandomGenerator::global()->bounded(40000));
            bool bFree = true;
            for (int nPort = nBase; nPort < nBase + 25 && bFree; ++nPort) {
                // Goes out of scope at the end of each pass, which releases the port for the
                // stations to bind later.
                QUdpSocket oProbe;
                bFree = oProbe.bind(QHostAddress(QHostAddress::AnyIPv4), quint16(nPort));
            }
            if (bFree)
                return nBase;
        }
        return 0;
    }
    static void setIni(const char *szKey, const QVariant &value)
    {
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QString::fromLatin1(szKey), value);
    }
    void writeFile(const QString &strRelative, const QByteArray &baData)
    {
        const QString strPath = m_oDir.filePath(strRelative);
        QDir().mkpath(QFileInfo(strPath).path());
        QFile oFile(strPath);
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
        oFile.write(baData);
    }
    // bSurveyOpen false: the vessel opens no survey until the test does.
    void startStations(const QHostAddress &oHelmBind, bool bSurveyOpen = true)
    {
        SRuntimeConfig oVessel = m_oConfig;
        oVessel.bHelmServer = true;
        // Port 0 lets the system choose; the real number is read back below and handed to the
        // helm.
        oVessel.nHelmTcpPort = 0;
        // One hour, far longer than a test runs, so tiles move when the test calls sendGrids and
        // not on the timer.
        oVessel.nGridTimerMs = 3600000;
        oVessel.nPlanningPort = m_oPlanning.localPort();
        m_pVessel = std::make_unique<CRuntimeHarness>(CMXRuntime::ModeVessel, oVessel,
                                                      m_oVesselFakes.services());
        CMXRuntime *pVessel = m_pVessel->runtime();
        if (bSurveyOpen)
            pVessel->setCurrentSurvey(m_oDir.filePath(QStringLiteral("Survey7")));
        // The vessel works on its own thread, and its port reads 0 until the server is listening.
        ASSERT_TRUE(vdsxtest::waitFor([&] { return pVessel->helmServerPort() != 0; }));
        SRuntimeConfig oHelm = m_oConfig;
        oHelm.oBindAddress = oHelmBind;
        oHelm.nHelmTcpPort = pVessel->helmServerPort();
        // HelmPortAdd comes on top of this, so commands are received at m_nBase + 20, where
        // runExchange sends one.
        oHelm.nHelmCtrlPort = m_nBase + 10;
        m_pHelm = std::make_unique<CRuntimeHarness>(CMXRuntime::ModeHelmDisplay, oHelm,
                                                    m_oHelmFakes.services());
        // HelmPosPort, which is m_nBase, plus HelmPortAdd of 10.
        ASSERT_EQ(m_pHelm->runtime()->shipPort(), m_nBase + 10);
    }
    void vesselPosition(const QByteArray &baDatagram)
    {
        m_pVessel->call([baDatagram](CMXRuntime &o) {
            // A captured value is const inside this lambda, so the runtime is given a local copy
            // that it may modify.
            QByteArray ba = baDatagram;
            o.processShipPosition(ba, QStringLiteral("127.0.0.1"));
        });
    }
    void vesselTail(const QByteArray &baRecord)
    {
        m_pVessel->call([baRecord](CMXRuntime &o) {
            QByteArray ba = baRecord;
            o.processRTDepths(ba);
        });
    }
    static QString grids() { return platform::getDataRootDir() + QStringLiteral("Grids/default/"); }
    // Paths are relative to the folder and sorted by character code, so capitals come first:
    // "Survey7/Process/1.tiff" stands before "Survey7/dsx_projv6.txt". A folder that does not
    // exist gives an empty list.
    static QStringList filesBelow(const QString &strFolder)
    {
        QStringList lstFiles;
        QDirIterator oIt(strFolder, QDir::Files, QDirIterator::Subdirectories);
        while (oIt.hasNext())
            lstFiles.append(QDir(strFolder).relativeFilePath(oIt.next()));
        lstFiles.sort();
        return lstFiles;
    }
    // Used as the failure message, with one relay a line, such as "494 default;HELM;Survey7;1".
    QString relayTexts() const
    {
        QStringList lstTexts;
        for (const auto &oRelay : m_pHelm->relays())
            lstTexts.append(QString::number(oRelay.first) + QLatin1Char(' ') + oRelay.second);
        return lstTexts.join(QLatin1Char('\n'));
    }
    // Counts exact matches of code and text, so a check for 1 also fails when a relay is repeated.
    int relaysOf(int nCode, const QString &strText) const
    {
        return int(m_pHelm->relays().count(qMakePair(nCode, strText)));
    }

    // Positions and tails reach the helm; its client to the vessel station gets the survey.
    void runExchange()
    {
        vesselPosition(positionDatagram(SPosition()));
        ASSERT_TRUE(vdsxtest::waitFor(
            [&] { return m_oHelmFakes.pLog->count(QStringLiteral("updatePosition")) >= 1; }));
        EXPECT_EQ(m_oHelmFakes.pLog->callsOf(QStringLiteral("updatePosition")).front().lstArgs,
                  QStringList({"1025000", "5950000", "9000", "Vessel:7100_12"}));
        EXPECT_EQ(received(m_oPlanning, 1).size(), 1);

        // Two points of three values each give the 6 values checked at the helm's viewer.
        vesselTail(tailRecord({{1.0, 2.0, 100}, {1.001, 2.001, 150}}));
        ASSERT_TRUE(vdsxtest::waitFor([&] { return !m_oHelmFakes.pViewer->tails().empty(); }));
        EXPECT_EQ(m_oHelmFakes.pViewer->tails().front().size(), 6u);

        // The master's command at the helm's control port.
        QUdpSocket oMaster;
        oMaster.writeDatagram("$PQDSX,HLM_CLOSE_GRID", QHostAddress(QHostAddress::LocalHost),
                              quint16(m_nBase + 20));
        EXPECT_TRUE(vdsxtest::waitFor(
            [&] { return m_oHelmFakes.pLog->count(QStringLiteral("closeAllSurveys")) == 1; }));
    }
    void expectSurveyAtTheHelm()
    {
        // This relay marks the survey as stored at the helm, which is why the file list below is
        // compared at once, without a wait of its own.
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            return relaysOf(494, QStringLiteral("default;HELM;Survey7;1")) == 1;
        })) << relayTexts().toStdString();
        EXPECT_EQ(filesBelow(grids()),
                  QStringList({"Survey7/GridIndex.properties", "Survey7/dsx_projv6.txt"}));
        CMXRuntime *pVessel = m_pVessel->runtime();
        // Lets the survey files leave the vessel's queue before the tiles are asked for.
        ASSERT_TRUE(vdsxtest::waitFor([&] { return pVessel->helmQueuedBytes() == 0; }));
        m_pVessel->call([](CMXRuntime &o) { o.sendGrids(); });
        // Two survey files plus three tiles; the tiles arrive under Process with numbers in place
        // of their names.
        EXPECT_TRUE(vdsxtest::waitFor([&] { return filesBelow(grids()).size() == 5; }));
        EXPECT_EQ(filesBelow(grids()),
                  QStringList({"Survey7/GridIndex.properties", "Survey7/Process/1.tiff",
                               "Survey7/Process/2.tiff", "Survey7/Process/3.tiff",
                               "Survey7/dsx_projv6.txt"}));
        EXPECT_EQ(m_pVessel->runtime()->helmPeerCount(), 1);
        // Sending the tiles must not announce the survey a second time.
        EXPECT_EQ(relaysOf(494, QStringLiteral("default;HELM;Survey7;1")), 1);
        // The script runs as a separate process, so its output is polled; until args.txt exists
        // the open fails and the wait goes on.
        EXPECT_TRUE(vdsxtest::waitFor([&] {
            QFile oArgs(m_strArgs);
            return oArgs.open(QIODevice::ReadOnly) && oArgs.readAll().count('\n') >= 6;
        }));
    }

    QTemporaryDir m_oDir;
    int m_nBase = 0;
    QUdpSocket m_oPlanning;
    QString m_strArgs;
    SFakeServices m_oVesselFakes;
    SFakeServices m_oHelmFakes;
    // Members are destroyed in reverse order, so both stations are gone before the fakes whose
    // services they were given.
    std::unique_ptr<CRuntimeHarness> m_pVessel;
    std::unique_ptr<CRuntimeHarness> m_pHelm;
};

TEST_F(HelmStationsTest, UnicastPositionsTailsAndSurveyReachTheHelm)
{
    startStations(QHostAddress(QHostAddress::LocalHost));
    runExchange();
    // Loopback is not one of this computer's own addresses: the helm connects to the sender.
    expectSurveyAtTheHelm();
    // A second position changes nothing about the client.
    vesselPosition(positionDatagram(SPosition()));
    EXPECT_EQ(m_pVessel->runtime()->helmPeerCount(), 1);
}

// The helm station is connected before the vessel station opens its survey: opening it sends
// the survey's files all the same, byte for byte.
TEST_F(HelmStationsTest, HelmConnectedBeforeTheSurveyOpensGetsItsFiles)
{
    startStations(QHostAddress(QHostAddress::LocalHost), false);
    runExchange();
    CMXRuntime *pVessel = m_pVessel->runtime();
    // The positions sent by runExchange made the helm connect; waiting for it here ensures the
    // survey opens with a client already present.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pVessel->helmPeerCount() == 1; }));
    EXPECT_EQ(filesBelow(grids()), QStringList());
    pVessel->setCurrentSurvey(m_oDir.filePath(QStringLiteral("Survey7")));
    expectSurveyAtTheHelm();
    // Only these two files keep their names on the way, so they can be paired with their sources
    // directly.
    for (const char *szName : {"dsx_projv6.txt", "GridIndex.properties"}) {
        QFile oSent(m_oDir.filePath(QStringLiteral("Survey7/") + QLatin1String(szName)));
        QFile oStored(grids() + QStringLiteral("Survey7/") + QLatin1String(szName));
        ASSERT_TRUE(oSent.open(QIODevice::ReadOnly) && oStored.open(QIODevice::ReadOnly)) << szName;
        EXPECT_EQ(QCryptographicHash::hash(oStored.readAll(), QCryptographicHash::Sha256),
                  QCryptographicHash::hash(oSent.readAll(), QCryptographicHash::Sha256))
            << szName;
    }
}

// With multicast the relays leave from the vessel's interface address, which the helm takes
// as its own: no client, so no files.
TEST_F(HelmStationsTest, MulticastPositionsAndTailsReachTheHelm)
{
    QHostAddress oOwn;
    const QString strReason = multicastUnavailable(oOwn);
    if (!strReason.isEmpty())
        GTEST_SKIP() << strReason.toStdString();
    // Replaces the unicast values from SetUp, and has to come before the stations are built from
    // these settings.
    setIni("HelmNoMCAST", false);
    setIni("SendIP", oOwn.toString());
    // Bound to every IPv4 address, since multicast comes in on the probed interface and not on
    // loopback.
    startStations(QHostAddress(QHostAddress::AnyIPv4));
    runExchange();
    EXPECT_EQ(m_pHelm->relays().count(qMakePair(22, oOwn.toString())), 1);
    EXPECT_EQ(m_pVessel->runtime()->helmPeerCount(), 0);
}

} // namespace
