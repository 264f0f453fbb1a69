#include "OrvidViewer/OrvidServerLauncher.h"

#include "Platform/Fifo.h"
#include "Platform/Processes.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

std::vector<std::string> splitString(const std::string &strText, char cDelimiter)
{
    std::vector<std::string> vec;
    size_t nStart = 0;
    for (size_t nAt = strText.find(cDelimiter); nAt != std::string::npos;
         nAt = strText.find(cDelimiter, nStart)) {
        vec.push_back(strText.substr(nStart, nAt - nStart));
        nStart = nAt + 1;
    }
    vec.push_back(strText.substr(nStart));
    return vec;
}

std::string findInPath(const std::string &strFile)
{
    const char *pszPath = std::getenv("PATH");
    if (!pszPath)
        return {};
    for (const std::string &strDir : splitString(pszPath, ':')) {
        struct stat oStat;
        if (::stat((strDir + "/" + strFile).c_str(), &oStat) == 0)
            return strDir;
        const int nError = errno;
        if (nError != ENOENT && nError != ENOTDIR && nError != ENAMETOOLONG && nError != ELOOP
            && nError != EACCES)
            throw std::system_error(nError, std::generic_category(), "PATH search in " + strDir);
    }
    return {};
}

namespace {

// A relative path from our working folder; the child changes its folder before it looks.
std::string absoluteFromHere(const std::string &strPath)
{
    if (strPath.empty() || strPath.front() == '/')
        return strPath;
    char acCurrent[PATH_MAX];
    if (!::getcwd(acCurrent, sizeof acCurrent))
        return strPath;
    return std::string(acCurrent) + "/" + strPath;
}

std::string userName(uid_t nUid)
{
    struct passwd oEntry;
    struct passwd *poFound = nullptr;
    char acBuffer[1024];
    const std::string strId = "uid " + std::to_string(nUid);
    if (::getpwuid_r(nUid, &oEntry, acBuffer, sizeof acBuffer, &poFound) != 0 || !poFound)
        return strId;
    return std::string(poFound->pw_name) + " (" + strId + ")";
}

std::string groupName(gid_t nGid)
{
    struct group oEntry;
    struct group *poFound = nullptr;
    char acBuffer[1024];
    const std::string strId = "gid " + std::to_string(nGid);
    if (::getgrgid_r(nGid, &oEntry, acBuffer, sizeof acBuffer, &poFound) != 0 || !poFound)
        return strId;
    return std::string(poFound->gr_name) + " (" + strId + ")";
}

std::string modeText(mode_t nMode)
{
    char acMode[8];
    std::snprintf(acMode, sizeof acMode, "%04o", static_cast<unsigned>(nMode & 07777));
    return acMode;
}

// Who besides us and root could replace what lies at strPath, or empty when nobody could.
// A folder higher up may be writable by others when it is sticky (as a shared temporary
// folder is): there nobody may rename or remove what belongs to us or root. The program and
// its own folder may not: a program still missing there could be put in by anybody.
std::string otherWriters(const char *pszWhat, const std::string &strPath, bool bStickyWillDo)
{
    struct stat oStat;
    if (::stat(strPath.c_str(), &oStat) != 0)
        return {};
    const std::string strIt = std::string(pszWhat) + " " + strPath;
    if (oStat.st_uid != ::geteuid() && oStat.st_uid != 0)
        return strIt + " belongs to " + userName(oStat.st_uid) + ", who is neither us nor root";
    if ((oStat.st_mode & (S_IWGRP | S_IWOTH)) == 0
        || (bStickyWillDo && S_ISDIR(oStat.st_mode) && (oStat.st_mode & S_ISVTX)))
        return {};
    const std::string strWho = (oStat.st_mode & S_IWOTH)
                                   ? std::string("every user")
                                   : "the members of group " + groupName(oStat.st_gid);
    return strIt + " may be written by " + strWho + (bStickyWillDo ? " and is not sticky" : "")
           + " (mode " + modeText(oStat.st_mode) + ")";
}

// The program, then each folder from its own up to the root.
std::string otherWritersOnTheWay(const std::string &strProgram)
{
    std::string strWhy = otherWriters("program", strProgram, false);
    std::string strFolder = strProgram;
    for (bool bOwn = true; strWhy.empty(); bOwn = false) {
        const size_t nSep = strFolder.find_last_of('/');
        if (nSep == std::string::npos || strFolder == "/")
            break;
        strFolder = nSep == 0 ? std::string("/") : strFolder.substr(0, nSep);
        strWhy = otherWriters(bOwn ? "its folder" : "the folder above it", strFolder, !bOwn);
    }
    return strWhy;
}

} // namespace

