// The window's side of the runtime link's relays: each message id becomes an effect on the
// tool bar, the status fields or the displays. A message that lacks a field its handler
// reads, or carries text where a number belongs, is logged and changes nothing.

#include "VDSXMainApp/MainWindow.h"

#include "OrvidViewer/OrvidViewer.h"
#include "VDSXMainApp/StationGlobals.h"
#include "VDSXMainApp/StatusInformationWidget.h"

#include "QtAppFramework/AppDockWidget.h"

#include "Platform/GuiIni.h"
#include "Platform/PrintableText.h"
#include "VDSXRuntime/NetworkLog.h"
#include "VDSXRuntime/RuntimeLink.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <exception>

namespace {

log4cplus::Logger mxLogger() { return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main")); }

// The result is true in every case, so a check whose true means "unusable" can log and refuse in a
// single return. isNumber, where true means usable, ignores it.
bool rejected(int nID, const QString &stParams, const char *pszWhy)
{
    // Created on the first refusal and deliberately never deleted, so the log object stays valid
    // for calls made while static objects are being destroyed at exit.
    static CNetworkLog &s_oLog = *new CNetworkLog("Dsx5Main");
    // The id is filled in first; reason and parameters then go in together in one pass. A "%2" or
    // "%3" inside the relayed text is therefore printed as it came, not taken for a placeholder.
    s_oLog.write(CNetworkLog::Warn, QStringLiteral("the runtime link"), QLatin1String(pszWhy),
                 QStringLiteral("Runtime message %1 ignored (%2): %3")
                     .arg(nID)
                     .arg(QLatin1String(pszWhy), stParams));
    return true;
}

// true when the message is unusable: fewer than nCount fields, or a listed field that is no
// integer.
bool lacksFields(int nID, const QString &stParams, const QStringList &lstFields, int nCount,
                 std::initializer_list<int> lstIntegers = {})
{
    // The size test must come before the loop, which reads with at(). Each index in lstIntegers
    // has to be below nCount: 451 asks for 5 fields and checks 2 and 3.
    if (lstFields.size() < nCount)
        return rejected(nID, stParams, "too few fields");
    // Surrounding blanks are tolerated, so " 7 " passes, while an empty field, "7.5" or "abc"
    // refuses the whole message at the first field that fails.
    for (int nField : lstIntegers) {
        bool bOk = false;
        lstFields.at(nField).trimmed().toInt(&bOk);
        if (!bOk)
            return rejected(nID, stParams, "field is not a number");
    }
    return false;
}

// The sense is the opposite of lacksFields: true means usable. Only the first field is tested, and
// as a float, so "1.5" passes here though an integer check would refuse it.
bool isNumber(int nID, const QString &stParams, const QStringList &lstFields)
{
    bool bOk = false;
    lstFields.at(0).trimmed().toFloat(&bOk);
    if (!bOk)
        rejected(nID, stParams, "field is not a number");
    return bOk;
}

// The third set-up value of 451 is "a:b" (b is taken) or a single number.
bool badSetupValue(int nID, const QString &stParams, const QString &strField)
{
    // "3:12" gives two parts and the 12 is tested; "12" gives one part, tested itself. "3:" leaves
    // an empty second part and is refused.
    const QStringList lstParts = strField.split(QLatin1Char(':'));
    bool bOk = false;
    lstParts.value(lstParts.size() > 1 ? 1 : 0).trimmed().toInt(&bOk);
    return bOk ? false : rejected(nID, stParams, "set-up value is not a number");
}

} // namespace

void CMainWindow::onHandleMxMsg(int nID, QString stParams)
{
    // Whatever a handler throws ends here: it is logged and the rest of that message is dropped,
    // but changes made before the throw remain.
    try {
        // Empty fields are kept, so positions stay fixed and even an empty text gives one field.
        // The handlers read with at(), which is why each count check stands before its handler
        // call.
        const QStringList lstFields = stParams.split(QLatin1Char(';'));
        switch (nID) {
        case 19:
            m_bRuntimeUp = true;
            break;
        case 31:
            if (!lacksFields(nID, stParams, lstFields, 1) && isNumber(nID, stParams, lstFields))
                handleSafetyContour(lstFields);
            break;
        case 33:
            handleSurveyOpened();
            break;
        case 451:
            // The order of the two checks matters: field 4 may be read only once lacksFields has
            // established that five fields exist.
            if (!lacksFields(nID, stParams, lstFields, 5, {2, 3})
                && !badSetupValue(nID, stParams, lstFields.at(4)))
                handleSounderSet(lstFields);
            break;
        case 452:
            // A successful start comes as sounder and status alone; only a failure carries
            // its error text.
            if (!lacksFields(nID, stParams, lstFields, 2, {1}))
                handleSounderStarted(lstFields.size() > 2 ? lstFields
                                                          : lstFields + QStringList(QString()));
            break;
        case 486:
            // The action is looked up by its translated label, so the map key must be the same
            // translated text. Emitting the signal directly, unlike trigger(), reaches the
            // connected slots even when the action is disabled.
            if (QAction *poSvp = m_mapActions.value(tr("SVP Editor (Web)")))
                Q_EMIT poSvp->triggered(true);
            // Tested after the signal, so a dock that a connected slot has just opened is raised
            // too.
            if (m_poSvpEditorDock)
                m_poSvpEditorDock->raise();
            break;
        case 492:
        case 817:
            if (!lacksFields(nID, stParams, lstFields, 3))
                updateTransferRates(lstFields.at(0), lstFields.at(1), lstFields.at(2));
            break;
        case 493:
            if (!lacksFields(nID, stParams, lstFields, 3, {2}))
                edgeConnectorStatusSlot(lstFields.at(1), lstFields.at(2).trimmed().toInt());
            break;
        case 494:
            handleRemoteGridWatch(lstFields);
            break;
        case 499:
            // This message is counted by commas, not semicolons, and is handed on unsplit;
            // lstFields plays no part in it.
            if (stParams.split(QLatin1Char(',')).size() < 3)
                rejected(nID, stParams, "too few parts");
            else
                handleActiveVessels(stParams);
            break;
        case 470:
        case 471:
        case 474:
        case 475:
        case 476:
        case 477:
        case 478:
        case 483:
            onPuMessage(nID, stParams);
            break;
        case 615:
            processIOP(stParams);
            break;
        case 616:
            doIpuStatus(stParams);
            break;
        case 823:
            handlePalette(stParams);
            break;
        case 450:
            if (!lacksFields(nID, stParams, lstFields, 2))
                handleSounderList(lstFields);
            break;
        case 456:
        case 457:
        case 458:
            if (!lacksFields(nID, stParams, lstFields, 3, {2}))
                handleLineNumber(lstFields);
            break;
        case 453:
        case 454:
        case 469:
            // A failure reply names the sounder and the error where the state would be.
            if (lstFields.value(0) == QLatin1String("FAIL")
                    ? !lacksFields(nID, stParams, lstFields, 3)
                    : !lacksFields(nID, stParams, lstFields, 3, {1, 2}))
                handleToggleReply(nID, lstFields);
            break;
        case 460:
            if (!lacksFields(nID, stParams, lstFields, 2) && m_poSurveyCombo) {
                // Clearing, filling and selecting would each emit index changes; blocked, a
                // refreshed list is not mistaken for a choice by the operator.
                const QSignalBlocker oBlock(m_poSurveyCombo);
                // The list comes again every few seconds: the survey shown stays chosen
                // rather than jumping to the first until the current survey is named.
                const QString strShown = m_poSurveyCombo->currentText();
                m_poSurveyCombo->clear();
                m_poSurveyCombo->addItems(lstFields.at(1).split(QLatin1Char(':')));
                const int nShown = m_poSurveyCombo->findText(
                    strShown, Qt::MatchExactly | Qt::MatchCaseSensitive);
                // If the survey shown before is missing from the new list, the box stays on the
                // first entry, which Qt selects when an empty box is filled.
                if (nShown >= 0)
                    m_poSurveyCombo->setCurrentIndex(nShown);
                m_poSurveyCombo->setMinimumWidth(m_poSurveyCombo->minimumSizeHint().width());
            }
            break;
        case 461:
            if (!lacksFields(nID, stParams, lstFields, 3, {2}) && m_poSurveyCombo) {
                const QSignalBlocker oBlock(m_poSurveyCombo);
                // A survey chosen while the unit pings would switch it under a running line.
                m_bSurveyChoiceOffered = lstFields.at(2).trimmed().toInt() == 1;
                m_strUnitSurvey = lstFields.at(1);
                // Called once both the offer flag and the unit's survey are stored, so the guards
                // work from this message's values. setToggleState calls it too, when the pinging
                // state arrives.
                updatePingGuards();
                const int nIndex = m_poSurveyCombo->findText(
                    lstFields.at(1), Qt::MatchExactly | Qt::MatchCaseSensitive);
                // A survey the list does not hold leaves the box as it is; its name is still kept
                // in m_strUnitSurvey.
                if (nIndex >= 0)
                    m_poSurveyCombo->setCurrentIndex(nIndex);
            }
            break;
        case 479:
            // Status items count from 1 and fields from 0: field 0 goes to item 1, field 4 to item
            // 5.
            if (!lacksFields(nID, stParams, lstFields, 5) && m_poStatusInfo)
                for (int n = 1; n <= 5; ++n)
                    m_poStatusInfo->setStatusItemText(n, lstFields.at(n - 1));
            break;
        case 459:
            if (!lacksFields(nID, stParams, lstFields, 2) && m_poLineTimeEdit)
                m_poLineTimeEdit->setText(lstFields.at(1));
            break;
        case CRuntimeLink::kRelaySelectionRefused:
            onSelectionRefused(stParams);
            break;
        case 1000:
            if (stParams.trimmed().isEmpty())
                rejected(nID, stParams, "no version");
            else
                handleControllerVersion(stParams);
            break;
        default:
            break;
        }
    } catch (const std::exception &oError) {
        qDebug() << "Exeption in CMainWindow::onHandleMxMsg " << oError.what();
        LOG4CPLUS_FATAL(mxLogger(), "Exeption in CMainWindow::onHandleMxMsg" << oError.what());
    } catch (...) {
        qDebug() << "Exeption in CMainWindow::onHandleMxMsg";
        LOG4CPLUS_FATAL(mxLogger(), "Exeption in CMainWindow::onHandleMxMsg");
    }
}

// Field 0 lists the sounders to show, field 1 a second list that decides the marks: a shown name
// also found there gets a leading '#'. "A:B;B:C" fills the box with "A" and "#B"; C is stored but
// not shown.
void CMainWindow::handleSounderList(const QStringList &lstFields)
{
    LOG4CPLUS_DEBUG(mxLogger(), "GET_SOUNDERS recvd from MXRuntime");
    // An unchanged list is skipped, leaving box and start action alone. The flag is needed because
    // a first message with two empty fields would otherwise equal the still empty remembered texts
    // and never show the start action.
    if (m_bSeen450 && lstFields.at(0) == m_strLast450Shown && lstFields.at(1) == m_strLast450All)
        return;
    m_bSeen450 = true;
    m_strLast450Shown = lstFields.at(0);
    m_strLast450All = lstFields.at(1);
    QStringList lstShown = lstFields.at(0).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QStringList lstAll = lstFields.at(1).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Saved before the marking loop below, so the settings receive the bare name without '#'.
    if (!lstShown.isEmpty())
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("ActiveSounder"),
                                 lstShown.at(0));
    // QSignalBlocker accepts a null pointer, so it can stand before the test of the box. It also
    // covers the selection made in keepSounderInBox.
    const QSignalBlocker oBlock(m_poSounderCombo);
    if (m_poSounderCombo)
        m_poSounderCombo->clear();
    for (const QString &strName : lstAll) {
        LOG4CPLUS_DEBUG(mxLogger(),
                        platform::printableText(lstAll.join(QLatin1Char(','))).toStdString());
        // Once marked, an entry no longer equals its bare name, so a name repeated in the second
        // list cannot mark the same entry twice.
        const int nIndex = lstShown.indexOf(strName);
        if (nIndex >= 0) {
            lstShown[nIndex] = QLatin1Char('#') + strName;
            LOG4CPLUS_DEBUG(mxLogger(), "Appending # to not started es");
        }
    }
    // With nothing to show, the box stays cleared and the start action is offered. Otherwise
    // keepSounderInBox decides on the action, if it finds the kept sounder.
    if (lstShown.isEmpty()) {
        if (m_poStartAction)
            m_poStartAction->setVisible(true);
    } else if (m_poSounderCombo) {
        m_poSounderCombo->addItems(lstShown);
        keepSounderInBox();
    }
    // The shown list is stored with its '#' marks, the full list with bare names; comparing the
    // two has to allow for that.
    m_lstShownSounders = lstShown;
    m_lstAllSounders = lstAll;
}

