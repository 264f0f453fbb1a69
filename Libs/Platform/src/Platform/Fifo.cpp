#include "Platform/Fifo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <thread>

#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace platform {

namespace {

std::string errnoText(const char *pszWhat)
{
    return std::string(pszWhat) + ": " + std::strerror(errno);
}

std::string tempFolder()
{
    const char *pszTmp = std::getenv("TMPDIR");
    return (pszTmp && *pszTmp) ? pszTmp : "/tmp";
}

bool makePrivateFolder(const std::string &strFolder, std::string &strError)
{
    if (::mkdir(strFolder.c_str(), 0700) != 0 && errno != EEXIST) {
        strError = errnoText(("cannot create " + strFolder).c_str());
        return false;
    }
    struct stat st {};
    if (::lstat(strFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        strError = strFolder + " is not a folder of this user";
        return false;
    }
    return true;
}

// The variable that hands a station's FIFO folder to the viewer it starts.
const char *const kFolderVariable = "VDSX_FIFO_DIR";

// The folder this process made for its FIFOs; removed, with whatever is left in it, when the
// process ends.
std::string &ownFolder()
{
    static std::string strFolder;
    return strFolder;
}

void removeOwnFolder()
{
    const std::string &strFolder = ownFolder();
    if (DIR *pDir = ::opendir(strFolder.c_str())) {
        while (const dirent *pEntry = ::readdir(pDir))
            if (std::strcmp(pEntry->d_name, ".") != 0 && std::strcmp(pEntry->d_name, "..") != 0)
                ::unlink((strFolder + "/" + pEntry->d_name).c_str());
        ::closedir(pDir);
    }
    ::rmdir(strFolder.c_str());
}

// A folder of this process alone (mkdtemp makes it 0700 under a name nobody can take before
// us), handed to the viewer it starts through that process's environment: stations of one
// user, in one network namespace or several, never meet in each other's FIFOs. Without one
// the shared per-user folder serves.
std::string makeInstanceFolder()
{
    const std::string strShared = tempFolder() + "/vdsx-" + std::to_string(::geteuid());
    std::vector<char> vecName(strShared.begin(), strShared.end());
    for (const char c : std::string("-XXXXXX"))
        vecName.push_back(c);
    vecName.push_back('\0');
    if (!::mkdtemp(vecName.data()))
        return strShared + "/";
    ownFolder() = vecName.data();
    std::atexit(removeOwnFolder);
    return ownFolder() + "/";
}

// The folder the starting process handed down, when it is one nobody else could have made or
// changed: a folder, not a link, of this user, open to nobody else. Anything else is
// somebody's attempt to read or feed the viewer's pipes; the process makes its own then, and
// so never meets the one that handed it.
std::string handedFolder()
{
    const char *pszGiven = std::getenv(kFolderVariable);
    if (!pszGiven || !*pszGiven)
        return std::string();
    struct stat st {};
    if (::lstat(pszGiven, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & 07777) != 0700) {
        std::fprintf(stderr, "%s=%s is not a private folder of this user; not used\n",
                     kFolderVariable, pszGiven);
        return std::string();
    }
    return std::string(pszGiven) + "/";
}

int millisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

} // namespace

std::string fifoFolder()
{
    const char *pszRuntime = std::getenv("XDG_RUNTIME_DIR");
    if (pszRuntime && *pszRuntime)
        return std::string(pszRuntime) + "/vdsx/";
    // Made once, on the first call; a process started by one that made it uses that one.
    static const std::string strFolder = [] {
        const std::string strHanded = handedFolder();
        return strHanded.empty() ? makeInstanceFolder() : strHanded;
    }();
    return strFolder;
}

std::string fifoFolderEnvironment()
{
    // The runtime folder, where one is given, serves every process without telling.
    const std::string strFolder = fifoFolder();
    if (ownFolder().empty() || strFolder != ownFolder() + "/")
        return std::string();
    return kFolderVariable + ("=" + ownFolder());
}

void removeFifoFolder()
{
    if (!ownFolder().empty())
        removeOwnFolder();
}

std::string fifoPath(const std::string &strName) { return fifoFolder() + strName; }

bool createFifo(const std::string &strPath, std::string &strError)
{
    const std::string::size_type nSlash = strPath.rfind('/');
    if (nSlash != std::string::npos && nSlash > 0
        && !makePrivateFolder(strPath.substr(0, nSlash), strError))
        return false;
    struct stat st {};
    if (::lstat(strPath.c_str(), &st) == 0) {
        if (!S_ISFIFO(st.st_mode)) {
            strError = strPath + " exists and is not a FIFO";
            return false;
        }
        ::unlink(strPath.c_str());
    }
    if (::mkfifo(strPath.c_str(), 0600) != 0) {
        strError = errnoText(("cannot create FIFO " + strPath).c_str());
        return false;
    }
    return true;
}

int openFifo(const std::string &strPath, EFifoEnd eEnd, const SFifoOpenRetry &oRetry,
             std::string &strError)
{
    const int nFlags = (eEnd == EFifoEnd::Read ? O_RDONLY : O_WRONLY) | O_NONBLOCK | O_CLOEXEC;
    for (int nAttempt = 0; nAttempt < oRetry.nAttempts; ++nAttempt) {
        // writer-checked: a FIFO, opened without waiting and checked as this user's FIFO
        const int nFd = ::open(strPath.c_str(), nFlags);
        if (nFd >= 0) {
            struct stat st {};
            if (::fstat(nFd, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != ::geteuid()) {
                ::close(nFd);
                strError = strPath + " is not a FIFO of this user";
                return -1;
            }
            return nFd;
        }
        strError = errnoText(("cannot open " + strPath).c_str());
        if (errno != ENOENT && errno != ENXIO && errno != EINTR)
            return -1;
        std::this_thread::sleep_for(oRetry.delay);
    }
    return -1;
}

void ignoreSigpipe() { ::signal(SIGPIPE, SIG_IGN); }

EFifoResult writeFifo(int nFd, const void *pData, size_t nCount, std::chrono::milliseconds timeout,
                      std::string &strError)
{
    iovec oPiece{const_cast<void *>(pData), nCount};
    return writeFifoGather(nFd, &oPiece, 1, timeout, strError);
}

EFifoResult writeFifoGather(int nFd, iovec *pPieces, int nPieces, std::chrono::milliseconds timeout,
                            std::string &strError)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        while (nPieces > 0 && pPieces->iov_len == 0) {
            ++pPieces;
            --nPieces;
        }
        if (nPieces == 0)
            return EFifoResult::Done;
        const ssize_t nWritten = ::writev(nFd, pPieces, std::min(nPieces, IOV_MAX));
        if (nWritten > 0) {
            auto nLeft = static_cast<size_t>(nWritten);
            // A piece that went out whole is left empty, so what a time-out leaves in the
            // caller's pieces is exactly what did not go out.
            for (; nLeft > 0 && nLeft >= pPieces->iov_len; ++pPieces, --nPieces) {
                nLeft -= pPieces->iov_len;
                pPieces->iov_len = 0;
            }
            if (nLeft > 0) {
                pPieces->iov_base = static_cast<unsigned char *>(pPieces->iov_base) + nLeft;
                pPieces->iov_len -= nLeft;
            }
            continue;
        }
        if (nWritten < 0 && errno == EPIPE) {
            strError = "the reader has gone";
            return EFifoResult::Closed;
        }
        if (nWritten < 0 && errno != EAGAIN && errno != EINTR) {
            strError = errnoText("write failed");
            return EFifoResult::Failed;
        }
        pollfd oPoll{nFd, POLLOUT, 0};
        const int nReady = ::poll(&oPoll, 1, millisecondsLeft(deadline));
        if (nReady == 0) {
            strError = "timed out";
            return EFifoResult::TimedOut;
        }
        if (nReady < 0 && errno != EINTR) {
            strError = errnoText("poll failed");
            return EFifoResult::Failed;
        }
        if (nReady > 0 && (oPoll.revents & (POLLERR | POLLHUP)) && !(oPoll.revents & POLLOUT)) {
            strError = "the reader has gone";
            return EFifoResult::Closed;
        }
    }
}

