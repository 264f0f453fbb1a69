#pragma once

#include "RealTimeDisplay/RtdDisplayFactory.h"

#include <memory>

class CRtdWaterfallDisplay;

// The waterfall display as the ping-display interface sees it (kind 8): owns the display
// and hands it its decoder.
class CRtdWaterfallBridge : public IRtdDisplay
{
public:
    explicit CRtdWaterfallBridge(gcn::ILogger *poLogger);
    ~CRtdWaterfallBridge() override;

    int kind() const override { return 8; }
    // A decoder of another kind leaves the display without one.
    void attachDecoder(CRtdDecoder *poDecoder) override;

    CRtdWaterfallDisplay *display() const { return m_poDisplay.get(); }

private:
    std::unique_ptr<CRtdWaterfallDisplay> m_poDisplay;
};
