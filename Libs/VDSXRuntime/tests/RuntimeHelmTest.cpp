/*
 * Drives a runtime in helm-display mode over loopback UDP and checks the multicast group, the
 * ports and the relays that result, then checks the TCP file frames a vessel runtime sends to a
 * helm. The fixture puts a random block of ports into the configuration before a harness is built
 * from it; ini settings under test are likewise written first. Tests then send datagrams and wait
 * on the harness's relay list, because receipt is asynchronous. A test that runs to its end stops
 * its harness explicitly and checks the result of the stop.
 */
#include "RuntimeHarness.h"
#include "RuntimeTestFixture.h"

#include "Platform/GuiIni.h"

#include "VDSXRuntime/DSXData.h"

#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QRandomGenerator>

#include <memory>

namespace {

// Helm-display sockets on loopback ports the test picks.
class HelmTest : public RuntimeFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because it owns m_oConfig, which the lines below fill in.
        // The configuration has to be complete before a test constructs its harness from it.
        RuntimeFixture::SetUp();
        m_nBase = freeBlock();
        ASSERT_NE(m_nBase, 0);
        useBase();
        m_oConfig.nHelmReconnectMs = 10;
    }
    void useBase()
    {
        // A base of 30000 gives position 30000, tail 30005 and control 30010. A "HelmPortAdd" of
        // 10 then moves position to 30010 and control to 30020, still inside the 40 probed ports.
        m_oConfig.nHelmPosPort = m_nBase;
        m_oConfig.nHelmTailPort = m_nBase + 5;
        m_oConfig.nHelmCtrlPort = m_nBase + 10;
    }
    // A base port with the next 40 ports free.
    static int freeBlock()
    {
        for (int nTry = 0; nTry < 50; ++nTry) {
            // The base lies in 20000 to 59999, so the last port of a block is at most 60038 and
            // fits a quint16.
            const int nBase = 20000 + static_cast<int>(QRandomGenerator::global()->bounded(40000));
            bool bFree = true;
            for (int nPort = nBase; nPort < nBase + 40 && bFree; ++nPort) {
                // Each probe gives its port back at the end of the pass. The block is therefore
                // free only at the time of the check and is not reserved.
                QUdpSocket oProbe;
                bFree = oProbe.bind(QHostAddress(QHostAddress::LocalHost),
                                    static_cast<quint16>(nPort));
            }
            if (bFree)
                return nBase;
        }
        // 0 tells the caller that 50 random blocks each had a taken port; callers assert against
        // it.
        return 0;
    }
    static void sendTo(int nPort, const QByteArray &baData)
    {
        QUdpSocket oSocket;
        oSocket.writeDatagram(baData, QHostAddress(QHostAddress::LocalHost),
                              static_cast<quint16>(nPort));
    }
    static void setRuntime(const char *szKey, const QVariant &value)
    {
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QString::fromLatin1(szKey), value);
    }
    int m_nBase = 0;
};

TEST_F(HelmTest, SettingsChooseGroupAndPorts)
{
    struct SCase {
        const char *szName;
        QVariantMap mapSettings;
        QString strGroup;
        int nPos;
        int nCtrl;
    };
    // nPos and nCtrl are offsets from m_nBase. Without a model the group ends in 70; 530 gives 53,
    // 510 gives 51 and the unlisted model 1 gives 37. A group set explicitly wins over the model,
    // and an offset that is no number counts as 0.
    const QList<SCase> lstCases = {
        {"defaults", {}, "225.1.13.70", 0, 10},
        {"offset and model", {{"HelmPortAdd", 10}, {"HelmModel", 530}}, "225.1.13.53", 10, 20},
        {"set port gets the offset",
         {{"HelmPortAdd", 10}, {"HelmPosPort", 0}},
         "225.1.13.70",
         10,
         20},
        {"invalid offset", {{"HelmPortAdd", "x"}, {"HelmModel", 510}}, "225.1.13.51", 0, 10},
        {"other model", {{"HelmModel", 1}}, "225.1.13.37", 0, 10},
        {"explicit group",
         {{"HelmModel", 550}, {"HelmMcastGrp", "239.1.2.3"}, {"HelmNoMCAST", true}},
         "239.1.2.3",
         0,
         10},
    };
    for (const SCase &oCase : lstCases) {
        SCOPED_TRACE(oCase.szName);
        // The block was free when chosen; a test running beside this one may have bound one
        // of its ports since. A socket that could not be bound names no port (0): the case
        // runs again on another block.
        std::unique_ptr<CRuntimeHarness> pHarness;
        for (int nTry = 0; nTry < 20 && !pHarness; ++nTry) {
            if (nTry > 0) {
                m_nBase = freeBlock();
                ASSERT_NE(m_nBase, 0);
                useBase();
            }
            // Invalid values reset the five keys first, so that a setting of the previous case or
            // of a failed try does not leak into this one.
            for (const char *szKey :
                 {"HelmPortAdd", "HelmModel", "HelmPosPort", "HelmMcastGrp", "HelmNoMCAST"})
                setRuntime(szKey, QVariant());
            for (auto it = oCase.mapSettings.cbegin(); it != oCase.mapSettings.cend(); ++it) {
                QVariant value = it.value();
                // The table cannot know the base, so its 0 is replaced here. The case then shows
                // that a port set in the ini is shifted too: base plus 10.
                if (it.key() == QLatin1String("HelmPosPort"))
                    value = m_nBase;
                setRuntime(it.key().toLatin1().constData(), value);
            }
            pHarness = std::make_unique<CRuntimeHarness>(CMXRuntime::ModeHelmDisplay, m_oConfig,
                                                         m_oFakes.services());
            const CMXRuntime *pRuntime = pHarness->runtime();
            if (pRuntime->shipPort() == 0 || pRuntime->ctrlPort() == 0
                || pRuntime->depthPort() == 0) {
                // The harness is stopped before it is dropped; the empty pointer is what keeps the
                // loop trying.
                EXPECT_TRUE(pHarness->stop());
                pHarness.reset();
            }
        }
        ASSERT_TRUE(pHarness) << "no block of free ports";
        CRuntimeHarness &oHarness = *pHarness;
        EXPECT_EQ(oHarness.runtime()->helmGroup(), oCase.strGroup);
        EXPECT_EQ(oHarness.runtime()->shipPort(), m_nBase + oCase.nPos);
        EXPECT_EQ(oHarness.runtime()->ctrlPort(), m_nBase + oCase.nCtrl);
        // One datagram goes to each port, so two relays prove that both sockets really listen
        // where the accessors say.
        sendTo(m_nBase + oCase.nCtrl, "$ACTVESS,H");
        sendTo(m_nBase + oCase.nPos, "$GPGGA,1");
        ASSERT_TRUE(oHarness.waitForRelayCount(2));
        // The datagrams arrive on different sockets and their order is open. Comparing the sum,
        // 499 for the control sentence plus 22 for the position, accepts either order.
        EXPECT_EQ(oHarness.relays().at(0).first + oHarness.relays().at(1).first, 499 + 22);
        EXPECT_TRUE(oHarness.stop());
    }
}

