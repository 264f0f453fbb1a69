/*
 * Plays the part of a sonar on the network: each ping is built as a set of datagrams and sent by
 * UDP, with water column optionally over a TCP listener and "#MST" over a separate TCP server.
 * open() has to come first, since it creates the sockets; start() then runs a sender thread that
 * either pings at a steady rate or works through a list of steps, and stop() ends and joins it.
 * sendPing() does the main work and reads position, motion and seabed from a clock that counts
 * pings, not real time. The outer class forwards to CImpl, which owns the sockets, the thread and
 * the counters.
 */
#include "PuSimulator/DatagramSounder.h"

#include "PuSimulator/CellDatagrams.h"
#include "PuSimulator/PlotDatagrams.h"
#include "PuSimulator/SimulatedMotion.h"
#include "PuSimulator/SimulatedSeabed.h"
#include "PuSimulator/WaterColumnEcho.h"

#include "RtdDgmBuilder.h"
#include "RtdPingDgmBuilder.h"
#include "RtdTailDgmBuilder.h"
#include "VTUtils/HlmIoThread.h"
#include "VTUtils/HlmTcpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <cstring>
#include <random>

using namespace rtdtest;

namespace {

constexpr unsigned kSlowKindsEvery = 10; // "#IIP" every tenth ping
// The most one UDP datagram over IPv4 carries.
constexpr size_t kMaxUdpBytes = 65507;

const char *const kLegacyKinds[]
    = {"attitude_legacy", "height",     "position",    "install_legacy", "runtime_param",
       "scope_legacy",    "svp_legacy", "sonar_image", "single_depth",   "stave_legacy"};

// Puts the sounder's model and serial number into a datagram of either framing.
void stamp(Bytes &b, uint16_t nModel, uint16_t nSerial, uint8_t nSystemId)
{
    // A leading 0x02 marks the legacy framing, which carries both numbers and ends in a checksum;
    // the other framing takes the system id and model instead of the serial number.
    if (b.size() >= 20 && b[0] == 0x02) {
        std::memcpy(&b[2], &nModel, 2);
        std::memcpy(&b[14], &nSerial, 2);
        uint16_t nSum = 0;
        // The sum has to follow the two copies above, because it covers them. It leaves out the
        // first byte and the last three: in a 20-byte datagram bytes 1 to 16 are added up and the
        // result goes into bytes 18 and 19.
        for (size_t i = 1; i + 3 < b.size(); ++i)
            nSum = uint16_t(nSum + b[i]);
        std::memcpy(&b[b.size() - 2], &nSum, 2);
    } else if (b.size() >= 20) {
        b[9] = nSystemId;
        std::memcpy(&b[10], &nModel, 2);
    }
}

void stampTime(SNdfHeader &h)
{
    // The clock is read once and then split, so both fields belong to the same instant: 1.5 s
    // becomes 1 and 500000000.
    const auto t = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t).count();
    h.nSeconds = uint32_t(ns / 1000000000);
    h.nNanoSeconds = uint32_t(ns % 1000000000);
}

int listenTcp(uint16_t nPort)
{
    // Non-blocking, because acceptPeers() calls accept until it fails; on a blocking socket the
    // sender would hang there whenever no peer is waiting.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Address reuse lets a restarted simulator bind again while connections of the previous run
    // still linger in the kernel.
    int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(nPort);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(s, 4) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Asks the kernel which port the socket really has and returns it in host byte order.
uint16_t boundPort(int s)
{
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &n);
    return ntohs(a.sin_port);
}

} // namespace

// Three mutexes split the state: m_oMutex guards the stop and finished flags, m_oPeersMutex the
// TCP peers, m_oCountMutex the counts. The ping counters, the "#SKM" debt and the sounding buffers
// have no lock, so sendPing() must not run on two threads at once.
class CDatagramSounder::CImpl
{
public:
    CImpl(const SSounderConfig &oConfig, std::atomic<std::uint64_t> &rBytes)
        : m_oConfig(oConfig), m_rBytes(rBytes), m_oSeabed(oConfig.nSeed)
    {}
    // The thread is joined first, as it uses the sockets closed below. The "#MST" server goes
    // before the I/O thread because it was built on that thread's context.
    ~CImpl()
    {
        stop();
        closeTcpPeers();
        if (m_nListen >= 0)
            ::close(m_nListen);
        if (m_nUdp >= 0)
            ::close(m_nUdp);
        if (m_pMst)
            m_pMst->stop();
        m_pMst.reset();
        m_pIo.reset();
    }

