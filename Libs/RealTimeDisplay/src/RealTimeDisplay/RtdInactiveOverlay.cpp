/*
 * Builds a translucent rectangle and a text as children of one shape set and places both in
 * setRect. The constructor takes its own reference on each child and the destructor drops it, so
 * the member pointers stay valid for the overlay's life.
 */
#include "RealTimeDisplay/RtdInactiveOverlay.h"

#include "Graphics/GfxShKits.h"
#include "Graphics/GfxVwViewer.h"

CRtdInactiveOverlay::CRtdInactiveOverlay(float fDepth, CGfxVwViewer *poViewport)
    : m_poViewport(poViewport), m_fDepth(fDepth)
{
    m_poRect = new CGfxShPolygon;
    m_poRect->ref();
    m_poRect->setLightModel(0);
    m_poRect->setColorPacked(0x00000000u);
    m_poRect->setTransparency(0.3f);
    addChild(m_poRect);
    m_poText = new CGfxShTextAligned;
    m_poText->ref();
    m_poText->setText("INACTIVE");
    m_poText->setLightModel(0);
    m_poText->setColorPacked(0xFFFF0000u);
    addChild(m_poText);
}

CRtdInactiveOverlay::~CRtdInactiveOverlay()
{
    m_poRect->unref();
    m_poText->unref();
}

void CRtdInactiveOverlay::setRect(float x0, float y0, float x1, float y1)
{
    x0 -= 1.0f;
    y0 -= 1.0f;
    // Rectangle and text get different depths, 0.02 and 0.01 below m_fDepth, to keep them from
    // coinciding.
    const float z = m_fDepth - 0.02f;
    if (m_poRect) {
        // The fifth point repeats the first and closes the outline.
        const float aafCorners[5][3]
            = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, {x0, y0, z}};
        m_poRect->setPoints(aafCorners, 5);
    }
    if (!m_poText)
        return;
    // setViewport only stores its pointer, so the text reappears at the next setRect.
    if (!m_poViewport) {
        m_poText->setVisible(false);
        return;
    }
    float fWidth = 0.0f, fHeight = 0.0f;
    CGfxShTextAligned::getSizeInPixels(m_poText, m_poViewport, fWidth, fHeight,
                                       m_poViewport->getWidth(0) / 2.0f,
                                       m_poViewport->getHeight(0) / 2.0f);
    // Centres the text on the widened rectangle: x0 10 (after the shift), x1 110 and width 40 put
    // its left edge at 40.
    m_poText->moveTo(x0 + (x1 - x0) / 2.0f - fWidth / 2.0f, y0 + (y1 - y0) / 2.0f - fHeight / 2.0f,
                     m_fDepth - 0.01f);
    m_poText->setVisible(true);
}
