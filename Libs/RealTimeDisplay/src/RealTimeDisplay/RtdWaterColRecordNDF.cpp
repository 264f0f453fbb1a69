#include "RealTimeDisplay/RtdWaterColRecordNDF.h"

const uint8_t *CRtdWaterColRecordNDF::getRxInfo() const
{
    const CRtdWaterColLayout oLayout = layout();
    return oLayout.hasRxInfo() ? getBytes() + oLayout.getRxInfo().nOffset : nullptr;
}

const uint8_t *CRtdWaterColRecordNDF::getBeamData(uint8_t &nPhaseFlag) const
{
    const CRtdWaterColLayout oLayout = layout();
    if (!oLayout.hasRxInfo())
        return nullptr;
    nPhaseFlag = oLayout.getRxInfo().nPhaseFlag;
    return oLayout.hasBeams() ? getBytes() + oLayout.getFirstBeamOffset() : nullptr;
}
