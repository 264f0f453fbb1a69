#pragma once

#include "RealTimeDisplay/RtdRowRing.h"
#include "RealTimeDisplay/SIDTimeMark.h"

#include <cstdint>
#include <vector>

class CGfxSbColorMap;

// A colour image kept as a ring of rows; the base of the CCD and sonar images.
class CRtdGridData
{
public:
    static constexpr float kEmptyValue = -1000.0f;

    struct SGridCell {
        float r = 0.0f;
        float g = 0.0f;
        float b = 0.0f;
        float value = kEmptyValue;
    };

    CRtdGridData(uint32_t nRows, uint32_t nCols);
    virtual ~CRtdGridData() = default;

    // Every cell gets the packed colour times the brightness, and no value.
    void fill(uint32_t nPacked);
    // Nothing for a count of 0; rebuilds the ring when a count changed, then fills.
    void resize(uint32_t nRows, uint32_t nCols, uint32_t nPacked);
    // Nothing for a count of 0; otherwise the newest rows that fit stay, each column taking
    // the old cell under its middle, and the rows above the oldest kept get the packed colour.
    void resizeKeepingRows(uint32_t nRows, uint32_t nCols, uint32_t nPacked);
    void addRow(const SGridCell *pCells, uint32_t n);
    SGridCell *getCell(uint32_t nRow, uint32_t nCol);

    uint32_t m_nCols;
    uint32_t m_nRows;
    float m_fBrightness = 1.0f;

protected:
    CRtdRowRing<SGridCell> m_oRows;
};

// The colour-coded depth image: one row per ping, one column per beam.
class CRtdCCDData : public CRtdGridData
{
public:
    using CRtdGridData::CRtdGridData;

    // Sets the map's range from the values (5 % saturating at each end) and recolours.
    void updateColors(CGfxSbColorMap &oMap);

    uint32_t m_nEmptyColor = 0;
};

// The scrolling seabed image and its time marks.
class CRtdSonarImageData : public CRtdGridData
{
public:
    static constexpr uint32_t kNumMarks = 10;

    CRtdSonarImageData(uint32_t nRows, uint32_t nCols);

    // The mark after the last used one (mark 0 on the first call).
    CSIDTimeMark &nextMark();
    // Every colour component c becomes brightness - c.
    void invert();

    std::vector<CSIDTimeMark> m_aoMarks;
    uint32_t m_nMarkCapacity = kNumMarks;
    uint32_t m_nLastMark;
};
