/*
 * Draws a colour bar with a frame, up to four value labels and an optional title. The bar and
 * frame are built once as a mesh of unit height and then sized by scaling, while colours, texts
 * and positions are recomputed separately. Setters record what went stale in m_nDirty, and
 * updateNow() carries out the pending work and clears the flags. Labels exist only when a viewer
 * was given, because their pixel size is measured against it.
 */
#include "Graphics/GclColorScale.h"

#include "Graphics/GclClampToInt.h"
#include "Graphics/GfxSbColorMap.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxVwViewer.h"
#include "Platform/CLocale.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

void CGclColorScale::formatValue(char *szBuffer, std::size_t nSize, float v, int nDecimals)
{
    // Chart labels read the same whatever the operator's locale.
    const platform::CCLocaleScope oCLocale;
    // Zero decimals cuts towards zero, so 2.7 reads "2"; 1 to 7 give that many decimals, and any
    // other count gives two.
    if (nDecimals == 0)
        std::snprintf(szBuffer, nSize, "%d", gcl::clampToInt(double(v)));
    else if (nDecimals >= 1 && nDecimals <= 7)
        std::snprintf(szBuffer, nSize, "%.*f", nDecimals, double(v));
    else
        std::snprintf(szBuffer, nSize, "%.2f", double(v));
}

CGclColorScale::CGclColorScale(int, CGfxVwViewer *poViewer)
    : m_poBar(new CGfxShQuadMesh), m_poFrame(new CGfxShLineSet), m_poViewer(poViewer)
{
    setMaterialOverride(false);
    setLightModel(0);
    setLightModelOverride(true);
    m_poBar->setFillMode(0);
    m_poBar->setLightModel(0);
    addChild(m_poBar);
    m_poFrame->setLightModel(0);
    m_poFrame->setColorPacked(m_nForeground);
    m_poFrame->setVisible(true);
    addChild(m_poFrame);
    if (poViewer) {
        m_poLabelSet = new CGfxShShapeSet;
        m_poLabelSet->setMaterialOverride(true);
        m_poLabelSet->setLightModelOverride(true);
        m_poLabelSet->setLightModel(0);
        m_poLabelSet->setColorPacked(m_nForeground);
        addChild(m_poLabelSet);
        setLabelCount(2);
    }
    // The geometry is built right here, which is why kGeometry is absent from the flags set next;
    // the rest waits for the first update.
    buildBar();
    m_nDirty = kScale | kPositions | kColors | kTexts;
}

CGclColorScale::~CGclColorScale() { releaseLabels(); }

void CGclColorScale::releaseLabels()
{
    for (CGfxShTextAligned *&poLabel : m_apoLabels) {
        if (!poLabel)
            continue;
        // Taken out of the scene first; the reference from setLabelCount() keeps the label alive
        // until the unref() below.
        if (m_poLabelSet)
            m_poLabelSet->removeChild(poLabel);
        poLabel->unref();
        poLabel = nullptr;
    }
    m_nLabels = 0;
}

CGfxShTextAligned *CGclColorScale::getLabel(int nIndex) const
{
    return nIndex >= 0 && nIndex < 4 ? m_apoLabels[nIndex] : nullptr;
}

const char *CGclColorScale::getLabelText(int nIndex) const
{
    // Bounded by the labels in use, not the four slots, so a text left from a larger count is not
    // returned.
    return nIndex >= 0 && nIndex < m_nLabels ? m_aszTexts[nIndex] : "";
}

// The order matters: texts are written before positions are worked out, because placement measures
// the label's current text. Calling this directly leaves m_nDirty as it is.
void CGclColorScale::update(unsigned int nFlags)
{
    if (nFlags & kGeometry)
        buildBar();
    if (nFlags & kScale)
        scaleBar();
    if (nFlags & kColors)
        colourBar();
    if (nFlags & kTexts)
        updateLabelTexts();
    if (nFlags & kPositions) {
        placeLabels();
        placeTitle();
    }
}

void CGclColorScale::updateNow()
{
    update(m_nDirty);
    m_nDirty = 0;
}