    bool open(std::string &strError);
    void start(const std::vector<SSounderStep> &aSteps);
    void stop()
    {
        {
            std::lock_guard<std::mutex> oLock(m_oMutex);
            // Set under the mutex so that a pause() which has just checked the flag, but is not
            // yet asleep, cannot miss the notification. The flag stays set until the next start().
            m_bStop = true;
        }
        m_oWake.notify_all();
        if (m_oThread.joinable())
            m_oThread.join();
    }
    bool waitFinished(int nTimeoutMs)
    {
        std::unique_lock<std::mutex> oLock(m_oMutex);
        // Shares its condition variable with pause(), which is why notify_all is used throughout.
        // On a timeout the result is the flag's current value, false while the run goes on.
        return m_oWake.wait_for(oLock, std::chrono::milliseconds(nTimeoutMs),
                                [this] { return m_bFinished; });
    }
    void sendPing();
    std::map<std::string, std::uint64_t> counts() const
    {
        std::lock_guard<std::mutex> oLock(m_oCountMutex);
        return m_oCounts;
    }
    int tcpPeers() const
    {
        std::lock_guard<std::mutex> oLock(m_oPeersMutex);
        return int(m_anPeers.size());
    }

    SSounderConfig m_oConfig;
    // Initialised from m_oConfig, so it has to be declared after it. Atomic because the cell count
    // may be changed while the sender thread is reading it.
    std::atomic<unsigned> m_nSeabedCells{m_oConfig.nSeabedCells};
    std::atomic<int> m_nMstPeers{0};
    // The ports actually bound; they stay 0 when the service is switched off or open() has not got
    // that far.
    uint16_t m_nWcTcpPort = 0;
    uint16_t m_nMstPort = 0;

private:
    void run(std::vector<SSounderStep> aSteps);
    bool pause(double dSeconds); // false once stopped
    void runStep(const SSounderStep &s);
    void sendUdp(uint16_t nPort, const Bytes &b, const std::string &strKind);
    void sendWc(const Bytes &b);
    void writeTcpPeers(const void *p, size_t n);
    void acceptPeers();
    void closeTcpPeers();
    void count(const std::string &strKind, size_t nBytes)
    {
        std::lock_guard<std::mutex> oLock(m_oCountMutex);
        ++m_oCounts[strKind];
        m_rBytes += nBytes;
    }
    // Seconds of pinging: one ping period per ping sent, whatever the sender's pace.
    double pingSeconds() const
    {
        // At 10 Hz, 20 pings sent make 2.0 s. The floor of 0.01 Hz keeps a zero rate from dividing
        // by zero.
        return double(m_nPingsSent) / std::max(0.01, m_oConfig.dPingRateHz);
    }
    void soundSeabed(SMpdPing &oPing, const SShipMotion &oMotion, double dAlong);
    void sendSkm(unsigned nCount);
    void sendSeabedRow(double dAlong);
    void sendGarbage(long n);
    SNdfHeader ndfHeader() const;
    void sendProfileWhenDue();

