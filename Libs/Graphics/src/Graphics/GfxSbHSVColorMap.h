#pragma once

#include "Graphics/GfxSbColorMap.h"

// The hue-walk colour map: eight entries a 60 degree hue step apart, walking the hue circle
// from a start hue to an end hue (upwards for direction 1, downwards for 0), with the start
// hue on the map's min and the end hue on its max. Each hue sector takes one of six base
// colours. Every setter recomputes the entries at once and ignores arguments out of its
// domain. Lookups only read the map, so two threads may look up in one map at once.
class CGfxSbHSVColorMap : public CGfxSbColorMap
{
public:
    enum EScheme { kSchemeTable = 0, kSchemeRainbow = 1, kSchemeGrey = 2 };
    static constexpr int kNumEntries = 8;
    static constexpr int kNumBaseColors = 6;

    CGfxSbHSVColorMap();
    ~CGfxSbHSVColorMap() override = default;
    CGfxSbHSVColorMap(const CGfxSbHSVColorMap &) = default;
    CGfxSbHSVColorMap &operator=(const CGfxSbHSVColorMap &) = default;

    // Accepted only when fMin < fMax.
    void setRange(float fMin, float fMax) override;
    bool getColor(float fValue, CGfxSbColor &oColor) override;
    bool getColor(float fValue, float &fRed, float &fGreen, float &fBlue, bool bRainbow) override;
    bool getColor(float fValue, unsigned int &nPacked) override;

    // The lookup of getColor with a scheme: rainbow, grey ramp or (any other) the entries.
    bool lookupColor(float fValue, float &fRed, float &fGreen, float &fBlue, int nScheme) const;

    // 0 or 1 only.
    void setDirection(int nDirection);
    int getDirection() const { return m_nDirection; }
    // Hues in degrees, 0..360 inclusive; 360 is kept as 0.
    void setHueRange(float fStart, float fEnd);
    void setStartHue(float fStart);
    void setStopHue(float fEnd);
    float getStartHue() const { return m_fStartHue; }
    float getStopHue() const { return m_fEndHue; }
    // Swaps the hues and walks the other way.
    void reverse();
    // Scales every looked-up colour's HSV value by fScale (clamped to 0..1).
    void setValueScale(float fScale);
    float getValueScale() const { return m_fValueFactor; }
    // Copies min(n, 6) colours of three floats each from the start of the base table.
    void setBaseColors(const float *pRgb, int nColors);
    int getId() const { return m_nId; }

protected:
    int m_nId = -1;

private:
    void recomputeValues();
    void recomputeColors();
    void recompute()
    {
        recomputeValues();
        recomputeColors();
    }
    bool mapIntoRange(float &fValue) const;
    void tableColor(float fValue, float &fRed, float &fGreen, float &fBlue, bool &bFailed) const;
    void rainbowColor(float fValue, float &fRed, float &fGreen, float &fBlue) const;
    void greyColor(float fValue, float &fRed, float &fGreen, float &fBlue) const;
    void adjust(float &fRed, float &fGreen, float &fBlue) const;
    // The lookup; bWritten tells whether a colour was written (not when the map is invalid).
    bool lookup(float fValue, float &fRed, float &fGreen, float &fBlue, int nScheme,
                bool &bWritten) const;

    float m_afBase[kNumBaseColors][3];
    int m_nDirection = 1;
    float m_fStartHue = 0.0f;
    float m_fEndHue = 0.0f;
    float m_fSatFactor = 1.0f;
    float m_fValueFactor = 1.0f;
    bool m_bAdjust = false;
};
