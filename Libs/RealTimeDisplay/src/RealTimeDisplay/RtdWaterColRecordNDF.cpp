/*
 * Both accessors build a new layout from the datagram's bytes on each call and return pointers
 * into those bytes, so a result lasts no longer than they do.
 */
#include "RealTimeDisplay/RtdWaterColRecordNDF.h"

const uint8_t *CRtdWaterColRecordNDF::getRxInfo() const
{
    const CRtdWaterColLayout oLayout = layout();
    return oLayout.hasRxInfo() ? bytes() + oLayout.getRxInfo().nOffset : nullptr;
}

const uint8_t *CRtdWaterColRecordNDF::getBeamData(uint8_t &nPhaseFlag) const
{
    const CRtdWaterColLayout oLayout = layout();
    if (!oLayout.hasRxInfo())
        return nullptr;
    // Set before the beam check, so a receive block without beams still delivers its flag.
    nPhaseFlag = oLayout.getRxInfo().nPhaseFlag;
    return oLayout.hasBeams() ? bytes() + oLayout.getFirstBeamOffset() : nullptr;
}