    std::atomic<std::uint64_t> &m_rBytes;
    int m_nUdp = -1;
    int m_nListen = -1;
    std::vector<int> m_anPeers;
    mutable std::mutex m_oPeersMutex;
    std::unique_ptr<qv::hlmsocktcp::io_thread> m_pIo;
    std::unique_ptr<qv::hlmsocktcp::server> m_pMst;
    std::thread m_oThread;
    std::mutex m_oMutex;
    std::condition_variable m_oWake;
    bool m_bStop = false;
    bool m_bFinished = false;
    // Wraps to 0 after 65535, so it serves as the number in the datagrams and not as a clock.
    uint16_t m_nPing = 0;
    // Pings sent, the seabed's clock: one ping period each, whatever the sender's pace.
    std::uint64_t m_nPingsSent = 0;
    CSimulatedSeabed m_oSeabed;
    // Profiles sent, and the ping clock (seconds) at which the next one is due.
    unsigned m_nProfiles = 0;
    double m_dNextProfileAt = 0.0;
    // Buffers reused from ping to ping. m_aSoundings holds the head sounded last, and sendPing()
    // relies on that when it draws the same head's water column.
    std::vector<float> m_afAngles;
    std::vector<SSeabedSounding> m_aSoundings;
    // The fraction of a "#SKM" datagram carried over from one ping to the next, below 1 between
    // pings.
    double m_dSkmDebt = 0;
    mutable std::mutex m_oCountMutex;
    std::map<std::string, std::uint64_t> m_oCounts;
    // The fixed seed makes the garbage the same in every run.
    std::mt19937 m_oRandom{12345};
};

size_t CDatagramSounder::depthDatagramBytes(const SSounderConfig &c, unsigned nBeams)
{
    // Measures by building a real datagram, so whatever sendPing() adds that changes the size,
    // such as extra detections and one offset per beam, has to be added here too.
    SMpdFan f = makeMpdFan(nBeams, 1, 0, uint8_t(std::max(1u, std::min(2u, c.nHeads))));
    if (c.bWaterColumnEcho)
        pusim::addExtraDetections(f.ping);
    f.aOffsets.resize(nBeams);
    return buildMpdFan(f).size();
}

bool CDatagramSounder::CImpl::open(std::string &strError)
{
    // A head's depth datagram too large for one UDP datagram would never leave the socket:
    // the station would see no ping and nobody would be told why.
    const size_t nBytes = depthDatagramBytes(m_oConfig, m_oConfig.nBeams);
    if (m_oConfig.nBeams > 1 && nBytes > kMaxUdpBytes) {
        // The size is taken to grow evenly with the beams, so one beam costs the difference
        // between two neighbouring sizes. With 120 bytes a beam and 500 fixed, say, the limit
        // would be (65507 - 500) / 120 = 541 beams.
        const size_t nBeamBytes = nBytes - depthDatagramBytes(m_oConfig, m_oConfig.nBeams - 1);
        const size_t nFixed = nBytes - nBeamBytes * m_oConfig.nBeams;
        strError = std::to_string(m_oConfig.nBeams) + " beams a head make a depth datagram of "
                   + std::to_string(nBytes) + " bytes, more than one UDP datagram carries ("
                   + std::to_string(kMaxUdpBytes) + "); at most "
                   + std::to_string((kMaxUdpBytes - nFixed) / nBeamBytes) + " beams a head";
        return false;
    }
    // Sockets opened before a later failure in this method are left as they are; the destructor
    // closes them.
    m_nUdp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_nUdp < 0) {
        strError = "cannot open a UDP socket";
        return false;
    }
    // Asks for 8 MiB of send buffer, room for bursts of large datagrams. The kernel may grant
    // less, and the run goes on either way.
    const int nBuffer = 8 << 20;
    ::setsockopt(m_nUdp, SOL_SOCKET, SO_SNDBUF, &nBuffer, sizeof nBuffer);
    if (m_oConfig.nWcTcpPort != 0) {
        m_nListen = listenTcp(m_oConfig.nWcTcpPort);
        if (m_nListen < 0) {
            strError = "cannot listen for water column on TCP port "
                       + std::to_string(m_oConfig.nWcTcpPort);
            return false;
        }
        m_nWcTcpPort = boundPort(m_nListen);
    }
    if (m_oConfig.nMstPort != 0) {
        m_pIo = std::make_unique<qv::hlmsocktcp::io_thread>();
        m_pMst = std::make_unique<qv::hlmsocktcp::server>(m_pIo->context());
        // Registered before the server starts, so no change in the client list goes unnoticed.
        m_pMst->setClientListCallback(
            [this](const std::vector<std::string> &a) { m_nMstPeers = int(a.size()); });
        m_pMst->start("0.0.0.0:" + std::to_string(m_oConfig.nMstPort));
        // The server would keep retrying a busy port in the background; a simulator that
        // claims to serve a port nobody can reach only misleads whoever started it.
        m_nMstPort = m_pMst->localPort();
        if (m_nMstPort == 0) {
            m_pMst->stop();
            m_pMst.reset();
            m_pIo.reset();
            strError
                = "cannot listen for \"#MST\" on TCP port " + std::to_string(m_oConfig.nMstPort);
            return false;
        }
        m_pIo->start();
    }
    return true;
}

