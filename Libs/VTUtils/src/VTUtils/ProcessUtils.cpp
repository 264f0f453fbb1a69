/*
 * Turns helper names into local process names through the platform layer, then queries or ends the
 * matching processes; the service check passes its name on directly. Null or empty names stop here
 * and match nothing.
 */
#include "VTUtils/ProcessUtils.h"

#include "Platform/HelperPrograms.h"
#include "Platform/Processes.h"
#include "Platform/ServiceStatus.h"

#include <QString>

namespace {
QString processNameOf(const wchar_t *szExeName, Qt::CaseSensitivity cs)
{
    if (!szExeName)
        return QString();
    return platform::helperProcessName(QString::fromWCharArray(szExeName), cs);
}
} // namespace

bool isProcessRunning(const wchar_t *szExeName)
{
    const QString strName = processNameOf(szExeName, Qt::CaseInsensitive);
    return !strName.isEmpty() && platform::isProcessNameRunning(strName, Qt::CaseInsensitive);
}

bool isServiceRunning(const std::string &strServiceName)
{
    if (strServiceName.empty())
        return false;
    return platform::isServiceActive(QString::fromStdString(strServiceName));
}

void killProcessByName(const wchar_t *szExeName)
{
    const QString strName = processNameOf(szExeName, Qt::CaseSensitive);
    if (!strName.isEmpty())
        platform::killProcessesByName(strName, Qt::CaseSensitive);
}

int killProcess(int nProcessId)
{
    // On POSIX systems a process id of zero or below addresses process groups instead of one
    // process, so such values never reach the signalling call.
    if (nProcessId <= 0)
        return 0;
    return platform::killProcessById(nProcessId) ? 1 : 0;
}
