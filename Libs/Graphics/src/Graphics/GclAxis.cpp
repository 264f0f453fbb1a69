#include "Graphics/GclAxis.h"

#include "Graphics/GclClampToInt.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxVwViewer.h"
#include "Platform/CLocale.h"

#include <Inventor/nodes/SoText2.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
// Pixels kept between a label moved in from an end and the view's side.
constexpr float kViewSideRoom = 2.0f;

// The UTC broken-down time of v seconds; false when v is no representable time.
bool utcTime(double v, std::tm &oTime)
{
    // Beyond a few hundred million years gmtime's year overflows anyway.
    const double kLimit = 1e16;
    if (!std::isfinite(v) || v > kLimit || v < -kLimit)
        return false;
    const std::time_t t = std::time_t(std::int64_t(v));
    return gmtime_r(&t, &oTime) != nullptr;
}
} // namespace

void CGclAxis::formatLabel(char *szBuffer, std::size_t nSize, float v, int nFormat)
{
    // Chart labels read the same whatever the operator's locale.
    const platform::CCLocaleScope oCLocale;
    // A number the label cannot write whole (beyond an int, or more digits than the label
    // holds) is written with its exponent: clamped or cut, every tick of a range far out
    // would read the same made-up figure.
    const auto writeExponent = [&] { std::snprintf(szBuffer, nSize, "%.6g", double(v)); };
    switch (nFormat) {
    case 1:
    case 2:
    case 3:
        if (std::snprintf(szBuffer, nSize, "%.*f", nFormat, double(v)) >= int(nSize))
            writeExponent();
        return;
    case 4:
    case 5: {
        std::tm oTime{};
        int nMillis = 0;
        if (utcTime(double(v), oTime)) {
            nMillis = int(std::fmod(std::trunc(double(v) * 1000.0), 1000.0));
        } else {
            oTime = std::tm{};
        }
        if (nFormat == 4)
            std::snprintf(szBuffer, nSize, "%02d:%02d:%02d", oTime.tm_hour, oTime.tm_min,
                          oTime.tm_sec);
        else
            std::snprintf(szBuffer, nSize, "%02d:%02d:%02d.%03d", oTime.tm_hour, oTime.tm_min,
                          oTime.tm_sec, nMillis);
        return;
    }
    default:
        if (std::fabs(double(v)) >= 2147483648.0)
            writeExponent();
        else
            std::snprintf(szBuffer, nSize, "%d", gcl::clampToInt(double(v)));
    }
}

CGclAxis::CGclAxis(int nOrientation, CGfxVwViewer *poAnnotation)
    : m_nOrientation(nOrientation), m_poAnnotation(poAnnotation)
{
    setMaterialOverride(true);
    setLightModel(0);
    setLightModelOverride(true);
    m_poLineSet = new CGfxShLineSet;
    m_poLineSet->ref();
    addChild(m_poLineSet);
    if (poAnnotation) {
        m_poLabelSet = new CGfxShShapeSet;
        for (int i = 0; i < kMaxLabels; ++i) {
            m_apoLabels[i] = new CGfxShTextAligned;
            m_apoLabels[i]->setText("");
            m_poLabelSet->addChild(m_apoLabels[i]);
        }
        addChild(m_poLabelSet);
        m_bLabelsCreated = true;
    }
    setStyle(m_oStyle, false);
    rebuild();
}

CGclAxis::~CGclAxis() { m_poLineSet->unref(); }

CGfxShTextAligned *CGclAxis::getLabel(int nIndex) const
{
    return nIndex >= 0 && nIndex < kMaxLabels ? m_apoLabels[nIndex] : nullptr;
}

const char *CGclAxis::getLabelText(int nIndex) const
{
    return nIndex >= 0 && nIndex < kMaxLabels ? m_aszTexts[nIndex] : "";
}

int CGclAxis::drawnIntervals(int nAsked) { return std::clamp(nAsked, 0, kMaxMajorIntervals); }

void CGclAxis::rebuild()
{
    rebuildTicks();
    rebuildLabels();
}

void CGclAxis::setLength(float fLength, bool bRebuild)
{
    m_fLength = fLength;
    if (bRebuild)
        rebuild();
}

void CGclAxis::setX(float fX, bool bRebuild)
{
    m_afPosition[0] = fX;
    if (bRebuild)
        rebuild();
}

void CGclAxis::setY(float fY, bool bRebuild)
{
    m_afPosition[1] = fY;
    if (bRebuild)
        rebuild();
}

void CGclAxis::setRange(float fMin, float fMax, bool bUpdateLabels)
{
    m_fMin = fMin;
    m_fMax = fMax;
    if (bUpdateLabels)
        rebuildLabels();
}