void CDatagramSounder::CImpl::start(const std::vector<SSounderStep> &aSteps)
{
    // A previous run must be joined first: assigning to a std::thread that is still joinable ends
    // the program.
    stop();
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_bStop = false;
        m_bFinished = false;
    }
    // The steps are captured by value, so the caller's vector may go away while the thread runs.
    m_oThread = std::thread([this, aSteps] { run(aSteps); });
}

void CDatagramSounder::CImpl::run(std::vector<SSounderStep> aSteps)
{
    const double dPeriod = 1.0 / std::max(0.01, m_oConfig.dPingRateHz);
    // Without steps the pinging goes on until stop(), so waitFinished() then succeeds only after a
    // stop.
    if (aSteps.empty()) {
        // Each ping at its time from the first: the time a ping takes to send does not add
        // up, so the pings keep pace with the vessel's position datagrams. A sender held up
        // for longer than a period (a stalled machine) goes on from now rather than sending
        // the pings it missed in one burst.
        const auto oPeriod = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(dPeriod));
        auto oDue = std::chrono::steady_clock::now();
        while (pause(0)) {
            sendPing();
            oDue += oPeriod;
            const auto oNow = std::chrono::steady_clock::now();
            // With a 100 ms period, a ping that took 30 ms leaves a wait of 70 ms. One that took
            // 150 ms is followed at once by the next, which is still due at 200 ms afterwards, so
            // the lag is caught up. One that took 250 ms is 150 ms late, more than a period, and
            // the schedule restarts from now.
            if (oNow - oDue > oPeriod)
                oDue = oNow;
            if (!pause(std::chrono::duration<double>(oDue - oNow).count()))
                break;
        }
    } else {
        for (const SSounderStep &s : aSteps) {
            if (!pause(0))
                break;
            runStep(s);
        }
    }
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_bFinished = true;
    }
    m_oWake.notify_all();
}

bool CDatagramSounder::CImpl::pause(double dSeconds)
{
    std::unique_lock<std::mutex> oLock(m_oMutex);
    // Sleeps for the given time but wakes as soon as stop() is called, so even a long silence does
    // not delay it. Zero or a negative time merely checks the flag.
    m_oWake.wait_for(oLock, std::chrono::duration<double>(dSeconds), [this] { return m_bStop; });
    return !m_bStop;
}

void CDatagramSounder::CImpl::runStep(const SSounderStep &s)
{
    const double dPeriod = 1.0 / std::max(0.01, m_oConfig.dPingRateHz);
    if (s.strVerb == "pings") {
        // The first ping goes out at once and each later one a full period after the previous was
        // sent, so here, unlike in the steady run, sending time adds to the spacing.
        for (long i = 0; i < s.nValue && pause(i ? dPeriod : 0); ++i)
            sendPing();
    } else if (s.strVerb == "burst") {
        for (long i = 0; i < s.nValue && pause(0); ++i)
            sendPing();
    } else if (s.strVerb == "silence") {
        // The result can be ignored because run() checks for a stop before the next step.
        pause(double(s.nValue) / 1000.0);
    } else if (s.strVerb == "garbage") {
        sendGarbage(s.nValue);
    } else if (s.strVerb == "tcpheader") {
        // Peers that connected since the last write are taken in first, so they get the header as
        // well. Only these four bytes are sent, in the machine's own byte order, with nothing
        // behind them.
        acceptPeers();
        const uint32_t nHeader = uint32_t(s.nValue);
        writeTcpPeers(&nHeader, 4);
        count("tcp header", 4);
    } else if (s.strVerb == "disconnect") {
        // The listening socket stays open, so peers can connect again and are picked up by the
        // next acceptPeers().
        closeTcpPeers();
        count("disconnect", 0);
    }
}

