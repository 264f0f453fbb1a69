#include "Platform/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <climits>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// /proc files are small; anything longer is cut rather than read without bound.
constexpr qint64 kMaxCmdline = 64 * 1024;
constexpr int kMaxCommBytes = 15;

QString procPath(qint64 nPid, const char *szEntry)
{
    return QStringLiteral("/proc/%1/%2").arg(nPid).arg(QLatin1String(szEntry));
}

bool ownedByUs(qint64 nPid)
{
    struct stat st {};
    const QByteArray dir = QStringLiteral("/proc/%1").arg(nPid).toLocal8Bit();
    return ::stat(dir.constData(), &st) == 0 && st.st_uid == ::geteuid();
}

// The pids of our own user's processes, the caller excluded.
QList<qint64> ownProcesses()
{
    QList<qint64> lstPids;
    const qint64 nSelf = ::getpid();
    const QStringList lstEntries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &strEntry : lstEntries) {
        bool bOk = false;
        const qint64 nPid = strEntry.toLongLong(&bOk);
        if (bOk && nPid > 0 && nPid != nSelf && ownedByUs(nPid))
            lstPids.append(nPid);
    }
    return lstPids;
}

QByteArray readCmdline(qint64 nPid)
{
    QFile file(procPath(nPid, "cmdline"));
    // writer-checked: the kernel's own file in /proc
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(kMaxCmdline);
}

QString exeName(qint64 nPid)
{
    char szBuf[PATH_MAX];
    const QByteArray link = procPath(nPid, "exe").toLocal8Bit();
    const ssize_t n = ::readlink(link.constData(), szBuf, sizeof(szBuf) - 1);
    if (n <= 0)
        return QString();
    QString strPath = QString::fromLocal8Bit(szBuf, static_cast<int>(n));
    // A replaced or removed executable reads as "<path> (deleted)".
    const QLatin1String deleted(" (deleted)");
    if (strPath.endsWith(deleted))
        strPath.chop(deleted.size());
    return QFileInfo(strPath).fileName();
}

QList<QByteArray> arguments(qint64 nPid)
{
    QByteArray cmdline = readCmdline(nPid);
    if (cmdline.endsWith('\0'))
        cmdline.chop(1);
    return cmdline.isEmpty() ? QList<QByteArray>() : cmdline.split('\0');
}

QString fileNameOf(const QByteArray &oPath)
{
    return QFileInfo(QString::fromLocal8Bit(oPath)).fileName();
}

// The kernel's short name of the process: the executable's, or for a script the script's
// file name, cut to 15 bytes.
QString commName(qint64 nPid)
{
    QFile file(procPath(nPid, "comm"));
    // writer-checked: the kernel's own file in /proc
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray comm = file.read(64);
    if (comm.endsWith('\n'))
        comm.chop(1);
    return QString::fromLocal8Bit(comm);
}

// Shells and script interpreters a helper script may name on its "#!" line.
bool isInterpreter(const QString &strName)
{
    static const QRegularExpression kInterpreters(QStringLiteral(
        "^(sh|bash|dash|ash|zsh|ksh|mksh|csh|tcsh|busybox|env|python[0-9.]*|perl[0-9.]*|"
        "ruby[0-9.]*|node|nodejs|lua[0-9.]*|tclsh[0-9.]*|php[0-9.]*)$"));
    return kInterpreters.match(strName).hasMatch();
}

// The script a process runs when its first argument is an interpreter: the first argument
// after the interpreter's options.
QString scriptName(const QList<QByteArray> &lstArgs)
{
    if (lstArgs.isEmpty() || !isInterpreter(fileNameOf(lstArgs.first())))
        return QString();
    for (int i = 1; i < lstArgs.size(); ++i)
        if (!lstArgs.at(i).startsWith('-'))
            return fileNameOf(lstArgs.at(i));
    return QString();
}

bool isZombie(qint64 nPid)
{
    QFile file(procPath(nPid, "stat"));
    // writer-checked: the kernel's own file in /proc
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // "pid (comm) S ...": comm may hold blanks and parentheses, the state follows the last ')'.
    const QByteArray stat = file.read(4096);
    const int nClose = stat.lastIndexOf(')');
    return nClose >= 0 && nClose + 2 < stat.size() && stat.at(nClose + 2) == 'Z';
}

