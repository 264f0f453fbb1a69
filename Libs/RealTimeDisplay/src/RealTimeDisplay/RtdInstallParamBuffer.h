#pragma once

#include "RealTimeDisplay/RtdRecordBuffer.h"
#include "RealTimeDisplay/RtdSonarConfig.h"

#include <string>

// The newest installation datagram of one sounder, kept as it arrived, with look-ups of
// single keys in its text.
class CRtdInstallParamRecord
{
public:
    static constexpr unsigned kLegacyTextStart = 18;
    static constexpr unsigned kNdfTextStart = 26;
    static constexpr unsigned kIpuTextStart = 28;

    explicit CRtdInstallParamRecord(int bNdf);
    virtual ~CRtdInstallParamRecord();
    CRtdInstallParamRecord(const CRtdInstallParamRecord &) = delete;
    CRtdInstallParamRecord &operator=(const CRtdInstallParamRecord &) = delete;

    // Takes the datagram over: 0 when the record kept it, 1 when it stays with the caller.
    int set(void *pData, int nLen);
    void reset();
    // Counts the receivers an "#IPU" datagram reports "ON" or "SIMULATOR".
    void setActiveReceivers(const void *pData, int nLen);

    const uint8_t *getDatagram() const;
    uint16_t getModel() const;
    uint16_t getSerial() const;
    uint16_t getSerial2() const;
    uint32_t getActiveReceivers() const { return m_nActiveRx; }
    bool getIntParam(const char *szKey, unsigned *pnValue) const;
    bool getFloatParam(const char *szKey, float *pfValue) const;
    // Throws std::invalid_argument or std::out_of_range for a value that is no float.
    bool getGroupFloatParam(const char *szGroup, const char *szKey, float *pfValue) const;
    std::string getVersionText() const;

    uint32_t m_nConsumerBits = 0;

private:
    std::string text() const;
    const char *findValue(const char *szKey) const;

    uint8_t *m_pLegacy = nullptr;
    uint8_t *m_pNdf = nullptr;
    const uint8_t *m_pTextEnd = nullptr;
    int32_t m_nLength = 0;
    uint8_t m_bNdf;
    uint32_t m_nActiveRx = 0;
};

// The installation datagrams (legacy 'I', "#IIP") of up to capacity sounders, one record
// each, and the receiver state ("#IPU") of those sounders.
class CRtdInstallParamBuffer : public CRtdRecordBuffer<CRtdInstallParamRecord>
{
public:
    CRtdInstallParamBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger,
                           int nDebugFlags, int bNdf);

    // Dumps the buffer only.
    void dump() override;
    // False when a record took the datagram over.
    bool store(void *pData, long nLen) override;

    // The record of that sounder; use it under the buffer lock.
    CRtdInstallParamRecord *getInstallParam(unsigned short nModel, unsigned short nSerial);
    void dumpBuffer() override;

    CRtdSonarConfig &sonarConfig() { return m_oSonarConfig; }
    uint16_t m_nSelModel = 0;
    uint16_t m_nSelSerial = 0;

protected:
    void clearLocked() override;

private:
    bool storeLocked(void *pData, unsigned nLen, bool bIpu);
    CRtdInstallParamRecord *find(uint16_t nModel, uint16_t nSerial) const;

    uint8_t m_bNdf;
    CRtdSonarConfig m_oSonarConfig;
};
