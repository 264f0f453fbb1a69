/*
 * Checks the cell-based pictures: the quad-mesh grid node, the sonar image, the CCD image and the
 * stave display. The mesh cases draw a small grid into a counting sink instead of a graphics
 * context, while the display cases store built datagrams or fill data objects, call the update and
 * read back marks, axes and colours. The decoders keep their images in process-wide data shared by
 * successive cases, so the fixtures put that data into a known state. Library initialisation must
 * come before a case creates nodes, and a decoder needs its buffer set before an update can draw
 * from it.
 */
#include "Graphics/GclAxisStyle.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxShLine.h"
#include "Graphics/GfxShShapeSet.h"
#include "RealTimeDisplay/RtdCCDDecoder.h"
#include "RealTimeDisplay/RtdCCDDisplay.h"
#include "RealTimeDisplay/RtdChartBridge.h"
#include "RealTimeDisplay/RtdDisplayFactory.h"
#include "RealTimeDisplay/RtdGridData.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdShQuadMeshGrid.h"
#include "RealTimeDisplay/RtdSoQuadMeshGrid.h"
#include "RealTimeDisplay/RtdSonarImageBuffer.h"
#include "RealTimeDisplay/RtdSonarImageDecoder.h"
#include "RealTimeDisplay/RtdSonarImageDisplay.h"
#include "RealTimeDisplay/RtdSonarImageTimeMark.h"
#include "RealTimeDisplay/RtdStaveBridge.h"
#include "RealTimeDisplay/RtdStaveData.h"
#include "RealTimeDisplay/RtdStaveDataSh.h"
#include "RealTimeDisplay/RtdStaveDecoder.h"
#include "RealTimeDisplay/RtdStaveDisplay.h"
#include "RtdCapturingLogger.h"
#include "RtdDecoderFixture.h"
#include "RtdDgmBuilder.h"
#include "RtdSceneTestUtil.h"
#include "RtdTestUtil.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/details/SoPointDetail.h>
#include <Inventor/nodes/SoMarkerSet.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace rtdtest;

namespace {

// Counts what a render would send: strips and their vertex pairs.
class CStripCounter : public IRtdImageSink
{
public:
    // A strip opens with a count of zero and vertex() raises the last count, so the drawing code
    // must call beginStrip() before it sends a vertex: back() on an empty vector is undefined.
    void beginStrip() override { m_anVertices.push_back(0); }
    void endStrip() override {}
    void colorBytes(uint8_t, uint8_t, uint8_t, uint8_t) override {}
    void colorBytes(uint8_t r, uint8_t g, uint8_t b) override { m_nLast = {r, g, b}; }
    void colorFloats(float r, float, float) override { m_fLastRed = r; }
    void vertex(float, float) override { ++m_anVertices.back(); }
    void vertex(int, int) override { ++m_anVertices.back(); }
    std::vector<int> m_anVertices;
    std::array<int, 3> m_nLast{{-1, -1, -1}};
    float m_fLastRed = -1.0f;
};

// Runs the two initialisers once per suite rather than once per case, the graphics library first,
// so that node types exist before a case constructs a mesh or a display.
class CellImageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        initGfxLibrary(true);
        rtdInitClasses();
    }
};

// Inventor nodes start with a reference count of zero. The ref() makes this struct an owner for
// its scope, and the unref() releases the node, so a case that leaves early through a failed
// ASSERT still lets go of it.
struct SMesh {
    SMesh() : po(new CRtdShQuadMeshGrid) { po->ref(); }
    ~SMesh() { po->unref(); }
    CRtdShQuadMeshGrid *po;
    CRtdSoQuadMeshGrid *node() const { return po->getShapeNode(); }
};

} // namespace

// ---- quad-mesh grid node

