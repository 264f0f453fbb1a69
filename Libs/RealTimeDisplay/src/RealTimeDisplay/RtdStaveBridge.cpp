/*
 * Hands the decoder to the owned display; one that arrives as the base type is checked with a
 * dynamic_cast, which gives null for another kind.
 */
#include "RealTimeDisplay/RtdStaveBridge.h"

#include "RealTimeDisplay/RtdStaveDecoder.h"
#include "RealTimeDisplay/RtdStaveDisplay.h"

CRtdStaveBridge::CRtdStaveBridge(gcn::ILogger *poLogger)
    : m_poDisplay(new CRtdStaveDisplay(poLogger))
{}

// Defined here because unique_ptr needs the complete CRtdStaveDisplay to delete it.
CRtdStaveBridge::~CRtdStaveBridge() = default;

void CRtdStaveBridge::attachDecoder(CRtdDecoder *poDecoder)
{
    m_poDisplay->setDecoder(dynamic_cast<CRtdStaveDecoder *>(poDecoder));
}

void CRtdStaveBridge::setColorScale(CRtdStaveDecoder *poDecoder)
{
    m_poDisplay->setDecoder(poDecoder);
}
