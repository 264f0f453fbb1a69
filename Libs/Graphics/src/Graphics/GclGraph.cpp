#include "Graphics/GclGraph.h"

#include "Graphics/GclAxis.h"
#include "Graphics/GclLegend.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxVwPixelOverlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
const float kLegendZ = 1.1f;
} // namespace

CGclGraph::CGclGraph(bool bClipToPlot) : m_bClipToPlot(bClipToPlot)
{
    m_poBackground = new CGfxShPolygon;
    m_poBackground->setLightModel(0);
    m_poBackground->setColorPacked(0u);
    getPlotViewport()->addNode(m_poBackground);
    for (int i = 0; i < 4; ++i) {
        m_apoAxisGroups[i] = new CGfxShShapeSet;
        getAnnotationViewport()->addNode(m_apoAxisGroups[i]);
    }
    for (int i = 0; i < 2; ++i) {
        m_apoLayers[i] = new CGfxShShapeSet;
        getPlotViewport()->addNode(m_apoLayers[i]);
    }
}

CGclGraph::~CGclGraph()
{
    m_aoShapes[0].clear();
    m_aoShapes[1].clear();
}

void CGclGraph::setWindowRegion(int x, int y, int w, int h)
{
    CGclViewOrtho2D::setWindowRegion(x, y, w, h);
    updateLayout();
}

void CGclGraph::render()
{
    lock();
    CGclViewOrtho2D::render();
    unlock();
}

bool CGclGraph::updateGraphics()
{
    CGclViewOrtho2D::updateGraphics();
    updateLayout();
    return true;
}

bool CGclGraph::autoRange(int nAxis, float fDataMin, float fDataMax, bool bForce)
{
    // The four range states exist for these axes alone.
    if (!validAxis(nAxis))
        return false;
    lock();
    CGclAxis *poAxis = axis(nAxis);
    float fMin = poAxis->getMin(), fMax = poAxis->getMax();
    unlock();
    const bool bChanged = m_aoAutoRanges[nAxis].adjust(fMin, fMax, fDataMin, fDataMax);
    if (bChanged || bForce)
        setAxisRange(nAxis, fMin, fMax, bForce);
    return bChanged;
}

CGclAutoRange &CGclGraph::getAutoRange(int nAxis)
{
    return m_aoAutoRanges[validAxis(nAxis) ? nAxis : 0];
}

// Data layers ---------------------------------------------------------------------------

void CGclGraph::addShape(int nLayer, CGfxShShape *poShape)
{
    if (!validLayer(nLayer) || !poShape)
        return;
    lock();
    m_apoLayers[nLayer]->addChild(poShape);
    m_aoShapes[nLayer].emplace(poShape->getId(), poShape);
    unlock();
}

bool CGclGraph::removeShape(int nLayer, CGfxShShape *poShape)
{
    if (!validLayer(nLayer))
        return true;
    lock();
    auto &oMap = m_aoShapes[nLayer];
    for (auto it = oMap.begin(); it != oMap.end(); ++it) {
        if (it->second == poShape) {
            oMap.erase(it);
            break;
        }
    }
    m_apoLayers[nLayer]->removeChild(poShape);
    unlock();
    return false;
}

CGfxShShape *CGclGraph::getShape(int nLayer, int nId) const
{
    if (!validLayer(nLayer))
        return nullptr;
    auto it = m_aoShapes[nLayer].lower_bound(nId);
    return it != m_aoShapes[nLayer].end() && it->first == nId ? it->second : nullptr;
}

void CGclGraph::setShapeVisible(int nLayer, int nId, bool bVisible)
{
    if (CGfxShShape *poShape = getShape(nLayer, nId)) {
        lock();
        poShape->setVisible(bVisible);
        unlock();
    }
}

void CGclGraph::setLayerVisible(int nLayer, bool bVisible, bool bRelayout)
{
    if (validLayer(nLayer)) {
        lock();
        m_apoLayers[nLayer]->setVisible(bVisible);
        unlock();
    }
    if (bRelayout)
        updateLayout();
}

bool CGclGraph::isLayerVisible(int nLayer) const
{
    bool bVisible = false;
    if (validLayer(nLayer))
        m_apoLayers[nLayer]->isVisible(bVisible);
    return bVisible;
}

CGfxShShapeSet *CGclGraph::getLayer(int nLayer) const
{
    return validLayer(nLayer) ? m_apoLayers[nLayer] : nullptr;
}

