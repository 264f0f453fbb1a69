#pragma once

#include <string>
#include <vector>

class CGfxSbColor;

// A control point of a colour map: a value and the colour it stands for (0..1).
class CGfxSbColorMapEntry
{
public:
    CGfxSbColorMapEntry() = default;
    CGfxSbColorMapEntry(float fValue, float fRed, float fGreen, float fBlue)
        : m_fValue(fValue), m_fRed(fRed), m_fGreen(fGreen), m_fBlue(fBlue)
    {}
    virtual ~CGfxSbColorMapEntry() = default;
    CGfxSbColorMapEntry(const CGfxSbColorMapEntry &) = default;
    CGfxSbColorMapEntry &operator=(const CGfxSbColorMapEntry &) = default;

    float m_fValue = 0.0f;
    float m_fRed = 0.0f;
    float m_fGreen = 0.0f;
    float m_fBlue = 0.0f;
};

// A colour that overrides the map for the values of one interval, once enabled. A closed
// interval holds both ends, an open one neither.
class CGfxSbColorMapRange
{
public:
    // nPacked is 0xRRGGBBxx; the low byte is ignored.
    CGfxSbColorMapRange(float fMin, float fMax, unsigned int nPacked, int nUserValue, bool bClosed);
    virtual ~CGfxSbColorMapRange() = default;
    CGfxSbColorMapRange(const CGfxSbColorMapRange &) = default;
    CGfxSbColorMapRange &operator=(const CGfxSbColorMapRange &) = default;

    bool contains(float fValue) const
    {
        return m_bClosed ? (m_fMin <= fValue && fValue <= m_fMax)
                         : (m_fMin < fValue && fValue < m_fMax);
    }
    // Sets the colour's triple; its transparency stays.
    void getColor(CGfxSbColor &oColor) const;

    float m_fMin;
    float m_fMax;
    bool m_bClosed;
    float m_fRed;
    float m_fGreen;
    float m_fBlue;
    bool m_bEnabled = false;
    std::string m_sName;
    int m_nUserValue;
};

// Maps values to colours. Lookups answer true on failure (false on success). Values outside
// min..max are clamped (mode 0), wrapped into the range (mode 1) or refused (other modes).
class CGfxSbColorMap
{
public:
    enum ERangeMode { kClamp = 0, kWrap = 1 };

    CGfxSbColorMap() = default;
    virtual ~CGfxSbColorMap() = default;
    CGfxSbColorMap(const CGfxSbColorMap &) = default;
    CGfxSbColorMap &operator=(const CGfxSbColorMap &) = default;

    virtual void getRange(float &fMin, float &fMax) const
    {
        fMin = m_fMin;
        fMax = m_fMax;
    }
    virtual void setRange(float fMin, float fMax)
    {
        m_fMin = fMin;
        m_fMax = fMax;
    }
    virtual bool isValid() const { return m_oEntries.size() > 1; }
    virtual bool getColor(float fValue, CGfxSbColor &oColor) = 0;
    virtual bool getColor(float fValue, float &fRed, float &fGreen, float &fBlue, bool bRainbow)
        = 0;
    virtual bool getColor(float fValue, unsigned int &nPacked) = 0;

    void addRange(const CGfxSbColorMapRange &oRange) { m_oRanges.push_back(oRange); }
    CGfxSbColorMapRange *getRangeAt(int i);
    int getNumRanges() const { return static_cast<int>(m_oRanges.size()); }

    int getNumEntries() const { return static_cast<int>(m_oEntries.size()); }
    const CGfxSbColorMapEntry &getEntry(int i) const { return m_oEntries.at(i); }

    int getBelowRangeMode() const { return m_nBelowMode; }
    void setBelowRangeMode(int nMode) { m_nBelowMode = nMode; }
    int getAboveRangeMode() const { return m_nAboveMode; }
    void setAboveRangeMode(int nMode) { m_nAboveMode = nMode; }
    bool getUseRanges() const { return m_bUseRanges; }
    void setUseRanges(bool bUse) { m_bUseRanges = bUse; }

protected:
    std::vector<CGfxSbColorMapEntry> m_oEntries;
    std::vector<CGfxSbColorMapRange> m_oRanges;
    float m_fMin = 0.0f;
    float m_fMax = 100.0f;
    int m_nBelowMode = kClamp;
    int m_nAboveMode = kClamp;
    bool m_bUseRanges = true;
};
