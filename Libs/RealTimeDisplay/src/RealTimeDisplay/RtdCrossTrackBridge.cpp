/*
 * Forwards the ping-display calls to the cross-track display, which is created with the bridge and
 * deleted with it here, where unique_ptr can see the complete class.
 */
#include "RealTimeDisplay/RtdCrossTrackBridge.h"

#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackDisplay.h"

CRtdCrossTrackBridge::CRtdCrossTrackBridge(gcn::ILogger *poLogger)
    : m_poDisplay(new CRtdCrossTrackDisplay(poLogger))
{}

CRtdCrossTrackBridge::~CRtdCrossTrackBridge() = default;

void CRtdCrossTrackBridge::attachDecoder(CRtdDecoder *poDecoder)
{
    // The cast also gives null for a null argument, so passing null detaches the present decoder.
    m_poDisplay->setDecoder(dynamic_cast<CRtdCrossTrackDecoder *>(poDecoder));
}

void CRtdCrossTrackBridge::setColorMap(CGfxSbHSVColorMap *const *ppColorMap)
{
    m_poDisplay->setColorMap(ppColorMap);
}

void CRtdCrossTrackBridge::setNumHeads(unsigned nHeads) { m_poDisplay->setNumHeads(nHeads); }
