/*
 * Stores and returns button states by sounder name and button index; an index outside 0 to 2
 * stores nothing and reads as a default state.
 */
#include "VDSXMainApp/AcquisitionStates.h"

void CAcquisitionStates::confirm(const QString &strSounder, int nWhich, const SState &oState)
{
    if (nWhich < 0 || nWhich > 2)
        return;
    // At 64 sounders a new name first evicts whichever entry the hash iterates first; a known name
    // evicts nothing.
    if (!m_hashStates.contains(strSounder) && m_hashStates.size() >= kMaxSounders)
        m_hashStates.erase(m_hashStates.begin());
    SState &oKept = m_hashStates[strSounder][static_cast<size_t>(nWhich)];
    oKept = oState;
    oKept.bKnown = true;
}

CAcquisitionStates::SState CAcquisitionStates::state(const QString &strSounder, int nWhich) const
{
    if (nWhich < 0 || nWhich > 2)
        return SState();
    const auto it = m_hashStates.constFind(strSounder);
    return it == m_hashStates.constEnd() ? SState() : it->at(static_cast<size_t>(nWhich));
}
