/*
 * Checks that header fields and inner parts of a datagram are read only where the bytes exist.
 * header() builds a buffer whose length field, common part size and real size are chosen
 * separately, so a test can make them contradict each other. The reader gets a pointer and the
 * received size, and answers with an empty type, time 0 or a null pointer when something does not
 * fit.
 */
#include "VTUtils/PingxUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Fields are copied in the host's byte order. nBytes must be at least 20, because the first four
// copies are unconditional and reach up to byte 19.
std::string header(uint32_t nLength, const char *szType, uint32_t nSec, uint32_t nNs,
                   uint16_t nCmnSize, std::size_t nBytes)
{
    std::string str(nBytes, '\0');
    std::memcpy(&str[0], &nLength, 4);
    std::memcpy(&str[4], szType, 4);
    std::memcpy(&str[12], &nSec, 4);
    std::memcpy(&str[16], &nNs, 4);
    if (nBytes >= 26)
        std::memcpy(&str[24], &nCmnSize, 2);
    return str;
}
} // namespace

TEST(PingxUtils, ReadsTypeAndTime)
{
    const auto u = CPingxUtils::instance();
    const std::string d = header(100, "#MRZ", 1, 500, 10, 100);
    EXPECT_EQ(u->getDgmType(d.data(), d.size()), "#MRZ");
    EXPECT_EQ(u->getTimeNs(d.data(), d.size()), 1000000500);
    EXPECT_EQ(u->getDgmType(nullptr, 100), "");
    EXPECT_EQ(u->getTimeNs(nullptr, 100), 0);
    // Present-day seconds keep every nanosecond.
    const std::string late = header(100, "#SPO", 1765500000u, 123456789u, 10, 100);
    // The value is above 2^53, so arithmetic in double would lose the last digits.
    EXPECT_EQ(u->getTimeNs(late.data(), late.size()), 1765500000123456789LL);
    EXPECT_EQ(u->getTimeNs(late.data(), 19), 0) << "time must not be read past the received bytes";
}

TEST(PingxUtils, TypeNeedsExactlyFourCharacters)
{
    const auto u = CPingxUtils::instance();
    const std::string d = header(100, "#SPO", 0, 0, 0, 100);
    EXPECT_TRUE(u->isDgmType(d, "#SPO"));
    EXPECT_FALSE(u->isDgmType(d, "#SP"));
    EXPECT_FALSE(u->isDgmType(d, "#SPOX"));
    // Seven bytes end just before the fourth type character at offset 7.
    EXPECT_FALSE(u->isDgmType(d.substr(0, 7), "#SPO"));
}

TEST(PingxUtils, PartsMustLieInsideLengthAndReceivedBytes)
{
    const auto u = CPingxUtils::instance();
    // Ping info starts at 24 + nCmnSize and must lie below both nLength and nReceived: 24 + 75 =
    // 99 fits into 100, 24 + 76 = 100 does not.
    struct Case {
        uint32_t nLength;
        uint16_t nCmnSize;
        std::size_t nReceived;
        bool bCmn;
        long nPingInfoOffset; // -1: null
    } aCases[] = {
        {24, 0, 26, false, -1},   // no common part at all
        {100, 76, 100, true, -1}, // ping info would start at the end
        {100, 75, 100, true, 99},
        {100, 75, 60, true, -1}, // the length field claims more than arrived
        {100, 20, 60, true, 44},
        {1000000, 0xFFFF, 64, true, -1},
    };
    for (const Case &c : aCases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - aCases));
        const std::string d = header(c.nLength, "#MRZ", 0, 0, c.nCmnSize, c.nReceived);
        const uint8_t *p = reinterpret_cast<const uint8_t *>(d.data());
        EXPECT_EQ(u->getCmnPart(d.data(), d.size()) != nullptr, c.bCmn) << c.nLength;
        const uint8_t *pInfo = u->getPingInfo(d.data(), d.size());
        if (c.nPingInfoOffset < 0)
            EXPECT_EQ(pInfo, nullptr) << c.nLength << "/" << c.nCmnSize << "/" << c.nReceived;
        else
            EXPECT_EQ(pInfo, p + c.nPingInfoOffset);
    }
    EXPECT_EQ(u->getCmnPart(nullptr, 100), nullptr);
    EXPECT_EQ(u->getPingInfo(nullptr, 100), nullptr);
}