TEST_F(CellImageTest, QuadMeshStripsAndBoxFollowTheGridAndTheMode)
{
    // Expected drawing for one grid size and mode. The box is given as min x, min y, max x, max y,
    // with columns along x and rows along y.
    struct SCase {
        const char *szName;
        uint32_t nRows, nCols;
        int nMode;
        size_t nStrips;
        int nPerStrip; // vertices
        float afBox[4];
    };
    // Mode 0 draws whole cells: 100 rows give 100 strips, and 127 columns have 128 edges, so 256
    // vertices a strip. Mode 1 joins cell centres: 99 strips between 100 rows, 254 vertices each,
    // and a box half a cell inside the grid. One cell has a single centre and so nothing to join,
    // which leaves no strip.
    const SCase aCases[] = {
        {"100x127 squares", 100, 127, 0, 100, 2 * 128, {0, 0, 127, 100}},
        {"100x127 centres", 100, 127, 1, 99, 2 * 127, {0.5f, 0.5f, 126.5f, 99.5f}},
        {"1x1 squares", 1, 1, 0, 1, 4, {0, 0, 1, 1}},
        {"1x1 centres", 1, 1, 1, 0, 0, {0, 0, 0, 0}},
        {"no rows", 0, 5, 0, 0, 0, {0, 0, 0, 0}},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CRtdGridData oGrid(c.nRows, c.nCols);
        // Declared after the grid so that it is destroyed first: the mesh is handed the grid's
        // address, and the grid has to outlive it.
        SMesh oMesh;
        oMesh.po->setDrawMode(c.nMode);
        oMesh.po->setData(&oGrid);
        CStripCounter oSink;
        oMesh.node()->drawStrips(oSink);
        ASSERT_EQ(c.nStrips, oSink.m_anVertices.size());
        for (int n : oSink.m_anVertices)
            EXPECT_EQ(c.nPerStrip, n);
        const SbBox3f oBox = boxOf(oMesh.po);
        // With nothing drawn, the box may be either empty or shrunk to a point. Both are accepted,
        // and the zeros in afBox are not compared.
        if (c.nStrips == 0) {
            EXPECT_TRUE(oBox.isEmpty() || oBox.getMax() == oBox.getMin());
            continue;
        }
        EXPECT_FLOAT_EQ(c.afBox[0], oBox.getMin()[0]);
        EXPECT_FLOAT_EQ(c.afBox[1], oBox.getMin()[1]);
        EXPECT_FLOAT_EQ(c.afBox[2], oBox.getMax()[0]);
        EXPECT_FLOAT_EQ(c.afBox[3], oBox.getMax()[1]);
    }
}

// An unknown mode leaves the earlier one in force rather than falling back to 0, which is why mode
// 1 is set first. A copied node takes over the mode but not the grid pointer, so it shows nothing
// of oGrid until it is given data itself.
TEST_F(CellImageTest, QuadMeshModeTwoIsIgnoredAndACopyHasNoGrid)
{
    CRtdGridData oGrid(3, 4);
    SMesh oMesh;
    oMesh.po->setDrawMode(1);
    oMesh.po->setDrawMode(2);
    EXPECT_EQ(1, oMesh.node()->getDrawMode());
    oMesh.po->setData(&oGrid);
    // The copy comes back without an owner, so it needs its own ref() and unref() beside those
    // that SMesh does for the original.
    auto *poCopy = static_cast<CRtdShQuadMeshGrid *>(oMesh.po->copy(TRUE));
    poCopy->ref();
    EXPECT_EQ(1, poCopy->getShapeNode()->getDrawMode());
    EXPECT_EQ(nullptr, poCopy->getShapeNode()->getData());
    poCopy->unref();
}

// Generates the mesh's triangles through a callback action and collects the index in the point
// detail of the first vertex of each triangle. Picking relies on such details to get from a hit
// back to a cell.
TEST_F(CellImageTest, QuadMeshPrimitivesCarryTheCellIndex)
{
    CRtdGridData oGrid(3, 4);
    SMesh oMesh;
    oMesh.po->setData(&oGrid);
    SoCallbackAction oAction;
    std::set<int> oIndices;
    // The callback is a plain function pointer, so the lambda captures nothing and gets the set
    // through the user data pointer.
    oAction.addTriangleCallback(
        SoShape::getClassTypeId(),
        [](void *pData, SoCallbackAction *, const SoPrimitiveVertex *v1, const SoPrimitiveVertex *,
           const SoPrimitiveVertex *) {
            // A vertex without a point detail adds nothing to the set. If none had one, the range
            // loop below would pass without checking a thing, hence the ASSERT that the set is not
            // empty.
            if (const auto *d = dynamic_cast<const SoPointDetail *>(v1->getDetail()))
                static_cast<std::set<int> *>(pData)->insert(d->getCoordinateIndex());
        },
        &oIndices);
    oAction.apply(oMesh.po);
    // Rows 0..2 and columns 0..4: every index is j + i * 4.
    ASSERT_FALSE(oIndices.empty());
    // The highest index is 4 + 2 * 4 = 12, the right edge of the last row, so the bound is 13 and
    // not 12. Edge column 4 of row 0 shares index 4 with column 0 of row 1.
    for (int n : oIndices) {
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 3 * 4 + 1);
    }
    EXPECT_TRUE(oIndices.count(1 * 4 + 2)) << "row 1, column 2";
}

