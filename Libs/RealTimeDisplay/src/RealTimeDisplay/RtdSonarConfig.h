#pragma once

#include <cstdint>

// The connected sounder as the owner of the buffers describes it.
class CRtdSonarConfig
{
public:
    CRtdSonarConfig() = default;
    virtual ~CRtdSonarConfig() = default;
    // A copy is the whole configuration; only assignment keeps the target's head count and
    // format, as the owner refreshes a configuration from the installation parameters.
    CRtdSonarConfig(const CRtdSonarConfig &) = default;
    // Copies everything but the head count and the new-format flag.
    CRtdSonarConfig &operator=(const CRtdSonarConfig &o);
    // Head count and new-format flag are not compared.
    bool operator!=(const CRtdSonarConfig &o) const;
    bool operator==(const CRtdSonarConfig &o) const { return !(*this != o); }

    void reset();
    unsigned getNumHeads() const;

    uint16_t m_nModel = 0;
    uint16_t m_nSerial = 0;
    uint16_t m_nSerialCopy = 0;
    uint16_t m_nSerial2 = 0;
    int16_t m_nFX1 = -1;
    int16_t m_nFX2 = -1;
    uint8_t m_nModeBits = 0;
    uint32_t m_nHeadCount = 1;
    float m_afOffsets[4] = {0, 0, 0, 0};
    uint8_t m_nFlag = 0;
    uint8_t m_bNewFormat = 1;
};
