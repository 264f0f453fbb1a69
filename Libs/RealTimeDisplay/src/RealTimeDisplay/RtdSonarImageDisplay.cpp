/*
 * Shows the scrolling seabed image and its time marks in a chart widget without visible axes.
 * updateData() lets the decoder draw the unread lines into its grid, then hands that grid to the
 * image shape and places a shape for each valid mark. A new widget or cell size goes to the
 * decoder first, which refits the grid and moves its marks, and the mark shapes follow. The grid
 * is a single one for the process, so a change made through one decoder reaches every display of
 * it.
 */
#include "RealTimeDisplay/RtdSonarImageDisplay.h"

#include "Graphics/GclLegend.h"
#include "Graphics/GfxShShapeSet.h"
#include "Graphics/GfxVwPixelOverlay.h"
#include "RealTimeDisplay/RtdCellGridAxes.h"
#include "RealTimeDisplay/RtdChartFrame.h"
#include "RealTimeDisplay/RtdGridData.h"
#include "RealTimeDisplay/RtdShQuadMeshGrid.h"
#include "RealTimeDisplay/RtdSonarImageDecoder.h"
#include "RealTimeDisplay/RtdSonarImageTimeMark.h"

#include <algorithm>

namespace {

constexpr int kBottomAxis = 0, kLeftAxis = 2;
constexpr int kDataLayer = 0;
// A single bit of its own: a line read under it stays unread for a consumer that uses another bit.
constexpr std::uint32_t kConsumerBit = 0x40;
// Sides top, bottom, left, right: (axes hidden, axes shown).
constexpr int kMargins[4][2] = {{0, 30}, {0, 45}, {0, 55}, {0, 55}};

// Keeps a level within the range of the decoder's 8-bit fields, so the casts in the setters cannot
// change its sign: 200 becomes 127 and -300 becomes -128.
int clampDb(int nDb) { return std::clamp(nDb, -128, 127); }

} // namespace

CRtdSonarImageDisplay::CRtdSonarImageDisplay(gcn::ILogger *poLogger)
    : CRtdChartDisplay(poLogger, "CRtdSonarImageDisplay", false)
{
    m_nConsumerBit = kConsumerBit;
    setMargins(true, false);
    buildAxis(kLeftAxis, float(m_nRowsShown), false);
    buildAxis(kBottomAxis, float(m_nColumnsShown), true);
    // The picture covers the whole widget: no axes and no margins from here on.
    m_bAxesVisible = false;
    setAxisVisible(kBottomAxis, false, false);
    setAxisVisible(kLeftAxis, false, false);
    // From here the margins are 0, so the plot area equals the widget's pixel size.
    setMargins(false, true);
    CRtdChartFrame::attachOverlay(*this, *this);
    setInactive();
    updateGraphics();
    m_poImage = new CRtdShQuadMeshGrid;
    // The display holds its own reference to each of the two shapes, which the destructor gives
    // back.
    m_poImage->ref();
    m_poImage->setLightModel(0);
    m_poImage->setPosition(0.0f, 0.0f, 0.0f);
    addShape(kDataLayer, m_poImage);
    m_poMarks = new CGfxShShapeSet;
    m_poMarks->ref();
    addShape(kDataLayer, m_poMarks);
    // Colour and lighting are set on the whole set, so marks added later need no colour of their
    // own and setForeground() reaches them all with one call.
    m_poMarks->setMaterialOverride(true);
    m_poMarks->setLightModel(0);
    m_poMarks->setLightModelOverride(true);
    m_poMarks->setColorPacked(CRtdSonarImageTimeMark::kMarkColor);
}

CRtdSonarImageDisplay::~CRtdSonarImageDisplay()
{
    if (m_poMarks)
        m_poMarks->unref();
    if (m_poImage)
        m_poImage->unref();
}

void CRtdSonarImageDisplay::setMargins(bool bShown, bool bRelayout)
{
    rtdCellGrid::applyMargins(*this, kMargins, bShown, bRelayout);
}

void CRtdSonarImageDisplay::buildAxis(int nAxis, float fMax, bool bGap)
{
    rtdCellGrid::buildAxis(*this, nAxis, fMax, bGap);
}

