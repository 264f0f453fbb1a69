#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RtdDgmBuilder.h"
#include "RtdTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace rtdtest;

// A reader that holds the buffer lock never sees a half-filled ping, and a ping it has
// marked is never offered to it again while the store thread recycles the ring.
TEST(RtdConcurrency, ReaderUnderTheLockSeesOnlyWholePings)
{
    CRtdDepthBuffer oBuf(5, "PD0_DPT_BUF", nullptr, 0x10, 1);
    std::vector<Bytes> aPings;
    for (uint16_t n = 1; n <= 400; ++n) {
        SMpdPing p = makeMpdPing(64, n);
        for (SMpdBeam &b : p.aBeams)
            b.fDepth = float(n);
        aPings.push_back(buildMpd(p));
    }
    std::atomic<bool> bDone{false};
    std::thread oWriter([&] {
        for (const Bytes &d : aPings)
            storeCopy(oBuf, d);
        bDone = true;
    });
    const unsigned kBit = 0x4;
    unsigned nSeen = 0, nLastPing = 0;
    bool bTorn = false, bOutOfOrder = false;
    while (!bDone || oBuf.isDirty(nSeen)) {
        oBuf.lock();
        for (uint32_t i = 0; i < oBuf.getCount(); ++i) {
            CRtdDepthRecord *r = oBuf.getAt(i);
            if (r->m_nConsumerBits & kBit)
                continue;
            const unsigned nPing = r->getHead(0).nPingCounter;
            for (unsigned j = 0; j < 64; ++j)
                bTorn |= r->getDepth(0, j) != float(nPing);
            bOutOfOrder |= nPing <= nLastPing;
            nLastPing = nPing;
            r->m_nConsumerBits |= kBit;
        }
        nSeen = oBuf.getStoreCount();
        oBuf.unlock();
    }
    oWriter.join();
    EXPECT_FALSE(bTorn);
    EXPECT_FALSE(bOutOfOrder);
    EXPECT_EQ(nLastPing, 400u);
}
