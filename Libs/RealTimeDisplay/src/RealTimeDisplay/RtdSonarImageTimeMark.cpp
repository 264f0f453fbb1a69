/*
 * Builds a time mark as a set of five marker points and, when a viewport is given, two text
 * labels. The setters store a value and, if asked, lay the mark out again: a new width goes
 * through updateTicks, which ends in placeLabels, while a new scale, time or date needs
 * placeLabels alone. Label sizes are measured in pixels and divided by the cell scale, so that
 * ticks and labels share grid-cell coordinates.
 */
#include "RealTimeDisplay/RtdSonarImageTimeMark.h"

#include "Graphics/GfxShKits.h"
#include "Graphics/GfxVwViewer.h"

#include <Inventor/nodes/SoMarkerSet.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kTicks = 5;
// Coin's plus sign of 9 x 9 pixels.
constexpr int kPlusMarker = SoMarkerSet::PLUS_9_9;
// The least room between the time and the date written side by side.
constexpr float kLabelGapPixels = 8.0f;

} // namespace

CRtdSonarImageTimeMark::CRtdSonarImageTimeMark(CGfxVwViewer *poViewport) : m_poViewport(poViewport)
{
    setMaterialOverride(true);
    setLightModel(0);
    setLightModelOverride(true);
    setColorPacked(kMarkColor);
    m_poTicks = new CGfxShMarkerSet;
    // This reference keeps the pointer valid until the destructor gives it up; the labels below
    // are held the same way.
    m_poTicks->ref();
    addChild(m_poTicks);
    const int anMarkers[kTicks] = {kPlusMarker, kPlusMarker, kPlusMarker, kPlusMarker, kPlusMarker};
    m_poTicks->setMarkerIndices(anMarkers, kTicks);
    if (m_poViewport) {
        m_poLabels = new CGfxShShapeSet;
        m_poLabels->ref();
        m_poDateLabel = new CGfxShTextAligned;
        m_poDateLabel->ref();
        m_poDateLabel->setText("MM//DD/YY");
        m_poTimeLabel = new CGfxShTextAligned;
        m_poTimeLabel->ref();
        m_poTimeLabel->setText("HH:MM:SS");
        m_poLabels->addChild(m_poDateLabel);
        m_poLabels->addChild(m_poTimeLabel);
        addChild(m_poLabels);
    }
    // Called from the constructor, this runs this class's own updateTicks even if a derived class
    // overrides it.
    updateTicks();
}

CRtdSonarImageTimeMark::~CRtdSonarImageTimeMark()
{
    // The label pointers are null when the mark was made without a viewport.
    for (SoNode *poNode :
         {static_cast<SoNode *>(m_poTimeLabel), static_cast<SoNode *>(m_poDateLabel),
          static_cast<SoNode *>(m_poLabels), static_cast<SoNode *>(m_poTicks)})
        if (poNode)
            poNode->unref();
}

// With bUpdate false the old layout stays, so several values can be set and the last call lays
// them out once.
void CRtdSonarImageTimeMark::setWidth(float fCells, bool bUpdate)
{
    m_fWidth = fCells;
    if (bUpdate)
        updateTicks();
}

// The ticks lie in cell units and stay put; only the labels, whose size in cells depends on the
// scale, have to move.
void CRtdSonarImageTimeMark::setCellScale(float fPixelsPerCell, bool bUpdate)
{
    m_fCellScale = fPixelsPerCell;
    if (bUpdate)
        placeLabels();
}

void CRtdSonarImageTimeMark::setTime(std::uint32_t nMs, bool bUpdate)
{
    if (!m_poTimeLabel)
        return;
    // Fractions of a second are cut off: 3723999 ms becomes 3723 s, shown as 01:02:03. A full day,
    // 86400000 ms, shows 00:00:00 again.
    const std::time_t nSeconds = std::time_t(double(nMs) / 1000.0);
    std::tm oTime{};
    if (gmtime_r(&nSeconds, &oTime))
        std::snprintf(m_acTime, sizeof m_acTime, "%02d:%02d:%02d", oTime.tm_hour, oTime.tm_min,
                      oTime.tm_sec);
    else
        std::snprintf(m_acTime, sizeof m_acTime, "%02d:%02d:%02d", 0, 0, 0);
    m_poTimeLabel->setText(m_acTime);
    if (bUpdate)
        placeLabels();
}

