// The land emulators on loopback: ports, command framing and acknowledgements, relays to
// the vessel through the edge-service stand-in, ages and the parameter XML.

#include "EdgeClientFixture.h"

#include "NimbaraConnector/DomDocument.h"
#include "NimbaraConnector/DsxLandEmulator.h"
#include "NimbaraConnector/NimbaraConnector.h"
#include "NimbaraConnector/PuCommandStream.h"
#include "NimbaraConnector/PuLandEmulator.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Low byte first whatever the host's order: le32(40) gives 28 00 00 00. The lengths at both ends
// of a command use this form.
QByteArray le32(quint32 n)
{
    QByteArray ba(4, '\0');
    qToLittleEndian<quint32>(n, ba.data());
    return ba;
}

// A command datagram of the type with the text from byte 26, NUL-terminated.
QByteArray command(const QByteArray &baType, const QByteArray &baText = QByteArray())
{
    // The total stands in the first four bytes and again in the last four, so it can be filled in
    // only once the datagram is built. 4 + 4 + 18 + 1 + 4 makes 31 bytes around the text: "copy
    // me" gives 38.
    QByteArray ba = le32(0) + baType + QByteArray(18, '\0') + baText + QByteArray(1, '\0');
    ba += le32(0);
    qToLittleEndian<quint32>(quint32(ba.size()), ba.data());
    qToLittleEndian<quint32>(quint32(ba.size()), ba.data() + ba.size() - 4);
    return ba;
}

// 7100 is 0x1BBC and goes out as BC 1B.
QByteArray le16(quint16 n)
{
    const char ac[2] = {char(n & 0xFF), char(n >> 8)};
    return QByteArray(ac, 2);
}

// A broadcast binary naming the command port, the sounder 7100 and system 3.
QByteArray broadcast(quint16 nPort)
{
    // Forty bytes with fixed places: the length at 0, the type at 4, the system at 9, the sounder
    // at 10 and the command port at 24. The tests read the port back at 24, so a filler of another
    // size would break them.
    return le32(40) + "#PBC" + QByteArray(1, '\0') + QByteArray(1, char(3)) + le16(7100)
           + QByteArray(12, '\0') + le16(nPort) + QByteArray(14, '\0');
}

// Joins one emulator to a connector, a socket that receives its datagrams and a clock moved by
// hand. The member order matters: pEmulator comes last and is destroyed first, while the connector
// it was given and the clock its callback reads still exist.
struct CLandFixture : CEdgeClientFixture {
    CNimbaraConnector oConnector;
    QUdpSocket oUdp;
    qint64 nNowMs = 0;
    std::unique_ptr<CPuLandEmulator> pEmulator;

    CLandFixture()
    {
        oConnector.setEdge(pClient.get());
        oConnector.setCurrentVessel(QStringLiteral("V1"));
        // Bound before config() runs, because config() copies the port the system chose here into
        // nUdpPort. With the order reversed the emulator's datagrams would not reach this socket.
        EXPECT_TRUE(oUdp.bind(QHostAddress(QHostAddress::LocalHost), 0));
        pEmulator = std::make_unique<CPuLandEmulator>("OstreaP", &oConnector, config());
    }
    // Also used by tests that build further emulators or change one setting. The clock callback
    // holds this, so the fixture must outlive them.
    SPuLandEmulatorConfig config()
    {
        SPuLandEmulatorConfig oConfig;
        oConfig.oListen = QHostAddress::LocalHost;
        oConfig.nUdpPort = oUdp.localPort();
        oConfig.fnNowMs = [this] { return nNowMs; };
        // A fixed time that is not a whole second, so that the acknowledgement test can tell the
        // seconds from the fraction.
        oConfig.fnEpochMs = [] { return qint64(1700000000123); };
        return oConfig;
    }
    // Takes whatever is pending at each look until at least n datagrams are there, so it can
    // return more than n. When the wait runs out the list is shorter, and callers must not index
    // it unchecked.
    QList<QByteArray> udpDatagrams(int n)
    {
        QList<QByteArray> lst;
        vdsxtest::waitFor([&] {
            while (oUdp.hasPendingDatagrams())
                lst << oUdp.receiveDatagram().data();
            return lst.size() >= n;
        });
        return lst;
    }
    // A command client connected and seen by the emulator.
    std::unique_ptr<QTcpSocket> connectClient()
    {
        // Counted before connecting: a higher count shows that the emulator has taken the client
        // in, whereas the socket itself can report a connection that still waits in the listen
        // queue.
        const int nBefore = pEmulator->commandClients();
        auto pSocket = std::make_unique<QTcpSocket>();
        pSocket->connectToHost(QHostAddress::LocalHost, pEmulator->cmdPort());
        EXPECT_TRUE(vdsxtest::waitFor([&] { return pEmulator->commandClients() > nBefore; }));
        return pSocket;
    }
};

