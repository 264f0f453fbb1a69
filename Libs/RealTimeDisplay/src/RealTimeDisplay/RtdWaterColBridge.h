#pragma once

#include "RealTimeDisplay/RtdDisplayFactory.h"

#include <memory>

class CRtdWaterColDisplay;

// The water-column display as the ping-display interface sees it (kind 7): owns the display
// and hands it the decoder, which may be none (the new water-column path has no decoder).
class CRtdWaterColBridge : public IRtdDisplay
{
public:
    explicit CRtdWaterColBridge(gcn::ILogger *poLogger);
    ~CRtdWaterColBridge() override;

    int kind() const override { return 7; }
    // A decoder of another kind leaves the display without one.
    void attachDecoder(CRtdDecoder *poDecoder) override;
    void setDecoder(CRtdWaterColDecoder *poDecoder) override;

    CRtdWaterColDisplay *display() const { return m_poDisplay.get(); }

private:
    std::unique_ptr<CRtdWaterColDisplay> m_poDisplay;
};
