// The planning component's outputs that need the window: control messages for the processing
// unit, and on a remote operator's station the saved plan for the vessel.
#include "VDSXMainApp/MainLog.h"
#include "VDSXMainApp/MainWindow.h"

#include "NimbaraConnector/DSXProxy.h"

#include "NimbaraConnector/NimbaraConnector.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

bool hasControlCharacter(const QString &strText)
{
    for (const QChar c : strText)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f
            || (c.unicode() >= 0x80 && c.unicode() < 0xa0))
            return true;
    return false;
}

} // namespace

void CMainWindow::onPlanMsg(QString strMessage)
{
    // The text ends up inside a sentence of the processing unit or its controller.
    if (hasControlCharacter(strMessage)) {
        LOG4CPLUS_WARN(mainLogger(), "Planning message with control characters refused");
        return;
    }
    if (strMessage.contains(QLatin1String("LOG_OFF"))) {
        sendRequest(10, QString());
    } else if (strMessage.contains(QLatin1String("LOG_ON"))) {
        sendRequest(12, QString());
    } else if (strMessage.contains(QLatin1String("RUNTIME"))) {
        const QStringList lstParts = strMessage.split(QLatin1Char(':'));
        if (lstParts.size() < 2) {
            LOG4CPLUS_WARN(mainLogger(), "Planning message without a runtime value: "
                                             << strMessage.toStdString());
            return;
        }
        sendRequest(13, lstParts.at(1));
    }
}

void CMainWindow::onSendPlan(QString pfile)
{
    if (m_nMode != 1)
        return;
    const std::shared_ptr<CNimbaraConnector> pConnector
        = m_poProxy ? m_poProxy->getNimbaraConnectorInstance() : nullptr;
    if (!pConnector) {
        LOG4CPLUS_WARN(mainLogger(), "Plan " << pfile.toStdString()
                                             << " not sent: no edge connector to send it with");
        return;
    }
    pConnector->transferFile(pfile);
    LOG4CPLUS_INFO(mainLogger(),
                   "Send plan to active vessel " << pConnector->currentVessel().toStdString());
}