// Asks only for what is still missing, so bytes beyond n stay in the socket for the next call;
// consecutive answers are read this way. When the wait runs out the result is shorter than n.
QByteArray readExactly(QTcpSocket &oSocket, int n)
{
    QByteArray ba;
    vdsxtest::waitFor([&] {
        ba += oSocket.read(n - ba.size());
        return ba.size() >= n;
    });
    return ba;
}

} // namespace

TEST(LandEmulator, PortZeroGivesDefaultOrNextFreeAndTelnetAbove)
{
    CLandFixture oFix;
    // With port 0 the result may lie anywhere from 2012 to 2111, as the default can be in use on
    // the machine that runs the test. Telnet sits 1300 above the port found: 2012 goes with 3312.
    oFix.pEmulator->setBroadcastBinary(broadcast(0));
    const quint16 nPort = oFix.pEmulator->cmdPort();
    EXPECT_GE(nPort, 2012);
    EXPECT_LT(nPort, 2112);
    EXPECT_EQ(oFix.pEmulator->telnetPort(), nPort + 1300);
    EXPECT_EQ(qFromLittleEndian<quint16>(oFix.pEmulator->broadcastBinary().constData() + 24),
              nPort);
    EXPECT_EQ(oFix.pEmulator->echoSounderId(), 7100);
    EXPECT_EQ(oFix.pEmulator->systemId(), 3);

    // A named port in use: the next free one, written back into the stored broadcast.
    QTcpServer oBusy;
    ASSERT_TRUE(oBusy.listen(QHostAddress::LocalHost, 0));
    CPuLandEmulator oSecond("Calyx", &oFix.oConnector, oFix.config());
    oSecond.setBroadcastBinary(broadcast(oBusy.serverPort()));
    EXPECT_GT(oSecond.cmdPort(), oBusy.serverPort());
    EXPECT_EQ(qFromLittleEndian<quint16>(oSecond.broadcastBinary().constData() + 24),
              oSecond.cmdPort());
    // Too short to read: kept, no server.
    CPuLandEmulator oShort("Short", &oFix.oConnector, oFix.config());
    // The port fills bytes 24 and 25, so 25 bytes hold only half of it. A cmdPort() of 0 stands
    // for no server.
    oShort.setBroadcastBinary(broadcast(0).left(25));
    EXPECT_EQ(oShort.cmdPort(), 0);
    EXPECT_EQ(oShort.broadcastBinary().size(), 25);
}

TEST(LandEmulator, PortSearchStopsAfterItsLimit)
{
    CLandFixture oFix;
    QTcpServer oBusy1;
    ASSERT_TRUE(oBusy1.listen(QHostAddress::LocalHost, 0));
    SPuLandEmulatorConfig oConfig = oFix.config();
    // One try covers only the named port, which oBusy1 holds, so both ports stay 0 and no
    // neighbouring port is taken.
    oConfig.nMaxPortTries = 1;
    CPuLandEmulator oEmulator("Calyx", &oFix.oConnector, oConfig);
    oEmulator.setBroadcastBinary(broadcast(oBusy1.serverPort()));
    EXPECT_EQ(oEmulator.cmdPort(), 0);
    EXPECT_EQ(oEmulator.telnetPort(), 0);
}