// Negative when the widget is narrower than its margins, which is why callers clamp it to 0;
// plotHeight() behaves the same way.
int CRtdSonarImageDisplay::plotWidth() const
{
    return getPixelWidth() - getMargin(kLeft) - getMargin(kRight);
}

int CRtdSonarImageDisplay::plotHeight() const
{
    return getPixelHeight() - getMargin(kTop) - getMargin(kBottom);
}

// ---- update protocol

bool CRtdSonarImageDisplay::update(bool)
{
    return updateImage(*this, m_poDecoder, RTD_SITE, RTD_SITE);
}

bool CRtdSonarImageDisplay::updateData(CRtdSonarImageDecoder *poDecoder)
{
    // While paused the decoder is not called, so new lines keep their unread state and are drawn
    // after the pause if the ring still holds them.
    if (m_bPaused || !poDecoder)
        return false;
    lock();
    // The callback enters the other updateData(), which locks again, so the lock must allow the
    // same thread in twice.
    const bool bResult = decodeNewest(RTD_SITE, *poDecoder,
                                      [&] { updateData(*CRtdSonarImageDecoder::getData()); });
    unlock();
    return bResult;
}

void CRtdSonarImageDisplay::updateData(CRtdSonarImageData &oData)
{
    // Checked here too, because this overload can be called without going through the decoder.
    if (m_bPaused)
        return;
    lock();
    guarded(RTD_SITE, [&] {
        if (m_poImage)
            m_poImage->setData(&oData);
        updateTimeMarks(oData);
    });
    unlock();
}

void CRtdSonarImageDisplay::updateTimeMarks(CRtdSonarImageData &oData)
{
    if (!m_poMarks)
        return;
    int n = 0;
    m_poMarks->getNumChildren(n);
    // Every shape is hidden first and only those given a valid mark below are shown again, so a
    // mark that has become invalid leaves nothing behind.
    for (int i = 0; i < n; ++i)
        if (CGfxShShape *poMark = m_poMarks->getShape(i))
            poMark->setVisible(false);
    // A cell size of 0 would divide by zero below.
    const std::uint32_t nCell = std::max<std::uint32_t>(1, m_nCellSize);
    // Width in whole cells: 805 pixels at 10 pixels a cell give 80.
    const float fWidth = float(std::max(0, plotWidth()) / int(nCell));
    for (std::size_t j = 0; j < oData.m_aoMarks.size(); ++j) {
        CSIDTimeMark &oMark = oData.m_aoMarks[j];
        if (!oMark.m_bValid)
            continue;
        CRtdSonarImageTimeMark *poShape = nullptr;
        // Shapes are made on demand and reused by index, so there are never more than needed for
        // the mark slots. A shape is not tied to its slot: if slot 1 was invalid at first, slot 2
        // may have added shape 1. That does no harm, as width, time, date, scale and position are
        // all set anew on each pass.
        if (int(j) < n) {
            poShape = static_cast<CRtdSonarImageTimeMark *>(m_poMarks->getShape(int(j)));
        } else {
            poShape = new CRtdSonarImageTimeMark(getPlotViewport());
            m_poMarks->addChild(poShape);
        }
        if (!poShape)
            continue;
        poShape->setWidth(fWidth, false);
        poShape->setTime(oMark.m_nTime, false);
        poShape->setDate(oMark.m_nDate, false);
        poShape->setCellScale(float(nCell), false);
        poShape->updateTicks();
        // A mark starts at the row count and loses one with each line drawn: in an image of 20
        // rows it reaches 0 after 20 more lines, when its row has scrolled out. The reset frees
        // the slot in the shared data.
        if (oMark.m_nRow < 1) {
            poShape->setVisible(false);
            oMark.reset();
        } else {
            // Row n is the top edge of cell row n - 1, so a fresh mark lies on the upper edge of
            // the newest line. Depth 1 sets it apart from the picture at depth 0.
            poShape->setPosition(0.0f, float(oMark.m_nRow), 1.0f);
            poShape->setVisible(true);
        }
    }
}

