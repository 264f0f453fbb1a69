/*
 * Creates the display along with the bridge; the dynamic cast yields null for a decoder of another
 * class, and that null replaces any earlier decoder.
 */
#include "RealTimeDisplay/RtdWaterfallBridge.h"

#include "RealTimeDisplay/RtdWaterfallDecoder.h"
#include "RealTimeDisplay/RtdWaterfallDisplay.h"

CRtdWaterfallBridge::CRtdWaterfallBridge(gcn::ILogger *poLogger)
    : m_poDisplay(new CRtdWaterfallDisplay(poLogger))
{}

CRtdWaterfallBridge::~CRtdWaterfallBridge() = default;

void CRtdWaterfallBridge::attachDecoder(CRtdDecoder *poDecoder)
{
    m_poDisplay->setDecoder(dynamic_cast<CRtdWaterfallDecoder *>(poDecoder));
}
