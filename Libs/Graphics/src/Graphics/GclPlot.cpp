/*
 * Spreads each series over three places under one layer and id: a shape in the graph, a style in
 * m_aoStyles and a row in m_aoEntries. addSeries makes the shape and the row, setSeriesStyle first
 * stores a style and hands it to both, and removeSeries clears all three. The entry map holds
 * plain pointers, kept alive by the legend, so a row must leave the map whenever it leaves the
 * legend.
 */
#include "Graphics/GclPlot.h"

#include "Graphics/GclLegend.h"
#include "Graphics/GclLineStyle.h"
#include "Graphics/GclPlotLegendEntry.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxShLine.h"
#include "Graphics/GfxVwPixelOverlay.h"

namespace {
const std::uint32_t kTextColor = 0xBFBFBF00u;

CGfxShShape *makeSeriesShape(unsigned int nType)
{
    switch (nType) {
    case CGclPlot::kLineSet:
        return new CGfxShLineSet;
    case CGclPlot::kLine2f:
        return new CGfxShLine2f;
    case CGclPlot::kFlagLine2f:
        return new CGfxShFlagLine2f;
    case CGclPlot::kLine3f:
        return new CGfxShLine3f;
    case CGclPlot::kFlagLine3f:
        return new CGfxShFlagLine3f;
    default:
        return nullptr;
    }
}
} // namespace

CGclPlot::CGclPlot() : CGclGraph(true)
{
    for (int i = 0; i < 2; ++i) {
        // Legend i serves layer i; the other methods look it up by layer number.
        auto *poLegend = new CGclLegend(getAnnotationViewport(), 0xBFBFBF00u, 0u, true);
        setLegend(poLegend, i);
        setLegendVisible(false, i);
    }
}

CGclPlot::~CGclPlot()
{
    for (int i = 0; i < 2; ++i) {
        m_aoStyles[i].clear();
        // This body runs before the base class is destroyed, so getLegend can still be called.
        if (CGclLegend *poLegend = getLegend(i)) {
            for (auto &oEntry : m_aoEntries[i])
                poLegend->removeEntry(oEntry.second, true);
        }
        m_aoEntries[i].clear();
    }
}

bool CGclPlot::addSeries(int nLayer, int nId, const char *szName, unsigned int nType,
                         CGclLegendEntry *poEntry, bool bMakeEntry)
{
    if (!validLayer(nLayer))
        return true;
    // A bad type leaves an existing series of that id alone.
    CGfxShShape *poShape = makeSeriesShape(nType);
    if (!poShape)
        return true;
    // Both checks that can fail come before the lock, so no early return leaves it held.
    lock();
    // removeSeries locks again inside this lock, so the lock has to nest.
    removeSeries(nLayer, nId);
    poShape->setName(szName);
    poShape->setId(nId);
    // setSeriesData relies on this tag to know the shape's real class.
    poShape->setUserTag(int(nType));
    addShape(nLayer, poShape);
    if (CGclLegend *poLegend = getLegend(nLayer)) {
        // A given entry wins over bMakeEntry; with neither, the series has no row and
        // getSeriesLegendEntry returns null.
        if (!poEntry && bMakeEntry)
            poEntry = new CGclPlotLegendEntry(szName, kTextColor, CGclLineStyle(), false);
        if (poEntry) {
            poLegend->addEntry(poEntry, true);
            m_aoEntries[nLayer][nId] = poEntry;
        }
    }
    unlock();
    return false;
}

bool CGclPlot::removeSeries(int nLayer, int nId)
{
    if (!validLayer(nLayer))
        return true;
    CGfxShShape *poShape = getShape(nLayer, nId);
    if (!poShape)
        return true;
    lock();
    removeShape(nLayer, poShape);
    m_aoStyles[nLayer].erase(nId);
    auto it = m_aoEntries[nLayer].find(nId);
    if (it != m_aoEntries[nLayer].end()) {
        if (CGclLegend *poLegend = getLegend(nLayer))
            poLegend->removeEntry(it->second, true);
        m_aoEntries[nLayer].erase(it);
    }
    unlock();
    return false;
}

// Null until setSeriesStyle has run for the series. The object is reused by later style changes
// and dies with removeSeries; writing to it does not alter the shape.
CGclLineStyle *CGclPlot::getSeriesStyle(int nLayer, int nId) const
{
    if (!validLayer(nLayer))
        return nullptr;
    auto it = m_aoStyles[nLayer].find(nId);
    return it != m_aoStyles[nLayer].end() ? it->second.get() : nullptr;
}

CGclLegendEntry *CGclPlot::getSeriesLegendEntry(int nLayer, int nId) const
{
    if (!validLayer(nLayer))
        return nullptr;
    auto it = m_aoEntries[nLayer].find(nId);
    return it != m_aoEntries[nLayer].end() ? it->second : nullptr;
}

bool CGclPlot::setSeriesData(int nLayer, int nId, const SGfxSbPoint2f *pPoints, int n)
{
    CGfxShShape *poShape = getShape(nLayer, nId);
    // The tag check makes the cast below valid; the other four series types are refused.
    if (!poShape || poShape->getUserTag() != int(kLine2f))
        return true;
    lock();
    static_cast<CGfxShLine2f *>(poShape)->getShapeNode()->setPoints(pPoints, n);
    unlock();
    return false;
}

void CGclPlot::setSeriesVisible(int nLayer, int nId, bool bVisible)
{
    // Keeps the stored style in step, so that reading it, changing a colour and setting it again
    // does not undo the visibility. The legend row is not touched.
    if (CGclLineStyle *poStyle = getSeriesStyle(nLayer, nId))
        poStyle->m_bVisible = bVisible;
    setShapeVisible(nLayer, nId, bVisible);
}

bool CGclPlot::setSeriesStyle(int nLayer, int nId, const CGclLineStyle &oStyle)
{
    CGfxShShape *poShape = getShape(nLayer, nId);
    if (!poShape)
        return true;
    // Indexing creates the slot, so it comes after the shape check; otherwise an unknown id would
    // gain a style.
    std::unique_ptr<CGclLineStyle> &poStored = m_aoStyles[nLayer][nId];
    if (!poStored)
        poStored = std::make_unique<CGclLineStyle>();
    *poStored = oStyle;
    lock();
    poShape->setColorPacked(oStyle.m_nColor);
    // Modes 0 and 2 pass through and anything else becomes lines, so 7 is drawn as 1.
    poShape->setFillMode(oStyle.m_nFillMode == 0 || oStyle.m_nFillMode == 2 ? oStyle.m_nFillMode
                                                                            : 1);
    poShape->setLineWidth(oStyle.m_nLineWidth);
    // The default pattern of -1 becomes 0xFFFF, a solid line.
    poShape->setLinePattern(std::uint16_t(oStyle.m_nLinePattern & 0xFFFF));
    poShape->setPointSize(oStyle.m_nPointSize);
    poShape->setVisible(oStyle.m_bVisible);
    poShape->setTransparency(oStyle.m_fTransparency);
    if (CGclLegendEntry *poEntry = getSeriesLegendEntry(nLayer, nId))
        poEntry->setLineStyle(oStyle);
    unlock();
    return false;
}
