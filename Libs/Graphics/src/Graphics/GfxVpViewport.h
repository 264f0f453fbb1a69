#pragma once

#include "Graphics/GfxSbColor.h"
#include "Graphics/GfxSbRegion.h"

#include <memory>

// A rectangle of an OpenGL window in which a scene is drawn. The window region is the
// rectangle the viewport lays itself out in (the whole window, or the parent's rectangle);
// the placement is the viewport's share of it as fractions (y grows upwards).
class CGfxVpViewport
{
public:
    CGfxVpViewport() = default;
    CGfxVpViewport(const CGfxVpViewport &) = delete;
    CGfxVpViewport &operator=(const CGfxVpViewport &) = delete;

    virtual void applyBackground() {}
    virtual ~CGfxVpViewport() = default;
    virtual bool isMultiple() const = 0;
    // Lays the viewport out in a window region of w x h pixels at (x, y); a zero size
    // changes nothing.
    virtual void setWindowRegion(int x, int y, int w, int h);
    virtual void onClearTimer() {}
    virtual void clear(bool bScissor) = 0;
    // Draws into the current OpenGL context.
    virtual void render() = 0;
    virtual void attachObject(void *) {}
    virtual void configureObject(void *) {}
    // Brings the content up to date; true when a repaint is due.
    virtual bool refresh(bool bForce)
    {
        (void)bForce;
        return false;
    }
    // The viewport's OpenGL context is going away (it must be current).
    virtual void releaseGLContext() {}
    // The smallest window, in device pixels, in which the picture still reads: a square of
    // nMinPlot pixels, to which a chart adds its margins and legends.
    virtual void getMinimumViewSize(int nMinPlot, int &nWidth, int &nHeight) const
    {
        nWidth = nMinPlot;
        nHeight = nMinPlot;
    }
    // Expires when the viewport is destroyed: a widget showing it may outlive it.
    std::weak_ptr<const void> lifetime() const { return m_pLifetime; }

    // Mode 0: pixels (rounded, halves up); mode 1: fraction of the window region; else -1.
    float getWidth(int nMode) const;
    float getHeight(int nMode) const;
    // Mode 0: pixel offset inside the window region; mode 1: the placement's corner.
    // False (and 0, 0) for another mode.
    bool getOrigin(int nMode, float &fX, float &fY) const;
    void setSubViewport(bool bSub) { m_bSubViewport = bSub; }
    bool isSubViewport() const { return m_bSubViewport; }

    const CGfxSbPixelRegion &getWindowRegion() const { return m_oWindowRegion; }
    const CGfxSbNormRegion &getPlacement() const { return m_oPlacement; }
    void setPlacement(const CGfxSbNormRegion &oPlacement) { m_oPlacement = oPlacement; }
    void setKeepPixelWidth(bool bKeep) { m_bKeepPixelWidth = bKeep; }
    void setKeepPixelHeight(bool bKeep) { m_bKeepPixelHeight = bKeep; }
    void setKeepPixelPosition(bool bKeep) { m_bKeepPixelPosition = bKeep; }
    // 0 lower left, 1 lower right, 2 upper left, 3 upper right.
    void setAnchorCorner(int nCorner) { m_nAnchorCorner = nCorner; }
    void setClearColor(bool bClear) { m_bClearColor = bClear; }
    bool getClearColor() const { return m_bClearColor; }
    void setClearDepth(bool bClear) { m_bClearDepth = bClear; }
    bool getClearDepth() const { return m_bClearDepth; }
    const CGfxSbColor &getBackground() const { return m_oBackground; }
    void setBackground(const CGfxSbColor &oColor) { m_oBackground = oColor; }

protected:
    // The pixel rectangle inside the window region (offset and size), rounded.
    int pixelOffsetX() const;
    int pixelOffsetY() const;
    int pixelWidth() const;
    int pixelHeight() const;

    CGfxSbPixelRegion m_oWindowRegion{0, 0, 500, 500};
    CGfxSbNormRegion m_oPlacement{0.0f, 0.0f, 1.0f, 1.0f};
    bool m_bKeepPixelWidth = false;
    bool m_bKeepPixelHeight = false;
    int m_nAnchorCorner = 0;
    bool m_bKeepPixelPosition = false;
    bool m_bSubViewport = false;
    bool m_bClearColor = true;
    bool m_bClearDepth = true;
    CGfxSbColor m_oBackground{0x000000FFu};

private:
    std::shared_ptr<const void> m_pLifetime = std::make_shared<char>();
};
