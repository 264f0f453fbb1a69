#pragma once

#include "Graphics/GfxShShapeSet.h"

class CGfxShPolygon;
class CGfxShTextAligned;
class CGfxVwViewer;

// The "INACTIVE" banner: a shaded black rectangle over a display's region with the word in
// yellow at its centre, drawn at a fixed depth in front of the chart. The set's visibility
// shows or hides both.
class CRtdInactiveOverlay : public CGfxShShapeSet
{
public:
    CRtdInactiveOverlay(float fDepth, CGfxVwViewer *poViewport);

    // Corners (x0, y0) and (x1, y1) in pixels; the rectangle starts one pixel before x0, y0.
    // Without a viewport the text cannot be measured and stays hidden.
    void setRect(float x0, float y0, float x1, float y1);
    void setViewport(CGfxVwViewer *poViewport) { m_poViewport = poViewport; }
    CGfxVwViewer *getViewport() const { return m_poViewport; }
    CGfxShPolygon *getRectangle() const { return m_poRect; }
    CGfxShTextAligned *getText() const { return m_poText; }
    float getDepth() const { return m_fDepth; }

protected:
    ~CRtdInactiveOverlay() override;

private:
    CGfxVwViewer *m_poViewport;
    CGfxShPolygon *m_poRect = nullptr;
    CGfxShTextAligned *m_poText = nullptr;
    float m_fDepth;
};
