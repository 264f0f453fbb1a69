/*
 * Keeps a colour map's value range in step with one of two stored pairs. Both pairs are
 * remembered, but only the one picked by the range source is handed to the base class, so
 * switching the source later restores the other pair. The setters here that alter the map also
 * raise the changed flag.
 */
#include "QtPingDisplay/DynClrEntry.h"

CDynClrEntry::CDynClrEntry(const QString &strName, int nKind, float fStartHue, float fStopHue,
                           int nDirection, int nOutOfRangeMode, int nRangeSource, float fRuntimeMin,
                           float fRuntimeMax, int nSteps)
    : m_strName(strName), m_nKind(nKind), m_fRuntimeMin(fRuntimeMin), m_fRuntimeMax(fRuntimeMax),
      m_nRangeSource(nRangeSource), m_nSteps(nSteps)
{
    setHueRange(fStartHue, fStopHue);
    setDirection(nDirection);
    setOutOfRangeMode(nOutOfRangeMode);
    m_fFixedMin = 0.0f;
    m_fFixedMax = 120000.0f;
    // Source 0 starts the map on 0 to 120000; another source takes the runtime pair from the
    // arguments.
    useActivePair();
    setUseRanges(false);
    // Comes last because setOutOfRangeMode() above has raised the flag, and a new entry counts as
    // unchanged.
    m_bChanged = false;
}

void CDynClrEntry::useActivePair()
{
    if (m_nRangeSource != 0)
        setRange(m_fRuntimeMin, m_fRuntimeMax);
    else
        setRange(m_fFixedMin, m_fFixedMax);
}

void CDynClrEntry::setFixedRange(float fMin, float fMax)
{
    // Stored even while the runtime pair is active, for a later switch of source.
    m_fFixedMin = fMin;
    m_fFixedMax = fMax;
    if (m_nRangeSource == 0)
        setRange(fMin, fMax);
    applyRangeLimits();
    m_bChanged = true;
}

void CDynClrEntry::setRuntimeRange(float fMin, float fMax)
{
    m_fRuntimeMin = fMin;
    m_fRuntimeMax = fMax;
    if (m_nRangeSource == 1)
        setRange(fMin, fMax);
    applyRangeLimits();
    m_bChanged = true;
}

void CDynClrEntry::setRangeSource(int nSource)
{
    // Stored first, since useActivePair() reads it.
    m_nRangeSource = nSource;
    useActivePair();
    applyRangeLimits();
    m_bChanged = true;
}

void CDynClrEntry::setOutOfRangeMode(int nMode)
{
    m_nOutOfRangeMode = nMode;
    if (nMode == 0 || nMode == 2) {
        setBelowRangeMode(kClamp);
        setAboveRangeMode(kClamp);
    } else if (nMode == 1) {
        setBelowRangeMode(kWrap);
        setAboveRangeMode(kWrap);
    }
    m_bChanged = true;
}

void CDynClrEntry::applyRangeLimits()
{
    const float a = m_nRangeSource == 1 ? m_fRuntimeMin : m_fFixedMin;
    const float b = m_nRangeSource == 1 ? m_fRuntimeMax : m_fFixedMax;
    if (m_bLowerLimit && getNumRanges() >= 1) {
        CGfxSbColorMapRange *po = getRangeAt(0);
        po->m_fMax = a;
        po->m_fMin = a <= 0.0f ? -1.0f : 0.0f;
    }
    if (m_bUpperLimit && getNumRanges() >= 2) {
        CGfxSbColorMapRange *po = getRangeAt(1);
        po->m_fMin = b;
        po->m_fMax = b >= 1.0f ? 2.0f : 1.0f;
    }
    m_bChanged = true;
}
