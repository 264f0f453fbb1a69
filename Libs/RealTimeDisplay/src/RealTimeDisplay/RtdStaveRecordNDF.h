#pragma once

#include "RealTimeDisplay/RtdGenericRecord.h"
#include "RealTimeDisplay/RtdDgmLayout.h"

#include <cstddef>

class CRtdByteReader;

// One stave datagram ("#MST") kept as it arrived.
class CRtdStaveRecordNDF : public CRtdGenericRecord<uint8_t>
{
public:
    static constexpr size_t kNumDatagramsAt = SRtdMstLayout::kNumDatagramsAt;

    // Only a datagram that holds a whole ping (number of datagrams 1) is kept.
    static bool accepts(const CRtdByteReader &oDgm);

    // True (not taken) for a null pointer or a datagram that is not a whole ping.
    bool set(void *pData, unsigned nLen) override;
};