// Axes ----------------------------------------------------------------------------------

void CGclGraph::createAxis(int nAxis, bool bWithLabels)
{
    if (!validAxis(nAxis) || m_apoAxes[nAxis])
        return;
    lock();
    auto *poAxis = new CGclAxis(nAxis < 2 ? 0 : 1, bWithLabels ? getAnnotationViewport() : nullptr);
    poAxis->setVisible(false);
    m_apoAxes[nAxis] = poAxis;
    m_apoAxisGroups[nAxis]->addChild(poAxis);
    unlock();
}

CGclAxis *CGclGraph::axis(int nAxis)
{
    createAxis(nAxis, true);
    return m_apoAxes[nAxis];
}

CGclAxis *CGclGraph::getAxis(int nAxis) const
{
    return validAxis(nAxis) ? m_apoAxes[nAxis] : nullptr;
}

void CGclGraph::getAxisRange(int nAxis, float &fMin, float &fMax)
{
    if (!validAxis(nAxis))
        return;
    lock();
    CGclAxis *poAxis = axis(nAxis);
    fMin = poAxis->getMin();
    fMax = poAxis->getMax();
    unlock();
}

void CGclGraph::setAxisRange(int nAxis, float fMin, float fMax, bool bRelayout)
{
    if (validAxis(nAxis) && fMin < fMax) {
        lock();
        axis(nAxis)->setRange(fMin, fMax, false);
        unlock();
    }
    if (bRelayout)
        updateLayout();
}

void CGclGraph::setAxisReversed(int nAxis, bool bReversed, bool bRelayout)
{
    if (validAxis(nAxis)) {
        lock();
        m_abReversed[nAxis] = bReversed;
        axis(nAxis)->setReversed(bReversed, false);
        unlock();
    }
    if (bRelayout)
        updateLayout();
}

void CGclGraph::setAxisVisible(int nAxis, bool bVisible, bool bRelayout)
{
    if (validAxis(nAxis)) {
        lock();
        axis(nAxis)->setVisible(bVisible);
        unlock();
    }
    if (bRelayout)
        updateLayout();
}

bool CGclGraph::isAxisVisible(int nAxis) const
{
    bool bVisible = false;
    if (validAxis(nAxis) && m_apoAxes[nAxis])
        m_apoAxes[nAxis]->isVisible(bVisible);
    return bVisible;
}

void CGclGraph::getAxisStyle(int nAxis, CGclAxisStyle &oStyle)
{
    if (!validAxis(nAxis))
        return;
    lock();
    oStyle = axis(nAxis)->getStyle();
    unlock();
}

void CGclGraph::setAxisStyle(int nAxis, const CGclAxisStyle &oStyle, bool bRelayout)
{
    if (validAxis(nAxis)) {
        lock();
        axis(nAxis)->setStyle(oStyle, false);
        unlock();
    }
    if (bRelayout)
        updateLayout();
}

float CGclGraph::getAxisMargin(int nSide)
{
    static const int anAxisOfSide[4] = {1, 0, 2, 3};
    if (nSide < 0 || nSide > 3)
        return 0.0f;
    const int nAxis = anAxisOfSide[nSide];
    float fSize = 0.0f;
    if (const CGclAxis *poAxis = m_apoAxes[nAxis])
        fSize = nSide < 2 ? poAxis->getLargestLabelHeight() : poAxis->getLargestLabelWidth();
    CGclAxisStyle oStyle;
    getAxisStyle(nAxis, oStyle);
    return oStyle.m_fLabelGap + fSize + 0.5f * oStyle.m_fMajorTickLength;
}

// Grid lines and axis groups ------------------------------------------------------------

CGfxShLineSet *CGclGraph::gridLines(int nAxis)
{
    if (!m_apoGrids[nAxis]) {
        auto *poGrid = new CGfxShLineSet;
        poGrid->setVisible(false);
        m_apoGrids[nAxis] = poGrid;
        m_apoAxisGroups[nAxis]->addChild(poGrid);
    }
    return m_apoGrids[nAxis];
}

CGfxShLineSet *CGclGraph::getGridLines(int nAxis) const
{
    return validAxis(nAxis) ? m_apoGrids[nAxis] : nullptr;
}

void CGclGraph::setGridVisible(int nAxis, bool bVisible)
{
    if (!validAxis(nAxis))
        return;
    lock();
    gridLines(nAxis)->setVisible(bVisible);
    unlock();
}

