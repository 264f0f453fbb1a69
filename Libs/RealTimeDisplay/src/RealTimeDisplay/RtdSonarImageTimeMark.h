#pragma once

#include "Graphics/GfxShShapeSet.h"

#include <cstdint>

class CGfxShMarkerSet;
class CGfxShTextAligned;
class CGfxVpViewport;
class CGfxVwViewer;

// One time mark of the seabed image: five plus-sign ticks spread over the picture's width
// (in grid cells) and, with a viewport to measure them in, the time of day centred over the
// first tick and the date over the last, one label height above the line.
class CRtdSonarImageTimeMark : public CGfxShShapeSet
{
public:
    // The ticks' and labels' colour, packed as the shapes take it.
    static constexpr std::uint32_t kMarkColor = 0xFF000000u;

    explicit CRtdSonarImageTimeMark(CGfxVwViewer *poViewport);

    void setWidth(float fCells, bool bUpdate);
    void setCellScale(float fPixelsPerCell, bool bUpdate);
    // Milliseconds since midnight UTC: "HH:MM:SS".
    void setTime(std::uint32_t nMs, bool bUpdate);
    // YYYYMMDD: "MM/DD/YY".
    void setDate(std::uint32_t nDate, bool bUpdate);
    virtual void updateTicks();
    void placeLabels();

    float getWidth() const { return m_fWidth; }
    float getCellScale() const { return m_fCellScale; }
    const char *getTimeText() const { return m_acTime; }
    const char *getDateText() const { return m_acDate; }
    CGfxShMarkerSet *getTicks() const { return m_poTicks; }
    CGfxShTextAligned *getTimeLabel() const { return m_poTimeLabel; }
    CGfxShTextAligned *getDateLabel() const { return m_poDateLabel; }

protected:
    ~CRtdSonarImageTimeMark() override;

private:
    CGfxShMarkerSet *m_poTicks = nullptr;
    float m_fWidth = 100.0f;
    float m_fCellScale = 1.0f;
    CGfxVwViewer *m_poViewport = nullptr;
    CGfxShShapeSet *m_poLabels = nullptr;
    CGfxShTextAligned *m_poDateLabel = nullptr;
    CGfxShTextAligned *m_poTimeLabel = nullptr;
    char m_acDate[20] = {};
    char m_acTime[20] = {};
};
