/*
 * Creates the time-series display together with the bridge and passes decoders on, a cast turning
 * one of another kind into null.
 */
#include "RealTimeDisplay/RtdTimeSeriesBridge.h"

#include "RealTimeDisplay/RtdTimeSeriesDecoder.h"
#include "RealTimeDisplay/RtdTimeSeriesDisplay.h"

CRtdTimeSeriesBridge::CRtdTimeSeriesBridge(gcn::ILogger *poLogger)
    : m_poDisplay(new CRtdTimeSeriesDisplay(poLogger))
{}

CRtdTimeSeriesBridge::~CRtdTimeSeriesBridge() = default;

void CRtdTimeSeriesBridge::attachDecoder(CRtdDecoder *poDecoder)
{
    m_poDisplay->setDecoder(dynamic_cast<CRtdTimeSeriesDecoder *>(poDecoder));
}