void CGclGraph::setGridColor(int nAxis, std::uint32_t nPacked)
{
    if (!validAxis(nAxis))
        return;
    lock();
    gridLines(nAxis)->setColorPacked(nPacked);
    unlock();
}

void CGclGraph::setGridLinePattern(int nAxis, std::uint16_t nPattern)
{
    if (!validAxis(nAxis))
        return;
    lock();
    gridLines(nAxis)->setLinePattern(nPattern);
    unlock();
}

void CGclGraph::setAxisGroupVisible(int nAxis, bool bVisible, bool bRelayout)
{
    if (validAxis(nAxis)) {
        lock();
        m_apoAxisGroups[nAxis]->setVisible(bVisible);
        unlock();
    }
    if (bRelayout)
        updateLayout();
}

CGfxShShapeSet *CGclGraph::getAxisGroup(int nAxis) const
{
    return validAxis(nAxis) ? m_apoAxisGroups[nAxis] : nullptr;
}

// Labels --------------------------------------------------------------------------------

CGfxShTextAligned *CGclGraph::label(int nIndex)
{
    if (!m_apoLabels[nIndex]) {
        auto *poLabel = new CGfxShTextAligned;
        poLabel->setVisible(false);
        m_apoLabels[nIndex] = poLabel;
        if (nIndex < 2)
            getAnnotationViewport()->addNode(poLabel);
        else
            m_apoAxisGroups[nIndex - 2]->addChild(poLabel);
    }
    return m_apoLabels[nIndex];
}

CGfxShTextAligned *CGclGraph::getLabel(int nIndex) const
{
    return validLabel(nIndex) ? m_apoLabels[nIndex] : nullptr;
}

void CGclGraph::setLabelText(int nIndex, const char *szText, bool bRelayout)
{
    if (validLabel(nIndex)) {
        lock();
        m_asLabelTexts[nIndex] = szText ? szText : "";
        label(nIndex)->setText(szText);
        unlock();
    }
    if (bRelayout)
        updateLayout();
}

void CGclGraph::setLabelColor(int nIndex, std::uint32_t nPacked)
{
    if (!validLabel(nIndex))
        return;
    lock();
    label(nIndex)->setColorPacked(nPacked);
    unlock();
}

void CGclGraph::setLabelOffset(int nIndex, int nPixels, bool bRelayout)
{
    // The offsets are a fixed array of six.
    if (validLabel(nIndex)) {
        lock();
        label(nIndex);
        m_anLabelOffsets[nIndex] = nPixels;
        unlock();
    }
    if (bRelayout)
        updateLayout();
}

void CGclGraph::setLabelVisible(int nIndex, bool bVisible, bool bRelayout)
{
    if (validLabel(nIndex)) {
        lock();
        label(nIndex)->setVisible(bVisible);
        unlock();
    }
    if (bRelayout)
        updateLayout();
}

// Legends -------------------------------------------------------------------------------

void CGclGraph::setLegend(CGclLegend *poLegend, int nIndex)
{
    // The legends are a fixed pair.
    if (!validLegend(nIndex))
        return;
    lock();
    CGfxShShapeSet *poGroup = m_apoAxisGroups[nIndex == 0 ? 2 : 3];
    if (m_apoLegends[nIndex])
        poGroup->removeChild(m_apoLegends[nIndex]);
    m_apoLegends[nIndex] = poLegend;
    if (poLegend)
        poGroup->addChild(poLegend);
    unlock();
}

CGclLegend *CGclGraph::getLegend(int nIndex) const
{
    return validLegend(nIndex) ? m_apoLegends[nIndex] : nullptr;
}

void CGclGraph::setLegendPosition(int nAnchor, bool bRelayout, int nIndex)
{
    if (validLegend(nIndex))
        m_anLegendAnchors[nIndex] = nAnchor;
    if (bRelayout)
        updateLayout();
}

void CGclGraph::setLegendOffset(float fDx, float fDy, bool bRelayout, int nIndex)
{
    if (validLegend(nIndex)) {
        m_afLegendDx[nIndex] = fDx;
        m_afLegendDy[nIndex] = fDy;
    }
    if (bRelayout)
        updateLayout();
}

void CGclGraph::setLegendVisible(bool bVisible, int nIndex)
{
    if (!validLegend(nIndex) || !m_apoLegends[nIndex])
        return;
    lock();
    m_apoLegends[nIndex]->setVisible(bVisible);
    unlock();
}

