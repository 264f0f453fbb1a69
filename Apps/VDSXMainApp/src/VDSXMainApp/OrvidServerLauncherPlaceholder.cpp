/*
 * Turns an executable path into a helper program, starts it detached with the pipe name among its
 * arguments, and ends it again when the launcher is destroyed. The process id kept in between is
 * the launcher's whole hold on the process. A separate function finds viewers by their pipe
 * argument instead, so it needs no launcher object.
 */
#include "VDSXMainApp/OrvidServerLauncherPlaceholder.h"

#include "Platform/HelperPrograms.h"
#include "Platform/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/types.h>

COrvidServerLauncher::COrvidServerLauncher(const char *szExePath, bool bKillOld, bool,
                                           const char *szPipeName, int nClientConnectTimeoutMs,
                                           bool bPreferNvidia)
{
    const QString strPath = QString::fromUtf8(szExePath ? szExePath : "");
    // Both separators count, so "C:\view\a.exe" gives "a.exe"; without one, nSep is -1 and mid(0)
    // keeps the whole text.
    const int nSep
        = qMax(strPath.lastIndexOf(QLatin1Char('/')), strPath.lastIndexOf(QLatin1Char('\\')));
    m_strExeName = strPath.mid(nSep + 1);
    const QString strFolder = nSep < 0 ? QString() : strPath.left(nSep);

    platform::SHelperProgram oProgram = platform::helperProgram(m_strExeName);
    const QString strInFolder = QDir(strFolder).filePath(m_strExeName);
    if (!strFolder.isEmpty() && QFileInfo(strInFolder).isExecutable()) {
        oProgram.strProgram = strInFolder;
        oProgram.strWorkingDir = strFolder;
    }
    // Must come before the start below, or the new process could be killed by its own name.
    if (bKillOld)
        platform::killProcessesByName(platform::helperProcessName(m_strExeName));

    QStringList lstArgs = oProgram.lstArguments;
    lstArgs << QStringLiteral("--PipeName=") + QString::fromUtf8(szPipeName ? szPipeName : "");
    if (bPreferNvidia)
        lstArgs << QStringLiteral("--PreferNvidia");
    if (nClientConnectTimeoutMs > 0)
        lstArgs << QStringLiteral("--ClientConnectTimeoutMs=%1").arg(nClientConnectTimeoutMs);
    m_nPid = platform::startDetachedProcess(oProgram.strProgram, lstArgs, oProgram.strWorkingDir);
}

COrvidServerLauncher::~COrvidServerLauncher()
{
    // Without a successful start there is no process to end.
    if (m_nPid > 0)
        platform::terminateProcess(m_nPid, nStopGraceMs);
}

namespace {
// One whole argument, not a part of the command line: "--PipeName=dsx5" must leave the
// viewer of "--PipeName=dsx50" (another station, or a test beside us) alone.
bool hasArgument(qint64 nPid, const QByteArray &oArgument)
{
    QFile oFile(QStringLiteral("/proc/%1/cmdline").arg(nPid));
    if (!oFile.open(QIODevice::ReadOnly))
        return false;
    // The kernel ends each argument with a NUL, so the split gives whole arguments to compare.
    return oFile.read(64 * 1024).split('\0').contains(oArgument);
}
} // namespace

int endViewerProcessesByPipeSwitch(const QString &strSwitch, int nGraceMs)
{
    QList<qint64> lstPids;
    const QByteArray oArgument = strSwitch.toLocal8Bit();
    for (qint64 nPid : platform::findProcessesByCommandLine(strSwitch))
        if (hasArgument(nPid, oArgument))
            lstPids << nPid;
    // Signalling all of them first lets their grace periods overlap instead of adding up.
    for (qint64 nPid : lstPids)
        ::kill(pid_t(nPid), SIGTERM);
    for (qint64 nPid : lstPids)
        platform::terminateProcess(nPid, nGraceMs);
    return lstPids.size();
}
