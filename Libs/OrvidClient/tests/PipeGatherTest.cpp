// Messages whose large arrays leave from where they are (gathered writes) and queued bytes
// kept in the writer thread's arena: the viewer must see exactly the bytes of the plain
// encoding, in order, whichever way they went.
#include "OrvidClient/ByteArena.h"
#include "OrvidClient/MessageDispatcher.h"
#include "OrvidClient/MessageTypes.h"
#include "OrvidClient/OrvidSchema.h"
#include "OrvidTestSupport.h"
#include "Platform/Fifo.h"
#include "TransportFakes.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <poll.h>
#include <unistd.h>

using namespace Vorn::Orvid::QtClient;
using namespace Vantrel::Vorn::Orvid;
namespace Codec = Vorn::Orvid::Codec;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
using orvidtest::Bytes;
using std::chrono::milliseconds;

namespace {

constexpr SShutdownWaits kGatherShortWaits{milliseconds(20), milliseconds(30)};

template <class T>
Bytes plainEncoding(const T &oRecord)
{
    Bytes vec;
    Codec::CCompactWriter oWriter(vec);
    Codec::writeMessage(oRecord, oWriter);
    return vec;
}

Bytes joined(const Bytes &vecBuffer, const std::vector<Codec::SGatherPiece> &vecPieces)
{
    Bytes vec;
    size_t nDone = 0;
    for (const auto &oPiece : vecPieces) {
        vec.insert(vec.end(), vecBuffer.begin() + long(nDone),
                   vecBuffer.begin() + long(oPiece.nOffset));
        vec.insert(vec.end(), oPiece.pnData, oPiece.pnData + oPiece.nSize);
        nDone = oPiece.nOffset;
    }
    vec.insert(vec.end(), vecBuffer.begin() + long(nDone), vecBuffer.end());
    return vec;
}

Quarn::AddToPointBufferMessage points(int nPoints)
{
    Quarn::AddToPointBufferMessage o;
    o.Id = 300 + uint64_t(nPoints);
    for (int i = 0; i < nPoints; ++i) {
        o.Positions.push_back(612000.0 + i);
        o.Positions.push_back(6543000.0 - 0.5 * i);
        o.Positions.push_back(-20.0 - 0.01 * i);
    }
    return o;
}

// Everything that arrives at a FIFO's read end, until stopped.
class CFifoDrain
{
public:
    explicit CFifoDrain(const std::string &strPath)
    {
        std::string strError;
        m_nFd = platform::openFifo(strPath, platform::EFifoEnd::Read, {}, strError);
        m_thread = std::thread([this] {
            std::vector<uint8_t> vec(1 << 16);
            for (;;) {
                size_t nRead = 0;
                std::string strErr;
                if (platform::readFifo(m_nFd, m_oWake.fd(), vec.data(), vec.size(), nRead, strErr)
                    != platform::EFifoResult::Done)
                    return;
                std::lock_guard<std::mutex> lock(m_mutex);
                m_vecBytes.insert(m_vecBytes.end(), vec.begin(), vec.begin() + long(nRead));
                m_cond.notify_all();
            }
        });
    }
    ~CFifoDrain()
    {
        m_oWake.signal();
        m_thread.join();
        ::close(m_nFd);
    }
    Bytes waitFor(size_t nBytes)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait_for(lock, std::chrono::milliseconds(vdsxtest::scaledMs(10000)),
                        [&] { return m_vecBytes.size() >= nBytes; });
        return m_vecBytes;
    }

private:
    int m_nFd = -1;
    platform::CWakeEvent m_oWake;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    Bytes m_vecBytes;
    std::thread m_thread;
};

} // namespace

// Arrays past the size limit are referred to, smaller ones and everything else copied; past
// the piece limit they are copied too. The pieces put back in place are the plain encoding.
TEST(ViewerGatheredEncoding, PiecesInTheirPlacesAreThePlainEncoding)
{
    struct SCase {
        const char *pszName;
        int nArrays;
        size_t nDoubles;
        size_t nPieces;
    };
    const size_t nMin = Codec::CCompactWriter::kGatherMinBytes / sizeof(double);
    const SCase aCases[] = {
        {"no array", 0, 0, 0},
        {"one below the limit", 1, nMin - 1, 0},
        {"one at the limit", 1, nMin, 1},
        {"three large", 3, 3000, 3},
        {"more than the piece limit", 300, nMin, Codec::CCompactWriter::kGatherMaxPieces},
    };
    for (const SCase &oCase : aCases) {
        std::vector<std::vector<double>> vecArrays;
        for (int a = 0; a < oCase.nArrays; ++a) {
            vecArrays.emplace_back(oCase.nDoubles);
            for (size_t i = 0; i < oCase.nDoubles; ++i)
                vecArrays.back()[i] = 0.25 * double(i) - 7.0 * a;
        }
        auto fnEncode = [&](Codec::CCompactWriter &oWriter) {
            oWriter.writeFieldHeader(Codec::EDataType::List, 1);
            for (const auto &vec : vecArrays) {
                oWriter.writeListHeader(Codec::EDataType::Double, uint32_t(vec.size()));
                oWriter.writeDoubles(vec.data(), vec.size());
                oWriter.writeUInt8(0x5A);
            }
            oWriter.writeStructEnd(false);
        };
        Bytes vecPlain;
        Codec::CCompactWriter oPlain(vecPlain);
        fnEncode(oPlain);
        Bytes vecBuffer;
        std::vector<Codec::SGatherPiece> vecPieces;
        Codec::CCompactWriter oGather(vecBuffer);
        oGather.gatherInto(&vecPieces);
        fnEncode(oGather);
        EXPECT_EQ(vecPieces.size(), oCase.nPieces) << oCase.pszName;
        EXPECT_EQ(joined(vecBuffer, vecPieces), vecPlain) << oCase.pszName;
    }
}

