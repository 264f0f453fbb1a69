#pragma once

#include "RealTimeDisplay/RtdDisplayFactory.h"

#include <memory>

// A chart display as the ping-display interface sees it: owns the display and hands it the
// decoder of its own class (a decoder of another class leaves it without one). The beam
// intensity (kind 0), CCD (1), scope (3) and sound-velocity-profile (5) displays come this
// way.
template <class TDisplay, class TDecoder, int nKind>
class CRtdChartBridge : public IRtdDisplay
{
public:
    using Display = TDisplay;
    static constexpr int kKind = nKind;

    explicit CRtdChartBridge(gcn::ILogger *poLogger) : m_poDisplay(new TDisplay(poLogger)) {}

    int kind() const override { return nKind; }
    void attachDecoder(CRtdDecoder *poDecoder) override
    {
        m_poDisplay->setDecoder(dynamic_cast<TDecoder *>(poDecoder));
    }

    TDisplay *display() const { return m_poDisplay.get(); }

private:
    std::unique_ptr<TDisplay> m_poDisplay;
};

class CRtdBeamIntensityDecoder;
class CRtdCCDDecoder;
class CRtdCCDDisplay;
class CRtdBeamIntensityDisplay;
class CRtdScopeDecoder;
class CRtdScopeDisplay;
class CRtdSVPDecoder;
class CRtdSVPDisplay;
using CRtdBeamIntensityBridge
    = CRtdChartBridge<CRtdBeamIntensityDisplay, CRtdBeamIntensityDecoder, 0>;
using CRtdCCDBridge = CRtdChartBridge<CRtdCCDDisplay, CRtdCCDDecoder, 1>;
using CRtdScopeBridge = CRtdChartBridge<CRtdScopeDisplay, CRtdScopeDecoder, 3>;
using CRtdSVPBridge = CRtdChartBridge<CRtdSVPDisplay, CRtdSVPDecoder, 5>;