// ---- sonar image display

namespace {

// A sonar display wired to its own buffer and decoder. Members are destroyed in reverse order, so
// the display goes before the decoder it points to, and the logger outlives the buffer and decoder
// that hold its address.
struct SonarDisplay : CellImageTest {
    CRtdCapturingLogger oLog;
    CRtdSonarImageBuffer oBuf{300, "SID0_BUF", &oLog, 0x10};
    CRtdSonarImageDecoder oDec{"SID0_DEC", &oLog, 0x10};
    std::unique_ptr<CRtdSonarImageDisplay> poDisplay{new CRtdSonarImageDisplay(nullptr)};
    uint16_t nCounter = 1;

    SonarDisplay()
    {
        // The image and its marks are the process's: an earlier suite's decoder leaves its
        // next mark anywhere in the ring. Each case starts where a fresh station does.
        CRtdSonarImageData &oData = *CRtdSonarImageDecoder::getData();
        oData.m_nMarkCapacity = CRtdSonarImageData::kNumMarks;
        // With the last mark in the final slot, the next one wraps round to slot 0. The cases
        // below depend on this when they look for their first mark in m_aoMarks[0] and in shape 0.
        oData.m_nLastMark = CRtdSonarImageData::kNumMarks - 1;
        oDec.m_poSonarBuffer = &oBuf;
        poDisplay->setDecoder(&oDec);
        oDec.setColorCode(1);
        oDec.setBrightness(1.0f);
        // At one pixel per cell this region gives 100 rows by 200 columns, the size from which the
        // mark cases work out their ping counts.
        poDisplay->setWindowRegion(0u, 0u, 200u, 100u);
        oDec.reset();
    }
    // Stores one ping of 200 equal cells. The time is in milliseconds of the day and the date is a
    // decimal year, month, day number. The counter rises with each call, so lines with equal times
    // still differ.
    void storeLine(uint32_t nTime, uint32_t nDate = 20240131)
    {
        SSonarImageLine a;
        a.h.nDate = nDate;
        a.h.nTime = nTime;
        a.h.nCounter = nCounter++;
        a.aCells.assign(200, -20);
        storeCopy(oBuf, buildSonarImage(a));
    }
};

} // namespace

TEST_F(SonarDisplay, WithoutDecoderTheGettersAnswerTrueAndUpdateDrawsNothing)
{
    CRtdSonarImageDisplay oBare(nullptr);
    // 99 is a marker value: the getter answers true and yet leaves the output as it was, so a
    // caller cannot tell from the answer whether a value was written.
    int n = 99;
    EXPECT_TRUE(oBare.getAmplMax(n));
    EXPECT_EQ(99, n);
    EXPECT_TRUE(oBare.setAmplMin(-3));
    EXPECT_TRUE(oBare.setColorCode(1));
    EXPECT_FALSE(oBare.update(false));
    EXPECT_EQ(0, oBare.getMargin(CGclGraph::kLeft) + oBare.getMargin(CGclGraph::kRight)
                     + oBare.getMargin(CGclGraph::kTop) + oBare.getMargin(CGclGraph::kBottom));
    EXPECT_FALSE(oBare.isAxisVisible(0));
    EXPECT_FALSE(oBare.isAxisVisible(2));
}

