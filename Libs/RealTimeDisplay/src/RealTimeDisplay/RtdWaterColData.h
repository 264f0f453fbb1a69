#pragma once

#include "Graphics/GclCoords.h"
#include "Graphics/GfxSbArray.h"
#include "RealTimeDisplay/RtdAddedRows.h"

#include <cstdint>

// What the water-column display chooses: heads shown, swath limits and how the two heads'
// overlap is drawn.
class CRtdWaterColSettings
{
public:
    enum EOverlap : int32_t { kCutAtCrossing = 0, kOverlapBlended = 1, kOverlapHidden = 4 };

    virtual ~CRtdWaterColSettings() = default;
    CRtdWaterColSettings() = default;
    CRtdWaterColSettings(const CRtdWaterColSettings &) = default;
    CRtdWaterColSettings &operator=(const CRtdWaterColSettings &) = default;

    uint8_t m_bShowHead1 = 1;
    uint8_t m_bShowHead2 = 1;
    float m_fPortLimit1 = 110.0f; // degrees
    float m_fPortLimit2 = 110.0f;
    float m_fStbdLimit1 = 110.0f;
    float m_fStbdLimit2 = 110.0f;
    int32_t m_nOverlapMode = kCutAtCrossing;
};

// The water-column image of one head: row = sample index, column = beam, each cell placed
// at its across and depth position, with the bottom detection of every beam.
class CRtdWaterColData
{
public:
    static constexpr uint32_t kRowStep = 1000;
    static constexpr uint32_t kMaxRows = 15000;
    static constexpr uint32_t kMaxExtra = 800;
    static constexpr float kShown = 0.1f;
    static constexpr float kHidden = 100000.0f;

    struct SGridCell {
        uint8_t red = 0, green = 0, blue = 0, alpha = 255;
        float across = 0.0f; // m
        float depth = 0.0f;  // m
    };

    CRtdWaterColData(uint32_t nRows, uint32_t nCols);
    virtual ~CRtdWaterColData() = default;

    bool allocate();
    bool ensureAllocated() { return m_bAllocated ? true : allocate(); }
    void free();
    void resize(uint32_t nRows, uint32_t nCols, bool bAllocate, bool bByRows);
    void clear(bool bFill, uint32_t nPacked);

    void setDetectionAcross(uint32_t nBeam, float x);
    void setDetectionDepth(uint32_t nBeam, float y);
    void setDetectionVisible(uint32_t nBeam, bool bVisible);
    void setExtraDetection(uint32_t nIndex, float x, float y);
    void setSampleCount(uint32_t nBeam, uint16_t n);
    uint16_t getSampleCount(uint32_t nBeam) const;
    void addRow(const SGridCell *pCells, uint32_t n);
    // Over the rows added since the last clear; null out of range.
    const SGridCell *getCell(uint32_t nRow, uint32_t nCol) const;

    float m_fMinDepth = 0.0f;
    float m_fMaxDepth = 100.0f;
    float m_fMinAcross = -100.0f;
    float m_fMaxAcross = 100.0f;
    uint32_t m_nRows;
    uint32_t m_nCols;
    uint32_t m_nMaxCells = 0;
    uint32_t m_nRowsAdded = 0;
    uint8_t m_bCleared = 1;
    uint8_t m_bAllocated = 0;
    CGclCoordsS3F m_oDetections{800};
    CGclCoordsS3F m_oExtraDetections{kMaxExtra};
    CGfxSbArray<uint16_t> m_oSampleCounts{800};

private:
    void hideDetections();

    CRtdAddedRows<SGridCell> m_oRows;
};
