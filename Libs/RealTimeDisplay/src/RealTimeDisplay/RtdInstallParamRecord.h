#pragma once

#include "RealTimeDisplay/RtdDgmLayout.h"

#include <cstdint>
#include <string>

// The newest installation datagram of one sounder, kept as it arrived, with look-ups of
// single keys in its text.
class CRtdInstallParamRecord
{
public:
    static constexpr unsigned kLegacyTextStart = SRtdInstallLegacyLayout::kTextAt;
    static constexpr unsigned kNdfTextStart = SRtdIipLayout::kTextAt;
    static constexpr unsigned kIpuTextStart = SRtdIpuLayout::kTextAt;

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