// The ping's beams as they meet the seabed below the moving ship.
void CDatagramSounder::CImpl::soundSeabed(SMpdPing &oPing, const SShipMotion &oMotion,
                                          double dAlong)
{
    m_afAngles.clear();
    for (const SMpdBeam &b : oPing.aBeams)
        m_afAngles.push_back(b.fBeamAngle);
    // One sounding per beam is expected back, in beam order, since the loop below indexes both
    // lists with j.
    m_oSeabed.sound(dAlong, oMotion, double(oPing.fTxDepth), m_afAngles, m_aSoundings);
    // The factor 2 is for the way out and back. At 15000 samples a second and 1500 m/s a metre of
    // range is 20 samples, so 50 m becomes 1000; the cap keeps the result within 16 bits.
    const double dSamplesPerMetre = 2.0 * double(oPing.fSampleRate / oPing.fSoundSpeed);
    for (size_t j = 0; j < oPing.aBeams.size(); ++j) {
        SMpdBeam &b = oPing.aBeams[j];
        const SSeabedSounding &o = m_aSoundings[j];
        b.fAcross = o.fAcross;
        // The station shows the depth less the reference offset.
        b.fDepth = o.fDepth + oPing.fRefOffset;
        b.nRangeSamples = uint16_t(std::min(65535.0, double(o.fRange) * dSamplesPerMetre));
        if (!CSimulatedSeabed::detects(m_nPing, j, oPing.aBeams.size()))
            b.nMethod = 0;
    }
}

SNdfHeader CDatagramSounder::CImpl::ndfHeader() const
{
    SNdfHeader h;
    stampTime(h);
    h.nModel = m_oConfig.nModel;
    h.nSystemId = m_oConfig.nSystemId;
    return h;
}

// The ping clock, not the wall clock, decides: a paced run and a burst see the same profiles.
void CDatagramSounder::CImpl::sendProfileWhenDue()
{
    const double dSeconds = pingSeconds();
    // The first profile goes out with the first ping. At 2 Hz and one profile every 10 s the next
    // ones follow with pings 21 and 41; intervals under 1 s are raised to 1 s.
    if (m_nProfiles > 0 && dSeconds < m_dNextProfileAt)
        return;
    const SNdfHeader h = ndfHeader();
    sendUdp(m_oConfig.nPingPort, pusim::buildProfile(h, m_nProfiles, h.nSeconds), "#SVP");
    ++m_nProfiles;
    m_dNextProfileAt = dSeconds + std::max(1.0, m_oConfig.dSvpEverySeconds);
}

