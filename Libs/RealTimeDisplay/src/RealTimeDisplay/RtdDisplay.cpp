/*
 * Keeps the colours, brightness and active flag a display draws with, and shows or hides the
 * inactive overlay to match. Scheme changes go through the virtual one-colour setters, so a
 * derived class that overrides those is told of each new colour. The log functions swallow their
 * own exceptions, because guarded() calls logException from inside its catch block and is itself
 * noexcept.
 */
#include "RealTimeDisplay/RtdDisplay.h"

#include "RealTimeDisplay/RtdInactiveOverlay.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>

namespace {

// Filled by position, so the field order must match the two sets below and the list in setScheme.
struct SColorSet {
    std::uint32_t nForeground, nBackground, nMargin, nGrid;
};
constexpr SColorSet kSet1{CRtdDisplay::kLightForeground, 0x00000000u, 0x00000000u,
                          CRtdDisplay::kLightGrid};
constexpr SColorSet kSet2{0x17171700u, 0xFFFFFF00u, 0xFFFFFF00u, 0x7F7F7F00u};

log4cplus::Logger &displayLogger()
{
    // Obtained at the first log call rather than at program start, so a failure to get it falls
    // inside the caller's try block.
    static log4cplus::Logger oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("RTDPINGDISP"));
    return oLogger;
}

} // namespace

CRtdDisplay::CRtdDisplay(gcn::ILogger *poLogger) : m_poLogger(poLogger)
{
    // The scene it joins keeps it alive; this reference only covers the time before that.
    m_poOverlay = new CRtdInactiveOverlay(4.0f, nullptr);
    m_poOverlay->ref();
}

CRtdDisplay::~CRtdDisplay()
{
    if (m_poOverlay)
        m_poOverlay->unref();
}

void CRtdDisplay::getColors(std::uint32_t &nForeground, std::uint32_t &nBackground,
                            std::uint32_t &nMargin, std::uint32_t &nGrid) const
{
    nForeground = m_nForeground;
    nBackground = m_nBackground;
    nMargin = m_nMarginColor;
    nGrid = m_nGridColor;
}

void CRtdDisplay::setColors(std::uint32_t nForeground, std::uint32_t nBackground,
                            std::uint32_t nMargin, std::uint32_t nGrid)
{
    // The colours are stored as given and m_fBrightness is left alone, so a later setScheme(0, b)
    // scales them by b over that stored brightness.
    m_nScheme = 5;
    setBackground(nBackground);
    setForeground(nForeground);
    setMarginColor(nMargin);
    setGridColor(nGrid);
}

void CRtdDisplay::setScheme(int nType)
{
    if (nType != 1 && nType != 2)
        return;
    const SColorSet &s = nType == 1 ? kSet1 : kSet2;
    m_nScheme = nType;
    setForeground(s.nForeground);
    setBackground(s.nBackground);
    setMarginColor(s.nMargin);
    setGridColor(s.nGrid);
}

void CRtdDisplay::setScheme(int nType, float fBrightness)
{
    // Written as a negated test because comparisons with NaN are false, which makes NaN land here
    // too.
    if (!(fBrightness > 0.0f) || !std::isfinite(fBrightness)) {
        logWarning(RTD_SITE, "brightness must be a positive number; the scheme is unchanged");
        return;
    }
    m_nScheme = nType;
    // A ratio, since the current colours already carry the old brightness; it must be taken before
    // m_fBrightness is overwritten. Going from 1.0 to 0.5 turns 0xD8 (216) into 108. Truncation
    // makes the way back inexact: 23 becomes 11, then 22.
    float fFactor = fBrightness / m_fBrightness;
    m_fBrightness = fBrightness;
    SColorSet s = kSet1;
    if (nType == 1 || nType == 2) {
        s = nType == 1 ? kSet1 : kSet2;
        fFactor = 1.0f;
    } else if (nType == 0 || nType == 3 || nType == 4) {
        s = {m_nForeground, m_nBackground, m_nMarginColor, m_nGridColor};
    }
    // All four fields are stored before the first setter runs, so an override that reads them
    // never finds a mix of old and new colours.
    m_nForeground = scaleColor(s.nForeground, fFactor);
    m_nBackground = scaleColor(s.nBackground, fFactor);
    m_nMarginColor = scaleColor(s.nMargin, fFactor);
    m_nGridColor = scaleColor(s.nGrid, fFactor);
    setForeground(m_nForeground);
    setBackground(m_nBackground);
    setMarginColor(m_nMarginColor);
    setGridColor(m_nGridColor);
}

std::uint32_t CRtdDisplay::scaleColor(std::uint32_t nColor, float fFactor)
{
    std::uint32_t nOut = 0;
    // Visits shifts 24, 16 and 8 only, which leaves the low byte 0.
    for (int nShift = 24; nShift >= 8; nShift -= 8) {
        // With factor 2, 0xD8 gives 432 and is held at 0xFF. NaN and negative products become 0,
        // as converting them to an unsigned integer would be undefined.
        const float fByte = float((nColor >> nShift) & 0xFFu) * fFactor;
        // Saturated: a brighter colour must never wrap round to a darker one.
        const std::uint32_t nByte
            = !(fByte > 0.0f) ? 0u : (fByte >= 255.0f ? 0xFFu : std::uint32_t(fByte));
        nOut |= nByte << nShift;
    }
    return nOut;
}

void CRtdDisplay::setWindowRegion(unsigned x, unsigned y, unsigned nWidth, unsigned nHeight)
{
    if (m_poOverlay)
        m_poOverlay->setRect(float(x), float(y), float(x + nWidth), float(y + nHeight));
}

void CRtdDisplay::setActive()
{
    m_bActive = true;
    if (m_poOverlay)
        m_poOverlay->setVisible(false);
}

void CRtdDisplay::setInactive()
{
    m_bActive = false;
    if (m_poOverlay)
        m_poOverlay->setVisible(true);
}

void CRtdDisplay::logException(const SRtdSite &oSite) noexcept
{
    try {
        displayLogger().log(log4cplus::WARN_LOG_LEVEL, LOG4CPLUS_TEXT("***EXCEPTION***"),
                            oSite.szFile, oSite.nLine, oSite.szFunc);
    } catch (...) {
        // A failing log must not turn a caught exception into an escaping one.
    }
}

void CRtdDisplay::logRenderError(const char *szText) noexcept
{
    try {
        // The macro records this line as the place of the error, since no site is passed in.
        LOG4CPLUS_ERROR(displayLogger(), LOG4CPLUS_C_STR_TO_TSTRING(szText ? szText : ""));
    } catch (...) {}
}

void CRtdDisplay::logWarning(const SRtdSite &oSite, const char *szText) noexcept
{
    try {
        // Calls log() directly so that the entry carries the caller's file and line instead of
        // this one's.
        displayLogger().log(log4cplus::WARN_LOG_LEVEL,
                            LOG4CPLUS_C_STR_TO_TSTRING(szText ? szText : ""), oSite.szFile,
                            oSite.nLine, oSite.szFunc);
    } catch (...) {}
}
