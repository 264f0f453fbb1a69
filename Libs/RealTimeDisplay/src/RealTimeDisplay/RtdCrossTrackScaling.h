#pragma once

#include "RealTimeDisplay/RtdRegion.h"

// How the cross-track display chooses the ranges of its across axis (metres) and its depth
// axis, and how a mouse rectangle zooms the depth axis. This holds the modes, ranges,
// flags and hysteresis counters and computes new ranges from what the display reads off
// its data and its chart; the display applies them. Modes: 0 automatic, 1 automatic once
// (one computed range, then 2), 2 fixed range, 3 (depth only) the limits round the nadir.
class CRtdCrossTrackScaling
{
public:
    struct SRange {
        float fMin = 0.0f;
        float fMax = 0.0f;
    };

    // What one across scaling step reads.
    struct SAcrossInput {
        unsigned nDetections = 0;
        SRange oData;          // the data's across range
        bool bNewData = false; // set by every decode
        float fAxisMax = 0.0f;
    };
    struct SAcrossResult {
        bool bApply = false; // set the axis to oRange with relayout
        SRange oRange;
        bool bClearNewData = false;
    };

    // What one depth scaling step reads.
    struct SDepthInput {
        unsigned nDetections = 0;
        SRange oData;         // the data's depth range, without the offset
        float fOffset = 0.0f; // what the first head's line adds (0, or the tide)
        SRange oAxis;         // current depth-axis range
        SRange oAcross;       // current across-axis range (metres) or the data's (beams)
        float fPlotWidth = 0.0f;
        float fPlotHeight = 0.0f;
        bool bMiddleValid = false; // one head, arrays present, middle sounding detected
        float fMiddleDepth = 0.0f; // its depth, without the offset
        float fNadirDepth = 0.0f;  // for mode 3; 0 without a decoder
        bool bHasNadir = true;     // false for a ping without a valid beam: mode 3 waits
        int nMajorIntervals = 4;
    };
    struct SDepthResult {
        bool bApply = false;
        SRange oRange;
        bool bPrecision = false; // apply nPrecision as the label format
        int nPrecision = 1;
    };

    // The plot rectangle of a chart in widget pixels, y downwards from the top.
    struct SPlotGeometry {
        float fWidth = 0.0f;
        float fHeight = 0.0f;
        float fTop = 0.0f;
        float fBottom = 0.0f;
        float fLeft = 0.0f;
        float fRight = 0.0f;
    };

    SAcrossResult scaleAcross(const SAcrossInput &oIn);
    SDepthResult scaleDepth(const SDepthInput &oIn);

    // A press saves the depth scaling unless a zoom is already in force.
    void press(int x, int y, const SRange &oAxis);
    // The rectangle from the press to (x, y); true when it changed the depth scaling. With
    // bRelative the new range is kept as limits round fNadir (when bHasNadir).
    bool release(int x, int y, bool bRelative, bool bClick, const SPlotGeometry &oPlot,
                 const SRange &oAxis, bool bHasNadir, float fNadir);
    // Gives the saved range back to the mode it was saved from; false when not zoomed.
    bool beginResetZoom();
    void endResetZoom();

    // Depth axis.
    int m_nDepthMode = 0;
    SRange m_oDepthFixed{0.0f, 12000.0f};
    SRange m_oDepthLimits{-5.0f, 5.0f};
    bool m_bDepthRescale = true;
    bool m_bDepthRangeChanged = true;
    // Across axis.
    int m_nAcrossMode = 0;
    SRange m_oAcrossFixed{-100.0f, 100.0f};
    SRange m_oAcrossLimits{0.0f, 0.0f};
    bool m_bAcrossRangeChanged = true;
    bool m_bAcrossRescale = true;
    bool m_bAcrossRescaled = false;
    bool m_bAcrossSymmetric = false;
    // The metre-unit range the last across rescale chose.
    SRange m_oAcrossSaved{-50.0f, 50.0f};
    // Settings.
    int m_nScalingRange = 0; // 0 coarse, 1 fine
    float m_fFactor = 1.0f;
    bool m_bCompress = true;
    // Zoom.
    bool m_bZoomed = false;
    bool m_bDragging = false;
    int m_nPressX = 0;
    int m_nPressY = 0;
    CRtdRegion m_oSavedDepth; // second range: the depth range saved at the press
    int m_nSavedDepthMode = 0;
    // Hysteresis, kept from update to update.
    int m_anAcrossCount[4] = {0, 0, 0, 0};
    int m_nDepthUp = 0;
    int m_nDepthDown = 0;
    float m_fAspect = 0.0f;
    int m_nPrecisionCount = 0;
    int m_nPrecision = 1;

private:
    float span(const SDepthInput &oIn, float fSpread, float fAspect) const;
    void updatePrecision(const SRange &oAxis, int nIntervals, SDepthResult &oOut);
};