bool nameMatches(qint64 nPid, const QString &strName, Qt::CaseSensitivity cs)
{
    const auto same = [&](const QString &strCandidate) {
        return !strCandidate.isEmpty() && strCandidate.compare(strName, cs) == 0;
    };
    if (same(exeName(nPid)))
        return true;
    const QList<QByteArray> lstArgs = arguments(nPid);
    if (!lstArgs.isEmpty() && same(fileNameOf(lstArgs.first())))
        return true;
    if (same(scriptName(lstArgs)))
        return true;
    // The kernel keeps only 15 bytes of the name: a longer name is never taken from it. A
    // process that has ended but is not yet reaped keeps its name there and nothing else.
    return strName.toLocal8Bit().size() <= kMaxCommBytes && same(commName(nPid)) && !isZombie(nPid);
}

bool signalOwn(qint64 nPid, int nSignal)
{
    if (nPid <= 0 || nPid > INT_MAX || nPid == ::getpid() || !ownedByUs(nPid))
        return false;
    return ::kill(static_cast<pid_t>(nPid), nSignal) == 0;
}

bool waitGone(qint64 nPid, int nMs)
{
    for (int nWaited = 0; nWaited < nMs; nWaited += 10) {
        if (!platform::isProcessAlive(nPid))
            return true;
        QThread::msleep(10);
    }
    return !platform::isProcessAlive(nPid);
}

// What the child executes, made before the fork: after it only async-signal-safe calls.
struct SExecImage {
    SExecImage(const QString &strProgram, const QStringList &lstArguments, const QString &strDir)
        : oProgram(QFile::encodeName(strProgram)), oDir(QFile::encodeName(strDir))
    {
        vecArguments.push_back(oProgram);
        for (const QString &strArgument : lstArguments)
            vecArguments.push_back(strArgument.toLocal8Bit());
        for (QByteArray &oArgument : vecArguments)
            vecArgv.push_back(oArgument.data());
        vecArgv.push_back(nullptr);
    }
    QByteArray oProgram;
    QByteArray oDir;
    std::vector<QByteArray> vecArguments;
    std::vector<char *> vecArgv;
};

void writeWhole(int nFd, const void *pData, size_t nSize)
{
    while (::write(nFd, pData, nSize) < 0 && errno == EINTR) {}
}

// In the first child: a session of its own, then the grandchild that runs the program, whose
// id goes to the parent; its parent gone at once, nobody but init ever waits for it. An
// error of the grandchild's start follows its id on the report pipe; a successful exec
// closes the pipe.
[[noreturn]] void startGrandchild(const SExecImage &oImage, int nReport)
{
    ::setsid();
    const pid_t nPid = ::fork();
    if (nPid != 0) {
        writeWhole(nReport, &nPid, sizeof nPid);
        ::_exit(nPid > 0 ? 0 : 1);
    }
    // What the station ignores or blocks is no business of the helper.
    struct sigaction oDefault {};
    oDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &oDefault, nullptr);
    sigset_t oNone;
    ::sigemptyset(&oNone);
    ::sigprocmask(SIG_SETMASK, &oNone, nullptr);
    platform::closeDescriptorsOnExec();
    if (::chdir(oImage.oDir.constData()) == 0)
        ::execv(oImage.oProgram.constData(), oImage.vecArgv.data());
    const int nError = errno;
    writeWhole(nReport, &nError, sizeof nError);
    ::_exit(127);
}

ssize_t readWhole(int nFd, void *pData, size_t nSize)
{
    ssize_t nRead = 0;
    while ((nRead = ::read(nFd, pData, nSize)) < 0 && errno == EINTR) {}
    return nRead;
}

// The grandchild's id when it runs the program by now, else -1.
qint64 readStartReport(int nReport)
{
    pid_t nPid = -1;
    if (readWhole(nReport, &nPid, sizeof nPid) != sizeof nPid || nPid <= 0)
        return -1;
    int nError = 0;
    if (readWhole(nReport, &nError, sizeof nError) != 0) {
        // It ended without the program: reaped by init, the id is nobody's.
        return -1;
    }
    return nPid;
}

} // namespace

QList<qint64> platform::findProcessesByName(const QString &strName, Qt::CaseSensitivity cs)
{
    QList<qint64> lstFound;
    if (strName.isEmpty())
        return lstFound;
    for (qint64 nPid : ownProcesses())
        if (nameMatches(nPid, strName, cs))
            lstFound.append(nPid);
    return lstFound;
}

bool platform::isProcessNameRunning(const QString &strName, Qt::CaseSensitivity cs)
{
    return !findProcessesByName(strName, cs).isEmpty();
}

