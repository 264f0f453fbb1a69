/*
 * Logs each warning first, then shows it in a box that frees itself when closed, so the caller
 * never waits.
 */
#include "VDSXMainApp/StationNotifier.h"

#include <QMessageBox>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

void CStationNotifier::warning(const QString &strTitle, const QString &strText)
{
    LOG4CPLUS_WARN(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main")),
                   (strTitle + QStringLiteral(": ") + strText).toStdString());
    // Unset or non-numeric text reads as 0, which shows the box; "1" leaves only the log entry.
    if (qEnvironmentVariableIntValue("VDSX_UNATTENDED") != 0)
        return;
    auto *poBox = new QMessageBox(QMessageBox::Warning, strTitle, strText, QMessageBox::Ok);
    poBox->setAttribute(Qt::WA_DeleteOnClose);
    poBox->setModal(false);
    poBox->show();
}
