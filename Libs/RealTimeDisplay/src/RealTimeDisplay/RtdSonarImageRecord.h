#pragma once

#include <cstdint>
#include <vector>

// One line of a sonar image: the amplitude cells of one window of one ping.
class CRtdSonarImageRecord
{
public:
    static constexpr unsigned kDefaultCells = 3000;
    static constexpr int8_t kEmptyCell = 127;

    explicit CRtdSonarImageRecord(uint16_t nCapacity = kDefaultCells);
    virtual ~CRtdSonarImageRecord() = default;

    void reset();
    void setCell(uint16_t i, int8_t v);
    // Cells 0 to n-1 at once, as setCell would write them.
    void setCells(const int8_t *pCells, uint16_t n);
    int8_t getCell(uint16_t i) const;
    void getRangeAmplitude(char &nMin, char &nMax);

    uint16_t m_nCapacity;
    uint16_t m_nModel = 0;
    uint32_t m_nDate = 0;
    uint32_t m_nTime = 0;
    uint16_t m_nSeqCounter = 0;
    uint16_t m_nSerial = 0;
    uint16_t m_nWindowId = 0;
    uint16_t m_nNumCells = 0;
    uint32_t m_nConsumerBits = 0;

private:
    std::vector<int8_t> m_anCells;
    uint16_t m_nWritten = 0; // cells written since the last reset; the rest hold 127
    int8_t m_nMinAmpl = 127;
    int8_t m_nMaxAmpl = 0;
    uint8_t m_bRangeStale = 0;
};
