// Sentences per second from the control socket to their handler: a runtime link on its own
// thread taking a mix of replies that relay one result each (none writes gui.ini), against a
// bare UDP socket on its own thread that only reads the datagrams, fed by the same sender in
// the same run. In flight is bounded; what does not arrive is counted as dropped.
// Prints runtime/s, bare/s, their ratio and the drops of each.
#include "RuntimeFakes.h"
#include "RuntimeFuzzSupport.h"

#include "VDSXRuntime/MXRuntime.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The ten sentences are built on the first call and handed out by reference, so feed can pass
// their bytes straight to sendto without a copy per datagram. They are indexed modulo the list
// size: datagram 23 is sentence 3.
const std::vector<QByteArray> &replyMix()
{
    static const std::vector<QByteArray> lstMix = {
        "$VTDSX,450,453,V1:A,1,on", "$VTDSX,450,454,V1:A,0,a,b",   "$VTDSX,450,457,V1:A,12,n",
        "$VTDSX,450,459,V1:A,30,n", "$VTDSX,450,460,V1:A,S1:S2,n", "$VTDSX,450,474,f.pu",
        "$VTDSX,450,476,1,2",       "$VTDSX,450,492,1.5,2",        "$VTDSX,19",
        "$VTDSX,823,Day,bright",
    };
    return lstMix;
}

// Reads and counts, nothing else.
class CBareReader : public QObject
{
public:
    explicit CBareReader(std::atomic<std::int64_t> &nCount) : m_nCount(nCount) {}
    // Called before the reader moves to its thread. The socket is its child and moves along, and
    // the lambda has the reader as context, so it runs on that thread. Port 0 lets the system
    // choose a free port, which is returned for the sender.
    quint16 open()
    {
        m_poSocket = new QUdpSocket(this);
        m_poSocket->bind(QHostAddress(QHostAddress::LocalHost), 0);
        connect(m_poSocket, &QUdpSocket::readyRead, this, [this] {
            // One readyRead can stand for several datagrams, and Qt does not signal again while
            // one is left unread, so the queue is drained each time.
            while (m_poSocket->hasPendingDatagrams()) {
                QByteArray baData(static_cast<int>(m_poSocket->pendingDatagramSize()),
                                  Qt::Uninitialized);
                QHostAddress oSender;
                quint16 nPort = 0;
                m_poSocket->readDatagram(baData.data(), baData.size(), &oSender, &nPort);
                // Release here pairs with the acquire load in feed's window check.
                m_nCount.fetch_add(1, std::memory_order_release);
            }
        });
        return m_poSocket->localPort();
    }

private:
    // Owned by the benchmark function, which must keep it alive until the reader's thread has been
    // waited for.
    std::atomic<std::int64_t> &m_nCount;
    QUdpSocket *m_poSocket = nullptr;
};

struct SRun {
    double dRate = 0;
    std::int64_t nDropped = 0;
};

// Sends nCount sentences of the mix with at most nWindow in flight.
SRun feed(int nSocket, quint16 nPort, std::atomic<std::int64_t> &nReceived, std::int64_t nCount)
{
    const std::int64_t nWindow = 128;
    sockaddr_in oTo{};
    oTo.sin_family = AF_INET;
    oTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    oTo.sin_port = htons(nPort);
    // The counter runs on from round to round, so arrivals are measured from its value at the
    // start of this call.
    const std::int64_t nStart = nReceived.load();
    const auto tStart = Clock::now();
    for (std::int64_t i = 0; i < nCount; ++i) {
        // With nothing received yet, datagrams 0 to 127 go out at once and number 128 waits. A
        // lost datagram counts as in flight for the rest of the round, so the wait ends after 50
        // ms and the datagram is sent anyway; otherwise 128 losses would stop the round for good.
        const auto tWait = Clock::now();
        while (i - (nReceived.load(std::memory_order_acquire) - nStart) >= nWindow
               && Clock::now() - tWait < std::chrono::milliseconds(50))
            std::this_thread::yield();
        const QByteArray &baSentence = replyMix()[static_cast<size_t>(i) % replyMix().size()];
        ::sendto(nSocket, baSentence.constData(), static_cast<size_t>(baSentence.size()), 0,
                 reinterpret_cast<const sockaddr *>(&oTo), sizeof(oTo));
    }
    // The last datagrams get up to 500 ms to arrive. This wait is part of the measured time, so a
    // round with losses also carries the full half second in its rate.
    const auto tSettle = Clock::now();
    while (nReceived.load() - nStart < nCount
           && Clock::now() - tSettle < std::chrono::milliseconds(500))
        std::this_thread::yield();
    const std::int64_t nGot = nReceived.load() - nStart;
    const auto tEnd = Clock::now();
    SRun oRun;
    oRun.dRate = double(nGot) / std::chrono::duration<double>(tEnd - tStart).count();
    // With 20000 sent and 19990 counted, 10 are dropped; the rate uses the 19990.
    oRun.nDropped = nCount - nGot;
    return oRun;
}

