/*
 * Decides from the newest ping whether a depth limit is broken and switches the view between its
 * normal and its alarm look. The settings come in through loadFromTokens or setDepthAlarms;
 * checkDepthAlarms then runs the state: it arms on its first enabled call, remembers whether the
 * depth text was visible, and touches the view only when an alarm starts or ends.
 */
#include "RealTimeDisplay/RtdDepthAlarm.h"

#include "VTUtils/GetToken.h"

#include <QDebug>

#include <cmath>
#include <limits>

namespace {
const char *const kMinToken = "MAKEXYZ_DEPTH_MIN_THRESHOLD";
const char *const kMaxToken = "MAKEXYZ_DEPTH_MAX_THRESHOLD";
const char *const kSwathToken = "MAKEXYZ_DEPTH_SWATH_THRESHOLD";
const char *const kEnabledToken = "MAKEXYZ_DEPTH_ALARMS_ENABLED";
} // namespace

CRtdDepthAlarm::CRtdDepthAlarm(IRtdDepthAlarmView &oView) : m_oView(oView) {}

int CRtdDepthAlarm::thresholdFromToken(double dValue)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for values
    // outside int. In range, 12.9 becomes 12 and -3.7 becomes -3.
    if (std::isnan(dValue))
        return 0;
    if (dValue >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (dValue <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(dValue);
}

void CRtdDepthAlarm::loadFromTokens()
{
    m_bEnabled = g_oGetToken.getTokValueInt(kEnabledToken) != 0;
    m_nMinimum = thresholdFromToken(g_oGetToken.getTokValueDouble(kMinToken));
    m_nMaximum = thresholdFromToken(g_oGetToken.getTokValueDouble(kMaxToken));
    m_nSwath = thresholdFromToken(g_oGetToken.getTokValueDouble(kSwathToken));
}

void CRtdDepthAlarm::setDepthAlarms(bool bEnabled, int nMinimum, int nMaximum, int nSwath)
{
    qDebug() << "Set alarms start";
    m_bEnabled = bEnabled;
    m_nMinimum = nMinimum;
    m_nMaximum = nMaximum;
    m_nSwath = nSwath;
    g_oGetToken.setToken(kMinToken, static_cast<double>(nMinimum));
    g_oGetToken.setToken(kMaxToken, static_cast<double>(nMaximum));
    g_oGetToken.setToken(kSwathToken, static_cast<double>(nSwath));
    g_oGetToken.setToken(kEnabledToken, bEnabled ? 1 : 0);
    if (!bEnabled) {
        m_oView.showAlarmBackground(false);
        m_bAlarmShown = false;
        if (m_bArmed) {
            m_oView.setDepthTextVisible(m_bDepthTextBefore);
            m_bArmed = false;
            m_bNormalRestored = true;
        }
    }
    qDebug() << "Set alarms end";
}

bool CRtdDepthAlarm::isInAlarm(const SRtdAlarmPing &oPing) const
{
    // A limit of 0 or less is off. The swath limit needs no nadir beam, so it comes before that
    // test. With a minimum of 10, a nadir of 9.5 alarms and 10.0 does not.
    if (m_nSwath >= 1 && oPing.fShallowestBelowTx < static_cast<float>(m_nSwath))
        return true;
    if (!oPing.bHasNadir)
        return false;
    const float fNadir = oPing.fNadirBelowTx;
    return (m_nMinimum > 0 && fNadir < static_cast<float>(m_nMinimum))
           || (m_nMaximum > 0 && fNadir > static_cast<float>(m_nMaximum));
}

void CRtdDepthAlarm::restoreNormal()
{
    m_oView.showAlarmBackground(false);
    m_oView.setDepthTextVisible(m_bDepthTextBefore);
    m_bNormalRestored = true;
    m_bAlarmShown = false;
}

void CRtdDepthAlarm::checkDepthAlarms(const SRtdAlarmPing *poPing)
{
    if (!m_bEnabled) {
        // Still armed here when loadFromTokens cleared the enable flag; setDepthAlarms disarms by
        // itself.
        if (m_bArmed) {
            m_oView.setDepthTextVisible(m_bDepthTextBefore);
            m_oView.showAlarmBackground(false);
            m_bAlarmShown = false;
            m_bArmed = false;
        }
        return;
    }
    if (!m_bArmed) {
        m_bDepthTextBefore = m_oView.depthTextVisible();
        m_bArmed = true;
    }
    if (!poPing)
        return;
    if (poPing->bHasDetection && isInAlarm(*poPing)) {
        if (!m_bAlarmShown) {
            m_oView.showAlarmBackground(true);
            // Taken again as the alarm starts, so a change made since arming is what comes back
            // afterwards.
            m_bDepthTextBefore = m_oView.depthTextVisible();
            m_oView.setDepthTextVisible(true);
            m_bAlarmShown = true;
            m_bNormalRestored = false;
        }
        return;
    }
    // A ping without detections also ends the alarm, while a null one leaves it standing.
    if (!m_bNormalRestored)
        restoreNormal();
}