bool CGclGraph::isLegendVisible(int nIndex) const
{
    bool bVisible = false;
    if (validLegend(nIndex) && m_apoLegends[nIndex])
        m_apoLegends[nIndex]->isVisible(bVisible);
    return bVisible;
}

// Appearance ----------------------------------------------------------------------------

void CGclGraph::setMargin(int nSide, int nPixels, bool bRelayout)
{
    if (nSide >= 0 && nSide < 4)
        m_anMargins[nSide] = nPixels;
    if (bRelayout)
        updateLayout();
}

int CGclGraph::getMargin(int nSide) const
{
    return nSide >= 0 && nSide < 4 ? m_anMargins[nSide] : 0;
}

void CGclGraph::setBackgroundColor(std::uint32_t nPacked)
{
    lock();
    m_poBackground->setColorPacked(nPacked);
    unlock();
}

// Layout --------------------------------------------------------------------------------

void CGclGraph::updateLayout()
{
    const float W = float(getPixelWidth());
    const float H = float(getPixelHeight());
    lock();
    layoutAxes(W, H);
    layoutGrid(W, H);
    layoutLabels(W, H);
    layoutClipping(W, H);
    const float aCorners[4][3] = {{0, 0, -4}, {W, 0, -4}, {W, H, -4}, {0, H, -4}};
    m_poBackground->setPoints(aCorners, 4);
    layoutTransforms();
    layoutLegends(W, H);
    unlock();
}

void CGclGraph::layoutAxes(float W, float H)
{
    const float fTop = float(m_anMargins[kTop]), fBottom = float(m_anMargins[kBottom]);
    const float fLeft = float(m_anMargins[kLeft]), fRight = float(m_anMargins[kRight]);
    const float fPlotW = W - fLeft - fRight, fPlotH = H - fBottom - fTop;
    const float afLength[4] = {fPlotW, fPlotW, fPlotH, fPlotH};
    const float afX[4] = {fLeft, fLeft, fLeft, W - fRight};
    const float afY[4] = {fBottom, H - fTop, fBottom, fBottom};
    for (int i = 0; i < 4; ++i) {
        if (CGclAxis *poAxis = m_apoAxes[i]) {
            poAxis->setLength(afLength[i], false);
            poAxis->setX(afX[i], false);
            poAxis->setY(afY[i], false);
            poAxis->rebuild();
            poAxis->keepLabelsInside(W, H);
        }
    }
}

void CGclGraph::layoutGrid(float W, float H)
{
    const float fTop = float(m_anMargins[kTop]), fBottom = float(m_anMargins[kBottom]);
    const float fLeft = float(m_anMargins[kLeft]), fRight = float(m_anMargins[kRight]);
    for (int i = 0; i < 4; ++i) {
        if (!m_apoAxes[i] || !m_apoGrids[i])
            continue;
        const int n = CGclAxis::drawnIntervals(m_apoAxes[i]->getStyle().m_nMajorIntervals);
        std::vector<float> aPoints;
        // Without a major interval there is nothing to divide the plot area by.
        for (int j = 0; n > 0 && j <= n; ++j) {
            if (i < 2) {
                const float x = fLeft + float(j) * ((W - fLeft - fRight) / float(n));
                if (x < fLeft || x > W - fRight)
                    continue;
                aPoints.insert(aPoints.end(), {x, fBottom, -1.0f, x, H - fTop, -1.0f});
            } else {
                const float y = fBottom + float(j) * ((H - fBottom - fTop) / float(n));
                if (y < fBottom || y > H - fTop)
                    continue;
                aPoints.insert(aPoints.end(), {fLeft, y, -1.0f, W - fRight, y, -1.0f});
            }
        }
        const int nLines = int(aPoints.size() / 6);
        std::vector<int> aCounts(std::size_t(nLines), 2);
        m_apoGrids[i]->setLines(reinterpret_cast<const float(*)[3]>(aPoints.data()), aCounts.data(),
                                nLines);
    }
}

