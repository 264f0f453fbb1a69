/*
 * Shows the decoder's shared grid as an image on a graph. The constructor sets up axes, margins
 * and the mesh; on a refresh, updateData() has the decoder read new pings and hands the grid to
 * the mesh, and updateView() fits the axes to the grid's size and redraws. Colour and brightness
 * changes go to the decoder's colour map or the grid, so they do little before setDecoder() was
 * called.
 */
#include "RealTimeDisplay/RtdCCDDisplay.h"

#include "Graphics/GclAxisStyle.h"
#include "Graphics/GclLegend.h"
#include "RealTimeDisplay/RtdCCDDecoder.h"
#include "RealTimeDisplay/RtdCellGridAxes.h"
#include "RealTimeDisplay/RtdChartFrame.h"
#include "RealTimeDisplay/RtdGridData.h"
#include "RealTimeDisplay/RtdShQuadMeshGrid.h"

#include <cmath>

namespace {

constexpr int kCellBottomAxis = 0, kCellLeftAxis = 2;
constexpr int kDataLayer = 0;
constexpr std::uint32_t kConsumerBit = 0x002;
// Each pair holds the margin with hidden axes, then with shown axes: the left side goes from 0 to
// 55.
constexpr int kMargins[4][2] = {{0, 30}, {0, 45}, {0, 55}, {0, 55}};

} // namespace

CRtdCCDDisplay::CRtdCCDDisplay(gcn::ILogger *poLogger)
    : CRtdChartDisplay(poLogger, "CRtdCCDDisplay", false)
{
    m_nConsumerBit = kConsumerBit;
    rtdCellGrid::applyMargins(*this, kMargins, true, false);
    rtdCellGrid::buildAxis(*this, kCellLeftAxis, float(m_nRows), false);
    rtdCellGrid::buildAxis(*this, kCellBottomAxis, float(m_nColumns), true);
    CRtdDisplay::setScheme(1, m_fBrightness);
    // The axes were built as shown; they are now hidden and the margins drop to the first column
    // of the table. Just this second applyMargins() call asks for a new layout.
    m_bAxesShown = false;
    setAxisVisible(kCellBottomAxis, false, true);
    setAxisVisible(kCellLeftAxis, false, true);
    rtdCellGrid::applyMargins(*this, kMargins, false, true);
    CRtdChartFrame::attachOverlay(*this, *this);
    setInactive();
    CGclGraph::updateGraphics();
    m_poMesh = new CRtdShQuadMeshGrid;
    // The display holds its own reference, given back in the destructor, so m_poMesh stays valid
    // whatever the graph does with its shape.
    m_poMesh->ref();
    m_poMesh->setLightModel(0);
    m_poMesh->setPosition(0.0f, 0.0f, 0.0f);
    addShape(kDataLayer, m_poMesh);
}

CRtdCCDDisplay::~CRtdCCDDisplay()
{
    if (m_poMesh)
        m_poMesh->unref();
}

// ---- update protocol

bool CRtdCCDDisplay::update() { return updateImage(*this, m_poDecoder, RTD_SITE, RTD_SITE); }

bool CRtdCCDDisplay::updateData(CRtdCCDDecoder *poDecoder)
{
    if (!poDecoder)
        return false;
    // The callback below reaches updateData(CRtdCCDData &), which calls lock() again, so the lock
    // must allow nesting.
    lock();
    const bool bResult
        = decodeNewest(RTD_SITE, *poDecoder, [&] { updateData(*CRtdCCDDecoder::getData()); });
    unlock();
    return bResult;
}

void CRtdCCDDisplay::updateData(CRtdCCDData &oData)
{
    if (!m_poMesh)
        return;
    lock();
    // The mesh gets the grid's address. On the decoder's path that grid lives as long as the
    // process and so outlasts the mesh.
    guarded(RTD_SITE, [&] { m_poMesh->setData(&oData); });
    unlock();
}

void CRtdCCDDisplay::updateView(CRtdCCDDecoder *poDecoder)
{
    if (poDecoder)
        lockedGuarded(RTD_SITE, [&] { updateView(*CRtdCCDDecoder::getData()); });
}

void CRtdCCDDisplay::updateView(CRtdCCDData &oData)
{
    lockedGuarded(RTD_SITE, [&] {
        // The grid's size can change with the beam count of a ping, so the axes are fitted on each
        // view update.
        fitImageAxes(kCellLeftAxis, kCellBottomAxis, int(oData.m_nRows), int(oData.m_nCols),
                     m_nRows, m_nColumns);
    });
    // Qualified: the virtual call is this display's own refresh.
    CGclGraph::updateGraphics();
}

// ---- colours

void CRtdCCDDisplay::applyBrightness(int nType, float fBrightness)
{
    (void)nType;
    if (m_poDecoder) {
        m_poDecoder->m_oColorMap.setValueScale(fBrightness);
        // The next update decodes again and recolours with the new scale.
        m_poDecoder->m_nLastCount = 0;
        m_poDecoder->makeDirty();
    }
}

void CRtdCCDDisplay::setForeground(std::uint32_t nColor)
{
    CRtdDisplay::setForeground(nColor);
    for (int nAxis : {kCellBottomAxis, kCellLeftAxis}) {
        CGclAxisStyle s;
        // The style is read first and written back with one field changed, so its other settings
        // survive.
        getAxisStyle(nAxis, s);
        s.m_nColor = nColor;
        setAxisStyle(nAxis, s, true);
    }
    if (CGclLegend *po = getLegend(0))
        po->setForegroundColor(nColor);
}

void CRtdCCDDisplay::setBackground(std::uint32_t nColor)
{
    CRtdChartDisplay::setBackground(nColor);
    if (m_poDecoder) {
        CRtdCCDData &d = *CRtdCCDDecoder::getData();
        // Cells without a detection take the background colour. Recolouring here shows it in the
        // rows already held, without waiting for another ping; the grid is shared, so other
        // displays of it change too.
        d.m_nEmptyColor = nColor;
        d.updateColors(m_poDecoder->m_oColorMap);
    }
    if (CGclLegend *po = getLegend(0))
        po->setBackgroundColor(nColor);
}
