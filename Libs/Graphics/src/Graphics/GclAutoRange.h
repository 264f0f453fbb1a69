#pragma once

// The automatic range of one chart axis: it keeps the data inside the axis at a chosen fill
// fraction, with hysteresis so that small changes of the data extent do not move the axis on
// every update, and optionally snaps the range to round steps. The owner writes the members.
class CGclAutoRange
{
public:
    // 0 follow the data, 1 fit once then hold, 2 hold, 3 fixed range.
    enum EMode { kFollow = 0, kFitOnce = 1, kHold = 2, kFixed = 3 };

    CGclAutoRange() = default;
    virtual ~CGclAutoRange() = default;
    CGclAutoRange(const CGclAutoRange &) = default;
    CGclAutoRange &operator=(const CGclAutoRange &) = default;

    // Codes 0..3 give 0.5, 0.25, 0.125 and 0; other codes keep the previous tolerance.
    void setTolerance(int nCode);
    // Codes 0..7 give 1.0, 0.9, 0.75, 0.67, 0.5, 0.33, 0.25 and 0.1; others keep the fraction.
    void setFill(int nCode);

    // Proposes the axis range [fMin, fMax] (the current range on entry) for the data extent
    // [fDataMin, fDataMax]; true when the range changed. An empty or non-finite extent or
    // range changes nothing and returns false.
    bool adjust(float &fMin, float &fMax, float fDataMin, float fDataMax);

    // The number of round steps the fill fraction asks for.
    static int stepCount(float fFill);
    // The round number (1..10 times a power of ten) at or above x (bCeil) or nearest x.
    static double roundNumber(double x, bool bCeil);

    bool m_bAlwaysRecenter = false;
    bool m_bRoundToSteps = false;
    int m_nHysteresisCount = 5;
    int m_nHysteresisLimit = 5;
    int m_nMode = kFollow;
    float m_fLastMin = 0.0f;
    float m_fLastMax = 10.0f;
    float m_fFixedMin = -5.0f;
    float m_fFixedMax = 5.0f;
    int m_nToleranceCode = 1;
    float m_fTolerance = 0.25f;
    int m_nFillCode = 4;
    float m_fFill = 0.5f;

private:
    bool roundToSteps(float &fMin, float &fMax) const;
};