void CDatagramSounder::CImpl::sendPing()
{
    const SSounderConfig &c = m_oConfig;
    // Raised before anything is built, so the first ping is number 1, while m_nPingsSent is raised
    // at the very end and the first ping's clock reads 0 s.
    ++m_nPing;
    const double dSeconds = pingSeconds();
    const SCoursePoint oVessel = c.oCourse.at(dSeconds);
    const double dLat = oVessel.dLatitude;
    const double dLon = oVessel.dLongitude;
    const SShipMotion oMotion
        = c.bLivingSeabed ? CSimulatedSeabed::motionAt(dSeconds) : SShipMotion();
    const uint8_t nHeads = uint8_t(std::max(1u, std::min(2u, c.nHeads)));
    // The first head's slant range under the keel: where the staves hear the seabed.
    double dNadirRange = pusim::kStaveRange / 2.0;
    for (uint8_t h = 0; h < nHeads; ++h) {
        SMpdFan f = makeMpdFan(c.nBeams, m_nPing, h, nHeads);
        if (c.bLivingSeabed) {
            soundSeabed(f.ping, oMotion, oVessel.dMetres);
            // The middle beam of the first head stands for straight down. Without a living seabed
            // the echo stays at half the stave range, 50 m.
            if (h == 0 && !m_aSoundings.empty())
                dNadirRange = double(m_aSoundings[m_aSoundings.size() / 2].fRange);
            driftPing(f.ping, dSeconds);
        }
        if (c.bMixedDetections)
            pusim::mixBeamDetections(f.ping, m_nPing);
        if (c.bWaterColumnEcho)
            pusim::addExtraDetections(f.ping);
        stampTime(f.ping.h);
        f.ping.h.nModel = c.nModel;
        f.ping.h.nSystemId = c.nSystemId;
        f.dLatitude = dLat;
        f.dLongitude = dLon;
        f.aOffsets.resize(c.nBeams);
        // Spreads the beams' longitudes around the vessel in steps of a millionth of a degree: 400
        // beams run from -0.0002 to +0.000199.
        for (unsigned j = 0; j < c.nBeams; ++j)
            f.aOffsets[j].fLonOffset = float((double(j) - c.nBeams / 2.0) * 1e-6);
        sendUdp(c.nPingPort, buildMpdFan(f), "#MPD");

        SMwc w = makeMwcPing(c.nBeams, c.nSamples, m_nPing, uint8_t(c.nMwcVersion));
        // With a living seabed the echo follows the soundings just made for this head, so the
        // water column agrees with the depths sent above; this has to happen before the next head
        // overwrites them.
        if (c.bWaterColumnEcho && c.bLivingSeabed)
            pusim::addSeabedEcho(w, m_aSoundings, f.ping.fSoundSpeed, c.nSamples);
        else if (c.bWaterColumnEcho)
            pusim::addSeabedEcho(w);
        stampTime(w.h);
        w.h.nModel = c.nModel;
        w.nHeadIndex = h;
        w.nHeadMark = nHeads == 2 ? 2 : 0;
        for (const Bytes &b : buildMwcParts(w, std::max(1u, c.nMwcParts)))
            sendWc(b);
    }
    sendUdp(c.nPingPort, pusim::buildScopeRecord(ndfHeader(), m_nPing), "#MSC");
    sendProfileWhenDue();

    // Carrying the remainder keeps the average rate right when it is no multiple of the ping rate:
    // 100 Hz at 8 pings a second is 12.5 a ping, sent as 12, 13, 12, 13.
    m_dSkmDebt += c.dSkmRateHz / std::max(0.01, c.dPingRateHz);
    const unsigned nSkm = unsigned(m_dSkmDebt);
    m_dSkmDebt -= double(nSkm);
    sendSkm(nSkm);
    SSpo p;
    stampTime(p.h);
    p.h.nModel = c.nModel;
    p.dLatitude = dLat;
    p.dLongitude = dLon;
    sendUdp(c.nPingPort, buildSpo(p), "#SPO");
    // Comparing with 1 rather than 0 sends this kind with the very first ping, then with pings 11,
    // 21 and so on.
    if (m_nPing % kSlowKindsEvery == 1) {
        Bytes b = typicalDgm("iip");
        stamp(b, c.nModel, c.nSerial, c.nSystemId);
        sendUdp(c.nPingPort, b, "#IIP");
    }
    if (m_pMst) {
        SNdfHeader h;
        stampTime(h);
        h.nModel = c.nModel;
        // Built with 64 staves of 200 samples each. The datagrams are counted when handed to the
        // server, whether or not a client is connected.
        for (const Bytes &b :
             pusim::buildStavePing(h, m_nPing, c.nStaveHeads, 64, 200, dNadirRange)) {
            m_pMst->write(std::string(b.begin(), b.end()));
            count("#MST", b.size());
        }
    }
    sendSeabedRow(oVessel.dMetres);
    if (c.bLegacyKinds) {
        for (const char *szKind : kLegacyKinds) {
            Bytes b = typicalDgm(szKind);
            stamp(b, c.nModel, c.nSerial, c.nSystemId);
            char acKind[24];
            // The second byte is the datagram's type, so each legacy kind is counted under its own
            // label.
            std::snprintf(acKind, sizeof acKind, "legacy 0x%02X", unsigned(b[1]));
            sendUdp(c.nPingPort, b, acKind);
        }
    }
    // Last, so that everything sent for this ping, the heading in sendSkm() included, is taken at
    // the same clock reading.
    ++m_nPingsSent;
}

