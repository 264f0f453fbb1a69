// The processing unit's messages to the operator: boxes that it asks to be acknowledged (the
// answer goes back as request 463, which lets the link relay the next message), the warning
// triangle, the serial-number and sounder-removal dialogs, and the replies that continue a
// parameter-file save or load.

#include "VDSXMainApp/MainWindow.h"
#include "VDSXRuntime/RequestText.h"

#include "Platform/HeldCounts.h"
#include "Platform/RepeatLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>

namespace {

log4cplus::Logger puLogger() { return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main")); }

enum EBoxKind { NoBox, Info, Warning, Error };

struct SPuBox {
    EBoxKind eKind;
    bool bCheckBox;
};

// The units digit of a code gives the kind, the tens digit 2 adds the check box.
SPuBox puBoxFor(int nCode)
{
    switch (nCode) {
    case 11:
    case 111:
        return {Info, false};
    case 12:
    case 112:
        return {Warning, false};
    case 13:
    case 113:
    case 1113:
        return {Error, false};
    case 21:
    case 121:
        return {Info, true};
    case 22:
    case 122:
        return {Warning, true};
    case 23:
    case 123:
        return {Error, true};
    default:
        return {NoBox, false};
    }
}

// A message that came more than once while its box waited says so.
QString withTimes(const QString &strText, int nTimes)
{
    return nTimes > 1 ? strText + QStringLiteral("\n\n(This message came %1 times.)").arg(nTimes)
                      : strText;
}

} // namespace

void CMainWindow::onPuMessage(int nID, QString stParams)
{
    const QStringList lstFields = stParams.split(QLatin1Char(';'));
    if (nID == 471) {
        setPuTriangle(lstFields);
        return;
    }
    const int nLevel = lstFields.at(0).trimmed().toInt();
    if (nID == 478 && nLevel != 1 && nLevel != 2)
        return;
    // Notices and warnings wait each on its own; a question or a file list only as the
    // newest of its kind.
    const bool bNotice = nID == 477 || nID == 478;
    const QString strKey
        = bNotice ? QString::number(nID) + QLatin1Char(';') + stParams : QString::number(nID);
    if (nID == 477)
        logBoxText(QStringLiteral("Parameters loaded"), lstFields.at(0));
    else if (nID == 478)
        logBoxText(nLevel == 1 ? QStringLiteral("Warning") : QStringLiteral("Error"),
                   lstFields.value(1));
    showWhenNoBox(
        strKey, [this, nID, stParams](int nTimes) { showPuReply(nID, stParams, nTimes); }, bNotice);
}

void CMainWindow::logBoxText(const QString &strTitle, const QString &strText)
{
    logBoxCounts(
        m_ptrBoxLog->note(strTitle + QStringLiteral(": ") + strText, CHeldCounts::nowMs()));
}

void CMainWindow::watchHeldLogCounts()
{
    // The counts of a burst are told once it is over: no later line may come to bring them.
    // A look each quarter of the interval tells them within a quarter more.
    m_ptrBoxLog->tellHeldTo(
        [this](const std::vector<QString> &vecLines) { logBoxCounts(vecLines); });
    auto *poWatch = new QTimer(this);
    connect(poWatch, &QTimer::timeout, this, [] { CHeldCounts::tellQuiet(CHeldCounts::nowMs()); });
    poWatch->start(qMax(10, m_oServices.nLogQuietMs / 4));
}

void CMainWindow::logBoxCounts(const std::vector<QString> &vecLines)
{
    for (const QString &strLine : vecLines)
        LOG4CPLUS_WARN(puLogger(), strLine.toStdString());
}

void CMainWindow::warnBox(const QString &strText)
{
    const QString strKey = QStringLiteral("Warning;") + strText;
    logBoxText(QStringLiteral("Warning"), strText);
    showWhenNoBox(
        strKey,
        [this, strText](int nTimes) {
            warningBox(QStringLiteral("Warning"), withTimes(strText, nTimes));
        },
        true);
}

void CMainWindow::showPuReply(int nID, const QString &stParams, int nTimes)
{
    const QStringList lstFields = stParams.split(QLatin1Char(';'));
    switch (nID) {
    case 470:
        showPuMessage(lstFields);
        break;
    case 474:
        onActionPUSave(lstFields.at(0));
        break;
    case 475:
        onActionPULoad(stParams);
        break;
    case 476:
        askNewPuSerial(lstFields);
        break;
    case 477:
        infoBox(QStringLiteral("Parameters loaded"),
                withTimes(QStringLiteral("PU Parameters for %1 has been loaded.\nPlease go to "
                                         "Installation Parameters to send settings to PU")
                              .arg(lstFields.at(0)),
                          nTimes));
        break;
    case 478:
        warningBox(lstFields.at(0).trimmed().toInt() == 1 ? QStringLiteral("Warning")
                                                          : QStringLiteral("Error"),
                   withTimes(lstFields.value(1), nTimes));
        break;
    case 483:
        askSounderToRemove(lstFields.at(0));
        break;
    default:
        break;
    }
}

void CMainWindow::showPuMessage(const QStringList &lstFields)
{
    const int nCode = lstFields.at(0).trimmed().toInt();
    m_nLastPuCode = nCode;
    setStatusText(QStringLiteral("Ready"), 0);
    const QString strTitle = lstFields.value(1);
    // The id is the last field: a text that holds the separator keeps its parts.
    const QString strText = lstFields.size() < 3 ? QString()
                            : lstFields.size() < 5
                                ? lstFields.at(2)
                                : lstFields.mid(2, lstFields.size() - 3).join(QLatin1Char(';'));
    const QString strId = lstFields.size() < 4 ? QString() : lstFields.last();
    const SPuBox oBox = puBoxFor(nCode);
    QString strReply;
    switch (oBox.eKind) {
    case Info:
        strReply = showPuInfoBox(strId, strTitle, strText, oBox.bCheckBox);
        break;
    case Warning:
        strReply = showPuWarningBox(strId, strTitle, strText, oBox.bCheckBox);
        break;
    case Error:
        strReply = showPuErrorBox(strId, strTitle, strText, oBox.bCheckBox);
        break;
    case NoBox:
        // Unanswered, the link would hold back every later message of the processing unit.
        m_oNetworkLog.write(CNetworkLog::Warn, QStringLiteral("the processing unit"),
                            QStringLiteral("no box"),
                            QStringLiteral("Processing-unit message code %1 has no box; "
                                           "acknowledged unseen: %2")
                                .arg(lstFields.at(0), lstFields.join(QLatin1Char(';'))));
        strReply = makeMsgBoxReply(strId, QMessageBox::NoButton, nullptr);
        break;
    }
    sendRequest(463, strReply);
}

void CMainWindow::setPuTriangle(const QStringList &lstFields)
{
    if (!m_poPuMsgButton)
        return;
    m_poPuMsgButton->setToolTip(lstFields.value(1));
    const int nLevel = lstFields.at(0).trimmed().toInt();
    const QString strIcon = nLevel == 2
                                ? QStringLiteral(":images/ic_report_problem_yellow_24dp.png")
                            : nLevel == 3 ? QStringLiteral(":images/ic_report_problem_red_24dp.png")
                                          : QString();
    // A flood of messages of one level changes nothing on screen after the first.
    if (!strIcon.isEmpty())
        setButtonIcon(m_poPuMsgButton, strIcon);
}

void CMainWindow::onResetTriangle()
{
    if (!m_poPuMsgButton)
        return;
    const QString strIcon = QStringLiteral(":images/ic_report_problem_white_24dp_2x.png");
    setButtonIcon(m_poPuMsgButton, strIcon);
    m_poPuMsgButton->setToolTip(tr("Warnings and errors reported by the ES"));
}

void CMainWindow::askNewPuSerial(const QStringList &lstFields)
{
    const QString strSerial
        = askText(tr("Change PU Serial for MX") + lstFields.at(0), QStringLiteral("New Serial:"),
                  QString::number(lstFields.value(1).trimmed().toInt()), 280);
    if (!strSerial.isEmpty()
        && requestTextAccepted(tr("PU serial"), CRequestText::serialProblem(strSerial), strSerial))
        sendRequest(476, QStringLiteral("%1,%2").arg(lstFields.at(0), strSerial));
}

void CMainWindow::askSounderToRemove(const QString &strList)
{
    if (strList.contains(QLatin1String("empty"))) {
        infoBox(QStringLiteral("Remove Echo Sounder from Database"),
                QStringLiteral("No Echo sounders available for removal!"));
        return;
    }
    const QString strName = askItem(QStringLiteral("Select Sounder to Remove"),
                                    QStringLiteral("Echosounder"), strList.split(QLatin1Char(':')));
    if (strName.isNull())
        return;
    qDebug() << "Removing " << strName;
    sendRequest(484, strName);
}

namespace {
// Counts a box as open for as long as it runs, also when it ends by an exception.
class COpenBox
{
public:
    explicit COpenBox(int &nOpen) : m_nOpen(nOpen) { ++m_nOpen; }
    ~COpenBox() { --m_nOpen; }
    COpenBox(const COpenBox &) = delete;
    COpenBox &operator=(const COpenBox &) = delete;

private:
    int &m_nOpen;
};

// How soon a waiting box looks again when a dialog the window did not open is in the way.
constexpr int kBoxRetryMs = 250;
// Warnings and notices that wait while another box is open; more than that are logged only.
constexpr int kMaxWaitingBoxes = 20;
} // namespace

bool CMainWindow::boxIsOpen() const
{
    return m_nOpenBoxes > 0 || QApplication::activeModalWidget();
}

void CMainWindow::showWhenNoBox(const QString &strKey,
                                const std::function<void(int nTimes)> &fnShow, bool bNotice)
{
    if (boxQueueStopped())
        return;
    // Opened from inside another box's event loop, a flood of them would nest until the stack
    // ends.
    if (boxIsOpen()) {
        const auto it = std::find_if(m_lstWaitingBoxes.begin(), m_lstWaitingBoxes.end(),
                                     [&](const SWaitingBox &o) { return o.strKey == strKey; });
        if (it != m_lstWaitingBoxes.end()) {
            it->fnShow = fnShow;
            ++it->nTimes;
        } else if (!bNotice
                   || std::count_if(m_lstWaitingBoxes.cbegin(), m_lstWaitingBoxes.cend(),
                                    [](const SWaitingBox &o) { return o.bNotice; })
                          < kMaxWaitingBoxes) {
            m_lstWaitingBoxes.append({strKey, fnShow, 1, bNotice});
        } else {
            ++m_nBoxesLeftOut;
        }
        if (m_nOpenBoxes == 0)
            queueNextWaitingBox(kBoxRetryMs);
        return;
    }
    showBoxNow({strKey, fnShow, 1, bNotice});
}

void CMainWindow::showBoxNow(const SWaitingBox &oBox)
{
    {
        const COpenBox oOpen(m_nOpenBoxes);
        oBox.fnShow(oBox.nTimes);
    }
    if (m_lstWaitingBoxes.isEmpty() && m_nBoxesLeftOut > 0) {
        LOG4CPLUS_WARN(puLogger(), m_nBoxesLeftOut << " warnings and notices came while "
                                                   << kMaxWaitingBoxes
                                                   << " boxes waited and were not shown");
        m_nBoxesLeftOut = 0;
    }
    if (!m_lstWaitingBoxes.isEmpty())
        queueNextWaitingBox(0);
}

void CMainWindow::showNextWaitingBox()
{
    m_bWaitingBoxQueued = false;
    if (m_lstWaitingBoxes.isEmpty() || boxQueueStopped())
        return;
    if (boxIsOpen()) {
        if (m_nOpenBoxes == 0)
            queueNextWaitingBox(kBoxRetryMs);
        return;
    }
    showBoxNow(m_lstWaitingBoxes.takeFirst());
}

void CMainWindow::queueNextWaitingBox(int nDelayMs)
{
    if (m_bWaitingBoxQueued || boxQueueStopped())
        return;
    if (!m_poWaitingBoxTimer) {
        m_poWaitingBoxTimer = new QTimer(this);
        m_poWaitingBoxTimer->setSingleShot(true);
        connect(m_poWaitingBoxTimer, &QTimer::timeout, this, &CMainWindow::showNextWaitingBox);
    }
    m_bWaitingBoxQueued = true;
    m_poWaitingBoxTimer->start(nDelayMs);
}

void CMainWindow::stopBoxQueue()
{
    if (m_poWaitingBoxTimer)
        m_poWaitingBoxTimer->stop();
    m_bWaitingBoxQueued = false;
    const int nDropped = m_lstWaitingBoxes.size() + m_nBoxesLeftOut;
    m_lstWaitingBoxes.clear();
    m_nBoxesLeftOut = 0;
    if (nDropped > 0)
        LOG4CPLUS_WARN(puLogger(), nDropped << " boxes still waiting at close were not shown");
}

void CMainWindow::infoBox(const QString &strTitle, const QString &strText)
{
    QMessageBox oBox(QMessageBox::Information, strTitle, strText, QMessageBox::Ok, this);
    m_oServices.runDialog(oBox);
}

void CMainWindow::warningBox(const QString &strTitle, const QString &strText)
{
    QMessageBox oBox(QMessageBox::Warning, strTitle, strText, QMessageBox::Ok, this);
    m_oServices.runDialog(oBox);
}

QString CMainWindow::askText(const QString &strTitle, const QString &strLabel,
                             const QString &strValue, int nWidth)
{
    QInputDialog oDialog(this);
    oDialog.setWindowTitle(strTitle);
    oDialog.setInputMode(QInputDialog::TextInput);
    oDialog.setLabelText(strLabel);
    oDialog.setTextValue(strValue);
    if (nWidth > 0)
        oDialog.resize(nWidth, oDialog.height());
    if (m_oServices.runDialog(oDialog) != QDialog::Accepted)
        return QString();
    return oDialog.textValue();
}

QString CMainWindow::askItem(const QString &strTitle, const QString &strLabel,
                             const QStringList &lstItems)
{
    QInputDialog oDialog(this);
    oDialog.setWindowTitle(strTitle);
    oDialog.setLabelText(strLabel);
    oDialog.setComboBoxItems(lstItems);
    oDialog.setComboBoxEditable(false);
    oDialog.setTextValue(lstItems.value(0));
    if (m_oServices.runDialog(oDialog) != QDialog::Accepted)
        return QString();
    const QString strChoice = oDialog.textValue();
    // An accepted choice is never null, also when it is the empty item.
    return strChoice.isNull() ? QStringLiteral("") : strChoice;
}