int platform::killProcessesByName(const QString &strName, Qt::CaseSensitivity cs)
{
    int nKilled = 0;
    for (qint64 nPid : findProcessesByName(strName, cs))
        if (signalOwn(nPid, SIGKILL))
            ++nKilled;
    return nKilled;
}

QList<qint64> platform::findProcessesByCommandLine(const QString &strPart)
{
    QList<qint64> lstFound;
    if (strPart.isEmpty())
        return lstFound;
    for (qint64 nPid : ownProcesses()) {
        QByteArray cmdline = readCmdline(nPid);
        if (cmdline.endsWith('\0'))
            cmdline.chop(1);
        cmdline.replace('\0', ' ');
        if (QString::fromLocal8Bit(cmdline).contains(strPart))
            lstFound.append(nPid);
    }
    return lstFound;
}

qint64 platform::startDetachedProcess(const QString &strProgram, const QStringList &lstArguments,
                                      const QString &strWorkingDir)
{
    if (strProgram.isEmpty())
        return -1;
    const QString strDir = strWorkingDir.isEmpty() ? QStringLiteral(".") : strWorkingDir;
    if (!QFileInfo(strDir).isDir())
        return -1;
    // The child changes into the working folder before it starts the program, so a relative
    // path with a folder part would be looked for below that folder a second time. A bare
    // name is looked for in the search path.
    QString strResolved = strProgram;
    if (!strProgram.contains(QLatin1Char('/')))
        strResolved = QStandardPaths::findExecutable(strProgram);
    else if (QFileInfo(strProgram).isRelative())
        strResolved = QDir::current().absoluteFilePath(strProgram);
    if (strResolved.isEmpty())
        return -1;
    SExecImage oImage(strResolved, lstArguments, strDir);
    int anReport[2];
    if (::pipe2(anReport, O_CLOEXEC) != 0)
        return -1;
    const pid_t nMiddle = ::fork();
    if (nMiddle == 0) {
        ::close(anReport[0]);
        startGrandchild(oImage, anReport[1]);
    }
    ::close(anReport[1]);
    const qint64 nPid = nMiddle > 0 ? readStartReport(anReport[0]) : -1;
    ::close(anReport[0]);
    if (nMiddle > 0)
        while (::waitpid(nMiddle, nullptr, 0) < 0 && errno == EINTR) {}
    return nPid;
}

qint64 platform::openUrlInDesktop(const QUrl &oUrl)
{
    if (oUrl.isEmpty() || !oUrl.isValid())
        return -1;
    // An absolute path or a URL with its scheme: never taken for an option of the opener.
    const QString strTarget = oUrl.isLocalFile() ? QFileInfo(oUrl.toLocalFile()).absoluteFilePath()
                                                 : oUrl.toString(QUrl::FullyEncoded);
    if (strTarget.startsWith(QLatin1Char('-')))
        return -1;
    return startDetachedProcess(QStringLiteral("xdg-open"), {strTarget});
}

void platform::closeDescriptorsOnExec()
{
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    // Kernels before 5.11: one descriptor at a time, up to the limit.
    rlimit oLimit{};
    const rlim_t nMax = ::getrlimit(RLIMIT_NOFILE, &oLimit) == 0 && oLimit.rlim_cur != RLIM_INFINITY
                            ? oLimit.rlim_cur
                            : 65536;
    for (rlim_t nFd = 3; nFd < nMax; ++nFd) {
        const int nFlags = ::fcntl(static_cast<int>(nFd), F_GETFD);
        if (nFlags >= 0 && !(nFlags & FD_CLOEXEC))
            ::fcntl(static_cast<int>(nFd), F_SETFD, nFlags | FD_CLOEXEC);
    }
}

bool platform::isProcessAlive(qint64 nPid)
{
    if (nPid <= 0 || nPid > INT_MAX)
        return false;
    if (::kill(static_cast<pid_t>(nPid), 0) != 0 && errno == ESRCH)
        return false;
    return !isZombie(nPid);
}

bool platform::killProcessById(qint64 nPid) { return signalOwn(nPid, SIGKILL); }

bool platform::terminateProcess(qint64 nPid, int nGraceMs)
{
    if (!isProcessAlive(nPid))
        return true;
    if (!signalOwn(nPid, SIGTERM))
        return !isProcessAlive(nPid);
    if (waitGone(nPid, qMax(0, nGraceMs)))
        return true;
    signalOwn(nPid, SIGKILL);
    return waitGone(nPid, 1000);
}
