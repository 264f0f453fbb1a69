#pragma once

#include "Graphics/GfxSbHSVColorMap.h"

#include <QString>

// A hue-walk colour map with a name and two value ranges, fixed (pair 0) and runtime
// (pair 1), of which the range source makes one the map's value range. Copied member by
// member, its entry and range lists included.
class CDynClrEntry : public CGfxSbHSVColorMap
{
public:
    CDynClrEntry() = default;
    CDynClrEntry(const QString &strName, int nKind, float fStartHue, float fStopHue, int nDirection,
                 int nOutOfRangeMode, int nRangeSource, float fRuntimeMin, float fRuntimeMax,
                 int nSteps);
    CDynClrEntry(const CDynClrEntry &) = default;
    CDynClrEntry &operator=(const CDynClrEntry &) = default;
    ~CDynClrEntry() override = default;

    void setFixedRange(float fMin, float fMax);
    void setRuntimeRange(float fMin, float fMax);
    void setRangeSource(int nSource);
    // 0 and 2 clamp values outside the range, 1 wraps them; other modes are only stored.
    void setOutOfRangeMode(int nMode);
    void applyRangeLimits();

    const QString &name() const { return m_strName; }
    int kind() const { return m_nKind; }
    int rangeSource() const { return m_nRangeSource; }
    int outOfRangeMode() const { return m_nOutOfRangeMode; }
    void setSteps(int nSteps) { m_nSteps = nSteps; }
    int steps() const { return m_nSteps; }
    void setChanged(bool bChanged) { m_bChanged = bChanged; }
    bool isChanged() const { return m_bChanged; }

private:
    void useActivePair();

    QString m_strName;
    int m_nKind = 0;
    bool m_bChanged = false;
    int m_nOutOfRangeMode = 0;
    float m_fFixedMin = 0.0f;
    float m_fFixedMax = 120000.0f;
    float m_fRuntimeMin = 0.0f;
    float m_fRuntimeMax = 0.0f;
    bool m_bLowerLimit = false;
    bool m_bUpperLimit = false;
    int m_nRangeSource = 0;
    int m_nSteps = 0;
};
