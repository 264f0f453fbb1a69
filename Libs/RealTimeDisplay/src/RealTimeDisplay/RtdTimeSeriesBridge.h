#pragma once

#include "RealTimeDisplay/RtdDisplayFactory.h"

#include <memory>

class CRtdTimeSeriesDisplay;

// The time-series display as the ping-display interface sees it (kind 6): owns the display
// and passes the decoder on to it.
class CRtdTimeSeriesBridge : public IRtdDisplay
{
public:
    explicit CRtdTimeSeriesBridge(gcn::ILogger *poLogger);
    ~CRtdTimeSeriesBridge() override;

    int kind() const override { return 6; }
    // A decoder of another kind leaves the display without one.
    void attachDecoder(CRtdDecoder *poDecoder) override;

    CRtdTimeSeriesDisplay *display() const { return m_poDisplay.get(); }

private:
    std::unique_ptr<CRtdTimeSeriesDisplay> m_poDisplay;
};
