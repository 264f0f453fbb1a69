/*
 * Filters each text by the enabled flag and type mask, then writes it to the log file and, if that
 * device is on, to standard output. The file is opened by switching the File device on, and is
 * moved to ".old" whenever a new one has to take its place. A failure to open, close, rename or
 * write sets m_nFileFailed, which nothing here clears: file output then stays off for the life of
 * the object, while standard output goes on. Public operations call each other with the lock held,
 * so the lock must be recursive.
 */
#include "QtAppFramework/Logger.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void warn(const std::string &strText)
{
    std::fprintf(stderr, "\n%s\n", strText.c_str());
    std::fflush(stderr);
}
} // namespace

// Opens no file: that waits for enableOutput(File).
CLogger::CLogger(const char *szFileName, unsigned nMaxFileSize, gcn::IRecursiveMutex *poLock)
    : m_nMaxFileSize(nMaxFileSize),
      m_strFileName(szFileName && *szFileName ? std::string(szFileName) : defaultFileName()),
      m_poLock(poLock)
{}

// closeFile() still takes the lock, so the lock must outlive this call unless releaseLock() came
// first.
CLogger::~CLogger()
{
    closeFile();
    m_nDevices &= uint16_t(~StdOut);
}

std::string CLogger::defaultFileName()
{
    return QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("_logger_default.log")))
        .toStdString();
}

void CLogger::log(const char *szText, unsigned nType)
{
    CLock oLock(m_poLock);
    // The type is cut to 16 bits before the mask is applied, so type 0 is dropped even under the
    // full mask 0xFFFF.
    if (m_nEnabled != 1 || !typeAccepted(nType) || !szText)
        return;
    if (!m_nFileFailed && m_pFile)
        writeToFile(szText);
    if (m_nDevices & StdOut) {
        std::fputs(szText, stdout);
        std::fflush(stdout);
    }
}

void CLogger::writeToFile(const char *szText)
{
    m_nBytesWritten += uint32_t(std::strlen(szText));
    // Checked before writing, so a text is never split over two files: with a limit of 100, 90
    // bytes counted and a text of 20, the sum of 110 moves the old file aside and the whole text
    // goes to the new one.
    if (m_nBytesWritten > m_nMaxFileSize) {
        m_nBytesWritten = 0;
        warn("Max log file size reached, file will be renamed and a new one opened.");
        closeFile();
        renameToOld();
        openFile();
    }
    // The pointer is null here if the reopening above failed, which then counts as a failed write.
    // Flushing after every text leaves nothing in the stdio buffer to be lost in a crash.
    if (m_pFile) {
        const std::size_t nLength = std::strlen(szText);
        if (std::fwrite(szText, 1, nLength, m_pFile) == nLength && std::fflush(m_pFile) == 0)
            return;
    }
    m_nFileFailed = 1;
    warn("WARNING: Not able to append text to log file " + m_strFileName + ". Logging aborted");
}

void CLogger::log(const char *szText) { log(szText, 1); }

void CLogger::enableOutput(unsigned nDevices)
{
    if (nDevices & File)
        openFile();
    if (nDevices & StdOut) {
        CLock oLock(m_poLock);
        m_nDevices |= StdOut;
    }
}

void CLogger::disableOutput(unsigned nDevices)
{
    if (nDevices & File)
        closeFile();
    if (nDevices & StdOut) {
        CLock oLock(m_poLock);
        m_nDevices &= uint16_t(~StdOut);
    }
}

bool CLogger::isOutputEnabled(unsigned nDevices)
{
    CLock oLock(m_poLock);
    // True only if all the asked devices are on; asking for none gives true.
    return (uint16_t(nDevices) & m_nDevices) == uint16_t(nDevices);
}

void CLogger::enable()
{
    CLock oLock(m_poLock);
    m_nEnabled = 1;
}

void CLogger::disable()
{
    CLock oLock(m_poLock);
    m_nEnabled = 0;
}

bool CLogger::isEnabled()
{
    CLock oLock(m_poLock);
    return m_nEnabled == 1;
}

