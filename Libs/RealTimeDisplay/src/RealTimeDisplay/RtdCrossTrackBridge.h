#pragma once

#include "RealTimeDisplay/RtdDisplayFactory.h"

#include <memory>

class CRtdCrossTrackDisplay;

// The cross-track display as the ping-display interface sees it (kind 2): owns the display
// and passes the decoder, the colour-map slot and the head count on to it.
class CRtdCrossTrackBridge : public IRtdDisplay
{
public:
    explicit CRtdCrossTrackBridge(gcn::ILogger *poLogger);
    ~CRtdCrossTrackBridge() override;

    int kind() const override { return 2; }
    // A decoder of another kind leaves the display without one.
    void attachDecoder(CRtdDecoder *poDecoder) override;
    void setColorMap(CGfxSbHSVColorMap *const *ppColorMap) override;
    void setNumHeads(unsigned nHeads) override;

    CRtdCrossTrackDisplay *display() const { return m_poDisplay.get(); }

private:
    std::unique_ptr<CRtdCrossTrackDisplay> m_poDisplay;
};
