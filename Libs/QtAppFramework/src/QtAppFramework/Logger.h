#pragma once

#include "Logging/ILogger.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Appends texts to one size-limited log file (one ".old" generation kept) and, when asked,
// to standard output. Every operation runs under the lock handed in, so one logger may be
// shared by several threads; errors go to standard error only.
class CLogger : public gcn::ILogger
{
public:
    CLogger(const char *szFileName, unsigned nMaxFileSize, gcn::IRecursiveMutex *poLock);
    ~CLogger() override;

    void log(const char *szText, unsigned nType) override;
    void log(const char *szText) override;
    void enableOutput(unsigned nDevices) override;
    void disableOutput(unsigned nDevices) override;
    bool isOutputEnabled(unsigned nDevices) override;
    void enable() override;
    void disable() override;
    bool isEnabled() override;

    std::string getFileName();
    void setFileName(const std::string &strName);
    int getMaxFileSize();
    void setMaxFileSize(unsigned nSize);
    uint16_t getTypeMask();

    // The name used when the constructor is given none.
    static std::string defaultFileName();

    CLogger(const CLogger &) = delete;
    CLogger &operator=(const CLogger &) = delete;

protected:
    // Held for the whole of an operation; a null lock means no locking.
    class CLock
    {
    public:
        explicit CLock(gcn::IRecursiveMutex *poMutex) : m_poMutex(poMutex)
        {
            if (m_poMutex)
                m_poMutex->lock();
        }
        ~CLock()
        {
            if (m_poMutex)
                m_poMutex->unlock();
        }
        CLock(const CLock &) = delete;
        CLock &operator=(const CLock &) = delete;

    private:
        gcn::IRecursiveMutex *m_poMutex;
    };

    gcn::IRecursiveMutex *lockObject() const { return m_poLock; }
    // A derived logger whose lock dies before this base part calls this first.
    void releaseLock() { m_poLock = nullptr; }
    void setDeviceBits(uint16_t nBits, bool bOn);
    bool hasDeviceBits(uint16_t nBits) const { return (m_nDevices & nBits) == nBits; }
    bool typeAccepted(unsigned nType) const { return (uint16_t(nType) & m_nTypeMask) != 0; }

private:
    void openFile();
    void closeFile();
    void renameToOld();
    void writeToFile(const char *szText);

    uint8_t m_nEnabled = 1;
    uint16_t m_nDevices = 0;
    uint32_t m_nBytesWritten = 0;
    uint32_t m_nMaxFileSize;
    uint8_t m_nFileFailed = 0;
    std::string m_strFileName;
    std::FILE *m_pFile = nullptr;
    gcn::IRecursiveMutex *m_poLock;
    uint16_t m_nTypeMask = 0xFFFF;
};