std::string CLogger::getFileName()
{
    CLock oLock(m_poLock);
    return m_strFileName;
}

void CLogger::setFileName(const std::string &strName)
{
    CLock oLock(m_poLock);
    // An open file is closed under its old name before the name changes, then opened under the new
    // one. An empty name leaves file output off.
    const bool bFileOn = (m_nDevices & File) != 0;
    if (bFileOn)
        disableOutput(File);
    m_strFileName = strName;
    if (!strName.empty() && bFileOn)
        enableOutput(File);
}

int CLogger::getMaxFileSize()
{
    CLock oLock(m_poLock);
    return int(m_nMaxFileSize);
}

void CLogger::setMaxFileSize(unsigned nSize)
{
    CLock oLock(m_poLock);
    m_nMaxFileSize = nSize;
}

uint16_t CLogger::getTypeMask()
{
    CLock oLock(m_poLock);
    return m_nTypeMask;
}

void CLogger::setDeviceBits(uint16_t nBits, bool bOn)
{
    if (bOn)
        m_nDevices |= nBits;
    else
        m_nDevices &= uint16_t(~nBits);
}

void CLogger::openFile()
{
    CLock oLock(m_poLock);
    if (m_nFileFailed)
        return;
    // Log files usually live in a shared temporary folder: whatever stands at the name (a
    // file or a planted link) is moved aside, and the new file is created afresh without
    // following links, so another user cannot aim the log at a file of ours.
    struct stat oStat {};
    // lstat looks at the link itself, so even a link that leads nowhere counts as present and is
    // moved aside.
    if (::lstat(m_strFileName.c_str(), &oStat) == 0) {
        const bool bWasEnabled = m_nEnabled == 1;
        // closeFile() reports a failed close only while logging is enabled, so switching it off
        // keeps this close quiet; the failure flag is set all the same and is tested below.
        disable();
        closeFile();
        if (bWasEnabled)
            enable();
        renameToOld();
        if (m_nFileFailed)
            return;
    }
    if (m_pFile)
        closeFile();
    // writer-checked: the log file, made new and not followed through a link
    const int nFd
        = ::open(m_strFileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    m_pFile = nFd >= 0 ? ::fdopen(nFd, "w") : nullptr;
    // A successful fdopen takes over the descriptor, to be closed by fclose; if it failed, the
    // descriptor is still ours and must be closed here.
    if (!m_pFile) {
        if (nFd >= 0)
            ::close(nFd);
        warn("WARNING: Not able to open log file " + m_strFileName + ". Logging to file aborted");
        m_nFileFailed = 1;
        return;
    }
    m_nDevices |= File;
}

void CLogger::closeFile()
{
    CLock oLock(m_poLock);
    if (m_nFileFailed)
        return;
    if (m_pFile) {
        // fclose can fail while writing out the last bytes, and the stream is unusable even then,
        // so the pointer is cleared before the result is looked at.
        const int nResult = std::fclose(m_pFile);
        m_pFile = nullptr;
        if (nResult != 0) {
            m_nFileFailed = 1;
            if (m_nEnabled == 1) {
                std::fprintf(stderr, "WARNING: Not able to close log file %s\n",
                             m_strFileName.c_str());
                std::fflush(stderr);
            }
            return;
        }
    }
    m_nDevices &= uint16_t(~File);
}

void CLogger::renameToOld()
{
    CLock oLock(m_poLock);
    if (m_nFileFailed)
        return;
    const std::string strOld = m_strFileName + ".old";
    // The result is ignored because there is often no older generation to remove; rename below
    // reports what matters.
    std::remove(strOld.c_str());
    if (std::rename(m_strFileName.c_str(), strOld.c_str()) != 0) {
        m_nFileFailed = 1;
        warn("WARNING: Could not rename " + m_strFileName + ". Logging aborted");
        return;
    }
    std::fprintf(stderr, "\nRenamed existing log file: %s\n                       to: %s\n",
                 m_strFileName.c_str(), strOld.c_str());
    std::fflush(stderr);
}
