#pragma once

#include "Graphics/GclAxisStyle.h"
#include "Graphics/GfxShShapeSet.h"

#include <cstddef>

class CGfxShLineSet;
class CGfxShTextAligned;
class CGfxVwViewer;

// A chart axis in the pixel space of an annotation viewport: its line, evenly spaced major
// and minor ticks and up to 25 tick labels, rebuilt from its length, position, range and
// style. Without an annotation viewport it draws ticks only. Orientation 0 runs along x,
// 1 along y, 2 along z.
class CGclAxis : public CGfxShShapeSet
{
public:
    static constexpr int kMaxLabels = 25;
    // A label holds at most this many characters.
    static constexpr int kLabelChars = 24;
    // However many divisions a style asks for (a damaged settings file can ask for billions),
    // an axis and its grid draw at most this many major intervals, and at most this many
    // minor ticks in all: the drawing costs the same bounded time and memory whatever it is
    // given, and no page offers more than a few dozen.
    static constexpr int kMaxMajorIntervals = 200;
    static constexpr int kMaxMinorTicks = 1000;
    // The major intervals drawn for the count a style asks for: none below 1.
    static int drawnIntervals(int nAsked);

    CGclAxis(int nOrientation, CGfxVwViewer *poAnnotation);

    // The shape's own style stays reachable beside the axis style.
    using CGfxShShapeSet::getStyle;
    using CGfxShShapeSet::setStyle;

    virtual void rebuild();

    void setLength(float fLength, bool bRebuild);
    void setX(float fX, bool bRebuild);
    void setY(float fY, bool bRebuild);
    void setRange(float fMin, float fMax, bool bUpdateLabels);
    void setReversed(bool bReversed, bool bUpdateLabels);
    void setStyle(const CGclAxisStyle &oStyle, bool bRebuild);
    // Moves labels that would be cut by the edge of a view of that size inward, and leaves
    // out a label the moved one would then run into.
    void keepLabelsInside(float fWidth, float fHeight);
    // The style with colour, line width, transparency and label visibility read back.
    const CGclAxisStyle &getStyle();

    int getOrientation() const { return m_nOrientation; }
    float getMin() const { return m_fMin; }
    float getMax() const { return m_fMax; }
    float getLength() const { return m_fLength; }
    float getX() const { return m_afPosition[0]; }
    float getY() const { return m_afPosition[1]; }
    bool isReversed() const { return m_bReversed; }
    bool hasLabels() const { return m_bLabelsCreated; }
    // The largest label size measured at the last label update.
    float getLargestLabelWidth() const { return m_fLargestWidth; }
    float getLargestLabelHeight() const { return m_fLargestHeight; }
    CGfxShLineSet *getLineSet() const { return m_poLineSet; }
    CGfxShTextAligned *getLabel(int nIndex) const;
    const char *getLabelText(int nIndex) const;

    // Writes v in the label format into the buffer, cut to fit; non-finite and out-of-range
    // values are clamped first.
    static void formatLabel(char *szBuffer, std::size_t nSize, float v, int nFormat);

protected:
    ~CGclAxis() override;

private:
    void rebuildTicks();
    void rebuildLabels();
    void placeLabel(int nLabel, float fOffset, float fWidth, float fHeight);
    // Every how many steps a label is shown so that no two shown labels touch.
    int labelStride(int nSteps) const;
    bool isLabelShown(int nLabel) const;
    // Free pixels kept between neighbouring labels along and across the text direction.
    static constexpr float kLabelSpacingAlong = 6.0f;
    static constexpr float kLabelSpacingAcross = 0.0f;

    int m_nOrientation;
    float m_fMin = 0.0f;
    float m_fMax = 100.0f;
    float m_fLength = 100.0f;
    float m_afPosition[3] = {0.0f, 0.0f, 1.0f};
    CGclAxisStyle m_oStyle;
    float m_fLargestWidth = 0.0f;
    float m_fLargestHeight = 0.0f;
    CGfxVwViewer *m_poAnnotation;
    CGfxShLineSet *m_poLineSet = nullptr;
    CGfxShShapeSet *m_poLabelSet = nullptr;
    CGfxShTextAligned *m_apoLabels[kMaxLabels] = {};
    char m_aszTexts[kMaxLabels][kLabelChars + 1] = {};
    // Each label's size as measured at the last label update.
    float m_afLabelWidths[kMaxLabels] = {};
    float m_afLabelHeights[kMaxLabels] = {};
    bool m_bLabelsCreated = false;
    bool m_bReversed = false;
};
