#pragma once

#include "Graphics/GfxShShapeSet.h"

#include <cstdint>
#include <vector>

class CGclLegendEntry;
class CGfxShPolygon;
class CGfxVwViewer;

// A framed box of legend rows in a chart's annotation viewport. It sizes itself from its
// visible entries, the first added on top; its lower-left corner is its position.
class CGclLegend : public CGfxShShapeSet
{
public:
    CGclLegend(CGfxVwViewer *poViewer, std::uint32_t nFrameColor, std::uint32_t nBackgroundColor,
               bool bWithBackground);

    virtual void addEntry(CGclLegendEntry *poEntry, bool bRelayout);
    virtual void removeAllEntries(bool bRelayout);
    virtual void removeEntry(CGclLegendEntry *poEntry, bool bRelayout);
    virtual void relayout();
    virtual void layoutEntries();
    virtual void updateBackground();
    virtual void updateFrame();

    void setForegroundColor(std::uint32_t nPacked);
    void setForegroundColorRGB(float fR, float fG, float fB);
    void setBackgroundColor(std::uint32_t nPacked);
    void setBackgroundColorRGB(float fR, float fG, float fB);
    void setBackgroundTransparency(float fTransparency);
    void setFrameVisible(bool bVisible);
    void setBackgroundVisible(bool bVisible);
    // The frame's inset; bFull lays the entries out again, else only the frame moves.
    void setSpacing(float fBorder, bool bFull);

    float getWidth() const { return m_fWidth; }
    float getHeight() const { return m_fHeight; }
    const std::vector<CGclLegendEntry *> &getEntries() const { return m_vpoEntries; }
    CGfxShPolygon *getFrame() const { return m_poFrame; }
    CGfxShPolygon *getBackground() const { return m_poBackground; }

protected:
    ~CGclLegend() override = default;

private:
    CGfxVwViewer *m_poViewer;
    bool m_bFrameVisible = true;
    bool m_bBackgroundVisible = true;
    float m_fBorder = 2.0f;
    float m_fHeight = 100.0f;
    float m_fWidth = 200.0f;
    float m_fBackgroundTransparency = 0.25f;
    float m_fFrameTransparency = 0.0f;
    float m_fMarginX = 6.0f;
    float m_fMarginY = 4.0f;
    float m_fRowSpacing = 1.0f;
    CGfxShPolygon *m_poBackground = nullptr;
    CGfxShPolygon *m_poFrame = nullptr;
    std::vector<CGclLegendEntry *> m_vpoEntries;
};