TEST_F(HelmTest, ShipReaderRelaysEachNewSender)
{
    CRuntimeHarness oHarness(CMXRuntime::ModeHelmDisplay, m_oConfig, m_oFakes.services());
    QUdpSocket oA;
    QUdpSocket oB;
    // Two loopback addresses make two senders that differ by address; port 0 lets the system
    // choose the port.
    ASSERT_TRUE(oA.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    ASSERT_TRUE(oB.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    const QHostAddress oTo(QHostAddress::LocalHost);
    const quint16 nPort = oHarness.runtime()->shipPort();
    // A sender is relayed when it differs from the one before it: A, A, B, A gives A, B, A. The
    // second datagram adds nothing, while the last one counts again because B came between.
    oA.writeDatagram("x", oTo, nPort);
    oA.writeDatagram("x", oTo, nPort);
    oB.writeDatagram("x", oTo, nPort);
    oA.writeDatagram("x", oTo, nPort);
    ASSERT_TRUE(oHarness.waitForRelayCount(3));
    EXPECT_EQ(oHarness.relays(), (QList<QPair<int, QString>>{
                                     {22, "127.0.0.1"}, {22, "127.0.0.2"}, {22, "127.0.0.1"}}));
    EXPECT_TRUE(oHarness.stop());
}

TEST_F(HelmTest, ChangingTheGroupReopensTheSockets)
{
    CRuntimeHarness oHarness(CMXRuntime::ModeHelmDisplay, m_oConfig, m_oFakes.services());
    CMXRuntime *pRuntime = oHarness.runtime();
    // Model 550 selects the group ending in 55 and is also written back to the ini.
    oHarness.call([](CMXRuntime &o) { o.setHelmGrp(550); });
    EXPECT_EQ(pRuntime->helmGroup(), QStringLiteral("225.1.13.55"));
    EXPECT_EQ(
        platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmModel")).toInt(),
        550);
    // The new sockets take datagrams again once reopened.
    ASSERT_TRUE(oHarness.waitUntil([&] {
        // The send is repeated inside the wait because a datagram that arrives while the socket is
        // closed is lost for good.
        sendTo(m_nBase + 10, "$VTDSX,33");
        return !oHarness.relays().isEmpty();
    }));
    int nSockets = 0;
    oHarness.call([&](CMXRuntime &o) { nSockets = o.findChildren<QUdpSocket *>().size(); });
    // Three helm sockets and the controller sender: the replaced ones are gone.
    EXPECT_EQ(nSockets, 4);
    EXPECT_TRUE(oHarness.stop());
}

TEST_F(HelmTest, MulticastGroupReachesTheHelmSockets)
{
    // Loopback interfaces do not count here, since multicast needs another interface that is up.
    bool bMulticast = false;
    for (const QNetworkInterface &o : QNetworkInterface::allInterfaces())
        bMulticast = bMulticast
                     || ((o.flags() & QNetworkInterface::CanMulticast)
                         && (o.flags() & QNetworkInterface::IsRunning)
                         && !(o.flags() & QNetworkInterface::IsLoopBack));
    if (!bMulticast)
        GTEST_SKIP() << "no running interface with multicast on this machine";
    // On Linux a socket bound to one unicast address is not handed datagrams addressed to a group,
    // so this test binds to every IPv4 address.
    m_oConfig.oBindAddress = QHostAddress(QHostAddress::AnyIPv4);
    CRuntimeHarness oHarness(CMXRuntime::ModeHelmDisplay, m_oConfig, m_oFakes.services());
    QUdpSocket oSender;
    // Sender and receiver share one machine, so the system has to loop the group's datagrams back.
    oSender.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    const bool bArrived = oHarness.waitUntil(
        [&] {
            oSender.writeDatagram("$VTDSX,33", QHostAddress(QStringLiteral("225.1.13.70")),
                                  static_cast<quint16>(m_nBase + 10));
            return !oHarness.relays().isEmpty();
        },
        1000);
    // Firewalls and routing can swallow multicast even with a fitting interface, so silence skips
    // the test and does not fail it.
    if (!bArrived)
        GTEST_SKIP() << "multicast is not routed on this machine";
    EXPECT_EQ(oHarness.relays().at(0).first, 33);
    EXPECT_TRUE(oHarness.stop());
}

} // namespace

namespace {

// Reads frames of a 4-byte little-endian length and the message.
QList<QByteArray> readFrames(QTcpSocket &oSocket, QByteArray &baBuffer)
{
    // The buffer belongs to the caller and keeps an incomplete frame between calls, because TCP
    // may split a frame anywhere. With a length of 4 and 10 bytes present, 8 are consumed and 2
    // wait for the next call.
    baBuffer += oSocket.readAll();
    QList<QByteArray> lstFrames;
    while (baBuffer.size() >= 4) {
        // Unsigned bytes keep values from 0x80 up from being sign-extended into the higher bits.
        // The pointer is taken anew on each pass, as remove() below changes the buffer.
        const auto *p = reinterpret_cast<const uchar *>(baBuffer.constData());
        const int nLength = int(p[0] | (p[1] << 8) | (p[2] << 16) | (uint(p[3]) << 24));
        if (baBuffer.size() < 4 + nLength)
            break;
        lstFrames.append(baBuffer.mid(4, nLength));
        baBuffer.remove(0, 4 + nLength);
    }
    return lstFrames;
}

TEST_F(HelmTest, FilesGoToTheHelmOneFramePerFileAndOversizedOnesStay)
{
    m_oConfig.bHelmServer = true;
    // Port 0 lets the system choose; the real number is known once helmServerPort() is no longer
    // 0.
    m_oConfig.nHelmTcpPort = 0;
    CRuntimeHarness oHarness(CMXRuntime::ModeVessel, m_oConfig, m_oFakes.services());
    CMXRuntime *pRuntime = oHarness.runtime();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pRuntime->helmServerPort() != 0; }));
    QTcpSocket oHelm;
    oHelm.connectToHost(QHostAddress(QHostAddress::LocalHost), pRuntime->helmServerPort());
    ASSERT_TRUE(oHelm.waitForConnected(int(vdsxtest::scaledMs(2000))));
    QTemporaryDir oDir;
    const QString strBig = oDir.filePath(QStringLiteral("big.bin"));
    const QString strSmall = oDir.filePath(QStringLiteral("plan.txt"));
    for (const auto &oFile :
         {qMakePair(strBig, QByteArray(120000, 'b')), qMakePair(strSmall, QByteArray("plan"))}) {
        // The file object ends with each pass, which flushes and closes the file before the
        // runtime reads it.
        QFile o(oFile.first);
        ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        o.write(oFile.second);
    }
    QByteArray baBuffer;
    QList<QByteArray> lstFrames;
    // The server learns of the helm on its own thread; send until a frame comes through.
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        oHarness.call([&](CMXRuntime &o) {
            // The small file goes last on purpose. If the 120000-byte file or the missing one
            // produced a frame, it would come ahead of "plan.txt" and fail the check on the first
            // frame.
            o.sendFileToHelm(strBig);
            o.sendFileToHelm(oDir.filePath(QStringLiteral("missing")));
            o.sendFileToHelm(strSmall);
        });
        oHelm.waitForReadyRead(int(vdsxtest::scaledMs(20)));
        lstFrames += readFrames(oHelm, baBuffer);
        return !lstFrames.isEmpty();
    }));
    const auto pMessage = CDSXData::deserialize(lstFrames.at(0));
    ASSERT_TRUE(pMessage);
    EXPECT_EQ(pMessage->messageType(), QStringLiteral("plan.txt"));
    EXPECT_EQ(pMessage->data(), QByteArray("plan"));
    // Several rounds may have been sent before the first frame arrived, so there can be more than
    // one copy; all of them must be the small file.
    for (const QByteArray &baFrame : lstFrames)
        EXPECT_EQ(CDSXData::deserialize(baFrame)->messageType(), QStringLiteral("plan.txt"));
    EXPECT_TRUE(oHarness.stop());
}

} // namespace
