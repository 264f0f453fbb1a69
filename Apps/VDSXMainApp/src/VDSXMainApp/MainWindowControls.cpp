// The acquisition buttons: each asks the processing unit and waits for its reply, which
// sets the button (the runtime message handler); until then the button is disabled.

#include "QtPingDisplay/PingDisplayDock.h"
#include "VDSXMainApp/MainWindow.h"

#include "QtPingDisplay/QtWaterColumnAltDisplay.h"
#include "QtPingDisplay/QtWaterColumnDisplay.h"
#include "VDSXRuntime/RuntimeLink.h"

#include <QAction>
#include <QComboBox>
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

void CMainWindow::onTogglePinging(bool bChecked)
{
    if (m_poPingButton)
        m_poPingButton->setEnabled(false);
    sendRequest(453, m_strSounderHost);
    if (!m_poRuntime || !bChecked)
        return;
    for (const QWidget *poDock :
         {static_cast<QWidget *>(m_poWcolDock), static_cast<QWidget *>(m_poWcolAltDock)})
        if (poDock && poDock->isVisible())
            sendRequest(465, QStringLiteral("1"));
}

void CMainWindow::onToggleLogging(bool)
{
    if (m_poLogButton)
        m_poLogButton->setEnabled(false);
    sendRequest(454, m_strSounderHost);
}

void CMainWindow::onToggleWCLogging(bool)
{
    if (m_poWclButton)
        m_poWclButton->setEnabled(false);
    sendRequest(469, m_strSounderHost);
}
