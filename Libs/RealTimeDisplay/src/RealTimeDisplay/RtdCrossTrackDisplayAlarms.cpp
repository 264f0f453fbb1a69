// The depth alarm: the display's side of it, a red plot over the operator's background and
// the depth text forced on.

#include "RealTimeDisplay/RtdCrossTrackDisplay.h"

#include "Graphics/GclLegend.h"
#include "RealTimeDisplay/RtdCrossTrackData.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"

#include "RealTimeDisplay/RtdDepthAlarm.h"

namespace {
// Red (0xRRGGBB00) goes on the graph's own background only, so the display keeps the
// operator's background and the end of an alarm puts back whatever is current then.
constexpr std::uint32_t kAlarmRed = 0xFF000000u;

class CCrossTrackAlarmView : public IRtdDepthAlarmView
{
public:
    explicit CCrossTrackAlarmView(CRtdCrossTrackDisplay &oDisplay) : m_oDisplay(oDisplay) {}
    void showAlarmBackground(bool bAlarm) override
    {
        m_oDisplay.setBackgroundColor(bAlarm ? kAlarmRed : m_oDisplay.CRtdDisplay::getBackground());
    }
    bool depthTextVisible() const override { return m_oDisplay.getDepthTextVisible(); }
    void setDepthTextVisible(bool bVisible) override { m_oDisplay.setDepthTextVisible(bVisible); }

private:
    CRtdCrossTrackDisplay &m_oDisplay;
};
} // namespace

IRtdDepthAlarmView *CRtdCrossTrackDisplay::newAlarmView()
{
    return new CCrossTrackAlarmView(*this);
}

void CRtdCrossTrackDisplay::setBackground(std::uint32_t nColor)
{
    CRtdDisplay::setBackground(nColor);
    // A colour applied during an alarm waits under the red for the alarm's end.
    const bool bRed = m_poAlarm && m_poAlarm->isAlarmShown();
    setBackgroundColor(bRed ? kAlarmRed : nColor);
    if (m_poLegend)
        m_poLegend->setBackgroundColor(nColor);
    m_nAlarmRestoreColor = nColor;
}

void CRtdCrossTrackDisplay::setDepthAlarms(bool bEnabled, int nMinimum, int nMaximum, int nSwath)
{
    m_poAlarm->setDepthAlarms(bEnabled, nMinimum, nMaximum, nSwath);
}

void CRtdCrossTrackDisplay::checkDepthAlarms()
{
    const SRecordLock oRecord;
    const CRtdCrossTrackData *poData = CRtdCrossTrackDecoder::getRecordData();
    if (!m_poDecoder || !poData) {
        m_poAlarm->checkDepthAlarms(nullptr);
        return;
    }
    SRtdAlarmPing oPing;
    oPing.bHasDetection = poData->getNumDetections() > 0;
    oPing.bHasNadir = poData->m_bHasNadir != 0;
    oPing.fNadirBelowTx = poData->m_fNadirDepthBelowTx;
    oPing.fShallowestBelowTx = m_poDecoder->m_fMinDepthBelowTx;
    m_poAlarm->checkDepthAlarms(&oPing);
}
