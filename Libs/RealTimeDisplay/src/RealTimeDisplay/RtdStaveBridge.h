#pragma once

#include "RealTimeDisplay/RtdDisplayFactory.h"

#include <memory>

class CRtdStaveDisplay;

// The stave display as the ping-display interface sees it (kind 4): owns the display and
// gives it the stave decoder, whose colour map the display's colour bar then shows.
class CRtdStaveBridge : public IRtdDisplay
{
public:
    explicit CRtdStaveBridge(gcn::ILogger *poLogger);
    ~CRtdStaveBridge() override;
    int kind() const override { return 4; }
    // A decoder of another kind leaves the display without one.
    void attachDecoder(CRtdDecoder *poDecoder) override;
    void setColorScale(CRtdStaveDecoder *poDecoder) override;
    CRtdStaveDisplay *display() const { return m_poDisplay.get(); }

private:
    std::unique_ptr<CRtdStaveDisplay> m_poDisplay;
};