TEST(CPuCommandStream, FramesSplitJoinedAndHostileLengths)
{
    const QByteArray baA = command("#P22");
    const QByteArray baB = command("#P99", "copy me");
    // lstCompletedPerChunk has one entry for each chunk: the commands that this call of feed()
    // hands out, not a running total.
    struct SCase {
        const char *pszName;
        QList<QByteArray> lstChunks;
        QList<int> lstCompletedPerChunk;
        bool bBroken;
    };
    // The length counts itself and the type, so 8 is accepted and 7 is not. A bad length is
    // refused without its body: "huge" feeds four bytes and no more. A command completed ahead of
    // a bad length still comes out, as "good then hostile" shows with one command and a broken
    // stream.
    const SCase aCases[] = {
        {"whole", {baA}, {1}, false},
        {"split in the length", {baA.left(2), baA.mid(2)}, {0, 1}, false},
        {"split in the body", {baA.left(10), baA.mid(10)}, {0, 1}, false},
        {"two in one segment", {baA + baB}, {2}, false},
        {"one and a half", {baA + baB.left(5), baB.mid(5)}, {1, 1}, false},
        {"length 0", {le32(0) + "#P22"}, {0}, true},
        {"length 7", {le32(7) + "#P2"}, {0}, true},
        {"length 8", {le32(8) + "#P22"}, {1}, false},
        {"16 MiB + 1", {le32(16 * 1024 * 1024 + 1) + "#P22"}, {0}, true},
        {"huge", {le32(0xFFFFFFFF)}, {0}, true},
        {"good then hostile", {baA + le32(3) + baB}, {1}, true},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszName);
        CPuCommandStream oStream;
        for (int i = 0; i < oCase.lstChunks.size(); ++i)
            EXPECT_EQ(oStream.feed(oCase.lstChunks.at(i)).size(), oCase.lstCompletedPerChunk.at(i));
        EXPECT_EQ(oStream.isBroken(), oCase.bBroken);
        // Refused input must not stay in the buffer: in "good then hostile" the bad length and baB
        // make 4 + 38 = 42 bytes, well over 16.
        EXPECT_LE(oStream.bufferedBytes(), 16);
    }
}

TEST(LandEmulator, CommandsAcknowledgedOnceAndRelayed)
{
    CLandFixture oFix;
    oFix.pEmulator->setBroadcastBinary(broadcast(0));
    oFix.pEmulator->setXml(QStringLiteral("<PU><TOKEN><ID>A</ID><V>1</V></TOKEN></PU>"));
    auto pClient = oFix.connectClient();

    // A datagram in two segments: one acknowledgement, one relay, as kind 21.
    const QByteArray baP99 = command("#p99", "params for the vessel");
    // The command is 31 + 21 = 52 bytes. The first 13 hold the length, the type and part of the
    // filler, so nothing can be acknowledged until the rest has come.
    pClient->write(baP99.left(13));
    pClient->flush();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oFix.pEmulator->commandClients() == 1; }));
    pClient->write(baP99.mid(13));
    const QByteArray baAck = readExactly(*pClient, 40);
    ASSERT_EQ(baAck.size(), 40);
    // The acknowledgement has its length at both ends, as a command has, and repeats the system
    // and sounder of the broadcast. The time from fnEpochMs is split: 1700000000123 ms gives
    // 1700000000 seconds at 12 and 123000000 nanoseconds at 16. The type comes back at 24 in the
    // letter case it was sent in.
    EXPECT_EQ(qFromLittleEndian<quint32>(baAck.constData()), 40u);
    EXPECT_EQ(baAck.mid(4, 4), "#IAR");
    EXPECT_EQ(quint8(baAck.at(9)), 3);
    EXPECT_EQ(qFromLittleEndian<quint16>(baAck.constData() + 10), 7100);
    EXPECT_EQ(qFromLittleEndian<quint32>(baAck.constData() + 12), 1700000000u);
    EXPECT_EQ(qFromLittleEndian<quint32>(baAck.constData() + 16), 123000000u);
    EXPECT_EQ(qFromLittleEndian<quint32>(baAck.constData() + 20), 1u);
    EXPECT_EQ(baAck.mid(24, 4), "#p99");
    EXPECT_EQ(qFromLittleEndian<quint32>(baAck.constData() + 36), 40u);
    ASSERT_TRUE(oFix.waitRequests(1));
    const SEdgeRequest &oRequest = oFix.oStandIn.requests().first();
    EXPECT_EQ(oRequest.strTopic, "/V1/DSXBinary/TAVRIX_REMOTE_CMD");
    EXPECT_EQ(oRequest.oRecord.value("MessageType").toString(), "edgeCopyParams_OstreaP.dat");
    // Only the text from byte 26 is relayed, without the header, the NUL or the closing length.
    EXPECT_EQ(oRequest.payload(), "params for the vessel");

    // Two in one segment: both acknowledged; "#P22" answers the XML as "#P40".
    pClient->write(command("#XYZ") + command("#P22"));
    // Both acknowledgements come ahead of the XML, so these 80 bytes are 2 x 40 and the second
    // type lies at 40 + 24 = 64.
    const QByteArray baTwo = readExactly(*pClient, 80);
    EXPECT_EQ(baTwo.mid(24, 4), "#XYZ");
    EXPECT_EQ(baTwo.mid(40 + 24, 4), "#P22");
    // The size of the answer is known only from its first four bytes. The length counts those four
    // too, hence the 4 taken off for the second read.
    const QByteArray baHead = readExactly(*pClient, 4);
    const quint32 nLength = qFromLittleEndian<quint32>(baHead.constData());
    const QByteArray baP40 = baHead + readExactly(*pClient, int(nLength) - 4);
    EXPECT_EQ(baP40.mid(4, 4), "#P40");
    const QByteArray baXml = oFix.pEmulator->xmlText(1).toUtf8();
    // The frame is that of command(): 26 bytes ahead of the text, then a NUL and the closing
    // length, 31 in all. The size is that of the UTF-8 bytes, not of the characters.
    EXPECT_EQ(nLength, quint32(baXml.size() + 31));
    EXPECT_EQ(baP40.mid(26, baXml.size()), baXml);
    EXPECT_EQ(baP40.at(26 + baXml.size()), '\0');
    EXPECT_EQ(qFromLittleEndian<quint32>(baP40.constData() + baP40.size() - 4), nLength);

    // A "#P99" too short to hold its text: acknowledged, not relayed.
    pClient->write(le32(26) + "#P99" + QByteArray(18, 'x'));
    EXPECT_EQ(readExactly(*pClient, 40).mid(24, 4), "#P99");
    EXPECT_EQ(oFix.oStandIn.requests().size(), 1);

    // A hostile length drops the client.
    pClient->write(le32(0xFFFFFFF0) + "#P99");
    EXPECT_TRUE(vdsxtest::waitFor([&] { return oFix.pEmulator->commandClients() == 0; }));
}