std::string untrustedProgramReason(const std::string &strProgram)
{
    // The path as given and the file it leads to: a link on the way may be turned elsewhere
    // by whoever may write the folder that holds the link.
    const std::string strWhy = otherWritersOnTheWay(strProgram);
    if (!strWhy.empty())
        return strWhy;
    char acReal[PATH_MAX];
    if (!::realpath(strProgram.c_str(), acReal) || strProgram == acReal)
        return {};
    return otherWritersOnTheWay(acReal);
}

pid_t startViewerProcess(const SViewerStart &oStart)
{
    // The viewer makes its FIFOs where this process will look for them, and learns where
    // from its own environment alone.
    const std::string strFolderEntry = platform::fifoFolderEnvironment();
    const std::string strFolderName = strFolderEntry.substr(0, strFolderEntry.find('=') + 1);
    std::vector<char *> vecEnvironment;
    for (char **ppEntry = environ; *ppEntry; ++ppEntry)
        if (strFolderName.empty()
            || std::strncmp(*ppEntry, strFolderName.c_str(), strFolderName.size()) != 0)
            vecEnvironment.push_back(*ppEntry);
    if (!strFolderEntry.empty())
        vecEnvironment.push_back(const_cast<char *>(strFolderEntry.c_str()));
    vecEnvironment.push_back(nullptr);
    std::vector<char *> vecArgv;
    for (const std::string &str : oStart.vecArgs)
        vecArgv.push_back(const_cast<char *>(str.c_str()));
    vecArgv.push_back(nullptr);
    posix_spawn_file_actions_t oActions;
    posix_spawn_file_actions_init(&oActions);
    if (!oStart.strWorkingDir.empty())
        posix_spawn_file_actions_addchdir_np(&oActions, oStart.strWorkingDir.c_str());
    // The viewer gets its standard streams and none of our sockets, FIFOs and files: one
    // that outlives us would keep our ports bound.
    posix_spawn_file_actions_addclosefrom_np(&oActions, 3);
    pid_t nPid = -1;
    // A bare name is searched in PATH like a shell would, but no shell is involved.
    const bool bBare = oStart.strExecutable.find('/') == std::string::npos;
    const int nResult = bBare ? posix_spawnp(&nPid, oStart.strExecutable.c_str(), &oActions,
                                             nullptr, vecArgv.data(), vecEnvironment.data())
                              : posix_spawn(&nPid, oStart.strExecutable.c_str(), &oActions, nullptr,
                                            vecArgv.data(), vecEnvironment.data());
    posix_spawn_file_actions_destroy(&oActions);
    return nResult == 0 ? nPid : -1;
}

COrvidServerLauncher::COrvidServerLauncher(const std::string &strPath, bool bKillOld,
                                           bool bShowWindow, const std::string &strPipeName,
                                           int nClientConnectTimeoutMs, bool bPreferNvidia)
    : COrvidServerLauncher(strPath, bKillOld, bShowWindow, strPipeName, nClientConnectTimeoutMs,
                           bPreferNvidia, SOptions())
{}

COrvidServerLauncher::COrvidServerLauncher(const std::string &strPath, bool bKillOld,
                                           bool bShowWindow, const std::string &strPipeName,
                                           int nClientConnectTimeoutMs, bool bPreferNvidia,
                                           SOptions oOptions)
    : m_strPipeName(strPipeName), m_bShowWindow(bShowWindow),
      m_nClientConnectTimeoutMs(nClientConnectTimeoutMs), m_bPreferNvidia(bPreferNvidia),
      m_oOptions(std::move(oOptions))
{
    start(strPath, bKillOld);
}

COrvidServerLauncher::~COrvidServerLauncher() { stop(); }

bool COrvidServerLauncher::restart()
{
    stop();
    m_vecRefusals.clear();
    start(m_strPath, false);
    return m_nPid > 0;
}

std::string COrvidServerLauncher::reapIfEnded()
{
    int nStatus = 0;
    if (m_nPid <= 0 || ::waitpid(m_nPid, &nStatus, WNOHANG) != m_nPid)
        return std::string();
    m_nPid = -1;
    if (WIFSIGNALED(nStatus))
        return "ended by signal " + std::to_string(WTERMSIG(nStatus));
    return "exited with code " + std::to_string(WEXITSTATUS(nStatus));
}

