// The acquisition buttons: each asks the processing unit and waits for its reply, which
// sets the button (the runtime message handler); until then, within a bound, the button is
// disabled.

#include "QtPingDisplay/PingDisplayDock.h"
#include "VDSXMainApp/MainWindow.h"

#include "QtPingDisplay/QtWaterColumnAltDisplay.h"
#include "QtPingDisplay/QtWaterColumnDisplay.h"
#include "VDSXMainApp/WebView.h"
#include "VDSXRuntime/RequestText.h"
#include "VDSXRuntime/RuntimeLink.h"

#include "Platform/PrintableText.h"

#include <QAction>
#include <QComboBox>
#include <QSignalBlocker>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

// Requests go through the link's own queue in its thread.
void CMainWindow::sendRequest(int nType, const QString &strText)
{
    if (m_poRuntime)
        QMetaObject::invokeMethod(m_poRuntime, "sendRequestToMxexec", Qt::QueuedConnection,
                                  Q_ARG(int, nType), Q_ARG(QString, strText));
}

// The unit toggles on each request: what the station asks for is the opposite of what the
// unit answered last, whatever the button's own checked state says.
void CMainWindow::onTogglePinging(bool)
{
    if (toggleHeld(0))
        return;
    const bool bWantsPinging = !m_bPinging;
    awaitToggle(0);
    sendRequest(453, m_strSounderHost);
    if (!m_poRuntime || !bWantsPinging)
        return;
    for (const QWidget *poDock :
         {static_cast<QWidget *>(m_poWcolDock), static_cast<QWidget *>(m_poWcolAltDock)})
        if (poDock && poDock->isVisible())
            sendRequest(465, QStringLiteral("1"));
}

void CMainWindow::onToggleLogging(bool)
{
    if (toggleHeld(1))
        return;
    awaitToggle(1);
    sendRequest(454, m_strSounderHost);
}

void CMainWindow::onToggleWCLogging(bool)
{
    if (toggleHeld(2))
        return;
    awaitToggle(2);
    sendRequest(469, m_strSounderHost);
}

namespace {
QToolButton *toggleButton(int nWhich, QToolButton *poPing, QToolButton *poLog, QToolButton *poWcl)
{
    return nWhich == 0 ? poPing : nWhich == 1 ? poLog : nWhich == 2 ? poWcl : nullptr;
}

const char *const g_aszUnanswered[3]
    = {"No answer to the ping request", "No answer to the log request",
       "No answer to the water-column log request"};

const char *const g_aszUnknown[3] = {"Ping unknown", "Log unknown", "WCL unknown"};
} // namespace

bool CMainWindow::togglePending(int nWhich) const
{
    const QTimer *poWait = m_apToggleWaits.at(static_cast<size_t>(nWhich));
    return poWait && poWait->isActive();
}

// The buttons are disabled meanwhile; the viewer's toggles wait as they do. While a selection
// waits for the unit, a request would go to the sounder the operator is leaving, and its
// answer, once the unit has taken the new one, to nobody.
bool CMainWindow::toggleHeld(int nWhich) const
{
    return togglePending(nWhich) || !m_strPendingSounder.isEmpty()
           || m_abToggleUnknown.at(static_cast<size_t>(nWhich));
}

void CMainWindow::awaitToggle(int nWhich)
{
    if (QToolButton *poButton = toggleButton(nWhich, m_poPingButton, m_poLogButton, m_poWclButton))
        poButton->setEnabled(false);
    QTimer *&poWait = m_apToggleWaits[static_cast<size_t>(nWhich)];
    if (!poWait) {
        poWait = new QTimer(this);
        poWait->setSingleShot(true);
        connect(poWait, &QTimer::timeout, this, [this, nWhich] { onToggleUnanswered(nWhich); });
    }
    poWait->start(m_oServices.nToggleReplyMs);
}

void CMainWindow::confirmToggle(int nWhich, const QString &strSounder, bool bOn, bool bEnabled,
                                int nStyle)
{
    CAcquisitionStates::SState oState;
    oState.bOn = bOn;
    oState.bEnabled = bEnabled;
    oState.nStyle = nStyle;
    m_oAcquisition.confirm(strSounder, nWhich, oState);
    if (QTimer *poWait = m_apToggleWaits.at(static_cast<size_t>(nWhich)))
        poWait->stop();
    m_abToggleInDoubt[static_cast<size_t>(nWhich)] = false;
    m_strButtonsSounder = strSounder;
    setToggleState(nWhich, bEnabled, bOn, nStyle);
}

// The request may have reached the unit or not: the button shows the last answer and can be
// pressed again, and the unit's next status settles whether it pings.
void CMainWindow::onToggleUnanswered(int nWhich)
{
    LOG4CPLUS_WARN(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main")),
                   g_aszUnanswered[nWhich] << " within " << m_oServices.nToggleReplyMs << " ms");
    const CAcquisitionStates::SState oState = m_oAcquisition.state(m_strButtonsSounder, nWhich);
    m_abToggleInDoubt[static_cast<size_t>(nWhich)] = true;
    setToggleState(nWhich, true, oState.bOn, oState.nStyle);
    setStatusText(tr(g_aszUnanswered[nWhich]), 0);
}

void CMainWindow::showSounderStates(const QString &strSounder)
{
    m_strButtonsSounder = strSounder;
    // A sounder the unit has not answered for yet: each state unknown until the unit tells it,
    // the ping state by its next status too.
    for (int nWhich = 0; nWhich < 3; ++nWhich) {
        const CAcquisitionStates::SState oState = m_oAcquisition.state(strSounder, nWhich);
        if (QTimer *poWait = m_apToggleWaits.at(static_cast<size_t>(nWhich)))
            poWait->stop();
        m_abToggleInDoubt[static_cast<size_t>(nWhich)] = !oState.bKnown;
        if (oState.bKnown)
            setToggleState(nWhich, oState.bEnabled, oState.bOn, oState.nStyle);
        else
            showToggleUnknown(nWhich);
    }
}

