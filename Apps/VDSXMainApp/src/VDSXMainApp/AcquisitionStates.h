#pragma once

#include <QHash>
#include <QString>

#include <array>

// The processing unit's last answered state of the three acquisition buttons (0 pinging,
// 1 logging, 2 water-column logging), kept for each sounder: a sounder selected again shows
// what its unit said last, not the state of the sounder before it.
class CAcquisitionStates
{
public:
    struct SState {
        bool bKnown = false;
        bool bOn = false;
        bool bEnabled = false;
        int nStyle = 0;
    };
    // The sounders kept; the names come from the unit.
    static constexpr int kMaxSounders = 64;

    void confirm(const QString &strSounder, int nWhich, const SState &oState);
    SState state(const QString &strSounder, int nWhich) const;

private:
    QHash<QString, std::array<SState, 3>> m_hashStates;
};
