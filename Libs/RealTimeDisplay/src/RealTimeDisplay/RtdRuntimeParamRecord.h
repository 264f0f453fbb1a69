#pragma once

#include "RealTimeDisplay/RtdGenericRecord.h"

#include <cstdint>

// Byte layout of the legacy runtime-parameter datagram (52 bytes); only the fields the
// station reads are named, the rest is carried unchanged.
struct MxXRuntimeRec {
    static constexpr unsigned kSize = 52;
    static constexpr unsigned kModelOffset = 2;
    static constexpr unsigned kSerialOffset = 14;
    static constexpr unsigned kMode2Offset = 35;
    uint8_t aBytes[kSize];
};

// 40-byte ping information block: model and serial first, the rest carried unchanged.
struct SRtdPingInfo {
    static constexpr unsigned kSize = 40;
    uint8_t aBytes[kSize];
};

// One runtime-parameter datagram, kept as it arrived.
class CRtdRuntimeParamRecord : public CRtdGenericRecord<MxXRuntimeRec>
{
public:
    uint16_t getModel() const;
    uint16_t getSerial() const;
    uint8_t getMode2() const;
};