void CMainWindow::showToggleUnknown(int nWhich)
{
    QToolButton *poButton = toggleButton(nWhich, m_poPingButton, m_poLogButton, m_poWclButton);
    if (!poButton)
        return;
    m_abToggleUnknown[static_cast<size_t>(nWhich)] = true;
    poButton->setText(tr(g_aszUnknown[nWhich]));
    if (poButton->isChecked()) {
        const QSignalBlocker oBlock(poButton);
        poButton->setChecked(false);
    }
    if (nWhich == 2)
        poButton->setStyleSheet(QString());
    poButton->setEnabled(false);
    if (nWhich == 0) {
        m_bPinging = false;
        updatePingGuards();
    }
}

bool CMainWindow::pingingOrInDoubt() const { return m_bPinging || m_abToggleInDoubt.at(0); }

QString CMainWindow::whilePingingText(const QString &strWhilePinging) const
{
    if (m_bPinging || !m_abToggleInDoubt.at(0))
        return strWhilePinging;
    return tr("The unit has not told whether sounder %1 is pinging.\n"
              "Please try again once the ping button shows its state")
        .arg(platform::printableText(m_strButtonsSounder));
}

bool CMainWindow::refusedWhilePinging(const QString &strTitle, const QString &strWhilePinging)
{
    if (!pingingOrInDoubt())
        return false;
    warningBox(strTitle, whilePingingText(strWhilePinging));
    return true;
}

void CMainWindow::updatePingGuards()
{
    const bool bRefused = pingingOrInDoubt();
    if (m_poSurveyCombo)
        m_poSurveyCombo->setEnabled(m_bSurveyChoiceOffered && !bRefused);
    // A page opened while the unit was idle is still there when it starts pinging (another
    // station's request, the ping key): what it submits is refused as it goes.
    if (m_poInstallView)
        m_poInstallView->setSubmissionsRefused(bRefused);
    if (m_poNewSurveyView)
        m_poNewSurveyView->setSubmissionsRefused(bRefused && m_bNewSurveyPageShown);
}

void CMainWindow::settlePingFromStatus(bool bPinging)
{
    if (!m_abToggleInDoubt.at(0) || togglePending(0) || m_strButtonsSounder.isEmpty())
        return;
    // Unknown until now, the button is offered once the sounder is started.
    const bool bEnabled
        = m_abToggleUnknown.at(0)
              ? !(m_poSounderCombo && m_poSounderCombo->currentText().startsWith(QLatin1Char('#')))
              : m_poPingButton && m_poPingButton->isEnabled();
    CAcquisitionStates::SState oState;
    oState.bOn = bPinging;
    oState.bEnabled = bEnabled;
    m_oAcquisition.confirm(m_strButtonsSounder, 0, oState);
    m_abToggleInDoubt[0] = false;
    setToggleState(0, bEnabled, bPinging, 0);
}

void CMainWindow::showActiveSounderInBox()
{
    const QString strActive = m_poRuntime ? m_poRuntime->activeSounder() : QString();
    if (m_poSounderCombo) {
        const QSignalBlocker oBlock(m_poSounderCombo);
        int nIndex
            = m_poSounderCombo->findText(strActive, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (nIndex < 0)
            nIndex = m_poSounderCombo->findText(QLatin1Char('#') + strActive,
                                                Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (nIndex >= 0)
            m_poSounderCombo->setCurrentIndex(nIndex);
        if (m_poStartAction)
            m_poStartAction->setVisible(
                m_poSounderCombo->currentText().startsWith(QLatin1Char('#')));
    }
    showSounderStates(m_strButtonsSounder.isEmpty() ? strActive : m_strButtonsSounder);
}

void CMainWindow::onSelectionUnanswered()
{
    const QString strSounder = m_strPendingSounder;
    m_strPendingSounder.clear();
    LOG4CPLUS_WARN(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main")),
                   "No answer to the selection of sounder "
                       << platform::printableText(strSounder).toStdString());
    showActiveSounderInBox();
    setStatusText(
        tr("No answer to the selection of sounder %1").arg(platform::printableText(strSounder)), 0);
}

void CMainWindow::onSelectionRefused(const QString &strSounder)
{
    if (m_poSelectionWait)
        m_poSelectionWait->stop();
    m_strPendingSounder.clear();
    showActiveSounderInBox();
    setStatusText(tr("Sounder %1 refused: the vessel has no such sounder")
                      .arg(platform::printableText(strSounder)),
                  0);
}

bool CMainWindow::requestTextAccepted(const QString &strWhat, const QString &strProblem,
                                      const QString &strText)
{
    if (strProblem.isEmpty())
        return true;
    const QString strLine
        = tr("%1 not sent: %2 (%3)").arg(strWhat, strProblem, platform::printableText(strText));
    LOG4CPLUS_WARN(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main")),
                   strLine.toStdString());
    setStatusText(strLine, 0);
    return false;
}

bool CMainWindow::sendLineNumber()
{
    if (!m_poLineEdit)
        return false;
    const QString strLine = m_poLineEdit->text().trimmed();
    if (!requestTextAccepted(tr("Line number"), CRequestText::lineNumberProblem(strLine),
                             m_poLineEdit->text()))
        return false;
    sendRequest(457, strLine);
    return true;
}