// Colours are packed with red in the top byte. At brightness 0.5 the white picture gets 0.5 * 255
// = 127.5, cut to 127, which is 0x7F in each channel, while the marks stay black.
TEST_F(SonarDisplay, ColourCodesAndBrightnessGiveTheMarksAndThePicture)
{
    struct SCase {
        const char *szName;
        int nCode;
        float fBrightness;
        uint32_t nMarks, nPicture;
    };
    const SCase aCases[] = {
        {"light on black", 1, 1.0f, 0xFFFFFF00u, 0x00000000u},
        {"dark on white", 0, 1.0f, 0x00000000u, 0xFFFFFF00u},
        {"dark on half white", 0, 0.5f, 0x00000000u, 0x7F7F7F00u},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        // Scheme 1 selects colour code 1 and scheme 2 selects code 0, so the case table lists the
        // code and the scheme is derived from it.
        poDisplay->setScheme(c.nCode == 1 ? 1 : 2, c.fBrightness);
        EXPECT_EQ(c.nCode, oDec.m_nColorCode);
        EXPECT_EQ(c.nMarks, poDisplay->getForeground());
        EXPECT_EQ(c.nPicture, poDisplay->CRtdDisplay::getBackground());
        EXPECT_EQ(c.nPicture, poDisplay->getMarginColor());
        uint32_t nSet = 0;
        poDisplay->getTimeMarks()->getColorPacked(nSet);
        // The low byte is masked off, so the comparison covers red, green and blue and leaves the
        // alpha byte open.
        EXPECT_EQ(c.nMarks, nSet & 0xFFFFFF00u);
    }
    const uint32_t nBefore = poDisplay->CRtdDisplay::getBackground();
    // The double negative asks for a true answer. With a decoder attached, an unknown code answers
    // true and changes nothing, as the background read before and after shows.
    EXPECT_FALSE(poDisplay->setColorCode(2) == false) << "code 2 answers true";
    EXPECT_EQ(nBefore, poDisplay->CRtdDisplay::getBackground());
}

// Values outside -128 to 127 are clamped, not wrapped: 200 becomes 127 and -300 becomes -128. With
// a decoder attached the setters answer false, the opposite of the bare display above.
TEST_F(SonarDisplay, AmplitudeWindowIsHeldToEightSignedBits)
{
    struct SCase {
        int nIn, nOut;
    };
    for (const SCase &c : {SCase{-12, -12}, SCase{200, 127}, SCase{-300, -128}, SCase{127, 127}}) {
        SCOPED_TRACE(c.nIn);
        EXPECT_FALSE(poDisplay->setAmplMax(c.nIn));
        EXPECT_FALSE(poDisplay->setAmplMin(c.nIn));
        // Starting from 0 makes a getter that writes nothing fail, because no row of the table
        // expects 0.
        int nMax = 0, nMin = 0;
        poDisplay->getAmplMax(nMax);
        poDisplay->getAmplMin(nMin);
        EXPECT_EQ(c.nOut, nMax);
        EXPECT_EQ(c.nOut, nMin);
    }
}

TEST_F(SonarDisplay, GridFollowsThePictureAndTheCellSize)
{
    // Cells of 2 pixels turn the 400 x 300 region into 300 / 2 = 150 rows and 400 / 2 = 200
    // columns.
    poDisplay->setCellSize(2);
    poDisplay->setWindowRegion(0u, 0u, 400u, 300u);
    uint32_t nRows = 0, nCols = 0;
    poDisplay->getImageSize(nRows, nCols);
    EXPECT_EQ(150u, nRows);
    EXPECT_EQ(200u, nCols);
    poDisplay->setCellSize(2);
    poDisplay->setCellSize(0); // refused: the resize divides by it
    EXPECT_EQ(2u, poDisplay->getCellSize());
    poDisplay->getImageSize(nRows, nCols);
    EXPECT_EQ(150u, nRows);
    poDisplay->setWindowRegion(0u, 0u, 1u, 300u);
    poDisplay->getImageSize(nRows, nCols);
    EXPECT_EQ(200u, nCols) << "a region of 1 pixel changes nothing";
    // The spacing depends on the shape of the picture and not just on its rows: 150 rows by 200
    // columns give 37, the 100 by 200 of the mark cases gives 33, and resize(100, 500) gives 50.
    EXPECT_EQ(37u, oDec.markSpacing());
    oDec.resize(100, 500);
    EXPECT_EQ(50u, oDec.markSpacing());
}