// A writer thread without an arena of its own (and the arena's fallback when no memory is
// to be had) queues one message object holding the plain encoding.
TEST(ViewerGatheredEncoding, AQueuedEncodingWithoutArenaIsThePlainEncoding)
{
    class CPostRecorder : public IMessageWriterThread
    {
    public:
        void post(std::unique_ptr<IMessageSerialize> ptrMessage) override
        {
            m_vecPosted.push_back(std::move(ptrMessage));
        }
        std::vector<std::unique_ptr<IMessageSerialize>> m_vecPosted;
    };
    const Quarn::AddToPointBufferMessage oRecord = points(3000);
    Bytes vecBuffer;
    std::vector<Codec::SGatherPiece> vecPieces;
    Codec::CCompactWriter oGather(vecBuffer);
    oGather.gatherInto(&vecPieces);
    Codec::writeMessage(oRecord, oGather);
    ASSERT_FALSE(vecPieces.empty());
    CPostRecorder oRecorder;
    oRecorder.postEncoded(vecBuffer, vecPieces);
    ASSERT_EQ(oRecorder.m_vecPosted.size(), 1u);
    Bytes vecQueued;
    Codec::CCompactWriter oOut(vecQueued);
    oRecorder.m_vecPosted[0]->serialize(oOut);
    EXPECT_TRUE(vecQueued == plainEncoding(oRecord));
}

// Through a real pipe: sends before the writer thread runs (gathered writes from the record)
// and queued sends (bytes in the arena), small and large, arrive as the plain encodings in
// order, the version message first and the shutdown pair last.
TEST(ViewerGatheredEncoding, APipeCarriesThePlainEncodingsInOrder)
{
    const std::string strPath = platform::fifoPath("gather-" + std::to_string(::getpid()));
    std::string strError;
    ASSERT_TRUE(platform::createFifo(strPath, strError)) << strError;
    const int aPoints[] = {0, 10, 300, 1000, 43690, 5};
    for (const bool bQueued : {false, true}) {
        CFifoDrain oDrain(strPath);
        auto ptrWriter = std::make_shared<PipeWriter>(strPath);
        ASSERT_TRUE(ptrWriter->isOpen());
        OrvidVersionMessage oVersion;
        oVersion.ProtocolVersion = MessageDispatcher::kProtocolVersion;
        Bytes vecExpected = plainEncoding(oVersion);
        {
            auto ptrReader = std::make_shared<MessageReader>(
                std::make_unique<orvidtest::CMemoryReader>(Bytes{}, false), 1);
            MessageDispatcher oDispatcher(ptrWriter, ptrReader, 1, kGatherShortWaits);
            if (bQueued)
                oDispatcher.startWriterThread();
            for (int nPoints : aPoints) {
                Quarn::AddToPointBufferMessage oRecord = points(nPoints);
                oDispatcher.send(oRecord);
                const Bytes vec = plainEncoding(oRecord);
                vecExpected.insert(vecExpected.end(), vec.begin(), vec.end());
                // The caller may change its record at once; what was sent stays as it was.
                std::fill(oRecord.Positions.begin(), oRecord.Positions.end(), -1.0);
            }
        }
        for (const Bytes &vec :
             {plainEncoding(TerminateMessage{}), plainEncoding(TerminatedMessage{})})
            vecExpected.insert(vecExpected.end(), vec.begin(), vec.end());
        const Bytes vecGot = oDrain.waitFor(vecExpected.size());
        EXPECT_EQ(vecGot.size(), vecExpected.size()) << (bQueued ? "queued" : "at once");
        EXPECT_TRUE(vecGot == vecExpected) << (bQueued ? "queued" : "at once");
    }
    ::unlink(strPath.c_str());
}

// Everything the pipe holds now, read without waiting for more.
Bytes readHeld(int nFd)
{
    Bytes vec;
    uint8_t a[4096];
    for (pollfd oPoll{nFd, POLLIN, 0}; ::poll(&oPoll, 1, 0) > 0 && (oPoll.revents & POLLIN);) {
        const ssize_t n = ::read(nFd, a, sizeof a);
        if (n <= 0)
            break;
        vec.insert(vec.end(), a, a + n);
    }
    return vec;
}