int CRtdSonarImageDisplay::timeMarkCount() const
{
    // Counts the shapes made so far, hidden ones included, not the marks on view.
    int n = 0;
    if (m_poMarks)
        m_poMarks->getNumChildren(n);
    return n;
}

void CRtdSonarImageDisplay::setTimeMarksVisible(bool bVisible)
{
    // Switches the set as a whole; updateTimeMarks() goes on placing the single marks while it is
    // hidden.
    if (m_poMarks)
        m_poMarks->setVisible(bVisible);
}

void CRtdSonarImageDisplay::updateView(CRtdSonarImageDecoder *poDecoder)
{
    // The decoder only has to exist; the grid comes from the class, not from this object.
    if (poDecoder)
        lockedGuarded(RTD_SITE, [&] { updateView(*CRtdSonarImageDecoder::getData()); });
}

void CRtdSonarImageDisplay::updateView(CRtdSonarImageData &oData)
{
    lockedGuarded(RTD_SITE, [&] {
        fitImageAxes(kLeftAxis, kBottomAxis, oData.m_nRows, oData.m_nCols, m_nRowsShown,
                     m_nColumnsShown);
    });
    updateGraphics();
}

// ---- geometry

void CRtdSonarImageDisplay::setWindowRegion(unsigned x, unsigned y, unsigned nWidth,
                                            unsigned nHeight)
{
    // Compared before placeRegion(), which may already change the size that is read here.
    const bool bResized = int(nWidth) != getPixelWidth() || int(nHeight) != getPixelHeight();
    if (!placeRegion(x, y, nWidth, nHeight))
        return;
    // Only a new size moves the pings under the marks; the same size again keeps them.
    if (!bResized)
        return;
    const std::uint32_t nCell = std::max<std::uint32_t>(1, m_nCellSize);
    // A widget of 600 by 400 pixels at 4 pixels a cell asks for 100 rows and 150 columns. If
    // either comes out as 0, the decoder keeps its previous row and column counts.
    if (m_poDecoder)
        m_poDecoder->resize(nHeight / nCell, nWidth / nCell);
    const float fWidth = float(std::max(0, plotWidth()) / int(nCell));
    for (int i = 0; i < timeMarkCount(); ++i)
        if (auto *poMark = static_cast<CRtdSonarImageTimeMark *>(m_poMarks->getShape(i))) {
            poMark->setWidth(fWidth, true);
            // Hidden because its old position belongs to the old row count; without a decoder it
            // stays hidden.
            poMark->setVisible(false);
        }
    // Has to come after the decoder's resize, which moves the marks with their rows: going from
    // 100 to 80 rows, a mark at 95 moves to 75, and one at 15 is dropped.
    placeKeptMarks();
}

// The marks the decoder kept through a resize go where their rows now are, at once: a paused
// display takes no ping that would put them back.
void CRtdSonarImageDisplay::placeKeptMarks()
{
    if (m_poDecoder)
        lockedGuarded(RTD_SITE, [&] { updateTimeMarks(*CRtdSonarImageDecoder::getData()); });
}

void CRtdSonarImageDisplay::setCellSize(std::uint32_t nPixels)
{
    // An unchanged size returns early, which spares the picture a needless refit.
    if (nPixels == 0 || nPixels == m_nCellSize)
        return;
    m_nCellSize = nPixels;
    if (m_poDecoder)
        m_poDecoder->resize(std::uint32_t(std::max(0, plotHeight())) / nPixels,
                            std::uint32_t(std::max(0, plotWidth())) / nPixels);
    const float fWidth = float(std::uint32_t(std::max(0, plotWidth())) / nPixels);
    for (int i = 0; i < timeMarkCount(); ++i)
        if (auto *poMark = static_cast<CRtdSonarImageTimeMark *>(m_poMarks->getShape(i))) {
            poMark->setVisible(false);
            poMark->setWidth(fWidth, false);
            poMark->setCellScale(float(nPixels), false);
            poMark->updateTicks();
        }
    placeKeptMarks();
}

// ---- amplitude window and image size