void CGclAxis::setReversed(bool bReversed, bool bUpdateLabels)
{
    m_bReversed = bReversed;
    if (bUpdateLabels)
        rebuildLabels();
}

void CGclAxis::setStyle(const CGclAxisStyle &oStyle, bool bRebuild)
{
    m_oStyle = oStyle;
    setColorPacked(oStyle.m_nColor);
    setLineWidth(oStyle.m_nLineWidth);
    setTransparency(oStyle.m_fTransparency);
    if (m_poLabelSet)
        m_poLabelSet->setVisible(oStyle.m_bLabelsVisible);
    if (bRebuild)
        rebuild();
}

const CGclAxisStyle &CGclAxis::getStyle()
{
    getColorPacked(m_oStyle.m_nColor);
    getLineWidth(m_oStyle.m_nLineWidth);
    getTransparency(m_oStyle.m_fTransparency);
    if (m_poLabelSet)
        m_poLabelSet->isVisible(m_oStyle.m_bLabelsVisible);
    return m_oStyle;
}

void CGclAxis::rebuildTicks()
{
    const float L = m_fLength;
    const float X = m_afPosition[0], Y = m_afPosition[1], Z = m_afPosition[2];
    const int n = drawnIntervals(m_oStyle.m_nMajorIntervals);
    const int m = n > 0 ? std::min(m_oStyle.m_nMinorTicks, kMaxMinorTicks / n) : 0;
    std::vector<float> aPoints;
    auto add = [&](float x, float y, float z) {
        aPoints.push_back(x);
        aPoints.push_back(y);
        aPoints.push_back(z);
    };
    add(X, Y, Z);
    switch (m_nOrientation) {
    case 0:
        add(X + L, Y, Z);
        break;
    case 1:
        add(X, Y + L, Z);
        break;
    case 2:
        add(X, Y, Z + L);
        break;
    default:
        add(X, Y, Z);
    }
    auto tick = [&](float t, float h) {
        switch (m_nOrientation) {
        case 0:
            add(X + t, Y + h, Z);
            add(X + t, Y - h, Z);
            break;
        case 1:
            add(X + h, Y + t, Z);
            add(X - h, Y + t, Z);
            break;
        default:
            add(X, Y + h, Z + t);
            add(X, Y - h, Z + t);
        }
    };
    if (n > 0) {
        const float w = L / n;
        if (m_oStyle.m_bShowMajorTicks) {
            const float h = (m_oStyle.m_fMajorTickLength - 1.0f) * 0.5f - 1.0f;
            for (int j = 0; j <= n; ++j)
                tick(j * w, h);
        }
        if (m_oStyle.m_bShowMinorTicks && m > 0) {
            const float h = (m_oStyle.m_fMinorTickLength - 1.0f) * 0.5f - 1.0f;
            for (int j = 0; j < n; ++j) {
                for (int k = 0; k <= m; ++k)
                    tick(j * w + k * w / m, h);
            }
        }
    }
    const int nLines = int(aPoints.size() / 6);
    std::vector<int> aCounts(std::size_t(nLines), 2);
    m_poLineSet->setLines(reinterpret_cast<const float(*)[3]>(aPoints.data()), aCounts.data(),
                          nLines);
}

void CGclAxis::rebuildLabels()
{
    if (!m_bLabelsCreated)
        return;
    const int n = drawnIntervals(m_oStyle.m_nMajorIntervals);
    // Without a major interval there is no step to label.
    const int u = n > 0 ? std::min(n + 1, kMaxLabels) : 0;
    const int d = n + 1 > kMaxLabels ? kMaxLabels - 1 : n;
    const float fStep = d > 0 ? (m_fMax - m_fMin) / float(d) : 0.0f;
    for (int i = 0; i < kMaxLabels; ++i) {
        const float v = fStep * float(i) + m_fMin;
        m_aszTexts[i][0] = '\0';
        if (i < u)
            formatLabel(m_aszTexts[i], sizeof m_aszTexts[i], v, m_oStyle.m_nLabelFormat);
        if (!m_oStyle.m_bShowZeroLabel && fStep * 0.5f > std::fabs(v))
            m_aszTexts[i][0] = '\0';
        m_apoLabels[i]->setText(m_aszTexts[i]);
    }
    m_fLargestWidth = 0.0f;
    m_fLargestHeight = 0.0f;
    const float fHalfW = m_poAnnotation->getWidth(0) * 0.5f;
    const float fHalfH = m_poAnnotation->getHeight(0) * 0.5f;
    std::vector<float> aW(static_cast<std::size_t>(u)), aH(static_cast<std::size_t>(u));
    for (int i = 0; i < u; ++i) {
        CGfxShTextAligned::getSizeInPixels(m_apoLabels[i], m_poAnnotation, aW[i], aH[i], fHalfW,
                                           fHalfH);
        m_afLabelWidths[i] = aW[i];
        m_afLabelHeights[i] = aH[i];
        m_fLargestWidth = std::max(m_fLargestWidth, aW[i]);
        m_fLargestHeight = std::max(m_fLargestHeight, aH[i]);
    }
    const int nEvery = labelStride(d);
    for (int i = 0; i < u; ++i) {
        const int nLabel = m_bReversed ? u - 1 - i : i;
        placeLabel(nLabel, m_fLength / float(d) * float(i), aW[nLabel], aH[nLabel]);
        if (i % nEvery != 0)
            m_apoLabels[nLabel]->setText("");
    }
}