// A far end that does not read until the write has timed out part-way through a gathered
// message: once it reads again it gets that message whole, and then the next, byte for byte.
TEST(ViewerGatheredEncoding, AMessageCutByTheTimeOutArrivesWholeBeforeTheNext)
{
    const std::string strPath = platform::fifoPath("gather-cut-" + std::to_string(::getpid()));
    std::string strError;
    ASSERT_TRUE(platform::createFifo(strPath, strError)) << strError;
    // Holds the read end open without reading, so the pipe fills.
    const int nIdleFd = platform::openFifo(strPath, platform::EFifoEnd::Read, {}, strError);
    ASSERT_GE(nIdleFd, 0) << strError;
    auto ptrWriter = std::make_shared<PipeWriter>(
        strPath, SPipeTimings{10, milliseconds(20), milliseconds(1000)});
    ASSERT_TRUE(ptrWriter->isOpen());
    OrvidVersionMessage oVersion;
    oVersion.ProtocolVersion = MessageDispatcher::kProtocolVersion;
    Bytes vecExpected = plainEncoding(oVersion);
    const Quarn::AddToPointBufferMessage oBig = points(5000); // 120 KB: more than the pipe holds
    const Quarn::AddToPointBufferMessage oSmall = points(10);
    for (const Bytes &vec : {plainEncoding(oBig), plainEncoding(oSmall)})
        vecExpected.insert(vecExpected.end(), vec.begin(), vec.end());
    Bytes vecGot;
    std::unique_ptr<CFifoDrain> ptrDrain;
    {
        auto ptrReader = std::make_shared<MessageReader>(
            std::make_unique<orvidtest::CMemoryReader>(Bytes{}, false), 1);
        MessageDispatcher oDispatcher(ptrWriter, ptrReader, 1, kGatherShortWaits);
        oDispatcher.send(oBig);
        ASSERT_TRUE(ptrWriter->mayResume());
        // The far end reads again: what the pipe held, then whatever comes.
        vecGot = readHeld(nIdleFd);
        ptrDrain = std::make_unique<CFifoDrain>(strPath);
        oDispatcher.send(oSmall);
    }
    for (const Bytes &vec : {plainEncoding(TerminateMessage{}), plainEncoding(TerminatedMessage{})})
        vecExpected.insert(vecExpected.end(), vec.begin(), vec.end());
    const Bytes vecLater = ptrDrain->waitFor(vecExpected.size() - vecGot.size());
    vecGot.insert(vecGot.end(), vecLater.begin(), vecLater.end());
    EXPECT_EQ(vecGot.size(), vecExpected.size());
    EXPECT_TRUE(vecGot == vecExpected);
    ptrDrain.reset();
    ::close(nIdleFd);
    ::unlink(strPath.c_str());
}

// Spans never overlap while they live; emptied blocks are used again, and beyond the few it
// keeps the arena gives blocks back.
TEST(ViewerByteArena, SpansStayApartAndEmptiedBlocksAreUsedAgain)
{
    CByteArena oArena;
    std::vector<CByteArena::SSpan> vecSpans;
    const size_t aSizes[] = {81, 24072, 1048633, CByteArena::kBlockBytes + 5, 3, 700000};
    for (int nRound = 0; nRound < 5; ++nRound)
        for (size_t nSize : aSizes) {
            CByteArena::SSpan oSpan = oArena.allocate(nSize);
            ASSERT_NE(oSpan.pnData, nullptr);
            ASSERT_EQ(oSpan.nSize, nSize);
            // Both ends are enough to see an overlap, without touching every page.
            oSpan.pnData[0] = oSpan.pnData[nSize - 1] = uint8_t(vecSpans.size() & 0xFF);
            vecSpans.push_back(oSpan);
        }
    for (size_t i = 0; i < vecSpans.size(); ++i) {
        const auto &oSpan = vecSpans[i];
        const uint8_t nFill = uint8_t(i & 0xFF);
        ASSERT_EQ(oSpan.pnData[0], nFill) << "span " << i;
        ASSERT_EQ(oSpan.pnData[oSpan.nSize - 1], nFill) << "span " << i;
    }
    const size_t nBlocksAtPeak = oArena.blockCount();
    EXPECT_GT(nBlocksAtPeak, CByteArena::kKeptBlocks);
    for (const auto &oSpan : vecSpans)
        oArena.release(oSpan);
    EXPECT_LE(oArena.blockCount(), CByteArena::kKeptBlocks + 1);
    // A steady stream that the writer keeps up with needs no new block.
    const size_t nKept = oArena.blockCount();
    for (int i = 0; i < 1000; ++i)
        oArena.release(oArena.allocate(24072));
    EXPECT_EQ(oArena.blockCount(), nKept);
}