TEST_F(SonarDisplay, MarksShowTheTimeAndDateAndGoAtTheBottom)
{
    // 100 rows x 200 columns: a mark every 33 pings; it enters at the top and falls one
    // row per ping.
    const uint32_t nTime = ((12 * 60 + 34) * 60 + 56) * 1000;
    // Fifty pings pass the 33-ping spacing once and stop short of 66, so exactly one mark exists.
    // The added milliseconds stay below one second and leave the label at 12:34:56.
    for (int i = 0; i < 50; ++i)
        storeLine(nTime + uint32_t(i));
    ASSERT_TRUE(poDisplay->update(false));
    ASSERT_EQ(1, poDisplay->timeMarkCount());
    auto *poMark = static_cast<CRtdSonarImageTimeMark *>(poDisplay->getTimeMarks()->getShape(0));
    EXPECT_STREQ("12:34:56", poMark->getTimeText());
    EXPECT_STREQ("01/31/24", poMark->getDateText());
    EXPECT_TRUE(visible(poMark));
    EXPECT_FALSE(poDisplay->update(false)) << "nothing new";
    poDisplay->m_bPaused = true;
    // These times start at 100 ms, after the 49 ms of the last line above, so time keeps rising.
    // With 149 pings in total the first mark has moved more than 100 rows and left the picture,
    // while the second, about 33 pings younger, is still inside it.
    for (int i = 0; i < 99; ++i)
        storeLine(nTime + 100u + uint32_t(i));
    EXPECT_FALSE(poDisplay->update(false)) << "paused";
    poDisplay->m_bPaused = false;
    ASSERT_TRUE(poDisplay->update(false)) << "the first update after the pause drains";
    CRtdSonarImageData &d = *CRtdSonarImageDecoder::getData();
    // 100 rows by 200 columns: a mark every 33 pings. The first has fallen off the bottom
    // since, the newer ones stand.
    EXPECT_EQ(-1, d.m_aoMarks[0].m_nRow) << "the first mark scrolled off and was reset";
    EXPECT_FALSE(d.m_aoMarks[0].m_bValid);
    EXPECT_TRUE(d.m_aoMarks[1].m_bValid);
    EXPECT_GE(poDisplay->timeMarkCount(), 2);
    EXPECT_TRUE(visible(poDisplay->getTimeMarks()->getShape(1)));
    EXPECT_FALSE(visible(poMark));
}

// A paused picture that is resized, or given another cell size (the dock narrowed by another
// opening beside it), keeps its marks in view where their rows went, not only once resumed.
TEST_F(SonarDisplay, APausedPictureKeepsItsMarksThroughAResize)
{
    const uint32_t nTime = ((12 * 60 + 34) * 60 + 56) * 1000;
    for (int i = 0; i < 50; ++i)
        storeLine(nTime + uint32_t(i));
    ASSERT_TRUE(poDisplay->update(false));
    ASSERT_EQ(1, poDisplay->timeMarkCount());
    CRtdSonarImageData &d = *CRtdSonarImageDecoder::getData();
    ASSERT_TRUE(d.m_aoMarks[0].m_bValid);
    poDisplay->m_bPaused = true;
    // The cases build on one another: the picture goes from 200 x 100 to 200 x 120, then 160 x
    // 120, and at last to 80 columns by 60 rows when the cells become 2 pixels wide.
    struct SCase {
        const char *szName;
        std::function<void()> fnResize;
    } const aCases[] = {
        {"taller", [&] { poDisplay->setWindowRegion(0u, 0u, 200u, 120u); }},
        {"narrower", [&] { poDisplay->setWindowRegion(0u, 0u, 160u, 120u); }},
        {"cells of 2 pixels", [&] { poDisplay->setCellSize(2); }},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        c.fnResize();
        ASSERT_TRUE(d.m_aoMarks[0].m_bValid) << "the decoder keeps the mark's row";
        // The shape is fetched again after each resize, so the check looks at what the display
        // holds now and not at a pointer from before.
        auto *poMark
            = static_cast<CRtdSonarImageTimeMark *>(poDisplay->getTimeMarks()->getShape(0));
        EXPECT_TRUE(visible(poMark));
        float x = 0, y = 0, z = 0;
        poMark->getPosition(x, y, z);
        EXPECT_EQ(float(d.m_aoMarks[0].m_nRow), y) << "at the row it was kept at";
        EXPECT_FALSE(poDisplay->update(false)) << "still paused";
    }
    poDisplay->m_bPaused = false;
}

