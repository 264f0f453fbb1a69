#pragma once

#include "Graphics/GclCoords.h"
#include "Graphics/GclGraph.h"
#include "Graphics/GclPlot.h"
#include "Graphics/GfxSbHSVColorMap.h"
#include "Graphics/GfxSoFlagLine.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGclColorScale;

// The demo's plot: a clock-time series of a slow swell and a flag line whose every tenth
// point is selected; each refresh advances the data one second and re-ranges the axes.
class CDemoPlot : public CGclPlot
{
public:
    static constexpr int kPoints = 600;

    explicit CDemoPlot(int nSeries = 1, int nPoints = kPoints);
    bool refresh(bool bForce) override;
    void setSeriesColor(int nIndex, std::uint32_t nPacked);
    int refreshCount() const { return m_nRefreshes; }

private:
    void fill();

    int m_nPoints;
    std::vector<std::unique_ptr<CGclCoordsS2F>> m_vpoCoords;
    std::vector<SGfxSbFlagPoint2f> m_aFlags;
    double m_fTime = 36000.0;
    int m_nRefreshes = 0;
};

// The demo's graph: a beam profile coloured by value through a hue-walk map, with the
// colour scale of that map under the plot area.
class CDemoGraph : public CGclGraph
{
public:
    static constexpr int kBeams = 256;

    CDemoGraph();
    ~CDemoGraph() override;
    bool refresh(bool bForce) override;
    void setWindowRegion(int x, int y, int w, int h) override;
    void setLineColor(std::uint32_t nPacked);
    int refreshCount() const { return m_nRefreshes; }

private:
    void fill();

    CGfxSbHSVColorMap m_oMap;
    std::vector<SGfxSbPoint3f> m_aBeams;
    CGclColorScale *m_poScale = nullptr;
    double m_fPhase = 0.0;
    int m_nRefreshes = 0;
};
