#pragma once

#include "RealTimeDisplay/RtdAddedRows.h"
#include "RealTimeDisplay/RtdCoordsS2F.h"

#include <cstdint>

// The stave image of one head: one row per sample block, one column per stave.
class CRtdStaveData
{
public:
    struct SGridCell {
        float r = 0.0f;
        float g = 0.0f;
        float b = 0.0f;
        uint16_t nSample = 0;
        uint16_t nStave = 0; // 1-based
        float fLabel = 0.0f;
        int16_t nRaw = 0; // tenths of a dB
    };

    CRtdStaveData(uint32_t nRows, uint32_t nCols);
    virtual ~CRtdStaveData() = default;

    // False when the rows could not be had; nothing for a count of 0.
    bool allocate();
    bool ensureAllocated() { return m_bAllocated ? true : allocate(); }
    void free();
    void clear(bool bFill, uint32_t nPacked);
    void addRow(const SGridCell *pCells, uint32_t n);
    void setRowLabel(uint32_t nRow, float fValue);
    // Over the rows added since the last clear; null out of range.
    SGridCell *getCell(uint32_t nRow, uint32_t nCol);
    float sampleToRange(float fSample) const
    {
        return fSample * m_fSoundSpeed / (2.0f * m_fSampleRate);
    }
    void setSize(uint32_t nRows, uint32_t nCols, bool bAllocate);

    float m_fSampleRate = 1000000.0f;
    float m_fSoundSpeed = 15000.0f;
    uint16_t m_nStartSample = 0;
    uint16_t m_nNumSamples = 0;
    uint16_t m_nOne = 0;
    uint16_t m_nNumStaves = 0;
    // The sample the ninety-per-cent range mode starts from (the decoder leaves it 0).
    uint16_t m_nRefSample = 0;
    // In head 1's image: head 1 is drawn beside head 0 rather than over it.
    uint8_t m_bHeadsBeside = 0;
    float m_fStartRange = 0.0f;
    float m_fEndRange = 0.0f;
    CRtdCoordsS2F m_oRowLabels;
    uint32_t m_nCols;
    uint32_t m_nRows;
    uint32_t m_nMaxCells = 0;
    uint32_t m_nRowsAdded = 0;
    uint8_t m_bCleared = 1;
    uint8_t m_bAllocated = 0;

private:
    void resetHeader();

    CRtdAddedRows<SGridCell> m_oRows;
};