// A command client that asks and never reads what it is answered is dropped once 1 MiB waits
// for it, and the other clients are served on; clients past the cap are closed as they come.
// Before, the answers piled up for the silent one without end, and every connection was held.
TEST(LandEmulator, AClientThatDoesNotReadIsDroppedAndClientsAreCapped)
{
    CLandFixture oFix;
    oFix.pEmulator->setBroadcastBinary(broadcast(0));
    // A value of 64 KiB makes each answer large, so about sixteen of them amount to 1 MiB and the
    // loop below needs few batches.
    oFix.pEmulator->setXml(QStringLiteral("<PU><TOKEN><ID>A</ID><V>%1</V></TOKEN></PU>")
                               .arg(QString(64 * 1024, QLatin1Char('x'))));
    auto pSilent = oFix.connectClient();
    auto pReader = oFix.connectClient();
    // It takes in a few bytes and no more.
    pSilent->setReadBufferSize(16);
    // The XML each request is answered with goes to every client; the acknowledgement only
    // to the one that asked.
    const qint64 nPerRequest = oFix.pEmulator->xmlText(1).toUtf8().size() + 31;
    qint64 nRead = 0;
    QByteArray baTail;
    // Counts what has arrived and keeps the last 40 bytes, the size of one acknowledgement. When
    // an acknowledgement is the last thing received, its type is therefore at 24 in baTail.
    const auto readOn = [&] {
        const QByteArray baNew = pReader->readAll();
        nRead += baNew.size();
        baTail = (baTail + baNew).right(40);
    };
    int nAsked = 0;
    // The number of requests needed is not fixed, since the system's socket buffers take in
    // answers before any wait in the emulator. The limit of 1000 ends the loop if the silent
    // client is never dropped.
    while (oFix.pEmulator->commandClients() == 2 && nAsked < 1000) {
        pSilent->write(command("#P22").repeated(10));
        nAsked += 10;
        // The reader takes in each batch's answers before the next is asked for, however
        // slowly this machine runs: only the silent one may fall behind.
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            readOn();
            // The reader gets the XML and no acknowledgements here, so its total can be computed:
            // ten requests bring it 10 * nPerRequest bytes. A drop ends the wait too, because
            // answers to the dropped client's remaining requests may never come.
            return oFix.pEmulator->commandClients() < 2
                   || (pSilent->bytesToWrite() == 0 && nRead >= nAsked * nPerRequest);
        })) << nRead
            << " bytes read after " << nAsked << " requests";
    }
    EXPECT_EQ(oFix.pEmulator->commandClients(), 1)
        << "the client that does not read stayed after " << nAsked << " requests";
    // The one that reads has every answer, and then its own acknowledgement.
    pReader->write(command("#XYZ"));
    // An answer here shows that the client left is the reader and not the silent one. Its
    // acknowledgement comes behind any XML still on the way, so the tail ends on it.
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        readOn();
        return baTail.mid(24, 4) == "#XYZ";
    })) << nRead
        << " bytes read";

    // The sockets have to be kept: destroying one closes its connection and lowers the count. The
    // reader already fills one of the places.
    std::vector<std::unique_ptr<QTcpSocket>> vecMore;
    while (oFix.pEmulator->commandClients() < CPuLandEmulator::kMaxClients)
        vecMore.push_back(oFix.connectClient());
    QTcpSocket oOver;
    oOver.connectToHost(QHostAddress::LocalHost, oFix.pEmulator->cmdPort());
    // connectToHost() leaves the unconnected state at once, so finding the socket there again
    // means that its connection has ended. The count checked afterwards shows that no earlier
    // client had to go for it.
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        return oOver.state() == QAbstractSocket::UnconnectedState;
    })) << "a client over the cap was held";
    EXPECT_EQ(oFix.pEmulator->commandClients(), CPuLandEmulator::kMaxClients);
}

