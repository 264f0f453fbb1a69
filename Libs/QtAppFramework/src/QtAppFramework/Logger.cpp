#include "QtAppFramework/Logger.h"

#include <QDir>

#include <cstdio>
#include <cstring>

namespace {
void warn(const std::string &strText)
{
    std::fprintf(stderr, "\n%s\n", strText.c_str());
    std::fflush(stderr);
}
} // namespace

CLogger::CLogger(const char *szFileName, unsigned nMaxFileSize, gcn::IRecursiveMutex *poLock)
    : m_nMaxFileSize(nMaxFileSize),
      m_strFileName(szFileName && *szFileName ? std::string(szFileName) : defaultFileName()),
      m_poLock(poLock)
{}

CLogger::~CLogger()
{
    closeFile();
    m_nDevices &= uint16_t(~StdOut);
}

std::string CLogger::defaultFileName()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("_logger_default.log")).toStdString();
}

void CLogger::log(const char *szText, unsigned nType)
{
    CLock oLock(m_poLock);
    if (m_nEnabled != 1 || !typeAccepted(nType) || !szText)
        return;
    if (!m_nFileFailed && m_oFile.is_open())
        writeToFile(szText);
    if (m_nDevices & StdOut) {
        std::fputs(szText, stdout);
        std::fflush(stdout);
    }
}

void CLogger::writeToFile(const char *szText)
{
    m_nBytesWritten += uint32_t(std::strlen(szText));
    if (m_nBytesWritten > m_nMaxFileSize) {
        m_nBytesWritten = 0;
        warn("Max log file size reached, file will be renamed and a new one opened.");
        closeFile();
        renameToOld();
        openFile();
    }
    if (m_oFile.is_open()) {
        m_oFile << szText;
        m_oFile.flush();
        if (m_oFile.good())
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
    if (std::ifstream(m_strFileName).is_open()) {
        const bool bWasEnabled = m_nEnabled == 1;
        disable();
        closeFile();
        if (bWasEnabled)
            enable();
        renameToOld();
        if (m_nFileFailed)
            return;
    }
    m_oFile.clear();
    m_oFile.open(m_strFileName, std::ios::out | std::ios::trunc);
    if (!m_oFile.is_open()) {
        m_oFile.clear();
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
    if (m_oFile.is_open()) {
        m_oFile.close();
        if (m_oFile.fail()) {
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