void CGclGraph::layoutLabels(float W, float H)
{
    const float fTop = float(m_anMargins[kTop]), fBottom = float(m_anMargins[kBottom]);
    const float fLeft = float(m_anMargins[kLeft]), fRight = float(m_anMargins[kRight]);
    CGfxVwPixelOverlay *poAnnotation = getAnnotationViewport();
    const float fHalfW = poAnnotation->getWidth(0) * 0.5f;
    const float fHalfH = poAnnotation->getHeight(0) * 0.5f;
    const int *o = m_anLabelOffsets;
    float afX[6] = {}, afY[6] = {}, afW[6] = {}, afH[6] = {};
    for (int i = 0; i < 6; ++i) {
        CGfxShTextAligned *poLabel = m_apoLabels[i];
        if (!poLabel)
            continue;
        if (i >= 4)
            poLabel->setText(m_asLabelTexts[i].c_str());
        float &w = afW[i], &h = afH[i];
        CGfxShTextAligned::getSizeInPixels(poLabel, poAnnotation, w, h, fHalfW, fHalfH);
        float &x = afX[i], &y = afY[i];
        x = W / 2 - w / 2;
        switch (i) {
        case 0:
            y = H - float(o[0]) - h;
            break;
        case 1:
            y = float(o[1]);
            break;
        case 2:
            y = fBottom - float(o[2]) - h;
            break;
        case 3:
            y = H - fTop + float(o[3]);
            break;
        case 4:
            x = fLeft;
            y = H - fTop + float(o[4]);
            break;
        default:
            x = W - fRight - w;
            y = H - fTop + float(o[5]);
        }
    }
    separateTitles(W, afX, afW, afH, afY);
    for (int i = 0; i < 6; ++i) {
        if (m_apoLabels[i])
            m_apoLabels[i]->setPosition(afX[i], afY[i], 0.0f);
    }
}

float CGclGraph::spreadApart(float &fLeftX, float fLeftW, float &fRightX, float fRightW, float W,
                             float fGap)
{
    const float fShort = fLeftX + fLeftW + fGap - fRightX;
    if (fShort <= 0.0f)
        return 0.0f;
    const float fLeftRoom = std::max(0.0f, fLeftX);
    const float fRightRoom = std::max(0.0f, W - (fRightX + fRightW));
    const float fLeftMove = std::min(fLeftRoom, std::max(fShort / 2, fShort - fRightRoom));
    fLeftX -= fLeftMove;
    fRightX += std::min(fRightRoom, fShort - fLeftMove);
    return std::max(0.0f, fLeftX + fLeftW + fGap - fRightX);
}

void CGclGraph::separateTitles(float W, float afX[6], const float afW[6], const float afH[6],
                               float afY[6])
{
    CGfxShTextAligned *poLeft = m_apoLabels[4], *poRight = m_apoLabels[5];
    bool bLeftShown = false, bRightShown = false;
    if (poLeft)
        poLeft->isVisible(bLeftShown);
    if (poRight)
        poRight->isVisible(bRightShown);
    const float kGap = 8.0f;
    const bool bSameLine = std::fabs(afY[4] - afY[5]) < std::max(afH[4], afH[5]);
    if (!bLeftShown || !bRightShown || afW[4] <= 0.0f || afW[5] <= 0.0f || !bSameLine)
        return;
    // First into the corners beside the plot area, each title as far as the view allows.
    if (spreadApart(afX[4], afW[4], afX[5], afW[5], W, kGap) <= 0.0f)
        return;
    // Two titles alike say it once, over the middle; a different right title goes a line up
    // when the view has the room, and is left out while it has none.
    if (m_asLabelTexts[4] == m_asLabelTexts[5]) {
        poRight->setText("");
        afX[4] = std::max(0.0f, (W - afW[4]) / 2);
    } else if (afY[5] + afH[5] + std::max(afH[4], afH[5]) <= float(getPixelHeight())) {
        afY[5] += std::max(afH[4], afH[5]);
        afX[5] = std::max(0.0f, W - afW[5]);
    } else {
        poRight->setText("");
    }
}

void CGclGraph::layoutClipping(float W, float H)
{
    if (!m_bClipToPlot)
        return;
    const float afPlanes[4] = {float(m_anMargins[kLeft]) - 0.01f, W - float(m_anMargins[kRight]),
                               H - float(m_anMargins[kTop]), float(m_anMargins[kBottom]) - 0.01f};
    CGfxVwPixelOverlay *poPlot = getPlotViewport();
    for (int i = 0; i < 4; ++i) {
        poPlot->setClipPlaneOn(i + 2, true);
        poPlot->setClipPlane(i + 2, afPlanes[i]);
    }
}