void CGclColorScale::buildBar()
{
    std::vector<float> aPoints;
    aPoints.reserve(2 * kColumns * 3);
    for (int nRow = 0; nRow < 2; ++nRow) {
        // The upper row comes first, then the lower, and colourBar() indexes its colours in the
        // same order. The bar lies at z -1, apart from the frame at 0.
        for (int i = 0; i < kColumns; ++i)
            aPoints.insert(aPoints.end(), {float(i), nRow == 0 ? 1.0f : 0.0f, -1.0f});
    }
    m_poBar->setPoints(reinterpret_cast<const float(*)[3]>(aPoints.data()), 2 * kColumns, kColumns,
                       2);
    const float fEnd = float(kColumns - 1);
    // The first corner is repeated at the end to close the outline.
    const float aFrame[5][3] = {{0, 1, 0}, {fEnd, 1, 0}, {fEnd, 0, 0}, {0, 0, 0}, {0, 1, 0}};
    m_poFrame->setPoints(aFrame, 5);
}

void CGclColorScale::scaleBar()
{
    // The mesh is kColumns - 1 units long, so this stretches it to the length less the label
    // space: a length of 200 with 32 reserved leaves a bar of 168.
    const float fX = (m_fLength - m_fLabelSpace) / float(kColumns - 1);
    m_poBar->setScale(fX, m_fThickness, 1.0f);
    m_poFrame->setScale(fX, m_fThickness, 1.0f);
}

