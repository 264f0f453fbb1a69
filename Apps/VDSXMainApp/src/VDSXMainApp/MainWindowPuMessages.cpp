// The processing unit's messages to the operator: boxes that it asks to be acknowledged (the
// answer goes back as request 463, which lets the link relay the next message), the warning
// triangle, the serial-number and sounder-removal dialogs, and the replies that continue a
// parameter-file save or load.

#include "VDSXMainApp/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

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

} // namespace

void CMainWindow::onPuMessage(int nID, QString stParams)
{
    const QStringList lstFields = stParams.split(QLatin1Char(';'));
    if (nID != 471) {
        showWhenNoBox(QString::number(nID), [this, nID, stParams] { showPuReply(nID, stParams); });
        return;
    }
    setPuTriangle(lstFields);
}

void CMainWindow::showPuReply(int nID, const QString &stParams)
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
                QStringLiteral("PU Parameters for %1 has been loaded.\nPlease go to Installation "
                               "Parameters to send settings to PU")
                    .arg(lstFields.at(0)));
        break;
    case 478: {
        const int nLevel = lstFields.at(0).trimmed().toInt();
        if (nLevel == 1 || nLevel == 2)
            warningBox(nLevel == 1 ? QStringLiteral("Warning") : QStringLiteral("Error"),
                       lstFields.value(1));
        break;
    }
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
    const QString strText = lstFields.size() < 3 ? QString() : lstFields.at(2);
    const QString strId = lstFields.size() < 3 ? QString() : lstFields.value(3);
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
        LOG4CPLUS_WARN(puLogger(), "Processing-unit message code "
                                       << lstFields.at(0).toStdString()
                                       << " has no box; acknowledged unseen: "
                                       << lstFields.join(QLatin1Char(';')).toStdString());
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
    if (strIcon.isEmpty())
        return;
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
    if (!strSerial.isEmpty())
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
} // namespace

bool CMainWindow::boxIsOpen() const
{
    return m_nOpenBoxes > 0 || QApplication::activeModalWidget();
}

void CMainWindow::showWhenNoBox(const QString &strKind, const std::function<void()> &fnShow)
{
    // Opened from inside another box's event loop, a flood of them would nest until the stack
    // ends.
    if (boxIsOpen()) {
        m_mapWaitingBoxes.insert(strKind, fnShow);
        if (m_nOpenBoxes == 0 && !m_bWaitingBoxQueued) {
            m_bWaitingBoxQueued = true;
            QTimer::singleShot(kBoxRetryMs, this, &CMainWindow::showNextWaitingBox);
        }
        return;
    }
    {
        const COpenBox oOpen(m_nOpenBoxes);
        fnShow();
    }
    if (!m_mapWaitingBoxes.isEmpty() && !m_bWaitingBoxQueued) {
        m_bWaitingBoxQueued = true;
        QTimer::singleShot(0, this, &CMainWindow::showNextWaitingBox);
    }
}

void CMainWindow::showNextWaitingBox()
{
    m_bWaitingBoxQueued = false;
    if (m_mapWaitingBoxes.isEmpty())
        return;
    if (boxIsOpen()) {
        if (m_nOpenBoxes == 0) {
            m_bWaitingBoxQueued = true;
            QTimer::singleShot(kBoxRetryMs, this, &CMainWindow::showNextWaitingBox);
        }
        return;
    }
    const auto it = m_mapWaitingBoxes.begin();
    const QString strKind = it.key();
    const std::function<void()> fnShow = it.value();
    m_mapWaitingBoxes.erase(it);
    showWhenNoBox(strKind, fnShow);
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