EFifoResult readFifo(int nFd, int nWakeFd, void *pBuffer, size_t nMax, size_t &nRead,
                     std::string &strError)
{
    nRead = 0;
    for (;;) {
        pollfd aPoll[2] = {{nFd, POLLIN, 0}, {nWakeFd, POLLIN, 0}};
        const int nReady = ::poll(aPoll, nWakeFd >= 0 ? 2 : 1, -1);
        if (nReady < 0) {
            if (errno == EINTR)
                continue;
            strError = errnoText("poll failed");
            return EFifoResult::Failed;
        }
        if (nWakeFd >= 0 && aPoll[1].revents != 0)
            return EFifoResult::Woken;
        const ssize_t nGot = ::read(nFd, pBuffer, nMax);
        if (nGot > 0) {
            nRead = static_cast<size_t>(nGot);
            return EFifoResult::Done;
        }
        // poll() reports nothing before the first writer came, so an empty read after a
        // wake-up is the writer gone.
        if (nGot == 0) {
            strError = "the writer has gone";
            return EFifoResult::Closed;
        }
        if (errno != EAGAIN && errno != EINTR) {
            strError = errnoText("read failed");
            return EFifoResult::Failed;
        }
    }
}

CWakeEvent::CWakeEvent() : m_nFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CWakeEvent::~CWakeEvent()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
}

void CWakeEvent::signal()
{
    const uint64_t nOne = 1;
    const ssize_t nWritten = ::write(m_nFd, &nOne, sizeof nOne);
    static_cast<void>(nWritten);
}

} // namespace platform