// One line dated far ahead (a bad clock) is dropped and counted, alone or among good lines;
// the lines after it are drawn. A replay that starts again from earlier is drawn too.
TEST_F(SonarDisplay, ALineDatedFarAheadHoldsNothingBack)
{
    storeLine(120000);
    EXPECT_TRUE(poDisplay->update(false));
    const int64_t nFirst = CRtdSonarImageDecoder::getNewestTime();
    // This line sits between two good ones. The newest time moves by 121000 - 120000 = 1000 ms, so
    // the far date neither becomes the time base nor makes the line after it look old.
    storeLine(120500, 20991231);
    storeLine(121000);
    EXPECT_TRUE(poDisplay->update(false));
    EXPECT_EQ(CRtdSonarImageDecoder::getNewestTime(), nFirst + 1000);
    EXPECT_EQ(oDec.m_nRecordsAhead, 1u);
    // With no later line to compare against, the decoder cannot yet tell a bad clock from a real
    // jump, so nothing is drawn. The line at 121500 settles it, and the count then reaches 2.
    storeLine(121200, 20991231);
    EXPECT_FALSE(poDisplay->update(false)) << "alone, it waits";
    storeLine(121500);
    EXPECT_TRUE(poDisplay->update(false));
    EXPECT_EQ(CRtdSonarImageDecoder::getNewestTime(), nFirst + 1500);
    EXPECT_EQ(oDec.m_nRecordsAhead, 2u);
    // A jump backwards is accepted where a jump far ahead is dropped. The expected time is one day
    // of 86400000 ms before the previous newest line.
    storeLine(121500, 20240130);
    EXPECT_TRUE(poDisplay->update(false)) << "a day earlier: a new time base";
    EXPECT_EQ(CRtdSonarImageDecoder::getNewestTime(), nFirst + 1500 - 86400000);
}

TEST_F(CellImageTest, TimeMarkTicksSpreadOverTheWidth)
{
    auto *poMark = new CRtdSonarImageTimeMark(nullptr);
    poMark->ref();
    poMark->setWidth(100.0f, true);
    // Five ticks at the centres of five equal parts: 10, 30, 50, 70 and 90.
    const SbBox3f oBox = boxOf(poMark->getTicks());
    EXPECT_FLOAT_EQ(10.0f, oBox.getMin()[0]);
    EXPECT_FLOAT_EQ(90.0f, oBox.getMax()[0]);
    EXPECT_EQ(5, poMark->getTicks()->getShapeNode()->numPoints.getValue());
    poMark->setTime(1000, true); // no labels without a viewport: nothing happens
    EXPECT_STREQ("", poMark->getTimeText());
    poMark->unref();
}

// ---- CCD display

namespace {

// Builds the CCD display through the factory and reaches it through its bridge. The buffer and
// logger come from the base fixture, and the bridge is declared after the decoder so that it is
// destroyed first.
struct CCDDisplay : RtdDepthFixture {
    static void SetUpTestSuite()
    {
        initGfxLibrary(true);
        rtdInitClasses();
    }
    CRtdCCDDecoder oDec{"CCD0_DECODER", &oLog, 0x10};
    std::unique_ptr<IRtdDisplay> poBridge{rtdDisplayFactory().createDisplay(1, nullptr)};
    CRtdCCDDisplay *display() const
    {
        // The cast is unchecked. It holds because kind 1 of the factory yields a CRtdCCDBridge, so
        // the number passed to createDisplay() and this type must change together.
        return static_cast<CRtdCCDBridge *>(poBridge.get())->display();
    }
    CCDDisplay()
    {
        oDec.m_poDepthBuffer = &oDepth;
        oDec.reset();
        poBridge->attachDecoder(&oDec);
    }
    // The image is the process's: the next suite finds its empty cells black again.
    ~CCDDisplay() override { CRtdCCDDecoder::getData()->m_nEmptyColor = 0; }
};

} // namespace

