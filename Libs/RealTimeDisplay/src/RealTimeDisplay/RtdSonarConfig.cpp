/*
 * Copies, compares and clears a sounder's configuration and works out its number of heads.
 * Assignment, comparison and reset all pass over the head count and the new-format flag, so two
 * configurations that compare equal can still report different head counts.
 */
#include "RealTimeDisplay/RtdSonarConfig.h"

CRtdSonarConfig &CRtdSonarConfig::operator=(const CRtdSonarConfig &o)
{
    m_nModel = o.m_nModel;
    m_nSerial = o.m_nSerial;
    m_nSerialCopy = o.m_nSerialCopy;
    m_nSerial2 = o.m_nSerial2;
    m_nFX1 = o.m_nFX1;
    m_nFX2 = o.m_nFX2;
    m_nModeBits = o.m_nModeBits;
    for (int i = 0; i < 4; ++i)
        m_afOffsets[i] = o.m_afOffsets[i];
    m_nFlag = o.m_nFlag;
    return *this;
}

bool CRtdSonarConfig::operator!=(const CRtdSonarConfig &o) const
{
    if (m_nModel != o.m_nModel || m_nSerial != o.m_nSerial || m_nSerialCopy != o.m_nSerialCopy
        || m_nSerial2 != o.m_nSerial2 || m_nFX1 != o.m_nFX1 || m_nFX2 != o.m_nFX2
        || m_nFlag != o.m_nFlag || m_nModeBits != o.m_nModeBits)
        return true;
    // An offset that is NaN counts as a difference, even against itself.
    for (int i = 0; i < 4; ++i)
        if (!(m_afOffsets[i] == o.m_afOffsets[i]))
            return true;
    return false;
}

void CRtdSonarConfig::reset()
{
    m_nModel = m_nSerial = m_nSerialCopy = m_nSerial2 = 0;
    m_nFX1 = m_nFX2 = -1;
    m_nModeBits = 0;
    m_nFlag = 0;
    for (float &f : m_afOffsets)
        f = 0;
}

unsigned CRtdSonarConfig::getNumHeads() const
{
    if (m_bNewFormat)
        return m_nHeadCount;
    // The two low mode bits decide: 6 & 3 is 2, so one head.
    if (m_nModel == 7100) {
        switch (m_nModeBits & 3) {
        case 3:
            return 2;
        case 0:
            return 0;
        default:
            return 1;
        }
    }
    // An FX value of 0 or -1 counts as no head; with neither present, the second serial decides.
    const unsigned n = (m_nFX1 >= 1 ? 1u : 0u) + (m_nFX2 >= 1 ? 1u : 0u);
    if (n == 0)
        return m_nSerial2 != 0 ? 2 : 1;
    return n;
}