bool CRtdSonarImageDisplay::getAmplMax(int &nDb) const
{
    // In this and the other accessors here true means failure: without a decoder the output
    // arguments stay as the caller left them.
    if (!m_poDecoder)
        return true;
    nDb = m_poDecoder->m_nAmplMax;
    return false;
}

bool CRtdSonarImageDisplay::getAmplMin(int &nDb) const
{
    if (!m_poDecoder)
        return true;
    nDb = m_poDecoder->m_nAmplMin;
    return false;
}

bool CRtdSonarImageDisplay::setAmplMax(int nDb)
{
    if (!m_poDecoder)
        return true;
    // Applies to lines drawn from now on; cells already in the grid keep their intensity. With a
    // top of -5 and a bottom of -75, an amplitude of -40 gives 0.5.
    m_poDecoder->m_nAmplMax = static_cast<std::int8_t>(clampDb(nDb));
    return false;
}

bool CRtdSonarImageDisplay::setAmplMin(int nDb)
{
    if (!m_poDecoder)
        return true;
    m_poDecoder->m_nAmplMin = static_cast<std::int8_t>(clampDb(nDb));
    return false;
}

bool CRtdSonarImageDisplay::getAcrossRange(int &nRows, int &nColumns) const
{
    if (!m_poDecoder)
        return true;
    nRows = int(m_poDecoder->m_nRows);
    nColumns = int(m_poDecoder->m_nCols);
    return false;
}

bool CRtdSonarImageDisplay::getImageSize(std::uint32_t &nRows, std::uint32_t &nColumns) const
{
    if (!m_poDecoder)
        return true;
    nRows = m_poDecoder->m_nRows;
    nColumns = m_poDecoder->m_nCols;
    return false;
}

// ---- colours

bool CRtdSonarImageDisplay::setColorCode(int nCode)
{
    if (!m_poDecoder || (nCode != 0 && nCode != 1))
        return true;
    const float b = m_poDecoder->m_fBrightness;
    // If the code changes, this also inverts the picture already drawn, so old and new lines
    // match.
    m_poDecoder->setColorCode(nCode);
    // Code 1: strong echoes light on black with white marks; code 0 the other way round.
    const std::uint32_t nMarks = nCode == 1 ? 0xFFFFFF00u : 0x00000000u;
    const std::uint32_t nPicture = nCode == 1 ? 0x00000000u : 0xFFFFFF00u;
    // Scaled by the same brightness as the cells, so that marks and surroundings dim together with
    // the picture.
    setForeground(scaleColor(nMarks, b));
    setBackground(scaleColor(nPicture, b));
    setMarginColor(scaleColor(nPicture, b));
    return false;
}

void CRtdSonarImageDisplay::setShadeModel(int nModel)
{
    if (m_poImage && (nModel == 0 || nModel == 1))
        m_poImage->setDrawMode(nModel);
}

void CRtdSonarImageDisplay::setScheme(int nType, float fBrightness)
{
    if (!acceptsBrightness(nType, fBrightness) || !m_poDecoder)
        return;
    // Must come before setColorCode(), which reads the brightness back from the decoder to scale
    // its colours.
    m_poDecoder->setBrightness(fBrightness);
    // Type 1 selects code 1, type 2 code 0, and another accepted type keeps the current code.
    // setColorCode() runs even then, because the new brightness has to reach the marks and the
    // background.
    const int nCode = nType == 1 ? 1 : nType == 2 ? 0 : m_poDecoder->m_nColorCode;
    setColorCode(nCode);
}

void CRtdSonarImageDisplay::setForeground(std::uint32_t nColor)
{
    CRtdDisplay::setForeground(nColor);
    if (m_poMarks)
        m_poMarks->setColorPacked(nColor);
    if (CGclLegend *po = getLegend(0))
        po->setForegroundColor(nColor);
}

void CRtdSonarImageDisplay::setBackground(std::uint32_t nColor)
{
    CRtdChartDisplay::setBackground(nColor);
    // Both legends take the background, whereas setForeground() recolours only the first.
    for (int i = 0; i < 2; ++i)
        if (CGclLegend *po = getLegend(i))
            po->setBackgroundColor(nColor);
}
