#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Where the ping input reads the datagrams it classifies, filters and turns into depth
// tails. All fields are little-endian; readers go through rd<T>() so that no field is read
// unaligned or beyond the bytes at hand (callers check the size first).
namespace pingdgm {

// Legacy frame: 0x02, type, model, date, time, counter, serial.
namespace legacy {
constexpr std::size_t kStx = 0;
constexpr std::size_t kType = 1;
constexpr std::size_t kModel = 2;
constexpr std::size_t kCounter = 12;
constexpr std::size_t kSerial = 14;
constexpr std::size_t kMinClassify = 16;
constexpr uint8_t kStxByte = 0x02;
} // namespace legacy

// Tagged datagram: length, "#XYZ", version, system id, model, seconds, nanoseconds.
namespace ndf {
constexpr std::size_t kLength = 0;
constexpr std::size_t kTag = 4;
constexpr std::size_t kVersion = 8;
constexpr std::size_t kSystemId = 9;
constexpr std::size_t kModel = 10;
constexpr std::size_t kSeconds = 12;
constexpr std::size_t kNanoSeconds = 16;
constexpr std::size_t kCounter = 26;
constexpr std::size_t kMinClassify = 28;
} // namespace ndf

// Depth datagram "#MPD".
namespace mpd {
constexpr std::size_t kPingCounter = 22;
constexpr std::size_t kFanIndex = 25;
constexpr std::size_t kHeadNumber = 29;
constexpr std::size_t kNumHeads = 30;
constexpr std::size_t kReference = 36;
constexpr std::size_t kNumBeams = 40;
constexpr std::size_t kNumValid = 42;
constexpr std::size_t kNumExtra = 44;
constexpr std::size_t kLatitude = 56;
constexpr std::size_t kLongitude = 64;
constexpr std::size_t kPositionState = 72;
constexpr std::size_t kBeams = 80;
constexpr std::size_t kBeamSize = 44;
// Beam fields, from the start of a beam.
constexpr std::size_t kBeamDetection = 0;
constexpr std::size_t kBeamQuality = 2;
constexpr std::size_t kBeamLatOffset = 16;
constexpr std::size_t kBeamLonOffset = 20;
constexpr std::size_t kBeamDepth = 24;
constexpr uint8_t kDetectionRejected = 2;
constexpr uint8_t kDetectionQualityChecked = 1;
constexpr uint8_t kMaxQuality = 100;
constexpr uint8_t kPositionInterpolated = 2;
} // namespace mpd

// Position datagram "#SPO".
namespace spo {
constexpr std::size_t kLatitude = 40;
constexpr std::size_t kLongitude = 48;
constexpr std::size_t kMinSize = 56;
} // namespace spo

// Depth-tail record "#TLD".
namespace tld {
constexpr std::size_t kLength = 0;
constexpr std::size_t kTag = 4;
constexpr std::size_t kVersion = 8;
constexpr std::size_t kSystemId = 9;
constexpr std::size_t kEchoSounderId = 10;
constexpr std::size_t kSeconds = 12;
constexpr std::size_t kNanoSeconds = 16;
constexpr std::size_t kCounter = 24;
constexpr std::size_t kNumPoints = 26;
constexpr std::size_t kPoints = 32;
constexpr std::size_t kPointSize = 40;
constexpr std::size_t kPointLat = 0;
constexpr std::size_t kPointLon = 8;
constexpr std::size_t kPointDepth = 16;
constexpr std::size_t kPointDepth2 = 20;
// The length field counts 22 + 40 n: the last point's reserved tail is not part of it.
constexpr std::size_t kLengthBase = 22;
} // namespace tld

template <typename T>
inline T rd(const uint8_t *p, std::size_t nOffset)
{
    T v;
    std::memcpy(&v, p + nOffset, sizeof v);
    return v;
}

template <typename T>
inline void wr(uint8_t *p, std::size_t nOffset, T v)
{
    std::memcpy(p + nOffset, &v, sizeof v);
}

} // namespace pingdgm
