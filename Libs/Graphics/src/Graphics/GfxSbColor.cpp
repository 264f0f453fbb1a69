/*
 * Wraps a heap-allocated Coin colour together with a transparency. The other constructors delegate
 * to the default one, which makes the triple, and every access to the triple checks the pointer
 * first, so a failed allocation gives black instead of a crash.
 */
#include "Graphics/GfxSbColor.h"

#include <Inventor/SbColor.h>

#include <new>

CGfxSbColor::CGfxSbColor() : m_poColor(new (std::nothrow) SbColor(0.0f, 0.0f, 0.0f)) {}

CGfxSbColor::CGfxSbColor(unsigned int nPacked) : CGfxSbColor() { setPackedValue(nPacked); }

// The delegated constructor gives the copy a triple of its own before the assignment fills it;
// sharing the pointer would make both destructors delete it.
CGfxSbColor::CGfxSbColor(const CGfxSbColor &oOther) : CGfxSbColor() { *this = oOther; }

CGfxSbColor &CGfxSbColor::operator=(const CGfxSbColor &oOther)
{
    if (this != &oOther) {
        // The triple is copied by value, so each object keeps its own allocation; the transparency
        // is copied even when a triple is absent.
        if (m_poColor && oOther.m_poColor)
            *m_poColor = *oOther.m_poColor;
        m_fTransparency = oOther.m_fTransparency;
    }
    return *this;
}

CGfxSbColor::~CGfxSbColor() { delete m_poColor; }

float CGfxSbColor::getRed() const { return m_poColor ? (*m_poColor)[0] : 0.0f; }
float CGfxSbColor::getGreen() const { return m_poColor ? (*m_poColor)[1] : 0.0f; }
float CGfxSbColor::getBlue() const { return m_poColor ? (*m_poColor)[2] : 0.0f; }

void CGfxSbColor::getRGB(float &fRed, float &fGreen, float &fBlue) const
{
    fRed = getRed();
    fGreen = getGreen();
    fBlue = getBlue();
}

void CGfxSbColor::setRGB(float fRed, float fGreen, float fBlue)
{
    if (m_poColor)
        m_poColor->setValue(fRed, fGreen, fBlue);
}

void CGfxSbColor::getHSV(float &fHue, float &fSat, float &fVal) const
{
    if (m_poColor) {
        m_poColor->getHSVValue(fHue, fSat, fVal);
    } else {
        fHue = fSat = fVal = 0.0f;
    }
}

void CGfxSbColor::setHSV(float fHue, float fSat, float fVal)
{
    if (m_poColor)
        m_poColor->setHSVValue(fHue, fSat, fVal);
}

void CGfxSbColor::getPackedValue(unsigned int &nPacked) const
{
    nPacked = m_poColor ? m_poColor->getPackedValue(m_fTransparency) : 0u;
}

void CGfxSbColor::setPackedValue(unsigned int nPacked)
{
    // Coin writes the transparency through its reference argument: 0xFF000080 gives red with 1 -
    // 128/255, about 0.498.
    if (m_poColor)
        m_poColor->setPackedValue(nPacked, m_fTransparency);
}
