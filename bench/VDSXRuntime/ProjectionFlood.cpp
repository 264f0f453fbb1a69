// Cost of one helm projection sentence on the control path as senders and texts multiply: a
// runtime link fed by 1, 10, 100 and 256 senders in turn, each sending new texts and texts refused
// before (10 remembered per sender), none of which gets a trial: the link's clock stands
// within one gap, so every one of them waits, replaces a waiting one or is refused. Each
// round measures the three links one after another on the same thread. Prints the time per
// datagram of each and the ratios of 10x, 100x and 256x to 1x, which stay near 1 while the
// cost per datagram is flat.
#include "RuntimeFakes.h"
#include "RuntimeFuzzSupport.h"

#include "VDSXRuntime/MXRuntime.h"

#include "Platform/ConfigFolder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRefusedPerSender = 10;
constexpr int kDatagramsPerRound = 20000;

void ensureApplication()
{
    ensureBenchApplication();
    // Each trial writes its file there.
    QDir().mkpath(platform::getProgramDataDir());
}

QByteArray sentence(const QByteArray &baText) { return "$PQDSX,HLM_PROJECTION," + baText + "\n\r"; }

// A link whose senders have had their refused texts tried once each, and the datagrams of
// its rounds: half new texts, half refused ones, the senders in turn.
class CFloodedLink
{
public:
    explicit CFloodedLink(int nSenders)
    {
        SRuntimeConfig oConfig;
        oConfig.oBindAddress = QHostAddress(QHostAddress::LocalHost);
        oConfig.nCtrlPort = oConfig.nDepthPort = 0;
        oConfig.nPuPort = oConfig.nControllerPort = oConfig.nSounderServicePort
            = oConfig.nClosingPort = 9;
        oConfig.bHelmServer = false;
        oConfig.fnNowMs = [this] { return m_nNow.load(); };
        m_pRuntime
            = std::make_unique<CMXRuntime>(CMXRuntime::ModeNone, oConfig, m_oFakes.services());
        for (int i = 0; i < nSenders; ++i)
            m_lstSenders.append(QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250 + 1));
        for (int i = 0; i < nSenders * kRefusedPerSender; ++i) {
            const QByteArray baText = "FAIL refused " + QByteArray::number(i);
            m_vecRefused.push_back(sentence(baText));
            m_nNow += 1000;
            QByteArray baDatagram = m_vecRefused.back();
            m_pRuntime->processCtrlDatagrams(baDatagram, sender(i));
        }
        if (m_oFakes.pLog->count(QStringLiteral("adoptFile")) != nSenders * kRefusedPerSender) {
            std::cerr << "the refused texts were not tried once each" << std::endl;
            std::abort();
        }
        // From here on the clock stands: no trial, whatever comes.
        m_nNow += 1;
    }

    // Nanoseconds per datagram of one round.
    double round()
    {
        std::vector<QByteArray> vecDatagrams;
        vecDatagrams.reserve(kDatagramsPerRound);
        for (int i = 0; i < kDatagramsPerRound; ++i)
            vecDatagrams.push_back(
                i % 2 == 0 ? sentence("FAIL new " + QByteArray::number(m_nNewTexts++))
                           : m_vecRefused[static_cast<size_t>(i / 2) % m_vecRefused.size()]);
        const auto tStart = Clock::now();
        for (int i = 0; i < kDatagramsPerRound; ++i)
            m_pRuntime->processCtrlDatagrams(vecDatagrams[static_cast<size_t>(i)], sender(i));
        const auto tEnd = Clock::now();
        return std::chrono::duration<double, std::nano>(tEnd - tStart).count() / kDatagramsPerRound;
    }

    int trials() const { return m_oFakes.pLog->count(QStringLiteral("adoptFile")); }

private:
    const QString &sender(int i) const { return m_lstSenders.at(i % m_lstSenders.size()); }

    std::atomic<qint64> m_nNow{1000000};
    SFakeServices m_oFakes;
    std::unique_ptr<CMXRuntime> m_pRuntime;
    QStringList m_lstSenders;
    std::vector<QByteArray> m_vecRefused;
    qint64 m_nNewTexts = 0;
};

void BM_ProjectionPathBySenders(benchmark::State &state)
{
    ensureApplication();
    const int aSenders[] = {1, 10, 100, 256};
    std::vector<std::unique_ptr<CFloodedLink>> vecLinks;
    for (int nSenders : aSenders)
        vecLinks.push_back(std::make_unique<CFloodedLink>(nSenders));
    std::vector<int> vecTrialsBefore;
    for (const auto &pLink : vecLinks)
        vecTrialsBefore.push_back(pLink->trials());
    std::vector<double> vecNs(vecLinks.size(), 0.0);
    int nRounds = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < vecLinks.size(); ++i)
            vecNs[i] += vecLinks[i]->round();
        ++nRounds;
    }
    for (size_t i = 0; i < vecLinks.size(); ++i)
        if (vecLinks[i]->trials() != vecTrialsBefore[i])
            state.SkipWithError("a projection was tried while the clock stood");
    state.counters["ns_1x"] = vecNs[0] / nRounds;
    state.counters["ns_10x"] = vecNs[1] / nRounds;
    state.counters["ns_100x"] = vecNs[2] / nRounds;
    state.counters["ns_256x"] = vecNs[3] / nRounds;
    state.counters["ratio_10x"] = vecNs[1] / vecNs[0];
    state.counters["ratio_100x"] = vecNs[2] / vecNs[0];
    state.counters["ratio_256x"] = vecNs[3] / vecNs[0];
}

} // namespace

BENCHMARK(BM_ProjectionPathBySenders)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