void BM_CtrlDispatchAgainstBareRead(benchmark::State &state)
{
    ensureBenchApplication();
    const std::int64_t nPerRound = state.range(0);

    std::atomic<std::int64_t> nHandled{0};
    SRuntimeConfig oConfig;
    oConfig.oBindAddress = QHostAddress(QHostAddress::LocalHost);
    oConfig.nCtrlPort = oConfig.nDepthPort = 0;
    oConfig.nPuPort = oConfig.nControllerPort = oConfig.nSounderServicePort = oConfig.nClosingPort
        = 9;
    oConfig.bHelmServer = false;
    // The runtime alone on its thread, as the station runs it, without a recorder.
    SFakeServices oFakes;
    QThread oRuntimeThread;
    auto *pRuntime = new CMXRuntime(CMXRuntime::ModeRemoteOperator, oConfig, oFakes.services());
    pRuntime->setCurrentVessel(QStringLiteral("V1"));
    // Done while the runtime still lives on this thread; once it is moved and its thread runs,
    // calls have to go through that thread.
    QByteArray baList("$VTDSX,450,450,x,,A\n\r");
    pRuntime->processMXExecDatagrams(baList, QStringLiteral("127.0.0.1"));
    QObject::connect(
        pRuntime, &CMXRuntime::relayToMapView, pRuntime,
        [&](int, const QString &) { nHandled.fetch_add(1, std::memory_order_release); },
        Qt::DirectConnection);
    // Read before the move, for the same reason: the configured port was 0, so the sender needs
    // the one in use.
    const quint16 nRuntimePort = pRuntime->ctrlPort();
    pRuntime->moveToThread(&oRuntimeThread);
    // The runtime has no other owner. Qt carries out this deferred delete as the thread ends, so
    // it is gone once wait() returns.
    QObject::connect(&oRuntimeThread, &QThread::finished, pRuntime, &QObject::deleteLater);
    oRuntimeThread.start();

    std::atomic<std::int64_t> nRead{0};
    QThread oBareThread;
    auto *poBare = new CBareReader(nRead);
    const quint16 nBarePort = poBare->open();
    poBare->moveToThread(&oBareThread);
    QObject::connect(&oBareThread, &QThread::finished, poBare, &QObject::deleteLater);
    oBareThread.start();

    // One sending socket serves both receivers, so the sending side costs the same for each.
    const int nSender = ::socket(AF_INET, SOCK_DGRAM, 0);
    SRun oRuntime;
    SRun oBare;
    int nRounds = 0;
    for (auto _ : state) {
        // The two are fed one after the other. The second feed starts only when the first has all
        // its datagrams or has given up on them.
        const SRun oR = feed(nSender, nRuntimePort, nHandled, nPerRound);
        const SRun oB = feed(nSender, nBarePort, nRead, nPerRound);
        oRuntime.dRate += oR.dRate;
        oRuntime.nDropped += oR.nDropped;
        oBare.dRate += oB.dRate;
        oBare.nDropped += oB.nDropped;
        ++nRounds;
    }
    ::close(nSender);
    oBareThread.quit();
    oBareThread.wait();
    // Needs the runtime's event loop still running, so it comes before quit(). The blocking call
    // returns once shutdown has finished on the runtime's own thread.
    QMetaObject::invokeMethod(pRuntime, &CMXRuntime::shutdown, Qt::BlockingQueuedConnection);
    oRuntimeThread.quit();
    oRuntimeThread.wait();
    // Rates are means over the rounds, the drops below are totals. The ratio divides the sums,
    // since the number of rounds cancels out.
    state.counters["runtime/s"] = oRuntime.dRate / nRounds;
    state.counters["bare/s"] = oBare.dRate / nRounds;
    state.counters["ratio"] = oBare.dRate > 0 ? oRuntime.dRate / oBare.dRate : 0;
    state.counters["runtime_drops"] = double(oRuntime.nDropped);
    state.counters["bare_drops"] = double(oBare.nDropped);
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}

} // namespace

// Five rounds of 20000 make 100000 datagrams for each receiver. Real time is used because the
// receiving happens on other threads, which the bench thread's CPU time does not show.
BENCHMARK(BM_CtrlDispatchAgainstBareRead)
    ->Arg(20000)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
