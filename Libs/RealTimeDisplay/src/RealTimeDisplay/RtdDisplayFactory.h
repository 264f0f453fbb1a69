#pragma once

namespace gcn {
class ILogger;
}
class CGfxSbHSVColorMap;
class CRtdDecoder;
class CRtdStaveDecoder;
class CRtdWaterColDecoder;

// What the ping-display interface needs of a real-time display: the decoder it draws from
// and, for some kinds, its colour set-up. Kinds: 0 beam intensity, 1 CCD, 2 cross-track,
// 3 scope, 4 stave, 5 sound-velocity profile, 6 time series, 7 water column, 8 waterfall.
class IRtdDisplay
{
public:
    virtual ~IRtdDisplay() = default;
    virtual int kind() const = 0;
    // Kinds 0, 1, 2, 3, 5, 6 and 8 take their decoder by plain assignment.
    virtual void attachDecoder(CRtdDecoder *poDecoder) = 0;
    // Water column: attaches the decoder (may be null) and binds its colour map.
    virtual void setDecoder(CRtdWaterColDecoder *) {}
    // Stave: stores the decoder and binds its colour map and range to the colour scale.
    virtual void setColorScale(CRtdStaveDecoder *) {}
    // Cross-track: the address of the owner's colour-map pointer, read at each draw, so a
    // map stored there later is used too.
    virtual void setColorMap(CGfxSbHSVColorMap *const *) {}
    virtual void setNumHeads(unsigned) {}
};

// Makes the displays by kind; the real-time display classes provide the real one.
class IRtdDisplayFactory
{
public:
    virtual ~IRtdDisplayFactory() = default;
    // One-time registration of the display classes; a second call does nothing.
    virtual void rtdInitClasses() = 0;
    // A new display of the kind, owned by the caller; null for an unknown kind.
    virtual IRtdDisplay *createDisplay(int nKind, gcn::ILogger *poLogger) = 0;
};

// The real-time display classes' own factory: kind 2 is the cross-track display (through
// CRtdCrossTrackBridge), kinds 0, 1, 3 and 5 the beam-intensity, CCD, scope and
// sound-velocity-profile displays (through CRtdChartBridge), kind 4 the stave display
// (CRtdStaveBridge), kind 6 the time-series display (CRtdTimeSeriesBridge), kind 7 the water
// column (CRtdWaterColBridge), kind 8 the waterfall (CRtdWaterfallBridge); other kinds give null.
class CRtdDisplayFactory : public IRtdDisplayFactory
{
public:
    void rtdInitClasses() override;
    IRtdDisplay *createDisplay(int nKind, gcn::ILogger *poLogger) override;
};

// The process's factory: the one installed last, else CRtdDisplayFactory.
IRtdDisplayFactory &rtdDisplayFactory();
// Null restores CRtdDisplayFactory. Not owned.
void setRtdDisplayFactory(IRtdDisplayFactory *poFactory);
