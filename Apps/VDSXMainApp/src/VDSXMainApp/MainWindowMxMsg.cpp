// The window's side of the runtime link's relays: each message id becomes an effect on the
// tool bar, the status fields or the displays. A message that lacks a field its handler
// reads, or carries text where a number belongs, is logged and changes nothing.

#include "VDSXMainApp/MainWindow.h"

#include "Platform/GuiIni.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <exception>

namespace {

log4cplus::Logger mxLogger() { return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main")); }

bool rejected(int nID, const QString &stParams, const char *pszWhy)
{
    LOG4CPLUS_WARN(mxLogger(), "Runtime message " << nID << " ignored (" << pszWhy
                                                  << "): " << stParams.toStdString());
    return true;
}

// true when the message is unusable: fewer than nCount fields, or a listed field that is no
// integer.
bool lacksFields(int nID, const QString &stParams, const QStringList &lstFields, int nCount,
                 std::initializer_list<int> lstIntegers = {})
{
    if (lstFields.size() < nCount)
        return rejected(nID, stParams, "too few fields");
    for (int nField : lstIntegers) {
        bool bOk = false;
        lstFields.at(nField).trimmed().toInt(&bOk);
        if (!bOk)
            return rejected(nID, stParams, "field is not a number");
    }
    return false;
}

} // namespace

void CMainWindow::onHandleMxMsg(int nID, QString stParams)
{
    try {
        const QStringList lstFields = stParams.split(QLatin1Char(';'));
        switch (nID) {
        case 19:
            m_bRuntimeUp = true;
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
        case 459:
            if (!lacksFields(nID, stParams, lstFields, 2) && m_poLineTimeEdit)
                m_poLineTimeEdit->setText(lstFields.at(1));
            break;
        case 1000:
            if (!stParams.contains(QLatin1Char('=')))
                rejected(nID, stParams, "no version");
            else
                handleControllerVersion(stParams);
            break;
        default:
            break;
        }
    } catch (const std::exception &oError) {
        LOG4CPLUS_FATAL(mxLogger(), "onHandleMxMsg " << nID << ": " << oError.what());
    } catch (...) {
        LOG4CPLUS_FATAL(mxLogger(), "onHandleMxMsg " << nID << ": unknown exception");
    }
}

void CMainWindow::handleSounderList(const QStringList &lstFields)
{
    LOG4CPLUS_DEBUG(mxLogger(), "GET_SOUNDERS recvd from MXRuntime");
    if (m_bSeen450 && lstFields.at(0) == m_strLast450Shown && lstFields.at(1) == m_strLast450All)
        return;
    m_bSeen450 = true;
    m_strLast450Shown = lstFields.at(0);
    m_strLast450All = lstFields.at(1);
    QStringList lstShown = lstFields.at(0).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QStringList lstAll = lstFields.at(1).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (!lstShown.isEmpty())
        setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("ActiveSounder"), lstShown.at(0));
    const QSignalBlocker oBlock(m_poSounderCombo);
    if (m_poSounderCombo)
        m_poSounderCombo->clear();
    for (const QString &strName : lstAll) {
        LOG4CPLUS_DEBUG(mxLogger(), lstAll.join(QLatin1Char(',')).toStdString());
        const int nIndex = lstShown.indexOf(strName);
        if (nIndex >= 0) {
            lstShown[nIndex] = QLatin1Char('#') + strName;
            LOG4CPLUS_DEBUG(mxLogger(), "Appending # to not started es");
        }
    }
    if (lstShown.isEmpty()) {
        if (m_poStartAction)
            m_poStartAction->setVisible(true);
    } else if (m_poSounderCombo) {
        m_poSounderCombo->addItems(lstShown);
    }
    m_lstShownSounders = lstShown;
    m_lstAllSounders = lstAll;
}

void CMainWindow::handleLineNumber(const QStringList &lstFields)
{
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
    const QString strVersion = stParams.split(QLatin1Char('=')).value(1);
    m_nControllerGeneration = strVersion.startsWith(QLatin1Char('3')) ? 3 : 2;
}
