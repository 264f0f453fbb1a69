/*
 * Reads the key and a mode byte from the kept datagram at each call, so the values follow whatever
 * datagram the record holds now.
 */
#include "RealTimeDisplay/RtdRuntimeParamRecord.h"

#include "RealTimeDisplay/RtdByteReader.h"

uint16_t CRtdRuntimeParamRecord::getModel() const
{
    return CRtdByteReader(getBytes(), getSize()).u16(MxXRuntimeRec::kModelOffset);
}
uint16_t CRtdRuntimeParamRecord::getSerial() const
{
    return CRtdByteReader(getBytes(), getSize()).u16(MxXRuntimeRec::kSerialOffset);
}
uint8_t CRtdRuntimeParamRecord::getMode2() const
{
    return CRtdByteReader(getBytes(), getSize()).u8(MxXRuntimeRec::kMode2Offset);
}
