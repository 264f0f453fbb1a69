/*
 * Forwards decoders to the water-column display it creates, narrowing a general decoder with a
 * checked cast.
 */
#include "RealTimeDisplay/RtdWaterColBridge.h"

#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdWaterColDisplay.h"

CRtdWaterColBridge::CRtdWaterColBridge(gcn::ILogger *poLogger)
    : m_poDisplay(new CRtdWaterColDisplay(poLogger))
{}

// Defined here, where CRtdWaterColDisplay is complete, as the unique_ptr must delete it.
CRtdWaterColBridge::~CRtdWaterColBridge() = default;

void CRtdWaterColBridge::attachDecoder(CRtdDecoder *poDecoder)
{
    m_poDisplay->setDecoder(dynamic_cast<CRtdWaterColDecoder *>(poDecoder));
}

void CRtdWaterColBridge::setDecoder(CRtdWaterColDecoder *poDecoder)
{
    m_poDisplay->setDecoder(poDecoder);
}
