#pragma once

#include "Graphics/GclAutoRange.h"
#include "Graphics/GclViewOrtho2D.h"

#include <cstdint>
#include <map>
#include <string>

class CGclAxis;
class CGclAxisStyle;
class CGclLegend;
class CGfxShLineSet;
class CGfxShPolygon;
class CGfxShShape;
class CGfxShShapeSet;
class CGfxShTextAligned;

// A 2-D graph: four axes (0 bottom, 1 top, 2 left, 3 right) with grid lines, six labels,
// two data layers whose transforms map data units to pixels, two legends and a background,
// all placed from four pixel margins and the axis ranges. Axes, grid lines and labels come
// into being hidden on first use. Bad axis, layer and label indices are ignored; a trailing
// bRelayout lays the graph out again afterwards.
class CGclGraph : public CGclViewOrtho2D
{
public:
    // Moves a left and a right item of the given widths apart, each towards its own edge of
    // a view W wide, until fGap lies between them or the view has no more room; returns the
    // overlap left (0 when they fit).
    static float spreadApart(float &fLeftX, float fLeftW, float &fRightX, float fRightW, float W,
                             float fGap);
    enum ESide { kTop = 0, kBottom = 1, kLeft = 2, kRight = 3 };

    explicit CGclGraph(bool bClipToPlot);
    ~CGclGraph() override;

    void setWindowRegion(int x, int y, int w, int h) override;
    void render() override;
    bool updateGraphics() override;
    // Adjusts the axis's range for the data extent; an unforced change is laid out by the
    // next updateGraphics. True when the range changed.
    virtual bool autoRange(int nAxis, float fDataMin, float fDataMax, bool bForce);

    // Data layers 0 and 1.
    void addShape(int nLayer, CGfxShShape *poShape);
    // True only for a bad layer.
    bool removeShape(int nLayer, CGfxShShape *poShape);
    CGfxShShape *getShape(int nLayer, int nId) const;
    void setShapeVisible(int nLayer, int nId, bool bVisible);
    void setLayerVisible(int nLayer, bool bVisible, bool bRelayout);
    bool isLayerVisible(int nLayer) const;
    CGfxShShapeSet *getLayer(int nLayer) const;

    // Axes.
    void createAxis(int nAxis, bool bWithLabels);
    CGclAxis *getAxis(int nAxis) const;
    void getAxisRange(int nAxis, float &fMin, float &fMax);
    // Applied only when fMin < fMax.
    void setAxisRange(int nAxis, float fMin, float fMax, bool bRelayout);
    void setAxisReversed(int nAxis, bool bReversed, bool bRelayout);
    void setAxisVisible(int nAxis, bool bVisible, bool bRelayout);
    bool isAxisVisible(int nAxis) const;
    void getAxisStyle(int nAxis, CGclAxisStyle &oStyle);
    void setAxisStyle(int nAxis, const CGclAxisStyle &oStyle, bool bRelayout);
    // Room the axis on that side needs: label gap, largest label, half a major tick.
    float getAxisMargin(int nSide);
    CGclAutoRange &getAutoRange(int nAxis);

    // Grid lines.
    void setGridVisible(int nAxis, bool bVisible);
    void setGridColor(int nAxis, std::uint32_t nPacked);
    void setGridLinePattern(int nAxis, std::uint16_t nPattern);
    CGfxShLineSet *getGridLines(int nAxis) const;

    void setAxisGroupVisible(int nAxis, bool bVisible, bool bRelayout);
    CGfxShShapeSet *getAxisGroup(int nAxis) const;

    // Labels 0..5: 0 top and 1 bottom of the view, 2 under and 3 over the plot area,
    // 4 over it flush left, 5 over it flush right.
    void setLabelText(int nIndex, const char *szText, bool bRelayout);
    void setLabelColor(int nIndex, std::uint32_t nPacked);
    void setLabelOffset(int nIndex, int nPixels, bool bRelayout);
    void setLabelVisible(int nIndex, bool bVisible, bool bRelayout);
    CGfxShTextAligned *getLabel(int nIndex) const;

    // Legends 0 (in the left axis group) and 1 (in the right one). Anchors 0..8: top,
    // middle, bottom rows of left, centre, right; any other code puts it at (0, 0).
    void setLegend(CGclLegend *poLegend, int nIndex);
    CGclLegend *getLegend(int nIndex) const;
    void setLegendPosition(int nAnchor, bool bRelayout, int nIndex);
    void setLegendOffset(float fDx, float fDy, bool bRelayout, int nIndex);
    void setLegendVisible(bool bVisible, int nIndex);
    bool isLegendVisible(int nIndex) const;

    void setMargin(int nSide, int nPixels, bool bRelayout);
    int getMargin(int nSide) const;
    // The smallest view that holds the margins and a plot of at least nMinPlot pixels each
    // way, into which every legend (each one drawn over the plot, such as a "NOT LOGGING"
    // banner) also fits whole with its offset: a narrower plot would let it run out over the
    // axes or off the view.
    void getMinimumViewSize(int nMinPlot, int &nWidth, int &nHeight) const override;
    void setBackgroundColor(std::uint32_t nPacked);
    CGfxShPolygon *getBackground() const { return m_poBackground; }

    void updateLayout();

protected:
    static bool validAxis(int nAxis) { return nAxis >= 0 && nAxis < 4; }
    static bool validLayer(int nLayer) { return nLayer == 0 || nLayer == 1; }
    static bool validLabel(int nIndex) { return nIndex >= 0 && nIndex < 6; }
    static bool validLegend(int nIndex) { return nIndex == 0 || nIndex == 1; }

private:
    CGclAxis *axis(int nAxis);
    CGfxShLineSet *gridLines(int nAxis);
    CGfxShTextAligned *label(int nIndex);
    void layoutAxes(float W, float H);
    void layoutGrid(float W, float H);
    void layoutLabels(float W, float H);
    // Keeps the two axis titles (labels 4 and 5) apart when the view is too narrow for both
    // in their corners; afX holds their x positions, afW and afH their sizes.
    void separateTitles(float W, float afX[6], const float afW[6], const float afH[6],
                        float afY[6]);
    void layoutClipping(float W, float H);
    void layoutTransforms();
    void layoutLegends(float W, float H);

    int m_anMargins[4] = {40, 40, 20, 20};
    CGclAutoRange m_aoAutoRanges[4];
    CGclAxis *m_apoAxes[4] = {};
    CGfxShLineSet *m_apoGrids[4] = {};
    CGfxShTextAligned *m_apoLabels[6] = {};
    CGfxShShapeSet *m_apoAxisGroups[4] = {};
    CGfxShShapeSet *m_apoLayers[2] = {};
    CGfxShPolygon *m_poBackground = nullptr;
    bool m_abReversed[4] = {};
    bool m_bClipToPlot;
    CGclLegend *m_apoLegends[2] = {};
    int m_anLegendAnchors[2] = {0, 2};
    float m_afLegendDx[2] = {3.0f, -3.0f};
    float m_afLegendDy[2] = {-3.0f, -3.0f};
    int m_anLabelOffsets[6] = {5, 5, 5, 5, 5, 5};
    // The texts the labels were given; a title that cannot be placed shows none for a while.
    std::string m_asLabelTexts[6];
    std::multimap<int, CGfxShShape *> m_aoShapes[2];
};