TEST(LandEmulator, TelnetConnectTextAndDisconnectRelayed)
{
    CLandFixture oFix;
    oFix.pEmulator->setBroadcastBinary(broadcast(0));
    QTcpSocket oTelnet;
    oTelnet.connectToHost(QHostAddress::LocalHost, oFix.pEmulator->telnetPort());
    // Each step waits for its own request before the next begins, which fixes the order of the
    // payloads compared at the end.
    ASSERT_TRUE(oFix.waitRequests(1));
    oTelnet.write("help\r\n");
    ASSERT_TRUE(oFix.waitRequests(2));
    oFix.pEmulator->updateTelnet("console says hi");
    // The 15 bytes are the text itself: console output reaches the telnet client with no frame in
    // front of it.
    EXPECT_EQ(readExactly(oTelnet, 15), "console says hi");
    oTelnet.disconnectFromHost();
    ASSERT_TRUE(oFix.waitRequests(3));
    QStringList lstPayloads;
    for (const SEdgeRequest &oRequest : oFix.oStandIn.requests()) {
        EXPECT_EQ(oRequest.oRecord.value("MessageType").toString(), "edgeLandTelnet_OstreaP.dat");
        EXPECT_EQ(oRequest.strTopic, "");
        lstPayloads << QString::fromUtf8(oRequest.payload());
    }
    // 820 reports the connect, 821 carries the typed text with its line end, and 819 reports the
    // disconnect.
    EXPECT_EQ(lstPayloads, (QStringList{"$VTDSX,820,OstreaP", "$VTDSX,821,OstreaP,help\r\n",
                                        "$VTDSX,819,OstreaP"}));
}

TEST(LandEmulator, AgeTexts)
{
    struct SCase {
        qint64 nMs;
        bool bFullXml;
        const char *pszText;
    };
    // The letters change just above a limit: 32000 ms still gives G and 32001 gives Y, 120000
    // still gives Y and 120001 gives R;Y. The number shows whole units, so 32001 reads as 32
    // seconds. For the full XML the limits differ: five minutes is still G.
    const SCase aCases[] = {
        {1500, false, "Now;G"},           {45000, false, "45 seconds;Y"},
        {300000, false, "5 minutes;R;Y"}, {300000, true, "5 minutes;G"},
        {32000, false, "32 seconds;G"},   {32001, false, "32 seconds;Y"},
        {120000, false, "2 minutes;Y"},   {120001, false, "2 minutes;R;Y"},
        {7200000, false, "2 hours;R;Y"},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.nMs);
        EXPECT_EQ(CPuLandEmulator::ageText(oCase.nMs, oCase.bFullXml), oCase.pszText);
    }
}

TEST(LandEmulator, BroadcastTickSendsBinaryStatusAndAges)
{
    CLandFixture oFix;
    oFix.pEmulator->setBroadcastBinary(broadcast(0));
    // Called directly, so the test does not wait for a timer. With neither status nor XML set, a
    // tick sends the broadcast alone.
    oFix.pEmulator->onBroadcastTimeout();
    QList<QByteArray> lst = oFix.udpDatagrams(1);
    ASSERT_EQ(lst.size(), 1);
    EXPECT_EQ(lst.first(), oFix.pEmulator->broadcastBinary());

    // A status binary below 8 bytes is not one.
    oFix.pEmulator->setIpuBinary("#S");
    oFix.pEmulator->onBroadcastTimeout();
    EXPECT_EQ(oFix.udpDatagrams(1).size(), 1);

    // The XML and the status are both set while the clock stands at 0, so the ages read below
    // count from there.
    oFix.pEmulator->setXml(QStringLiteral("<PU/>"));
    oFix.pEmulator->setIpuBinary(command("#IPU"));
    ASSERT_EQ(oFix.udpDatagrams(1).value(0).mid(4, 4), "#FRC") << "no client: forced broadcast";
    oFix.nNowMs = 45000;
    oFix.pEmulator->onBroadcastTimeout();
    lst = oFix.udpDatagrams(3);
    ASSERT_EQ(lst.size(), 3);
    // An age text travels in the same frame as a command, 26 bytes ahead and 5 behind, hence the
    // size less 31. The same 45 seconds give Y for the status and G for the full XML.
    EXPECT_EQ(lst.at(1).mid(26, lst.at(1).size() - 31), "Status age=45 seconds;Y");
    EXPECT_EQ(lst.at(2).mid(26, lst.at(2).size() - 31), "FullXml age=45 seconds;G");
    // Taken at 45000 and read at 46500, the update is 1500 ms old, which gives "Now;G". Its age is
    // a fourth datagram, absent from the tick before, and an update without tokens is enough to
    // bring it.
    oFix.pEmulator->updateXml(QStringLiteral("<PU/>"));
    oFix.nNowMs = 45000 + 1500;
    oFix.pEmulator->onBroadcastTimeout();
    lst = oFix.udpDatagrams(4);
    ASSERT_EQ(lst.size(), 4);
    EXPECT_EQ(lst.at(3).mid(26, lst.at(3).size() - 31), " Xml update age=Now;G");
}