void COrvidServerLauncher::stop()
{
    const pid_t nPid = m_nPid;
    m_nPid = -1;
    if (nPid <= 0)
        return;
    // Our own child: waitpid both tells when it has gone and reaps it, also when it
    // ended on its own long ago. A pid that is not our child (an injected start) is never
    // signalled: by now it may name anybody's process.
    int nStatus = 0;
    if (::waitpid(nPid, &nStatus, WNOHANG) != 0)
        return;
    ::kill(nPid, SIGTERM);
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_oOptions.nTermGraceMs);
    while (::waitpid(nPid, &nStatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(nPid, SIGKILL);
            ::waitpid(nPid, &nStatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void COrvidServerLauncher::start(const std::string &strPath, bool bKillOld)
{
    m_strPath = strPath;
    const size_t nSep = strPath.find_last_of("/\\");
    m_strExeName = nSep == std::string::npos ? strPath : strPath.substr(nSep + 1);
    m_strExeDir = nSep == std::string::npos ? std::string() : strPath.substr(0, nSep);
    if (bKillOld)
        killProcessesByExeName(strPath);
    const bool bFirst = m_strExeDir.empty()
                            ? tryStart(m_strExeName, findInPath(m_strExeName))
                            : tryStart(m_strExeDir + "/" + m_strExeName, m_strExeDir);
    if (bFirst)
        return;
    for (const char *pszVariable : {"ORVIDDIR", "VORNDIR"}) {
        const char *pszDir = std::getenv(pszVariable);
        if (!pszDir)
            continue;
        const std::string strDir = pszDir;
        if (tryStart(strDir + "/" + m_strExeName, strDir)
            || tryStart(strDir + "/bin/" + m_strExeName, strDir + "/bin"))
            return;
    }
}

bool COrvidServerLauncher::tryStart(const std::string &strGivenExecutable,
                                    const std::string &strGivenWorkingDir)
{
    // The show-window flag has no meaning here: the viewer opens its own window or not.
    static_cast<void>(m_bShowWindow);
    const std::string strWorkingDir = absoluteFromHere(strGivenWorkingDir);
    // A bare name found in PATH is started from where it was found and checked: searched
    // again after the child's change of folder, a relative PATH entry would lead elsewhere.
    const bool bBare = strGivenExecutable.find('/') == std::string::npos;
    const std::string strExecutable = !bBare ? absoluteFromHere(strGivenExecutable)
                                      : strWorkingDir.empty()
                                          ? strGivenExecutable
                                          : strWorkingDir + "/" + strGivenExecutable;
    if (!strWorkingDir.empty()) {
        const std::string strWhy = untrustedProgramReason(strExecutable);
        if (!strWhy.empty()) {
            m_vecRefusals.push_back("Viewer " + strExecutable + " not started: " + strWhy
                                    + "; a viewer is started only where nobody but us or root "
                                      "could have put it");
            return false;
        }
    }
    SViewerStart oStart{
        strExecutable, strWorkingDir, {strExecutable, "--PipeName=" + m_strPipeName}};
    if (m_bPreferNvidia)
        oStart.vecArgs.push_back("--PreferNvidia");
    if (m_nClientConnectTimeoutMs > 0)
        oStart.vecArgs.push_back("--ClientConnectTimeoutMs="
                                 + std::to_string(m_nClientConnectTimeoutMs));
    m_nPid = m_oOptions.fnStart(oStart);
    return m_nPid > 0;
}

bool killProcessesByExeName(const std::string &strName)
{
    if (strName.empty() || strName.find_first_of("/\\") != std::string::npos)
        return true;
    bool bAllKilled = true;
    for (const qint64 nPid : platform::findProcessesByName(QString::fromStdString(strName)))
        bAllKilled = platform::killProcessById(nPid) && bAllKilled;
    return bAllKilled;
}

namespace {
bool hasArgument(qint64 nPid, const QByteArray &oArgument)
{
    QFile oFile(QStringLiteral("/proc/%1/cmdline").arg(nPid));
    // writer-checked: the kernel's own file in /proc
    if (!oFile.open(QIODevice::ReadOnly))
        return false;
    return oFile.readAll().split('\0').contains(oArgument);
}
} // namespace

int killStaleViewers(const std::string &strExeName, const std::string &strPipeName, int nGraceMs)
{
    const QByteArray oArgument = QByteArray::fromStdString("--PipeName=" + strPipeName);
    int nEnded = 0;
    for (const qint64 nPid : platform::findProcessesByName(QString::fromStdString(strExeName))) {
        if (hasArgument(nPid, oArgument) && platform::terminateProcess(nPid, nGraceMs))
            ++nEnded;
    }
    return nEnded;
}
