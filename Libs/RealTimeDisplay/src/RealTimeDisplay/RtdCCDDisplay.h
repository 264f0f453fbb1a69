#pragma once

#include "Graphics/GclGraph.h"
#include "RealTimeDisplay/RtdChartDisplay.h"

#include <cstdint>

class CRtdCCDData;
class CRtdCCDDecoder;
class CRtdShQuadMeshGrid;

// The recent pings as a false-colour image: one row per ping (newest at the top), one
// column per beam, each cell coloured by its depth; the picture fills the widget. Its
// refresh is the graph's graphics update (update()), not the widget's update(bool), which
// stays the base's and answers false: whoever hosts it calls update(). GUI thread only.
class CRtdCCDDisplay : public CRtdChartDisplay<CGclGraph>
{
public:
    explicit CRtdCCDDisplay(gcn::ILogger *poLogger);
    ~CRtdCCDDisplay() override;

    using CRtdDisplay::update;
    bool update();
    bool updateGraphics() override { return update(); }
    // The chart's own: a repaint is not this display's update.
    bool refresh(bool bForce) override { return CGclGraph::refresh(bForce); }
    void setForeground(std::uint32_t nColor) override;
    void setBackground(std::uint32_t nColor) override;

    bool updateData(CRtdCCDDecoder *poDecoder);
    void updateData(CRtdCCDData &oData);
    void updateView(CRtdCCDDecoder *poDecoder);
    void updateView(CRtdCCDData &oData);

    void setDecoder(CRtdCCDDecoder *poDecoder) { m_poDecoder = poDecoder; }
    CRtdCCDDecoder *getDecoder() const { return m_poDecoder; }
    CRtdShQuadMeshGrid *getMesh() const { return m_poMesh; }
    int getColumns() const { return m_nColumns; }
    int getRows() const { return m_nRows; }

protected:
    void applyBrightness(int nType, float fBrightness) override;

private:
    CRtdShQuadMeshGrid *m_poMesh = nullptr;
    int m_nColumns = 127;
    int m_nRows = 100;
    CRtdCCDDecoder *m_poDecoder = nullptr;
    bool m_bAxesShown = true;
};