// Both sensors' "#SKM", nCount each, spaced at the sensors' rate up to now.
void CDatagramSounder::CImpl::sendSkm(unsigned nCount)
{
    const double dSpacing = 1.0 / std::max(0.01, m_oConfig.dSkmRateHz);
    const double dHeading = m_oConfig.oCourse.at(pingSeconds()).dHeading;
    SNdfHeader oNow;
    stampTime(oNow);
    const double dNow = double(oNow.nSeconds) + double(oNow.nNanoSeconds) * 1e-9;
    for (unsigned k = 0; k < nCount; ++k) {
        // Oldest first, ending at the present: three datagrams 0.01 s apart are stamped now -
        // 0.02, now - 0.01 and now.
        const double t = dNow - double(nCount - 1 - k) * dSpacing;
        double dWhole = 0;
        const double dFraction = std::modf(t, &dWhole);
        // The cap keeps the nanoseconds below a full second, whatever rounding does to the
        // fraction.
        const auto nNanoSeconds = uint32_t(std::min(999999999.0, dFraction * 1e9));
        for (unsigned nSensor : {0u, 1u}) {
            SSkm s = makeSensorSkm(nSensor, uint32_t(dWhole), nNanoSeconds, 1, dSpacing);
            s.h.nModel = m_oConfig.nModel;
            for (SSkmSample &o : s.aSamples)
                o.fHeading = float(dHeading);
            sendUdp(m_oConfig.nPingPort, buildSkm(s), "#SKM");
        }
    }
}

// One seabed row, stamped with the wall clock's date and time of day as a legacy header
// carries them.
void CDatagramSounder::CImpl::sendSeabedRow(double dAlong)
{
    const SSounderConfig &c = m_oConfig;
    // Returning here spares building a row that sendUdp() would drop for port 0.
    if (c.nSonarImagePort == 0)
        return;
    const std::time_t t = std::time(nullptr);
    std::tm oDay{};
    // UTC, to match the milliseconds below, which are the epoch time modulo one day: one in the
    // morning UTC gives 3600000.
    gmtime_r(&t, &oDay);
    const auto nMs = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count()
                              % 86400000);
    const auto nDate
        = uint32_t((oDay.tm_year + 1900) * 10000 + (oDay.tm_mon + 1) * 100 + oDay.tm_mday);
    sendUdp(c.nSonarImagePort,
            pusim::buildSeabedRow(c.nModel, c.nSerial, m_nPing, m_nSeabedCells.load(), nDate, nMs,
                                  dAlong),
            "seabed 0x7F");
}

// Port 0 means the kind is switched off. The host has to be a numeric IPv4 address, as inet_pton
// looks up no names. A datagram counts once the kernel has accepted it, which says nothing of its
// arrival.
void CDatagramSounder::CImpl::sendUdp(uint16_t nPort, const Bytes &b, const std::string &strKind)
{
    if (nPort == 0 || m_nUdp < 0)
        return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(nPort);
    ::inet_pton(AF_INET, m_oConfig.strHost.c_str(), &a.sin_addr);
    if (::sendto(m_nUdp, b.data(), b.size(), 0, reinterpret_cast<sockaddr *>(&a), sizeof a) >= 0)
        count(strKind, b.size());
}

void CDatagramSounder::CImpl::sendWc(const Bytes &b)
{
    // Once there is a listener, water column goes to TCP alone. It is counted once per datagram,
    // however many peers there are, even none. Without a listener it falls back to UDP, on the
    // ping port if it has none of its own.
    if (m_nListen >= 0) {
        acceptPeers();
        writeTcpPeers(b.data(), b.size());
        count("#MWC", b.size());
        return;
    }
    sendUdp(m_oConfig.nWcUdpPort ? m_oConfig.nWcUdpPort : m_oConfig.nPingPort, b, "#MWC");
}

