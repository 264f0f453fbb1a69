#include "RealTimeDisplay/RtdBuffer.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RtdDgmBuilder.h"

#include <gtest/gtest.h>

using namespace rtdtest;

namespace {

// The base buffer alone, to reach the framing checks.
class CPlainBuffer : public CRtdBuffer
{
public:
    CPlainBuffer() : CRtdBuffer("PLAIN", nullptr, 0) {}
};

} // namespace

TEST(RtdFrames, LegacyAcceptanceStartsAt17Bytes)
{
    CPlainBuffer b;
    Bytes d(16, 0);
    d[0] = 0x02;
    d[1] = 'A';
    EXPECT_FALSE(b.isLegacyDgm('A', d.data(), 16));
    d.push_back(0);
    EXPECT_TRUE(b.isLegacyDgm('A', d.data(), 17));
    EXPECT_FALSE(b.isLegacyDgm('B', d.data(), 17));
    EXPECT_FALSE(b.isLegacyDgm('A', nullptr, 1000));
}
