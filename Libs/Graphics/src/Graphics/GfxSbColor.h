#pragma once

class SbColor;

// A colour value: an owned red, green, blue triple (0..1) and a transparency (0 = opaque).
// Packed values are 0xRRGGBBAA; a colour set from one takes its transparency as 1 - AA/255.
// Without its triple (an allocation that failed) getters give 0 and setters do nothing.
class CGfxSbColor
{
public:
    CGfxSbColor();
    explicit CGfxSbColor(unsigned int nPacked);
    CGfxSbColor(const CGfxSbColor &oOther);
    CGfxSbColor &operator=(const CGfxSbColor &oOther);
    virtual ~CGfxSbColor();

    float getRed() const;
    float getGreen() const;
    float getBlue() const;
    void getRGB(float &fRed, float &fGreen, float &fBlue) const;
    void setRGB(float fRed, float fGreen, float fBlue);

    // Hue, saturation and value, each 0..1.
    void getHSV(float &fHue, float &fSat, float &fVal) const;
    void setHSV(float fHue, float fSat, float fVal);

    void getPackedValue(unsigned int &nPacked) const;
    void setPackedValue(unsigned int nPacked);

    float getTransparency() const { return m_fTransparency; }
    void setTransparency(float fTransparency) { m_fTransparency = fTransparency; }

private:
    SbColor *m_poColor;
    float m_fTransparency = 0.0f;
};