TEST(DsxLandEmulator, RelaysSentencesButTheVesselsOwn)
{
    CLandFixture oFix;
    SDsxLandEmulatorConfig oConfig;
    oConfig.oListen = QHostAddress::LocalHost;
    oConfig.nInputPort = 0;
    oConfig.nInputPort1 = 0;
    CDsxLandEmulator oEmulator("OstreaP", &oFix.oConnector, oConfig);
    struct SCase {
        const char *pszSentence;
        bool bRelayed;
    };
    // The second number can decide: 451 with 479 is held back, with 480 it is relayed. Text that
    // is no such sentence, "garbage", goes through as well, so the rule names what to hold back
    // and not what to let pass.
    const SCase aCases[] = {
        {"$PQDSX,451,479,x", false}, {"$PQDSX,451,480,x", true}, {"$PQDSX,1,a", false},
        {"$PQDSX,998", false},       {"$PQDSX,463,1", true},     {"garbage", true},
        {"$PQDSX,812,a", false},
    };
    int n = 0;
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszSentence);
        EXPECT_EQ(CDsxLandEmulator::isRelayed(oCase.pszSentence), oCase.bRelayed);
        // Handed in directly, past the sockets, so the input ports play no part in this test.
        oEmulator.processTheDatagram(QNetworkDatagram(oCase.pszSentence));
        if (!oCase.bRelayed)
            continue;
        ASSERT_TRUE(oFix.waitRequests(++n));
        const SEdgeRequest &oRequest = oFix.oStandIn.requests().last();
        EXPECT_EQ(oRequest.payload(), oCase.pszSentence);
        EXPECT_EQ(oRequest.strTopic, "/V1/DSXBinary/DSX_REMOTE_CMD");
        EXPECT_EQ(oRequest.oRecord.value("MessageType").toString(), "edgeMxExec_OstreaP.dat");
    }
    // Only relayed rows raise n, to 3 with this table, so a request made for a held-back sentence
    // would make the counts differ.
    EXPECT_EQ(oFix.oStandIn.requests().size(), n);
}

TEST(DsxLandEmulator, SentencesArriveOverUdp)
{
    CLandFixture oFix;
    SDsxLandEmulatorConfig oConfig;
    oConfig.oListen = QHostAddress::LocalHost;
    // Any free ports: the sockets are bound on what the ports name.
    QUdpSocket oProbe;
    ASSERT_TRUE(oProbe.bind(QHostAddress(QHostAddress::LocalHost), 0));
    oConfig.nInputPort = oProbe.localPort();
    // Closed before the emulator is built, or the port would still be taken when the emulator
    // binds it.
    oProbe.close();
    oConfig.nInputPort1 = 0;
    CDsxLandEmulator oEmulator("OstreaP", &oFix.oConnector, oConfig);
    ASSERT_EQ(oEmulator.inputPort(), oConfig.nInputPort);
    QUdpSocket oSender;
    oSender.writeDatagram("$PQDSX,451,480", QHostAddress::LocalHost, oEmulator.inputPort());
    ASSERT_TRUE(oFix.waitRequests(1));
    EXPECT_EQ(oFix.oStandIn.requests().first().payload(), "$PQDSX,451,480");
}