// The two overloads differ: update(false) answers false and leaves the stored pings waiting, and
// update() then decodes them. The grid ends 256 columns wide although the first ping had 127
// beams.
TEST_F(CCDDisplay, ItsRefreshIsTheGraphicsUpdateNotTheWidgetUpdate)
{
    ASSERT_NE(nullptr, poBridge);
    EXPECT_EQ(1, poBridge->kind());
    CRtdCCDDisplay &d = *display();
    storePing(1, 127);
    storePing(2, 256);
    storePing(3, 256);
    EXPECT_FALSE(d.update(false)) << "the widget's update draws nothing";
    EXPECT_TRUE(d.update());
    EXPECT_EQ(256, d.getColumns());
    float fMin = 0, fMax = 0;
    d.getAxisRange(0, fMin, fMax);
    EXPECT_FLOAT_EQ(256.0f, fMax);
    // The mesh draws straight from the decoder's grid and not from a copy. The cast to the base
    // class gives both pointers the same type for the comparison.
    EXPECT_EQ(static_cast<CRtdGridData *>(CRtdCCDDecoder::getData()),
              d.getMesh()->getShapeNode()->getData());
}

TEST_F(CCDDisplay, BackgroundRecoloursEmptyCellsAtOnce)
{
    CRtdCCDDisplay &d = *display();
    storePing(1, 127);
    storePing(2, 127);
    ASSERT_TRUE(d.update());
    // The pointer into the grid is kept across the colour change: the cell has to be recoloured in
    // place, without another update(). The ASSERTs make sure that it is an empty cell, since that
    // is the kind the background applies to.
    const CRtdGridData::SGridCell *c = CRtdCCDDecoder::getData()->getCell(0, 0);
    ASSERT_NE(nullptr, c);
    ASSERT_EQ(CRtdGridData::kEmptyValue, c->value);
    d.setBackground(0x00FF0000u);
    EXPECT_FLOAT_EQ(0.0f, c->r);
    EXPECT_FLOAT_EQ(1.0f, c->g);
    EXPECT_FLOAT_EQ(0.0f, c->b);
}

// ---- stave display

namespace {

// Creates the stave display as kind 4 of the factory, which is what makes the unchecked cast to
// CRtdStaveBridge hold. The cases hand their own head data to updateView(), so no datagram is
// needed.
struct StaveDisplay : CellImageTest {
    // The decoders' images of both heads are the process's: each case starts with them
    // empty, as a fresh station's, whatever an earlier suite drew into them.
    StaveDisplay()
    {
        for (unsigned nHead = 0; nHead < 2; ++nHead)
            CRtdStaveDecoder::getData(nHead)->clear(true, 0);
    }
    std::unique_ptr<IRtdDisplay> poBridge{rtdDisplayFactory().createDisplay(4, nullptr)};
    CRtdStaveDisplay &d() const
    {
        return *static_cast<CRtdStaveBridge *>(poBridge.get())->display();
    }
    CRtdStaveData oHead0{100, 64};
    CRtdStaveData oHead1{100, 64};

    // Makes a head count as having data: one row of default cells, then the header values from
    // which the axes are worked out. The row vector has nStaves entries because addRow() gets a
    // bare pointer and the count.
    static void fill(CRtdStaveData &o, uint16_t nStaves, uint16_t nStart, uint16_t nSamples,
                     float fRate)
    {
        o.ensureAllocated();
        o.clear(true, 0);
        std::vector<CRtdStaveData::SGridCell> aRow(nStaves);
        o.addRow(aRow.data(), nStaves);
        o.m_nOne = 1;
        o.m_nNumStaves = nStaves;
        o.m_nStartSample = nStart;
        o.m_nNumSamples = nSamples;
        o.m_fSampleRate = fRate;
        o.m_fSoundSpeed = 1500.0f;
    }
};

} // namespace