void CDatagramSounder::CImpl::acceptPeers()
{
    if (m_nListen < 0)
        return;
    for (;;) {
        // The accepted socket is left blocking, so the send timeout set below takes effect.
        const int s = ::accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (s < 0)
            return;
        // A peer that stops reading must not hold the sender (and its stop) for long.
        timeval tv{1, 0};
        ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        std::lock_guard<std::mutex> oLock(m_oPeersMutex);
        m_anPeers.push_back(s);
    }
}

void CDatagramSounder::CImpl::writeTcpPeers(const void *p, size_t n)
{
    std::lock_guard<std::mutex> oLock(m_oPeersMutex);
    for (auto it = m_anPeers.begin(); it != m_anPeers.end();) {
        const char *pc = static_cast<const char *>(p);
        size_t nLeft = n;
        while (nLeft > 0) {
            // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
            // connection into an error return; otherwise SIGPIPE could end the process.
            const ssize_t nSent = ::send(*it, pc, nLeft, MSG_NOSIGNAL);
            if (nSent <= 0)
                break;
            pc += nSent;
            nLeft -= size_t(nSent);
        }
        // A peer that got only part of the data is dropped, because anything sent after the gap
        // would be read at the wrong place in the stream. The others are still served.
        if (nLeft > 0) {
            ::close(*it);
            it = m_anPeers.erase(it);
        } else {
            ++it;
        }
    }
}

void CDatagramSounder::CImpl::closeTcpPeers()
{
    std::lock_guard<std::mutex> oLock(m_oPeersMutex);
    for (int s : m_anPeers)
        ::close(s);
    m_anPeers.clear();
}

void CDatagramSounder::CImpl::sendGarbage(long n)
{
    for (long i = 0; i < n; ++i) {
        // Lengths run from 0 to 199 bytes. Every third datagram, starting with the first, gets a
        // readable tag if it is long enough, and an empty one is given the single byte 0x02 that
        // opens a legacy datagram.
        Bytes b(size_t(m_oRandom() % 200), 0);
        for (uint8_t &v : b)
            v = uint8_t(m_oRandom());
        if (i % 3 == 0 && b.size() > 8)
            std::memcpy(&b[4], "#IPU", 4); // a tag the station does not take
        if (b.empty())
            b.push_back(0x02);
        sendUdp(m_oConfig.nPingPort, b, "garbage");
    }
}

CDatagramSounder::CDatagramSounder(const SSounderConfig &oConfig)
    : m_pImpl(std::make_unique<CImpl>(oConfig, m_nBytes))
{}

// Defined here, where CImpl is complete, as deleting it through the unique_ptr requires.
CDatagramSounder::~CDatagramSounder() = default;

bool CDatagramSounder::open() { return m_pImpl->open(m_strError); }
void CDatagramSounder::start(const std::vector<SSounderStep> &aSteps) { m_pImpl->start(aSteps); }
void CDatagramSounder::stop() { m_pImpl->stop(); }
bool CDatagramSounder::waitFinished(int nTimeoutMs) { return m_pImpl->waitFinished(nTimeoutMs); }
void CDatagramSounder::sendPing() { m_pImpl->sendPing(); }
void CDatagramSounder::setSeabedCells(unsigned nCells)
{
    // Zero is ignored and larger values are cut to the maximum. The change shows from the next
    // seabed row on, without a restart.
    if (nCells != 0)
        m_pImpl->m_nSeabedCells = std::min(nCells, kMaxSeabedCells);
}
unsigned CDatagramSounder::seabedCells() const { return m_pImpl->m_nSeabedCells.load(); }
std::map<std::string, std::uint64_t> CDatagramSounder::sentCounts() const
{
    return m_pImpl->counts();
}
int CDatagramSounder::wcTcpPeers() const { return m_pImpl->tcpPeers(); }
int CDatagramSounder::mstPeers() const { return m_pImpl->m_nMstPeers.load(); }
uint16_t CDatagramSounder::wcTcpPort() const { return m_pImpl->m_nWcTcpPort; }
uint16_t CDatagramSounder::mstPort() const { return m_pImpl->m_nMstPort; }