void CRtdSonarImageTimeMark::setDate(std::uint32_t nDate, bool bUpdate)
{
    if (!m_poDateLabel)
        return;
    // 20240315 splits into month 3, day 15 and year 24, written "03/15/24".
    std::snprintf(m_acDate, sizeof m_acDate, "%02u/%02u/%02u", (nDate / 100) % 100, nDate % 100,
                  (nDate / 10000) % 100);
    m_poDateLabel->setText(m_acDate);
    if (bUpdate)
        placeLabels();
}

void CRtdSonarImageTimeMark::updateTicks()
{
    const float w = m_fWidth;
    float aafPoints[kTicks][3];
    for (int i = 0; i < kTicks; ++i) {
        // Each tick is the middle of one fifth of the width: a width of 100 gives 10, 30, 50, 70
        // and 90.
        aafPoints[i][0] = w / 10.0f + float(i) * w / 5.0f;
        aafPoints[i][1] = 0.0f;
        aafPoints[i][2] = 0.0f;
    }
    m_poTicks->setPoints(aafPoints, kTicks);
    placeLabels();
}

void CRtdSonarImageTimeMark::placeLabels()
{
    // Both labels exist only with a viewport, so passing this test also means m_poViewport can be
    // used below.
    if (!m_poTimeLabel || !m_poDateLabel)
        return;
    const float w = m_fWidth;
    // The sizes are divided by the scale, so zero or a negative one counts as 1.
    const float s = m_fCellScale > 0.0f ? m_fCellScale : 1.0f;
    const float fHalfW = m_poViewport->getWidth(0) / 2.0f;
    const float fHalfH = m_poViewport->getHeight(0) / 2.0f;
    float tw = 0.0f, th = 0.0f, dw = 0.0f, dh = 0.0f;
    CGfxShTextAligned::getSizeInPixels(m_poTimeLabel, m_poViewport, tw, th, fHalfW, fHalfH);
    CGfxShTextAligned::getSizeInPixels(m_poDateLabel, m_poViewport, dw, dh, fHalfW, fHalfH);
    // In grid cells from here on.
    tw /= s, th /= s, dw /= s, dh /= s;
    // Centred on the first tick, then kept inside the picture: with w 100 and tw 30 the centred
    // start is -5, which becomes 0.
    const float fTimeX = std::max(0.0f, std::min(w / 10.0f - tw / 2.0f, w - tw));
    float fDateX = w - w / 10.0f - dw / 2.0f;
    // The same numbers for the date give 75, which would end at 105, so it moves back to 70.
    if (fDateX + dw > w)
        fDateX = w - dw;
    const float fGap = kLabelGapPixels / s;
    // With w 60, both labels 30 wide and a scale of 2, the time ends at 30 and the gap adds 4,
    // past the date's start at 30, so they are stacked.
    if (fTimeX + tw + fGap <= fDateX) {
        m_poTimeLabel->setPosition(fTimeX, th, 0.0f);
        m_poDateLabel->setPosition(fDateX, dh, 0.0f);
    } else {
        // A picture too narrow for both side by side: the date stands a line above the
        // time, where it cannot write over it.
        m_poTimeLabel->setPosition(fTimeX, th, 0.0f);
        m_poDateLabel->setPosition(std::max(0.0f, std::min(fTimeX, w - dw)), th + dh, 0.0f);
    }
    // A label wider than the picture would be cut at its edge: it is left out instead.
    m_poTimeLabel->setVisible(tw <= w);
    m_poDateLabel->setVisible(dw <= w);
}