void CGclGraph::layoutTransforms()
{
    const float fLeft = float(m_anMargins[kLeft]), fBottom = float(m_anMargins[kBottom]);
    const float fPlotW = float(getPixelWidth()) - fLeft - float(m_anMargins[kRight]);
    const float fPlotH = float(getPixelHeight()) - fBottom - float(m_anMargins[kTop]);
    const int nHorizontal = m_apoAxes[0] ? 0 : (m_apoAxes[1] ? 1 : -1);
    if (nHorizontal >= 0) {
        const CGclAxis *poAxis = m_apoAxes[nHorizontal];
        const float s = fPlotW / (poAxis->getMax() - poAxis->getMin());
        const bool bReversed = m_abReversed[nHorizontal];
        const float fScale = bReversed ? -s : s;
        const float fShift
            = bReversed ? fLeft + s * poAxis->getMax() : fLeft - s * poAxis->getMin();
        for (CGfxShShapeSet *poLayer : m_apoLayers) {
            float sx = 0, sy = 0, sz = 0, tx = 0, ty = 0, tz = 0;
            poLayer->getScale(sx, sy, sz);
            poLayer->setScale(fScale, sy, sz);
            poLayer->getPosition(tx, ty, tz);
            poLayer->setPosition(fShift, ty, tz);
        }
    }
    for (int nLayer = 0; nLayer < 2; ++nLayer) {
        const CGclAxis *poAxis = m_apoAxes[2 + nLayer];
        if (!poAxis)
            continue;
        const float s = fPlotH / (poAxis->getMax() - poAxis->getMin());
        const bool bReversed = m_abReversed[2 + nLayer];
        CGfxShShapeSet *poLayer = m_apoLayers[nLayer];
        float sx = 0, sy = 0, sz = 0, tx = 0, ty = 0, tz = 0;
        poLayer->getScale(sx, sy, sz);
        poLayer->setScale(sx, bReversed ? -s : s, sz);
        poLayer->getPosition(tx, ty, tz);
        poLayer->setPosition(
            tx, bReversed ? fBottom + s * poAxis->getMax() : fBottom - s * poAxis->getMin(), tz);
    }
}

void CGclGraph::getMinimumViewSize(int nMinPlot, int &nWidth, int &nHeight) const
{
    int nPlotW = nMinPlot, nPlotH = nMinPlot;
    for (int i = 0; i < 2; ++i) {
        const CGclLegend *poLegend = m_apoLegends[i];
        if (!poLegend)
            continue;
        nPlotW
            = std::max(nPlotW, int(std::ceil(poLegend->getWidth() + std::fabs(m_afLegendDx[i]))));
        nPlotH
            = std::max(nPlotH, int(std::ceil(poLegend->getHeight() + std::fabs(m_afLegendDy[i]))));
    }
    nWidth = m_anMargins[kLeft] + m_anMargins[kRight] + nPlotW;
    nHeight = m_anMargins[kTop] + m_anMargins[kBottom] + nPlotH;
}

void CGclGraph::layoutLegends(float W, float H)
{
    const float fTop = float(m_anMargins[kTop]), fBottom = float(m_anMargins[kBottom]);
    const float fLeft = float(m_anMargins[kLeft]), fRight = float(m_anMargins[kRight]);
    const float fPlotW = W - fLeft - fRight, fPlotH = H - fBottom - fTop;
    for (int i = 0; i < 2; ++i) {
        CGclLegend *poLegend = m_apoLegends[i];
        if (!poLegend)
            continue;
        poLegend->relayout();
        const float lw = poLegend->getWidth(), lh = poLegend->getHeight();
        const float afX[3] = {fLeft, fLeft + fPlotW / 2 - lw / 2, W - fRight - lw};
        const float afY[3] = {H - fTop - lh, fBottom + fPlotH / 2 - lh / 2, fBottom};
        const int nAnchor = m_anLegendAnchors[i];
        float x = 0.0f, y = 0.0f;
        if (nAnchor >= 0 && nAnchor <= 8) {
            x = afX[nAnchor % 3] + m_afLegendDx[i];
            y = afY[nAnchor / 3] + m_afLegendDy[i];
            // A legend wider or taller than the plot area still starts inside the view.
            x = std::max(0.0f, std::min(x, W - lw));
            y = std::max(0.0f, std::min(y, H - lh));
        }
        poLegend->setPosition(x, y, kLegendZ);
    }
}
