#pragma once

#include "RealTimeDisplay/RtdGenericRecord.h"
#include "RealTimeDisplay/RtdWaterColLayout.h"

// One water-column datagram ("#MWC") kept as it arrived.
class CRtdWaterColRecordNDF : public CRtdGenericRecord<uint8_t>
{
public:
    CRtdByteReader reader() const { return CRtdByteReader(getBytes(), getSize()); }
    CRtdWaterColLayout layout() const { return CRtdWaterColLayout(reader()); }

    // The receive block; null without a datagram or when its fields do not lie inside it.
    const uint8_t *getRxInfo() const;
    // The first beam block, with nPhaseFlag set from the receive block; null without a
    // datagram or when the receive block is cut short or the first beam starts past the end.
    const uint8_t *getBeamData(uint8_t &nPhaseFlag) const;
};