namespace {
// The local addresses the system lists, as any local program sees them, for sockets of the
// protocol ("tcp": listening ones, "udp": bound ones) on the port, in /proc/net's hex form.
QStringList boundAddresses(const QString &strProto, quint16 nPort)
{
    QStringList lstAddresses;
    // IPv4 and IPv6 sockets stand in separate tables, such as tcp and tcp6. One that cannot be
    // opened is passed over, as on a system without IPv6.
    for (const QString &strTable : {strProto, strProto + QLatin1Char('6')}) {
        QFile oTable(QStringLiteral("/proc/net/") + strTable);
        if (!oTable.open(QIODevice::ReadOnly))
            continue;
        oTable.readLine(); // the heading
        while (!oTable.atEnd()) {
            // "sl local_address rem_address st ...", an address written ADDR:PORT in hex.
            const QList<QByteArray> lstFields = oTable.readLine().simplified().split(' ');
            const QByteArray baLocal = lstFields.value(1);
            const int nColon = baLocal.lastIndexOf(':');
            // 0A is the listening state. Accepted connections share the server's local port and
            // must not be counted for tcp, while udp has no such state. The port is in hex too:
            // 2012 appears as 07DC.
            const bool bListening = strProto == QLatin1String("udp") || lstFields.value(3) == "0A";
            if (nColon > 0 && bListening && baLocal.mid(nColon + 1).toUInt(nullptr, 16) == nPort)
                lstAddresses << QString::fromLatin1(baLocal.left(nColon));
        }
    }
    return lstAddresses;
}

// The address for every interface is all zeros, 8 digits in the IPv4 table and 32 in the IPv6 one,
// and counting zeros fits both. An empty list is refused because all_of() accepts it, and a socket
// that was not found would then pass.
bool allAny(const QStringList &lstAddresses)
{
    return !lstAddresses.isEmpty()
           && std::all_of(lstAddresses.cbegin(), lstAddresses.cend(), [](const QString &str) {
                  return str.count(QLatin1Char('0')) == str.size();
              });
}
} // namespace

TEST(LandEmulator, ListensOnLoopbackUnlessAnAddressIsNamed)
{
    struct SCase {
        const char *pszName;
        std::optional<QHostAddress> oListen; // none: the default
    };
    const SCase aCases[] = {
        {"default", std::nullopt},
        {"every interface", QHostAddress(QHostAddress::Any)},
    };
    CLandFixture oFix;
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszName);
        SPuLandEmulatorConfig oPuConfig = oFix.config();
        // The fixture's config() names loopback itself, so the default has to come from a fresh
        // SPuLandEmulatorConfig; otherwise this case would test the fixture's choice.
        oPuConfig.oListen = oCase.oListen.value_or(SPuLandEmulatorConfig().oListen);
        CPuLandEmulator oPu("Calyx", &oFix.oConnector, oPuConfig);
        oPu.setBroadcastBinary(broadcast(0));
        ASSERT_NE(oPu.cmdPort(), 0);
        SDsxLandEmulatorConfig oDsxConfig;
        if (oCase.oListen)
            oDsxConfig.oListen = *oCase.oListen;
        QUdpSocket oProbe;
        ASSERT_TRUE(oProbe.bind(QHostAddress(QHostAddress::LocalHost), 0));
        oDsxConfig.nInputPort = oProbe.localPort();
        oProbe.close();
        oDsxConfig.nInputPort1 = 0;
        CDsxLandEmulator oDsx("Calyx", &oFix.oConnector, oDsxConfig);
        ASSERT_EQ(oDsx.inputPort(), oDsxConfig.nInputPort);
        const QStringList lstCmd = boundAddresses(QStringLiteral("tcp"), oPu.cmdPort());
        const QStringList lstTelnet = boundAddresses(QStringLiteral("tcp"), oPu.telnetPort());
        const QStringList lstInput = boundAddresses(QStringLiteral("udp"), oDsx.inputPort());
        if (oCase.oListen) {
            EXPECT_TRUE(allAny(lstCmd)) << qPrintable(lstCmd.join(' '));
            EXPECT_TRUE(allAny(lstTelnet)) << qPrintable(lstTelnet.join(' '));
            EXPECT_TRUE(allAny(lstInput)) << qPrintable(lstInput.join(' '));
        } else {
            // 127.0.0.1, and nothing else.
            EXPECT_EQ(lstCmd.join(' '), "0100007F");
            EXPECT_EQ(lstTelnet.join(' '), "0100007F");
            EXPECT_EQ(lstInput.join(' '), "0100007F");
        }
    }
}

