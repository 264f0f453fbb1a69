// Members whose work other parts of the window operation bring: until then each records its
// call, so the relays that reach them can be followed.

#include "VDSXMainApp/MainWindow.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

void CMainWindow::recordShell(const QString &strCall)
{
    m_lstShellCalls << strCall;
    while (m_lstShellCalls.size() > kShellCallsKept)
        m_lstShellCalls.removeFirst();
    LOG4CPLUS_DEBUG(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main")),
                    strCall.toStdString());
}

void CMainWindow::doIpuStatus(QString strStatus)
{
    recordShell(QStringLiteral("doIpuStatus ") + strStatus);
}

void CMainWindow::processIOP(QString strParams)
{
    recordShell(QStringLiteral("processIOP ") + strParams);
}

void CMainWindow::updateTransferRates(QString strA, QString strB, QString strC)
{
    recordShell(QStringLiteral("updateTransferRates %1|%2|%3").arg(strA, strB, strC));
}

void CMainWindow::edgeConnectorStatusSlot(QString strStatus, int nCode)
{
    recordShell(QStringLiteral("edgeConnectorStatusSlot %1|%2").arg(strStatus).arg(nCode));
}

void CMainWindow::onUpdateTiqon(QStringList lstNames, QVector<int> vecStates)
{
    QStringList lstStates;
    for (int nState : vecStates)
        lstStates << QString::number(nState);
    recordShell(QStringLiteral("onUpdateTiqon %1|%2")
                    .arg(lstNames.join(QLatin1Char(',')), lstStates.join(QLatin1Char(','))));
}

void CMainWindow::updateRemoteVesselList(QStringList lstVessels)
{
    recordShell(QStringLiteral("updateRemoteVesselList ") + lstVessels.join(QLatin1Char(',')));
}

void CMainWindow::onResetTriangle() { recordShell(QStringLiteral("onResetTriangle")); }

void CMainWindow::onLoadRealtimeSurveyGrid(QString strVessel)
{
    recordShell(QStringLiteral("onLoadRealtimeSurveyGrid ") + strVessel);
}

void CMainWindow::onPuMessage(int nID, QString stParams)
{
    recordShell(QStringLiteral("onPuMessage %1|%2").arg(nID).arg(stParams));
}

void CMainWindow::loadPlugins() { recordShell(QStringLiteral("loadPlugins")); }
