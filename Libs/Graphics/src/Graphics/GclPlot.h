#pragma once

#include "Graphics/GclGraph.h"
#include "Graphics/GfxSbPoint.h"

#include <map>
#include <memory>

class CGclLegendEntry;
class CGclLineStyle;

// A graph of named series: each series is a line kit in data layer 0 or 1 under an integer
// id, with a stored line style and an entry in that layer's legend. The plot clips its data
// to the plot area and makes one hidden legend per layer. Failures return true.
class CGclPlot : public CGclGraph
{
public:
    // Series types (stored as the shape's user tag): line set, 2-D line, 2-D flag line,
    // 3-D line, 3-D flag line.
    enum EType : unsigned int {
        kLineSet = 19070976u,
        kLine2f = 19070977u,
        kFlagLine2f = 19070978u,
        kLine3f = 19070979u,
        kFlagLine3f = 19070980u,
    };

    CGclPlot();
    ~CGclPlot() override;

    // Replaces a series of the same id. The entry given goes into the legend; without one,
    // bMakeEntry makes a line entry named after the series.
    bool addSeries(int nLayer, int nId, const char *szName, unsigned int nType,
                   CGclLegendEntry *poEntry, bool bMakeEntry);
    bool removeSeries(int nLayer, int nId);
    CGclLineStyle *getSeriesStyle(int nLayer, int nId) const;
    CGclLegendEntry *getSeriesLegendEntry(int nLayer, int nId) const;
    // Only for a 2-D line series: its node reads the caller's array, which must outlive it.
    bool setSeriesData(int nLayer, int nId, const SGfxSbPoint2f *pPoints, int n);
    void setSeriesVisible(int nLayer, int nId, bool bVisible);
    bool setSeriesStyle(int nLayer, int nId, const CGclLineStyle &oStyle);

private:
    std::map<int, std::unique_ptr<CGclLineStyle>> m_aoStyles[2];
    std::map<int, CGclLegendEntry *> m_aoEntries[2];
};