// A list names no sounder in use: the box keeps the one requests go to, or the one chosen
// and waiting for the unit, rather than showing the list's first until the next selection.
void CMainWindow::keepSounderInBox()
{
    // The caller must have checked that the box exists and blocked its signals. A pending choice
    // takes precedence over the sounder the buttons belong to.
    const QString strKept
        = m_strPendingSounder.isEmpty() ? m_strButtonsSounder : m_strPendingSounder;
    if (strKept.isEmpty())
        return;
    // The kept name is bare, but the new list may have marked it: for "B" the box is searched for
    // "B", then "#B". If neither is there, selection and start action stay untouched.
    int nIndex = m_poSounderCombo->findText(strKept, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (nIndex < 0)
        nIndex = m_poSounderCombo->findText(QLatin1Char('#') + strKept,
                                            Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (nIndex < 0)
        return;
    m_poSounderCombo->setCurrentIndex(nIndex);
    // The action is offered only while the selected entry carries the '#' mark, and hidden for an
    // unmarked one.
    if (m_poStartAction)
        m_poStartAction->setVisible(m_poSounderCombo->currentText().startsWith(QLatin1Char('#')));
}

void CMainWindow::handleLineNumber(const QStringList &lstFields)
{
    // Any non-zero third field enables both controls. The number itself is shown as text, so
    // "0042" keeps its zeros.
    const bool bEnable = lstFields.at(2).trimmed().toInt() != 0;
    if (m_poLineCountButton)
        m_poLineCountButton->setEnabled(bEnable);
    if (m_poLineEdit) {
        m_poLineEdit->setEnabled(bEnable);
        m_poLineEdit->setText(lstFields.at(1));
    }
}

void CMainWindow::handleControllerVersion(const QString &stParams)
{
    // The link relays the bare version the controller announces; "name=version" names it.
    const QString strVersion = stParams.section(QLatin1Char('='), -1).trimmed();
    // Only the first character counts: "name=3.1" and "3.1" both give 3, while "2.4" or an empty
    // text after '=' gives 2.
    m_nControllerGeneration = strVersion.startsWith(QLatin1Char('3')) ? 3 : 2;
}

// nWhich is 0 for pinging, 1 for logging, 2 for water-column logging; nStyle matters only for 2.
// For another value or a missing button it returns before touching anything, so the array indexes
// below stay within 0 to 2 and m_bPinging is unchanged.
void CMainWindow::setToggleState(int nWhich, bool bEnabled, bool bOn, int nStyle)
{
    QToolButton *poButton = nWhich == 0   ? m_poPingButton
                            : nWhich == 1 ? m_poLogButton
                            : nWhich == 2 ? m_poWclButton
                                          : nullptr;
    if (!poButton)
        return;
    m_abToggleUnknown[static_cast<size_t>(nWhich)] = false;
    if (nWhich == 0) {
        poButton->setText(bOn ? tr("Pinging") : tr("Not Pinging"));
        // Must be set before updatePingGuards runs, so that the guards follow the new state.
        m_bPinging = bOn;
        updatePingGuards();
    } else if (nWhich == 1) {
        poButton->setText(bOn ? tr("Logging") : tr("Not Logging"));
    } else {
        poButton->setText(QStringLiteral("WCL"));
    }
    if (poButton->isChecked() != bOn) {
        // Blocking rather than disconnecting: a reply handled inside a box opened by another
        // reply must not leave the slot connected twice.
        const QSignalBlocker oBlock(poButton);
        poButton->setChecked(bOn);
    }
    // States 6 and 8 both mean "on" and differ only in colour; any other style, such as the "off"
    // states 7 and 9, clears the sheet and restores the default look.
    if (nWhich == 2)
        poButton->setStyleSheet(
            nStyle == 6   ? QStringLiteral("background-color: #63b00f;color: #b4b5b5;"
                                             "border-radius: 0px;padding: 10px; ")
            : nStyle == 8 ? QStringLiteral("background-color: #000000;color: #5e1b0c;"
                                           "border-radius: 0px; ")
                          : QString());
    // A state that leaves the button disabled also leaves its wait timer running; only an enabling
    // one ends the wait.
    poButton->setEnabled(bEnabled);
    // A button shown usable waits for no answer any more.
    if (QTimer *poWait = m_apToggleWaits.at(static_cast<size_t>(nWhich)); poWait && bEnabled)
        poWait->stop();
}

// Replies to the pinging (453), logging (454) and water-column logging (469) requests, and
// the same states a set-up sentence relays. A failure gives the button back as the unit
// answered it last.
void CMainWindow::handleToggleReply(int nID, const QStringList &lstFields)
{
    const bool bFailed = lstFields.at(0) == QLatin1String("FAIL");
    // No branch below accepts -1, so every failure reaches the last else. "B;4;1" is sounder,
    // state, enable; in "FAIL;B;text" the sounder moves to field 1 and field 2 is no number, so
    // bEnable is false and goes unused.
    const int nState = bFailed ? -1 : lstFields.at(1).trimmed().toInt();
    const bool bEnable = lstFields.at(2).trimmed().toInt() != 0;
    const QString strSounder = bFailed ? lstFields.at(1) : lstFields.at(0);
    if (nID == 453 && nState == 5) {
        confirmToggle(0, strSounder, false, bEnable, 0);
    } else if (nID == 453 && nState == 4) {
        // State 4 may be relayed repeatedly; the displays start once per current sounder. The name
        // is remembered after the start, so a start that throws is tried again at the next state
        // 4.
        if (m_strDisplaysStartedFor != m_strCurrentSounder) {
            startRealTimeDispays(m_strCurrentSounder);
            m_strDisplaysStartedFor = m_strCurrentSounder;
        }
        confirmToggle(0, strSounder, true, bEnable, 0);
        CQtPingDisplayManager::instance()->getInterface()->updateSonarConfig();
        if (m_poMapViewer && bEnable)
            handlePingingSurvey(bEnable);
    } else if (nID == 454 && (nState == 6 || nState == 7)) {
        // State numbers depend on the message id: for 454, 6 is on and 7 off, while 469 also uses
        // 8 for on and 9 for off.
        confirmToggle(1, strSounder, nState == 6, bEnable, 0);
        if (g_nLiteLevel == 0)
            if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
                poViewer->setLoggingState(nState == 6);
        if (nState == 6 && m_poMapViewer && bEnable)
            handleLoggingSurvey(bEnable);
    } else if (nID == 469 && (nState == 9 || nState == 7)) {
        // The state doubles as the style, which is how setToggleState can tell 6 from 8 when it
        // picks the colour.
        confirmToggle(2, strSounder, false, bEnable, nState);
    } else if (nID == 469 && (nState == 8 || nState == 6)) {
        confirmToggle(2, strSounder, true, bEnable, nState);
    } else {
        const int nWhich = nID == 453 ? 0 : nID == 454 ? 1 : 2;
        // Only a button still waiting for an answer is given back; an unasked failure changes no
        // button and just warns.
        if (togglePending(nWhich)) {
            m_apToggleWaits[static_cast<size_t>(nWhich)]->stop();
            const CAcquisitionStates::SState oState
                = m_oAcquisition.state(m_strButtonsSounder, nWhich);
            // Restores the last recorded state of the sounder the buttons belong to, not of the
            // one named in the reply, and enables the button so the request can be repeated.
            setToggleState(nWhich, true, oState.bOn, oState.nStyle);
        }
        // Comes last, so the button is already restored while the box is open and further replies
        // may be handled.
        warnBox(toggleReplyWarning(nID, lstFields));
    }
}

// A failure names the sounder and the unit's error; any other answer carries a state this
// station does not know, told as such with the sounder it is about.
QString CMainWindow::toggleReplyWarning(int nID, const QStringList &lstFields)
{
    // "FAIL;B;text" for 453 gives the ping wording; 454 and 469 share the log wording. Name and
    // error are inserted in one pass, so a '%' sequence in either is not expanded.
    if (lstFields.at(0) == QLatin1String("FAIL"))
        return (nID == 453 ? QStringLiteral(
                    "The echosounder %1 failed to change ping status.\n Error is: %2")
                           : QStringLiteral(
                               "The echosounder %1 failed to change log status.\n Error is: %2"))
            .arg(platform::printableText(lstFields.at(1)),
                 platform::printableText(lstFields.at(2)));
    const char *pszWhat = nID == 453 ? "ping" : nID == 454 ? "log" : "water-column log";
    return QStringLiteral("The echosounder %1 answered with %2 state %3, which this station does "
                          "not know")
        .arg(platform::printableText(lstFields.at(0)), QLatin1String(pszWhat),
             platform::printableText(lstFields.at(1).trimmed()));
}
