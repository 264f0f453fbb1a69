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
