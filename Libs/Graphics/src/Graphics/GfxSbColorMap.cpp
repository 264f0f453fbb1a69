/*
 * Unpacks the colour of a map's override ranges and gives bounds-checked access to them.
 */
#include "Graphics/GfxSbColorMap.h"

#include "Graphics/GfxSbColor.h"

// With nPacked 0xFF800000 red is 1, green 128/255 or about 0.502, and blue 0.
CGfxSbColorMapRange::CGfxSbColorMapRange(float fMin, float fMax, unsigned int nPacked,
                                         int nUserValue, bool bClosed)
    : m_fMin(fMin), m_fMax(fMax), m_bClosed(bClosed),
      m_fRed(static_cast<float>((nPacked >> 24) & 0xFFu) / 255.0f),
      m_fGreen(static_cast<float>((nPacked >> 16) & 0xFFu) / 255.0f),
      m_fBlue(static_cast<float>((nPacked >> 8) & 0xFFu) / 255.0f), m_nUserValue(nUserValue)
{}

void CGfxSbColorMapRange::getColor(CGfxSbColor &oColor) const
{
    oColor.setRGB(m_fRed, m_fGreen, m_fBlue);
}

CGfxSbColorMapRange *CGfxSbColorMap::getRangeAt(int i)
{
    // The pointer refers into the vector, so a later addRange may invalidate it.
    if (i < 0 || i >= getNumRanges())
        return nullptr;
    return &m_oRanges[static_cast<size_t>(i)];
}