TEST_F(StaveDisplay, AxesFollowTheHeadsWithData)
{
    ASSERT_NE(nullptr, poBridge);
    // One sample covers 1500 / 2 / 1000 = 0.75 m, half the sound speed for the two-way path over
    // the sample rate, so the range ends at 0.75 * 1001 = 750.75 m. Two heads side by side need 32
    // + 32 = 64 staves.
    struct SCase {
        const char *szName;
        bool bHead0, bHead1, bBeside;
        float fRate0;
        float afStave[2];
        float afRange[2]; // metres; -1: unchanged
    };
    // Axis defaults: staves 0..256, range 0..12000 m.
    const SCase aCases[] = {
        {"empty heads keep the axes", false, false, false, 1000.0f, {0, 256}, {0, 12000}},
        {"one head", true, false, false, 1000.0f, {0, 32}, {0, 0.75f * 1001}},
        {"beside doubles the staves", true, true, true, 1000.0f, {0, 64}, {0, 0.75f * 1001}},
        {"head 1 alone takes its own rate", false, true, false, 0.0f, {0, 32}, {0, 0.75f * 1001}},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        // A fresh display for each case, because empty heads keep the axes as they are and would
        // otherwise show the range of the case before.
        std::unique_ptr<IRtdDisplay> poFresh{rtdDisplayFactory().createDisplay(4, nullptr)};
        CRtdStaveDisplay &s = *static_cast<CRtdStaveBridge *>(poFresh.get())->display();
        CRtdStaveData o0{100, 64}, o1{100, 64};
        if (c.bHead0)
            fill(o0, 32, 0, 1000, c.fRate0);
        if (c.bHead1)
            fill(o1, 32, 0, 1000, 1000.0f);
        o1.m_bHeadsBeside = c.bBeside ? 1 : 0;
        s.updateView(o0, o1);
        float fMin = 0, fMax = 0;
        s.getAxisRange(0, fMin, fMax);
        EXPECT_FLOAT_EQ(c.afStave[0], fMin);
        EXPECT_FLOAT_EQ(c.afStave[1], fMax);
        s.getAxisRange(2, fMin, fMax);
        EXPECT_FLOAT_EQ(c.afRange[0], fMin);
        EXPECT_NEAR(c.afRange[1], fMax, 0.01f);
        EXPECT_FALSE(visible(s.getTvgCurve(0))) << "TVG curves off by default";
        if (c.bBeside) {
            // Head 1's image starts at stave 32, right after the 32 staves of head 0, so the two
            // do not overlap.
            float x = 0, y = 0, z = 0;
            s.getImage(1)->getPosition(x, y, z);
            EXPECT_FLOAT_EQ(32.0f, x);
        }
    }
}

// Mode 1 takes its limit from the first data and then switches itself to a fixed mode: 3 for the
// minimum and 2 for the maximum. The numbers differ because mode 2 of the minimum is another
// choice, which starts the axis at 0 although the data start at sample 10.
TEST_F(StaveDisplay, OnceModesFixAtTheFirstDataAndNinetyPercentStartsAtZero)
{
    CRtdStaveDisplay &s = d();
    fill(oHead0, 16, 10, 500, 1000.0f);
    s.m_nSampleMinMode = 1;
    s.m_nSampleMaxMode = 1;
    s.updateView(oHead0, oHead1);
    EXPECT_EQ(3, s.m_nSampleMinMode);
    EXPECT_EQ(2, s.m_nSampleMaxMode);
    EXPECT_EQ(10, s.m_nFixedSampleMin);
    EXPECT_EQ(491, s.m_nFixedSampleMax);
    s.m_nSampleMinMode = 2;
    s.updateView(oHead0, oHead1);
    float fMin = 0, fMax = 0;
    s.getAxisRange(3, fMin, fMax);
    EXPECT_FLOAT_EQ(0.0f, fMin);
}

TEST_F(StaveDisplay, CellInfoReadsTheHeadUnderTheColumn)
{
    CRtdStaveDisplay &s = d();
    EXPECT_FALSE(s.showCellInfo(0, 0)) << "no decoder";
    CRtdCapturingLogger oLog;
    CRtdStaveDecoder oDec("STV0_DEC", &oLog, 0x10);
    s.setDecoder(&oDec);
    // The first argument is shown as it is and the second counted from one: sample 5 stays 5, and
    // column 7 reads as stave 8.
    EXPECT_TRUE(s.showCellInfo(5, 7));
    EXPECT_STREQ("Sample:     5", s.infoText(0));
    EXPECT_STREQ("Stave:      8", s.infoText(1));
    EXPECT_STREQ("TVG:      0.0", s.infoText(2));
    // The decoder is local to this case while the display belongs to the fixture and lives longer,
    // so it is detached before the decoder goes out of scope.
    s.setDecoder(nullptr);
}
