#pragma once

#include "RealTimeDisplay/RtdGuard.h"

#include <cstdint>

namespace gcn {
class ILogger;
}
class CRtdInactiveOverlay;

// The part every real-time display shares, joined (as the first base) with the chart view
// that draws: colour scheme and brightness, the "INACTIVE" banner and the update protocol.
// Colours are packed 0xRRGGBBAA with the alpha byte 0. A display is driven on the GUI
// thread only; update(false) decodes the newest record once, by the display's consumer
// bit, and answers whether the widget must repaint.
class CRtdDisplay
{
public:
    static constexpr std::uint32_t kLightForeground = 0xD8D8D800u;
    static constexpr std::uint32_t kLightGrid = 0xF0F0F000u;
    // The grid lines' stipple: dotted.
    static constexpr std::uint16_t kGridPattern = 0xAAAA;

    explicit CRtdDisplay(gcn::ILogger *poLogger);
    virtual ~CRtdDisplay();
    CRtdDisplay(const CRtdDisplay &) = delete;
    CRtdDisplay &operator=(const CRtdDisplay &) = delete;

    virtual void getColors(std::uint32_t &nForeground, std::uint32_t &nBackground,
                           std::uint32_t &nMargin, std::uint32_t &nGrid) const;
    virtual int getScheme() const { return m_nScheme; }
    // Custom colours: scheme code 5.
    virtual void setColors(std::uint32_t nForeground, std::uint32_t nBackground,
                           std::uint32_t nMargin, std::uint32_t nGrid);
    // Set 1 (light on dark) or 2 (dark on light); any other code changes nothing.
    virtual void setScheme(int nType);
    // Rescales the colours by brightness over the stored brightness (codes 0, 3 and 4 scale
    // the current colours, 1 and 2 take their set unscaled, others set 1 scaled). A
    // brightness that is not a positive number is refused: it would divide the next call.
    virtual void setScheme(int nType, float fBrightness);
    virtual void render() {}
    virtual void setWindowRegion(unsigned x, unsigned y, unsigned nWidth, unsigned nHeight);
    virtual bool update(bool bForce)
    {
        (void)bForce;
        return false;
    }
    virtual bool isActive() const { return m_bActive; }
    virtual void setActive();
    virtual void setInactive();
    virtual std::uint32_t getForeground() const { return m_nForeground; }
    virtual void setForeground(std::uint32_t nColor) { m_nForeground = nColor; }
    virtual std::uint32_t getBackground() const { return m_nBackground; }
    virtual void setBackground(std::uint32_t nColor) { m_nBackground = nColor; }
    virtual std::uint32_t getMarginColor() const { return m_nMarginColor; }
    virtual void setMarginColor(std::uint32_t nColor) { m_nMarginColor = nColor; }
    virtual std::uint32_t getGridColor() const { return m_nGridColor; }
    virtual void setGridColor(std::uint32_t nColor) { m_nGridColor = nColor; }
    virtual CRtdInactiveOverlay *getOverlay() const { return m_poOverlay; }

    float getBrightness() const { return m_fBrightness; }
    std::uint32_t getConsumerBit() const { return m_nConsumerBit; }
    gcn::ILogger *getLogger() const { return m_poLogger; }

    // Red, green and blue each times the factor, truncated and saturated at 0xFF; alpha 0.
    static std::uint32_t scaleColor(std::uint32_t nColor, float fFactor);

    // Writes "***EXCEPTION***" at WARN to "RTDPINGDISP", with the site.
    static void logException(const SRtdSite &oSite) noexcept;
    // Writes a render failure at ERROR to "RTDPINGDISP".
    static void logRenderError(const char *szText) noexcept;
    // Writes a warning to "RTDPINGDISP".
    static void logWarning(const SRtdSite &oSite, const char *szText) noexcept;

    // Runs f under the update path's catch-all handler; false when it threw.
    template <typename F>
    static bool guarded(const SRtdSite &oSite, F &&f) noexcept
    {
        try {
            f();
            return true;
        } catch (...) {
            logException(oSite);
        }
        return false;
    }

protected:
    // Decodes the decoder's newest record by this display's consumer bit for every head, each
    // step under the catch-all handler with the caller's site, and hands it to fStore; nothing
    // when no record is new. True when a record was decoded.
    template <typename TDecoder, typename FStore>
    bool decodeNewest(const SRtdSite &oSite, TDecoder &oDecoder, FStore &&fStore)
    {
        constexpr std::uint32_t kEveryHead = 0xFFFFFFFFu;
        bool bDirty = false;
        if (!guarded(oSite, [&] { bDirty = oDecoder.isDirty(m_nConsumerBit, kEveryHead); })
            || !bDirty)
            return false;
        bool bResult = false;
        guarded(oSite, [&] { bResult = oDecoder.decode(m_nConsumerBit, kEveryHead); });
        guarded(oSite, [&] { oDecoder.dump(); });
        if (bResult)
            guarded(oSite, fStore);
        return bResult;
    }

    gcn::ILogger *m_poLogger;
    CRtdInactiveOverlay *m_poOverlay = nullptr;
    bool m_bActive = false;
    std::uint32_t m_nConsumerBit = 0;
    int m_nScheme = 1;
    std::uint32_t m_nForeground = kLightForeground;
    std::uint32_t m_nBackground = 0x00000000u;
    std::uint32_t m_nMarginColor = 0x00000000u;
    std::uint32_t m_nGridColor = kLightGrid;
    float m_fBrightness = 1.0f;
};