bool CGclAxis::isLabelShown(int nLabel) const
{
    return m_apoLabels[nLabel]->getShapeNode()->string[0].getLength() > 0;
}

void CGclAxis::keepLabelsInside(float fWidth, float fHeight)
{
    if (!m_bLabelsCreated)
        return;
    const bool bAlongX = m_nOrientation != 1;
    // A label's box is its glyphs' advance: the ink of its last glyph can reach a pixel past
    // it, so the end labels of a horizontal axis, moved in from the view's sides, also keep
    // a little room from them.
    const float fRoom = bAlongX ? kViewSideRoom : 0.0f;
    // Labels in the order they stand along the axis, each with its start and end there.
    std::vector<int> aOrder;
    for (int i = 0; i < kMaxLabels; ++i) {
        if (!isLabelShown(i))
            continue;
        float x = 0, y = 0, z = 0;
        m_apoLabels[i]->getPosition(x, y, z);
        const float cx = std::max(fRoom, std::min(x, fWidth - m_afLabelWidths[i] - fRoom));
        const float cy = std::max(0.0f, std::min(y, fHeight - m_afLabelHeights[i]));
        if (cx != x || cy != y)
            m_apoLabels[i]->setPosition(cx, cy, z);
        aOrder.push_back(i);
    }
    auto start = [&](int i) {
        float x = 0, y = 0, z = 0;
        m_apoLabels[i]->getPosition(x, y, z);
        return bAlongX ? x : y;
    };
    auto extent = [&](int i) {
        return bAlongX ? m_afLabelWidths[i] + kLabelSpacingAlong
                       : m_afLabelHeights[i] + kLabelSpacingAcross;
    };
    std::sort(aOrder.begin(), aOrder.end(), [&](int a, int b) { return start(a) < start(b); });
    // A label moved in from either end keeps its place; the inner neighbour it reaches goes.
    for (std::size_t k = 1; k + 1 < aOrder.size(); ++k) {
        const int nInner = aOrder[k];
        const bool bHitsFirst = start(aOrder[0]) + extent(aOrder[0]) > start(nInner);
        const bool bHitsLast = start(nInner) + extent(nInner) > start(aOrder.back());
        if ((k == 1 && bHitsFirst) || (k + 2 == aOrder.size() && bHitsLast))
            m_apoLabels[nInner]->setText("");
    }
}

int CGclAxis::labelStride(int nSteps) const
{
    // Labels that would run into each other are thinned to every k-th step, k a divisor of
    // the step count, so that those left stay evenly spaced and both ends keep theirs; an
    // axis too short even for that keeps its first label alone.
    const bool bAlong = m_nOrientation != 1;
    const float fExtent
        = bAlong ? m_fLargestWidth + kLabelSpacingAlong : m_fLargestHeight + kLabelSpacingAcross;
    const float fStep = nSteps > 0 ? m_fLength / float(nSteps) : 0.0f;
    for (int k = 1; k <= nSteps; ++k) {
        if (nSteps % k == 0 && fStep * float(k) >= fExtent)
            return k;
    }
    return nSteps + 1;
}

void CGclAxis::placeLabel(int nLabel, float F, float w, float h)
{
    const float X = m_afPosition[0], Y = m_afPosition[1], Z = m_afPosition[2];
    const float g = m_oStyle.m_fLabelGap;
    const bool bSide1 = m_oStyle.m_nLabelSide == 1;
    CGfxShTextAligned *poLabel = m_apoLabels[nLabel];
    switch (m_nOrientation) {
    case 0:
        poLabel->setPosition(X + F - w / 2, bSide1 ? Y - (g + h) : Y + g, 0.0f);
        break;
    case 1:
        poLabel->setPosition(bSide1 ? X - (g + w) : X + (m_fLargestWidth - w) + g, Y + F - h / 2,
                             0.0f);
        break;
    case 2:
        poLabel->setPosition(0.0f, bSide1 ? Y - (g + h) : Y + g, Z + F - w / 2);
        break;
    default:
        break;
    }
}
