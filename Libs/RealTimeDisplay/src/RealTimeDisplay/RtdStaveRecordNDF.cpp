/*
 * Keeps a stave datagram only when it is a whole ping; any other input just leaves the record
 * reset.
 */
#include "RealTimeDisplay/RtdStaveRecordNDF.h"

#include "RealTimeDisplay/RtdByteReader.h"

bool CRtdStaveRecordNDF::accepts(const CRtdByteReader &oDgm)
{
    return oDgm.u16(kNumDatagramsAt) == 1;
}

bool CRtdStaveRecordNDF::set(void *pData, unsigned nLen)
{
    reset();
    if (!pData || !accepts(CRtdByteReader(pData, nLen)))
        return true;
    return CRtdGenericRecord<uint8_t>::set(pData, nLen);
}
