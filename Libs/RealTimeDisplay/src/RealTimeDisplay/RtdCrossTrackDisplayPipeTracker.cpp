// A pick handed to the pipe tracker with the receiver geometry of the record data.

#include "RealTimeDisplay/RtdCrossTrackDisplay.h"

#include "RealTimeDisplay/RtdCrossTrackData.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdPipeTracker.h"

// Passes a picked position to the pipe tracker with the receiver geometry and returns the
// tracker's answer.
bool CRtdCrossTrackDisplay::sendPBAR(float fDepth, float fAcross, bool bSubtract)
{
    SRtdReceiverGeometry oGeometry;
    // Held until the return, so it covers the tracker call too.
    const SRecordLock oRecord;
    if (const CRtdCrossTrackData *poData = CRtdCrossTrackDecoder::getRecordData()) {
        oGeometry.fPos1 = poData->m_fRxPos1;
        oGeometry.fPos2 = poData->m_fRxPos2;
        oGeometry.fOffset1 = poData->m_fRxOffset1;
        oGeometry.fOffset2 = poData->m_fRxOffset2;
    }
    // Without a decoder this is 0, so subtracting it changes nothing.
    const float fTxDepth = m_poDecoder ? m_poDecoder->m_fTxDepth : 0.0f;
    return m_poPipeTracker->sendPBAR(fDepth, fAcross, bSubtract, fTxDepth, oGeometry);
}
