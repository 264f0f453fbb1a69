/*
 * Draws a legend as a filled rectangle, a frame outline and one child node per row, measured from
 * the box's lower-left corner. relayout must run layoutEntries first, since that sets m_fWidth and
 * m_fHeight, from which updateBackground and updateFrame build their rectangles. Entries sit both
 * in m_vpoEntries, which gives the row order, and in the child list, which owns them, so both must
 * change together. With bRelayout false the old size and positions stay until relayout runs.
 */
#include "Graphics/GclLegend.h"

#include "Graphics/GclLegendEntry.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxVwViewer.h"

#include <algorithm>

CGclLegend::CGclLegend(CGfxVwViewer *poViewer, std::uint32_t nFrameColor,
                       std::uint32_t nBackgroundColor, bool bWithBackground)
    : m_poViewer(poViewer)
{
    if (bWithBackground) {
        m_poBackground = new CGfxShPolygon;
        m_poBackground->setFillMode(0);
        m_poBackground->setColorPacked(nBackgroundColor);
        m_poBackground->setTransparency(m_fBackgroundTransparency);
        addChild(m_poBackground);
    }
    m_poFrame = new CGfxShPolygon;
    m_poFrame->setFillMode(1);
    m_poFrame->setLineWidth(0);
    m_poFrame->setColorPacked(nFrameColor);
    m_poFrame->setTransparency(m_fFrameTransparency);
    addChild(m_poFrame);
    // No rows exist yet, so the box is just margins and borders: 16 wide and 12 high. Virtual
    // calls made from a constructor reach this class's versions, not an override.
    relayout();
}

void CGclLegend::addEntry(CGclLegendEntry *poEntry, bool bRelayout)
{
    if (!poEntry)
        return;
    m_vpoEntries.push_back(poEntry);
    addChild(poEntry);
    if (bRelayout)
        relayout();
}

void CGclLegend::removeAllEntries(bool bRelayout)
{
    // removeChild may destroy the entry, so the pointers left in the vector must not be followed
    // before it is cleared.
    for (CGclLegendEntry *poEntry : m_vpoEntries)
        removeChild(poEntry);
    m_vpoEntries.clear();
    if (bRelayout)
        relayout();
}

void CGclLegend::removeEntry(CGclLegendEntry *poEntry, bool bRelayout)
{
    if (std::find(m_vpoEntries.begin(), m_vpoEntries.end(), poEntry) == m_vpoEntries.end())
        return;
    // The child list is the entry's only owner: keep it alive until the list forgets it.
    poEntry->ref();
    removeChild(poEntry);
    m_vpoEntries.erase(std::remove(m_vpoEntries.begin(), m_vpoEntries.end(), poEntry),
                       m_vpoEntries.end());
    // This may destroy the entry; the caller's pointer is good afterwards only if it holds its own
    // reference.
    poEntry->unref();
    if (bRelayout)
        relayout();
}

void CGclLegend::relayout()
{
    layoutEntries();
    updateBackground();
    updateFrame();
}

// Stacks the rows upwards from the bottom, walking the entries backwards so that the first added
// ends on top. Two one-column entries, both 14 high and 50 and 70 wide, give rows of 12: the last
// added sits at y 6, the first at 19, and the box becomes 86 by 37.
void CGclLegend::layoutEntries()
{
    const float x0 = m_fMarginX + m_fBorder;
    float y = m_fMarginY + m_fBorder;
    float fRowSum = 0.0f;
    float fWidest = 0.0f;
    if (m_poViewer && !m_vpoEntries.empty()) {
        const float fHalfW = m_poViewer->getWidth(0) * 0.5f;
        const float fHalfH = m_poViewer->getHeight(0) * 0.5f;
        for (auto it = m_vpoEntries.rbegin(); it != m_vpoEntries.rend(); ++it) {
            CGclLegendEntry *poEntry = *it;
            // A hidden entry takes no room and keeps its old position.
            if (!poEntry->isVisible())
                continue;
            float x = 0.0f, fRowHeight = 0.0f;
            for (int i = 0; i < poEntry->getColumnCount(); ++i) {
                float w = 0.0f, h = 0.0f;
                poEntry->getColumnSize(w, h, i, m_poViewer, fHalfW, fHalfH);
                poEntry->setColumnPosition(x, 0.0f, 0.0f, i);
                fRowHeight = std::max(fRowHeight, h - 2.0f);
                x += w;
            }
            poEntry->setPosition(x0, y, 0.1f);
            y += fRowHeight + m_fRowSpacing;
            fRowSum += fRowHeight + m_fRowSpacing;
            fWidest = std::max(fWidest, x);
        }
    }
    // Each row added a gap above itself; the top one has no neighbour, so its gap comes off.
    if (fRowSum != 0.0f)
        fRowSum -= m_fRowSpacing;
    m_fWidth = fWidest + 2.0f * m_fMarginX + 2.0f * m_fBorder;
    m_fHeight = 2.0f * m_fMarginY + 2.0f * m_fBorder + fRowSum;
}

void CGclLegend::updateBackground()
{
    if (!m_poBackground)
        return;
    const float aCorners[4][3]
        = {{0, 0, 0}, {m_fWidth, 0, 0}, {m_fWidth, m_fHeight, 0}, {0, m_fHeight, 0}};
    m_poBackground->setPoints(aCorners, 4);
}

void CGclLegend::updateFrame()
{
    const float b = m_fBorder;
    const float aCorners[4][3] = {{b, b, 0.1f},
                                  {m_fWidth - b, b, 0.1f},
                                  {m_fWidth - b, m_fHeight - b, 0.1f},
                                  {b, m_fHeight - b, 0.1f}};
    m_poFrame->setPoints(aCorners, 4);
}

void CGclLegend::setForegroundColor(std::uint32_t nPacked)
{
    m_poFrame->setColorPacked(nPacked);
    // Only entries present now are recoloured; one added later keeps its own text colour.
    for (CGclLegendEntry *poEntry : m_vpoEntries)
        poEntry->setTextColor(nPacked);
}

void CGclLegend::setForegroundColorRGB(float fR, float fG, float fB)
{
    m_poFrame->setColorRGB(fR, fG, fB);
    for (CGclLegendEntry *poEntry : m_vpoEntries)
        poEntry->setTextColorRGB(fR, fG, fB);
}

void CGclLegend::setBackgroundColor(std::uint32_t nPacked)
{
    if (m_poBackground)
        m_poBackground->setColorPacked(nPacked);
}

void CGclLegend::setBackgroundColorRGB(float fR, float fG, float fB)
{
    if (m_poBackground)
        m_poBackground->setColorRGB(fR, fG, fB);
}

void CGclLegend::setBackgroundTransparency(float fTransparency)
{
    if (m_poBackground)
        m_poBackground->setTransparency(fTransparency);
}

void CGclLegend::setFrameVisible(bool bVisible)
{
    m_bFrameVisible = bVisible;
    m_poFrame->setVisible(bVisible);
}

void CGclLegend::setBackgroundVisible(bool bVisible)
{
    m_bBackgroundVisible = bVisible;
    if (m_poBackground)
        m_poBackground->setVisible(bVisible);
}

void CGclLegend::setSpacing(float fBorder, bool bFull)
{
    // The border also enters the box size and the row origin. Going from 2 to 4 in a box 86 wide,
    // the short way only pulls the frame in to x 4 to 82, while a full layout widens the box to 90
    // and moves the rows from x 8 to 10.
    m_fBorder = fBorder;
    if (bFull)
        relayout();
    else
        updateFrame();
}
