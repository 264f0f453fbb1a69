/*
 * Builds position-carrying datagrams for tests. A fan is first written by buildMpd and then
 * patched in place at fixed byte offsets, while an #SPO position is written from scratch and
 * padded to the wanted length.
 */
#include "RtdTailDgmBuilder.h"

#include <algorithm>
#include <cstring>

namespace rtdtest {

namespace {

constexpr size_t kFanIndex = 25;
constexpr size_t kLatitude = 56;
constexpr size_t kLongitude = 64;
constexpr size_t kPositionState = 72;
constexpr size_t kBeams = 80;
constexpr size_t kBeamSize = 44;
constexpr size_t kBeamLatOffset = 16;
constexpr size_t kBeamLonOffset = 20;

// Overwrites bytes in place and never grows the buffer, so the offset plus the value's size must
// lie within it.
template <typename T>
void put(Bytes &b, size_t nOffset, T v)
{
    std::memcpy(b.data() + nOffset, &v, sizeof v);
}

} // namespace

Bytes buildMpdFan(const SMpdFan &f)
{
    Bytes b = buildMpd(f.ping);
    b[kFanIndex] = f.nFanIndex;
    put(b, kLatitude, f.dLatitude);
    put(b, kLongitude, f.dLongitude);
    b[kPositionState] = f.nPositionState;
    // Offsets beyond the last beam are ignored. For beam 2 the latitude offset lands at 80 + 2 *
    // 44 + 16 = 184.
    const size_t nBeams = std::min(f.aOffsets.size(), f.ping.aBeams.size());
    for (size_t i = 0; i < nBeams; ++i) {
        put(b, kBeams + i * kBeamSize + kBeamLatOffset, f.aOffsets[i].fLatOffset);
        put(b, kBeams + i * kBeamSize + kBeamLonOffset, f.aOffsets[i].fLonOffset);
    }
    return b;
}

SMpdFan makeMpdFan(unsigned nBeams, uint16_t nPingCounter, uint8_t nHead, uint8_t nNumHeads)
{
    SMpdFan f;
    f.ping = makeMpdPing(nBeams, nPingCounter);
    f.ping.nRxIndex = nHead;
    f.ping.nNumHeads = nNumHeads;
    f.nFanIndex = nHead;
    return f;
}

Bytes buildSpo(const SSpo &s)
{
    CDgmWriter w = beginNdf(s.h, "#SPO");
    w.at(40).f64(s.dLatitude).f64(s.dLongitude);
    // The positions end at byte 56, and 4 bytes stay free for the end of the datagram: a total of
    // 100 pads to 96.
    w.at(std::max<size_t>(s.nTotalBytes, 60) - 4);
    return finishNdf(w);
}

} // namespace rtdtest
