#pragma once

#include "Graphics/GclGraph.h"
#include "RealTimeDisplay/RtdChartDisplay.h"

#include <cstdint>

class CGfxShShapeSet;
class CRtdShQuadMeshGrid;
class CRtdSonarImageData;
class CRtdSonarImageDecoder;

// The seabed image: each sonar-image ping becomes the top row of a scrolling grey picture of
// square cells (cell size pixels each), with a time mark across it every few pings. The
// picture fills the whole widget (no axes, no margins); the grid's size follows the widget
// and the cell size. The amplitude window, brightness and colour code live in the decoder:
// the getters and setters that answer a bool answer true, and do nothing, without one.
// GUI thread only.
class CRtdSonarImageDisplay : public CRtdChartDisplay<CGclGraph>
{
public:
    explicit CRtdSonarImageDisplay(gcn::ILogger *poLogger);
    ~CRtdSonarImageDisplay() override;

    bool update(bool bForce) override;
    void setWindowRegion(unsigned x, unsigned y, unsigned nWidth, unsigned nHeight) override;
    using CRtdChartDisplay::setWindowRegion;
    // The brightness and the colour code go to the decoder; nothing without one.
    void setScheme(int nType, float fBrightness) override;
    using CRtdDisplay::setScheme;
    void setForeground(std::uint32_t nColor) override;
    void setBackground(std::uint32_t nColor) override;

    bool updateData(CRtdSonarImageDecoder *poDecoder);
    void updateData(CRtdSonarImageData &oData);
    void updateView(CRtdSonarImageDecoder *poDecoder);
    void updateView(CRtdSonarImageData &oData);
    void updateTimeMarks(CRtdSonarImageData &oData);

    // Sign-extended from the decoder's 8 bits.
    bool getAmplMax(int &nDb) const;
    bool getAmplMin(int &nDb) const;
    // Clamped to -128..127 (the decoder keeps 8 bits); used from the next decoded ping on.
    bool setAmplMax(int nDb);
    bool setAmplMin(int nDb);
    // The decoder's image: rows (pings), then columns (cells).
    bool getAcrossRange(int &nRows, int &nColumns) const;
    bool getImageSize(std::uint32_t &nRows, std::uint32_t &nColumns) const;
    // 1 or more pixels; 0 is refused (the resize divides by it).
    void setCellSize(std::uint32_t nPixels);
    std::uint32_t getCellSize() const { return m_nCellSize; }
    // 0 high intensity dark, 1 high intensity light; other codes answer true, change nothing.
    bool setColorCode(int nCode);
    void setShadeModel(int nModel);

    void setDecoder(CRtdSonarImageDecoder *poDecoder) { m_poDecoder = poDecoder; }
    CRtdSonarImageDecoder *getDecoder() const { return m_poDecoder; }
    CRtdShQuadMeshGrid *getImage() const { return m_poImage; }
    CGfxShShapeSet *getTimeMarks() const { return m_poMarks; }
    // The marks the set holds (shown or not).
    int timeMarkCount() const;
    void setTimeMarksVisible(bool bVisible);

    // What the configure sentence sends; the dock sets pause and the across limits.
    std::int32_t m_nSentenceValue = 0;
    std::int32_t m_nAcrossMax = 100;
    std::int32_t m_nAcrossMin = -100;
    std::uint8_t m_nSentenceFlag = 0;
    bool m_bPaused = false;

private:
    void setMargins(bool bShown, bool bRelayout);
    void buildAxis(int nAxis, float fMax, bool bGap);
    int plotWidth() const;
    int plotHeight() const;
    void resizeGrid(std::uint32_t nCell);
    void placeKeptMarks();

    CRtdShQuadMeshGrid *m_poImage = nullptr;
    CRtdSonarImageDecoder *m_poDecoder = nullptr;
    std::uint32_t m_nRowsShown = 25;
    std::uint32_t m_nColumnsShown = 50;
    bool m_bAxesVisible = true;
    std::uint32_t m_nCellSize = 1;
    CGfxShShapeSet *m_poMarks = nullptr;
};