void CGclColorScale::colourBar()
{
    // A holder takes precedence and is read anew at each recolouring, so its owner can swap the
    // map. If it holds null, the bar takes the fixed colour; m_poColorMap is not consulted.
    CGfxSbColorMap *poMap = m_ppoColorMapHolder ? *m_ppoColorMapHolder : m_poColorMap;
    if (!poMap) {
        m_poBar->setColorPacked(m_nFixedColor);
        return;
    }
    const float fFixedR = float((m_nFixedColor >> 24) & 0xFF) / 255.0f;
    const float fFixedG = float((m_nFixedColor >> 16) & 0xFF) / 255.0f;
    const float fFixedB = float((m_nFixedColor >> 8) & 0xFF) / 255.0f;
    std::vector<float> aColors(std::size_t(2 * kColumns * 3));
    for (int i = 0; i < kColumns; ++i) {
        // Each column starts from the fixed colour, which stays in single-colour mode 1 and
        // wherever getColor() writes nothing.
        float r = fFixedR, g = fFixedG, b = fFixedB;
        if (m_nSingleColorMode != 1)
            (void)poMap->getColor(m_fMin + (m_fMax - m_fMin) / float(kColumns - 1) * float(i), r, g,
                                  b, false);
        // Both vertices of a column get the same colour, so it varies only along the length.
        for (int nRow = 0; nRow < 2; ++nRow) {
            float *p = &aColors[std::size_t((nRow * kColumns + i) * 3)];
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
    m_poBar->setColors(reinterpret_cast<const float(*)[3]>(aColors.data()), 2 * kColumns, false);
}

void CGclColorScale::updateLabelTexts()
{
    if (!m_bLabelsReady)
        return;
    const float afValues[4] = {m_fMin, m_fMax, m_fThirdValue, m_fFourthValue};
    for (int i = 0; i < m_nLabels; ++i) {
        // Only the printed figure is divided by the factor; colour lookup uses the raw range. With
        // a factor of 1000, a range end of 5000 prints as 5.
        formatValue(m_aszTexts[i], sizeof m_aszTexts[i], afValues[i] / m_fScaleFactor, m_nDecimals);
        m_apoLabels[i]->setText(m_aszTexts[i]);
    }
}

void CGclColorScale::placeLabels()
{
    if (!m_bLabelsReady)
        return;
    // The viewer cannot be null here: labels are ready only with a label set, which the
    // constructor makes only for a viewer.
    const float fHalfW = m_poViewer->getWidth(0) * 0.5f;
    const float fHalfH = m_poViewer->getHeight(0) * 0.5f;
    const float L = m_fLength, S = m_fLabelSpace, T = m_fThickness;
    for (int i = 0; i < m_nLabels; ++i) {
        float w = 0.0f, h = 0.0f;
        CGfxShTextAligned::getSizeInPixels(m_apoLabels[i], m_poViewer, w, h, fHalfW, fHalfH);
        switch (i) {
        case 0:
            m_apoLabels[i]->setPosition(0.0f, -(h + 1.0f), 0.0f);
            break;
        case 1:
            // Right-aligned with the bar's end: length 200, no label space and a text 30 wide give
            // x = 170.
            m_apoLabels[i]->setPosition(L - S - w, -(h + 1.0f), 0.0f);
            break;
        case 2:
            // This label and the next stand 2 pixels beyond the bar's end, one at its foot and one
            // near its top.
            m_apoLabels[i]->setPosition(L - S + 2.0f, -1.0f, 0.0f);
            break;
        default:
            m_apoLabels[i]->setPosition(L - S + 2.0f, T - h + 3.0f, 0.0f);
        }
    }
}

void CGclColorScale::placeTitle()
{
    if (!m_poTitle || m_sTitle.empty() || !m_poViewer)
        return;
    float w = 0.0f, h = 0.0f;
    CGfxShTextAligned::getSizeInPixels(m_poTitle, m_poViewer, w, h, m_poViewer->getWidth(0) * 0.5f,
                                       m_poViewer->getHeight(0) * 0.5f);
    // Centred on the whole length, label space included: a title 40 wide on a length of 200 starts
    // at 80.
    m_poTitle->setPosition(m_fLength / 2 - w / 2, -(h + 1.0f), 0.0f);
}

void CGclColorScale::setLabelCount(int n)
{
    // The old labels must go first, since the loop below overwrites their slots.
    releaseLabels();
    m_nLabelCount = n;
    m_bLabelsReady = m_poLabelSet != nullptr;
    // At most four labels are made whatever n asks for, and none without a label set;
    // m_nLabelCount still keeps the number asked for.
    const int nMake = m_poLabelSet ? std::max(0, std::min(n, 4)) : 0;
    for (int i = 0; i < nMake; ++i) {
        m_apoLabels[i] = new CGfxShTextAligned;
        m_apoLabels[i]->ref();
        m_aszTexts[i][0] = '\0';
        m_apoLabels[i]->setText("");
        m_poLabelSet->addChild(m_apoLabels[i]);
    }
    m_nLabels = nMake;
    // Room beside the bar is reserved only for a count of exactly 4, and it shortens the bar,
    // hence kScale among the flags.
    m_fLabelSpace = n == 4 ? 32.0f : 0.0f;
    m_nDirty |= kScale | kPositions | kTexts;
}

void CGclColorScale::setColorMap(CGfxSbColorMap *poMap, bool bNow)
{
    m_poColorMap = poMap;
    m_nDirty |= kColors;
    // updateNow() handles everything pending, so several setters can be called with false and the
    // last one with true.
    if (bNow)
        updateNow();
}

void CGclColorScale::setValueRange(float fMin, float fMax, bool bNow)
{
    m_fMin = fMin;
    m_fMax = fMax;
    // Positions go stale too, because new figures can change the width by which the labels are
    // aligned.
    m_nDirty |= kPositions | kColors | kTexts;
    if (bNow)
        updateNow();
}

void CGclColorScale::setFixedColor(std::uint32_t nPacked, bool bNow)
{
    m_nFixedColor = nPacked;
    m_nDirty |= kColors;
    if (bNow)
        updateNow();
}

void CGclColorScale::setSingleColorMode(int nMode, bool bNow)
{
    m_nSingleColorMode = nMode;
    m_nDirty |= kColors;
    if (bNow)
        updateNow();
}

void CGclColorScale::setThickness(float fThickness, bool bNow)
{
    m_fThickness = fThickness;
    // The fourth label's height depends on the thickness, so the labels are placed again as well.
    m_nDirty |= kScale | kPositions;
    if (bNow)
        updateNow();
}

void CGclColorScale::setLength(float fLength, bool bNow)
{
    m_fLength = fLength;
    m_nDirty |= kScale | kPositions;
    if (bNow)
        updateNow();
}

void CGclColorScale::setTitle(const char *szTitle, bool bNow)
{
    m_sTitle.clear();
    if (szTitle && *szTitle) {
        m_sTitle = szTitle;
        // The title node is made at the first non-empty title and then kept; a null or empty title
        // only blanks its text, and placeTitle() skips it.
        if (!m_poTitle) {
            m_poTitle = new CGfxShTextAligned;
            m_poTitle->setColorPacked(m_nForeground);
            addChild(m_poTitle);
        }
    }
    if (m_poTitle)
        m_poTitle->setText(m_sTitle.c_str());
    m_nDirty |= kPositions;
    if (bNow)
        updateNow();
}

void CGclColorScale::setForegroundColor(std::uint32_t nPacked)
{
    // Kept for a title created later; what already exists is recoloured at once, with no flag to
    // set.
    m_nForeground = nPacked;
    m_poFrame->setColorPacked(nPacked);
    if (m_poLabelSet)
        m_poLabelSet->setColorPacked(nPacked);
    if (m_poTitle)
        m_poTitle->setColorPacked(nPacked);
}

void CGclColorScale::setFrameVisible(bool bVisible) { m_poFrame->setVisible(bVisible); }