TEST(CDomDocument, RefusesBadUpdatesAndMergesIgnoringCase)
{
    const QString strBase
        = QStringLiteral("<PU><TOKEN><ID>Gain</ID><VALUE>1</VALUE><UNIT>dB</UNIT></TOKEN>"
                         "<TOKEN><ID>Range</ID><VALUE>100</VALUE></TOKEN></PU>");
    struct SCase {
        const char *pszName;
        QString strUpdate;
        bool bTaken;
        const char *pszExpect; // a text the merged document holds
    };
    // A refusal covers the whole update. IDs are matched without regard to case, so "gAIN" changes
    // Gain, while a child the token lacks is added to it and an unknown ID becomes a new token. An
    // update without tokens is taken and changes nothing.
    const SCase aCases[] = {
        {"no ID", "<PU><TOKEN><VALUE>2</VALUE></TOKEN></PU>", false, ""},
        {"empty ID", "<PU><TOKEN><ID></ID><VALUE>2</VALUE></TOKEN></PU>", false, ""},
        {"line break in value", "<PU><TOKEN><ID>Gain</ID><VALUE>2\n3</VALUE></TOKEN></PU>", false,
         ""},
        {"nested token", "<PU><TOKEN><ID>Gain</ID><X><TOKEN><ID>B</ID></TOKEN></X></TOKEN></PU>",
         false, ""},
        {"not XML", "<PU><TOKEN>", false, ""},
        {"other case replaces", "<PU><TOKEN><ID>gAIN</ID><VALUE>7</VALUE></TOKEN></PU>", true,
         "<VALUE>7</VALUE>"},
        {"new child appended", "<PU><TOKEN><ID>Range</ID><MAX>9</MAX></TOKEN></PU>", true,
         "<MAX>9</MAX>"},
        {"new token appended", "<PU><TOKEN><ID>Ping</ID><VALUE>on</VALUE></TOKEN></PU>", true,
         "<ID>Ping</ID>"},
        {"no tokens", "<PU/>", true, "<UNIT>dB</UNIT>"},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszName);
        QDomDocument oDoc;
        ASSERT_TRUE(oDoc.setContent(strBase));
        QString strMessage;
        int nLine = 0;
        int nColumn = 0;
        EXPECT_EQ(
            CDomDocument::mergeContent(oDoc, oCase.strUpdate, &strMessage, &nLine, &nColumn, true),
            oCase.bTaken);
        const QString strAfter = oDoc.toString(-1);
        if (!oCase.bTaken) {
            // The base is parsed and printed the same way as the merged document, so that
            // differences in how the text is written out do not count as changes.
            QDomDocument oBase;
            oBase.setContent(strBase);
            EXPECT_EQ(strAfter, oBase.toString(-1));
            continue;
        }
        EXPECT_TRUE(strAfter.contains(QString::fromLatin1(oCase.pszExpect)))
            << strAfter.toStdString();
        // The count tells a merge from an append: "gAIN" leaves 2 tokens, and only the new ID
        // "Ping" makes 3.
        EXPECT_EQ(oDoc.elementsByTagName("TOKEN").size(),
                  QByteArray(oCase.pszName) == "new token appended" ? 3 : 2);
    }
    // A merge into an empty document takes the text whole.
    QDomDocument oEmpty;
    EXPECT_TRUE(CDomDocument::mergeContent(oEmpty, strBase, nullptr, nullptr, nullptr, true));
    EXPECT_EQ(oEmpty.elementsByTagName("TOKEN").size(), 2);
}

TEST(LandEmulator, RefusedXmlUpdateLeavesTheDocument)
{
    CLandFixture oFix;
    oFix.pEmulator->setXml(QStringLiteral("<PU><TOKEN><ID>A</ID><V>1</V></TOKEN></PU>"));
    const QString strBefore = oFix.pEmulator->xmlText();
    // Three refusals: a line break in a value, a token without an ID, and text that is not well
    // formed. The last goes through setXml(), which keeps the old document as well.
    oFix.pEmulator->updateXml(QStringLiteral("<PU><TOKEN><ID>A</ID><V>1\r</V></TOKEN></PU>"));
    oFix.pEmulator->updateXml(QStringLiteral("<PU><TOKEN><V>2</V></TOKEN></PU>"));
    oFix.pEmulator->setXml(QStringLiteral("<PU>"));
    EXPECT_EQ(oFix.pEmulator->xmlText(), strBefore);
    // A good update is still taken after the refusals, with "a" matching "A".
    oFix.pEmulator->updateXml(QStringLiteral("<PU><TOKEN><ID>a</ID><V>2</V></TOKEN></PU>"));
    EXPECT_TRUE(oFix.pEmulator->xmlText().contains("<V>2</V>"));
}
