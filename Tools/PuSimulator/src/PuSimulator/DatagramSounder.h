#pragma once

#include "PuSimulator/SounderConfig.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The datagram side of the processing unit: a sounder that sends pings ("#MPD" fans,
// "#MWC" partitions, "#MSC", "#SKM", "#SPO" on a track, "#IIP", "#SVP" and each legacy
// kind) over UDP, the water column also from a TCP server, and "#MST" through a
// length-prefixed server. It runs on one owned thread, continuously or by a script, and
// stops within one pacing step.
class CDatagramSounder
{
public:
    explicit CDatagramSounder(const SSounderConfig &oConfig);
    ~CDatagramSounder();
    CDatagramSounder(const CDatagramSounder &) = delete;
    CDatagramSounder &operator=(const CDatagramSounder &) = delete;

    // Opens the sockets and servers; false with the reason in error() when one fails, or
    // when a head's depth datagram of the configured beams would not fit one UDP datagram.
    bool open();
    // The bytes of one head's depth datagram of nBeams beams as the configuration sends it.
    static size_t depthDatagramBytes(const SSounderConfig &c, unsigned nBeams);
    // Runs the script (or pings until stop() when it is empty) on the sender thread.
    void start(const std::vector<SSounderStep> &aSteps = {});
    void stop();
    // Waits until the script ran out; false on timeout.
    bool waitFinished(int nTimeoutMs);
    // Sends one ping of every kind at once, on the caller's thread (tests, benchmarks).
    void sendPing();
    // The cells of each seabed row from now on, as the station's seabed display asks for
    // them; 0 is ignored and more than kMaxSeabedCells sends that many. Any thread.
    void setSeabedCells(unsigned nCells);
    unsigned seabedCells() const;
    static constexpr unsigned kMaxSeabedCells = 3000; // a seabed record's capacity

    // Datagrams sent per kind ("#MPD", "#SKM", ..., "legacy 0x50", "garbage").
    std::map<std::string, std::uint64_t> sentCounts() const;
    std::uint64_t sentBytes() const { return m_nBytes.load(); }
    // Peers of the water-column TCP server and of the "#MST" server.
    int wcTcpPeers() const;
    int mstPeers() const;
    uint16_t wcTcpPort() const;
    uint16_t mstPort() const;
    const std::string &error() const { return m_strError; }

private:
    class CImpl;
    std::unique_ptr<CImpl> m_pImpl;
    std::atomic<std::uint64_t> m_nBytes{0};
    std::string m_strError;
};
