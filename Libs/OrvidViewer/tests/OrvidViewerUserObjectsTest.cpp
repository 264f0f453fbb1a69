// User objects, dynamic objects, saved positions and selected points as the viewer object
// hands them on.
#include "OverlayRig.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include "OrvidViewer/ColorMap.h"
#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/SafeSave.h"
#include "Projection/Projection.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QMessageBox>
#include <QRegularExpression>

using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;

namespace {

// Makes the rig's projection unusable: every conversion then fails.
void breakProjection(SOverlayRig &o)
{
    // The file is written afresh on each call and read into the projection that the rig's world
    // hands out, so a viewer that converted positions before this call fails from here on.
    const QString strBad = dataFile("bad_proj.txt");
    vdsxtest::writeBytes(strBad, "<DSX_Projection>\r\nnot a crs\r\n+proj=nonsense\r\n");
    CProjection *poProjection = o.oWorld.parts().fnProjection();
    poProjection->readProjFile(strBad);
    // A result of -1 proves that the transform was refused. A failed ASSERT leaves only this
    // helper, so the calling test would run on, already marked as failed.
    ASSERT_EQ(poProjection->initTransform(), -1);
}

} // namespace

// Feeds one text per row to addDynObj and compares what the user-object component was given. The
// component is never set up by hand here, so addDynObj has to bring it into being itself.
TEST(DynamicObjects, TextsGiveThePositionOrAreDropped)
{
    struct SRow {
        const char *pszText;
        const char *pszCall; // null: nothing reaches the component
    };
    // A text is three numbers and an optional letter. Without a letter, or with D, the longitude
    // comes first, in degrees. With R the values are radians and the latitude comes first: 1.0
    // becomes latitude 57.2957795 and 0.1 becomes longitude 5.72957795. An unknown letter still
    // passes, with position 0 0 and its third number kept. A wrong count of fields, an empty or
    // non-numeric field, nan and inf drop the text.
    const std::vector<SRow> vecRows = {
        {"5.1,59.9,-30", "dyn boat 5.1 59.9 -30 10 #ff0000"},
        {"5.1,59.9,-30,D", "dyn boat 5.1 59.9 -30 10 #ff0000"},
        {"1.0,0.1,0,R", "dyn boat 5.72957795 57.2957795 0 10 #ff0000"},
        {"1,2,3,X", "dyn boat 0 0 3 10 #ff0000"},
        {"1,2", nullptr},
        {"1,2,3,D,5", nullptr},
        {"P", nullptr},
        {"1,x,3", nullptr},
        {"1,2,nan", nullptr},
        {"inf,2,3,D", nullptr},
        {",2,3", nullptr},
    };
    SOverlayRig o;
    for (const SRow &oRow : vecRows) {
        SCOPED_TRACE(oRow.pszText);
        // The record is shared by the whole loop, so without this a dropped text would still show
        // the call of the row before.
        o.calls().clear();
        o.ptrViewer->addDynObj("boat", oRow.pszText);
        // The filter keeps entries that contain "dyn", so other recorded calls, such as the
        // projection being handed to the component, do not disturb the comparison.
        EXPECT_EQ(o.calls().filter("dyn"),
                  oRow.pszCall ? QStringList{oRow.pszCall} : QStringList{});
    }
}

TEST(DynamicObjects, ProjectedTextsAreConvertedAndUnconvertibleOnesDropped)
{
    SOverlayRig o;
    CProjection *poProjection = o.oWorld.parts().fnProjection();
    double dLat = 0, dLon = 0;
    // inverse takes the northing before the easting, both in hundredths of the unit used in the
    // text: 6640000 * 100 = 664000000 and 500000 * 100 = 50000000.
    ASSERT_EQ(poProjection->inverse(664000000.0, 50000000.0, dLat, dLon), 0);
    o.ptrViewer->addDynObj("buoy", "500000,6640000,-7,P");
    // Both sides print with nine significant digits, the format that the recorder uses in
    // updateDynObj. The third number, -7, is not projected and arrives unchanged.
    EXPECT_EQ(o.calls().filter("dyn"), QStringList{QStringLiteral("dyn buoy %1 %2 -7 10 #ff0000")
                                                       .arg(dLon, 0, 'g', 9)
                                                       .arg(dLat, 0, 'g', 9)});
    breakProjection(o);
    // The first, successful call is still in the record and would make the check for an empty list
    // fail.
    o.calls().clear();
    o.ptrViewer->addDynObj("buoy", "500000,6640000,-7,P");
    EXPECT_TRUE(o.calls().filter("dyn").isEmpty());
}

// Saves the ship's position twice at different times, then once more with a broken projection. It
// checks the bytes of the file as well as the status text and the point object that mark a save.
TEST(SavedPositions, TwoSavesAppendTwoLinesToOneFile)
{
    SOverlayRig o;
    // The host widget is set before initViewer. The ship model whose position is saved is expected
    // once the viewer and its user objects are set up, hence the check that follows.
    o.ptrViewer->setHostWidget(&o.oHost, o.poLayout);
    o.ptrViewer->initViewer(0);
    o.ptrViewer->initUserObjects();
    ASSERT_NE(o.ptrViewer->getShipModel(), nullptr);
    const QString strFile = dataFile("savedpos.txt");
    // The file may already hold lines from another test or run, so the expected bytes start from
    // what is there now and not from an empty file.
    const QByteArray baBefore
        = QFile::exists(strFile) ? vdsxtest::readBytes(strFile) : QByteArray();
    int nX = 0, nY = 0;
    o.ptrViewer->getShipModel()->getPosition(nX, nY);
    double dLat = 0, dLon = 0;
    // The ship model gives x and y as integers, while inverse wants y first. The result is the
    // same latitude and longitude that the saved line should carry.
    ASSERT_EQ(o.oWorld.parts().fnProjection()->inverse(nY, nX, dLat, dLon), 0);
    o.calls().clear();
    o.ptrViewer->savePosition();
    // 61 seconds change both the minute and the second: 05:06:07 becomes 05:07:08, so the two
    // stamps differ in two fields.
    o.oNow = o.oNow.addSecs(61);
    o.ptrViewer->savePosition();

    const QString strLat = QString::number(dLat, 'g', 9);
    const QString strLon = QString::number(dLon, 'g', 9);
    EXPECT_EQ(vdsxtest::readBytes(strFile),
              baBefore
                  + ("20260304-050607-UTC Lat/Lon: " + strLat + "/" + strLon + "\n"
                     + "20260304-050708-UTC Lat/Lon: " + strLat + "/" + strLon + "\n")
                        .toLocal8Bit());
    // The point object gets its coordinates by way of float, so the expected values are narrowed
    // the same way before printing. Seven digits and the closing flag 1 follow the recorder's
    // format. The file line above keeps nine digits of the double.
    const QString strPoint = QStringLiteral("point %1 %2 1")
                                 .arg(double(float(dLon)), 0, 'g', 7)
                                 .arg(double(float(dLat)), 0, 'g', 7);
    EXPECT_EQ(o.calls().filter(QRegularExpression("^(status|point)")),
              (QStringList{"status Current position saved to file", strPoint,
                           "status Current position saved to file", strPoint}));

    // A position that cannot be converted is neither saved nor marked.
    breakProjection(o);
    o.calls().clear();
    // Taken after the two good saves, so the comparison shows that the third call leaves the file
    // byte for byte as it was.
    const QByteArray baTwo = vdsxtest::readBytes(strFile);
    o.ptrViewer->savePosition();
    EXPECT_EQ(vdsxtest::readBytes(strFile), baTwo);
    EXPECT_TRUE(o.calls().filter(QRegularExpression("^(status|point)")).isEmpty());
}

// The saved positions on a full disk: the new line is added with the lines before whole, or
// the file stays as it was, the failure is told and "saved" is not said.
TEST(SavedPositions, AFullDiskKeepsTheLinesBeforeAndTellsTheFailure)
{
    vdsxtest::CSmallDisk oDisk;
    // The skip returns before ProgramData is changed, so there is nothing to put back on that
    // path.
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    // The variable belongs to the whole process. Its old value is kept here so that later tests
    // find their own data folder again.
    const QByteArray oProgramData = qgetenv("ProgramData");
    // This has to come before dataFile and before the rig is built, so that the path below and the
    // viewer's own path both lie on the small disk.
    qputenv("ProgramData", QFile::encodeName(oDisk.path()));
    const QString strFile = dataFile("savedpos.txt");
    SOverlayRig o;
    o.ptrViewer->setHostWidget(&o.oHost, o.poLayout);
    o.ptrViewer->initViewer(0);
    o.ptrViewer->initUserObjects();
    ASSERT_NE(o.ptrViewer->getShipModel(), nullptr);
    // Many lines before, so that the file is some pages long.
    QByteArray oBefore;
    // One line is 39 bytes, so the file starts at 200 * 39 = 7800 bytes.
    for (int i = 0; i < 200; ++i)
        oBefore += "20250101-000000-UTC Lat/Lon: 59.5/10.5\n";
    // Gathers the outcome of all attempts. One attempt that breaks the rule clears it for good.
    bool bToldEachFailure = true;
    vdsxtest::expectWholeOrOldOnFullDisk(
        oDisk, {{"savedpos.txt", strFile,
                 [&](bool bNew) {
                     // With bNew false the old content is put down directly, without the viewer.
                     // Otherwise the viewer saves, and the return value tells whether it claimed
                     // success.
                     if (!bNew) {
                         vdsxtest::writeBytes(strFile, oBefore);
                         return true;
                     }
                     o.calls().clear();
                     // Moving the clock on gives each attempt its own stamp, so the content check
                     // below cannot accept a line left by an earlier attempt.
                     o.oNow = o.oNow.addSecs(1);
                     o.ptrViewer->savePosition();
                     const bool bSaid = o.calls().contains(
                         QStringLiteral("status Current position saved to file"));
                     const bool bUnsaved = CSafeSave::unsavedFiles().contains(strFile);
                     // Exactly one of the two must hold: either the status says saved, or the file
                     // is listed as unsaved. Both together, or neither, count as a failure that
                     // was not told properly.
                     bToldEachFailure &= bSaid != bUnsaved;
                     return bSaid;
                 },
                 [&](const QByteArray &oBytes) {
                     // The stamp is built from the rig's clock, which still stands at the time of
                     // the latest save.
                     const QByteArray oNewLine
                         = o.oNow.toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1()
                           + "-UTC Lat/Lon: ";
                     // The new content is the 200 old lines unchanged plus one, which makes 201
                     // line ends, with the added line carrying the current stamp.
                     return oBytes.startsWith(oBefore) && oBytes.count('\n') == 201
                            && oBytes.mid(oBefore.size()).startsWith(oNewLine);
                 }}});
    EXPECT_TRUE(bToldEachFailure);
    // The viewer is destroyed while ProgramData still points at the small disk, and before the
    // disk itself, since oDisk was declared before the rig.
    o.ptrViewer.reset();
    if (oProgramData.isNull())
        qunsetenv("ProgramData");
    else
        qputenv("ProgramData", oProgramData);
}

// The viewer is left without initViewer, so it has no ship to take a position from. savePosition
// must then give neither the status text nor the point.
TEST(SavedPositions, WithoutShipModelNothingIsWritten)
{
    SOverlayRig o;
    o.ptrViewer->savePosition();
    EXPECT_TRUE(o.calls().filter(QRegularExpression("^(status|point)")).isEmpty());
}

TEST(SelectedPoints, MaxPointsSetsTheCapacityAndANewBufferDestroysTheOld)
{
    struct SRow {
        const char *pszValue; // null: unset
        int64_t nCapacity;
    };
    // Values from 1000000 to 20000000 are taken as they stand. The neighbours 999999 and 20000001,
    // a text that is no number, and an unset variable all give 10000000.
    const std::vector<SRow> vecRows = {
        {nullptr, 10000000},    {"999999", 10000000},   {"1000000", 1000000},
        {"20000000", 20000000}, {"20000001", 10000000}, {"lots", 10000000},
    };
    SOverlayRig o;
    // A survey grid has to be active, or showSelectedPoints creates no buffer at all.
    COrvidGrid *poGrid = o.poDataManager->addGrid(7, "/survey/a", false);
    (void)poGrid;
    uint64_t nPrevious = 0;
    for (const SRow &oRow : vecRows) {
        SCOPED_TRACE(oRow.pszValue ? oRow.pszValue : "unset");
        if (oRow.pszValue)
            qputenv("MAXPOINTS", oRow.pszValue);
        else
            qunsetenv("MAXPOINTS");
        // Counted before the new selection, so the rise by one further down belongs to this row
        // alone.
        const int nDestroyed = countSent<DestroyObjectMessage>(o.oStandIn);
        // With true the points start a new buffer and replace the one shown. With false they are
        // added to the current buffer.
        o.ptrViewer->showSelectedPoints({1.0, 2.0, 3.0}, true);
        o.ptrViewer->showSelectedPoints({4.0, 5.0, 6.0}, false);
        // The messages travel to another process. They can be read reliably only after the flush
        // has gone through.
        ASSERT_TRUE(o.flush());
        // The list holds the messages of earlier rows too, so the latest buffer is the last entry.
        const auto vecBuffers = sent<Quarn::CreatePointBufferMessage>(o.oStandIn);
        ASSERT_FALSE(vecBuffers.empty());
        const auto &oBuffer = vecBuffers.back();
        EXPECT_EQ(oBuffer.Settings.Capacity, oRow.nCapacity);
        // The buffer is split into ten parts: a capacity of 1000000 gives 100000 points in each.
        EXPECT_EQ(oBuffer.Settings.PointsPerSubBuffer, int32_t(oRow.nCapacity / 10));
        EXPECT_EQ(oBuffer.Settings.PointSize, 2.0f);
        EXPECT_EQ(oBuffer.Layer, std::optional<std::string>("SelectedPoints"));
        EXPECT_EQ(o.ptrViewer->selectedPointsObjectId(), oBuffer.Id);
        const auto vecAdds = sent<Quarn::AddToPointBufferMessage>(o.oStandIn);
        ASSERT_GE(vecAdds.size(), 2u);
        EXPECT_EQ(vecAdds.back().Id, oBuffer.Id);
        EXPECT_EQ(vecAdds.back().Positions, (std::vector<double>{4.0, 5.0, 6.0}));
        // The first row has no earlier buffer, so there is no removal to check.
        if (nPrevious != 0) {
            EXPECT_EQ(countSent<DestroyObjectMessage>(o.oStandIn), nDestroyed + 1);
            EXPECT_EQ(sent<DestroyObjectMessage>(o.oStandIn).back().Id, nPrevious);
        }
        nPrevious = oBuffer.Id;
    }
    // The environment is shared by the process, so the last row's value must not reach the tests
    // that follow.
    qunsetenv("MAXPOINTS");
}

// The selected points colour as the grid they were taken from (its own colours, direction,
// range and fixed-colour bands) and are drawn at the point size the operator set.
TEST(SelectedPoints, TheBufferColoursAsItsGridAtThePointSizeSet)
{
    SOverlayRig o;
    ColorMap *poMap = o.poDataManager->addGrid(7, "/survey/a", false)->makeMap();
    poMap->setStartColor(Qt::red);
    poMap->setStopColor(Qt::blue);
    poMap->setDirection(ColorMap::CW);
    poMap->setEndMode(ColorMap::CLAMP);
    // With the automatic range off, the limits set next are the ones that count.
    poMap->setAutoMax(false);
    poMap->setMin(-40.0);
    poMap->setMax(-10.0);
    // The three lists belong together by index: entry 0 is a band from 12 to 15 in green, and it
    // arrives as one static colour range.
    poMap->setStartList({QVariant(12.0)});
    poMap->setStopList({QVariant(15.0)});
    poMap->setColorList({QVariant(QColor(Qt::green))});
    // Set before the selection, because the size is part of the settings sent when the buffer is
    // created. Without this call the size is 2, as the test above expects.
    o.ptrViewer->setDepthTailPointSize(6);
    o.ptrViewer->showSelectedPoints({1.0, 2.0, -30.0}, true);
    ASSERT_TRUE(o.flush());
    const auto vecBuffers = sent<Quarn::CreatePointBufferMessage>(o.oStandIn);
    ASSERT_EQ(vecBuffers.size(), 1u);
    const Quarn::PointBufferSettings &oSettings = vecBuffers[0].Settings;
    EXPECT_EQ(oSettings.PointSize, 6.0f);
    const Quarn::ColorMapData &oMap = oSettings.ColorMap;
    // The message carries colour channels from 0 to 1, so pure red prints as "1,0,0".
    const auto rgb = [](const Color &c) {
        return QStringLiteral("%1,%2,%3").arg(double(c.R)).arg(double(c.G)).arg(double(c.B));
    };
    EXPECT_EQ(rgb(oMap.StartColor), "1,0,0");
    EXPECT_EQ(rgb(oMap.EndColor), "0,0,1");
    EXPECT_TRUE(oMap.ClockWise);
    EXPECT_FALSE(oMap.AutoRange);
    EXPECT_EQ(oMap.Range.Min, -40.0f);
    EXPECT_EQ(oMap.Range.Max, -10.0f);
    EXPECT_EQ(oMap.Wrap, int32_t(ColorMap::CLAMP));
    ASSERT_EQ(oMap.StaticColorRanges.size(), 1u);
    EXPECT_EQ(rgb(oMap.StaticColorRanges[0].Color), "0,1,0");
}

// A new selection while no survey grid is active removes the shown points and shows none: the
// removed buffer gets no further points, and the selection after it does not remove it again.
TEST(SelectedPoints, ANewSelectionWithoutAnActiveSurveyLeavesNoBufferBehind)
{
    SOverlayRig o;
    o.poDataManager->addGrid(7, "/survey/a", false);
    o.ptrViewer->showSelectedPoints({1.0, 2.0, 3.0}, true);
    ASSERT_TRUE(o.flush());
    // The id has to be noted now, since the viewer forgets it once the buffer is removed.
    const uint64_t nOld = sent<Quarn::CreatePointBufferMessage>(o.oStandIn).back().Id;
    o.poDataManager->clearActiveSurvey();
    // The first call removes the old buffer but can create none. The second has no buffer to add
    // to, and the third starts a new selection with nothing left to remove.
    o.ptrViewer->showSelectedPoints({4.0, 5.0, 6.0}, true);
    o.ptrViewer->showSelectedPoints({7.0, 8.0, 9.0}, false);
    o.ptrViewer->showSelectedPoints({}, true);
    ASSERT_TRUE(o.flush());
    // Counts by id, so messages about other objects do not matter. One removal and one add are
    // expected, the add being the one from before the survey was cleared.
    const auto count = [nOld](const auto &vec) {
        return std::count_if(vec.begin(), vec.end(),
                             [nOld](const auto &m) { return m.Id == nOld; });
    };
    EXPECT_EQ(count(sent<DestroyObjectMessage>(o.oStandIn)), 1);
    EXPECT_EQ(count(sent<Quarn::AddToPointBufferMessage>(o.oStandIn)), 1);
    // An id of 0 stands for no buffer.
    EXPECT_EQ(o.ptrViewer->selectedPointsObjectId(), 0u);
}

TEST(UserObjects, AskSaveObjectsOnlyWhenDirtyAndSavesWhereChosen)
{
    SOverlayRig o;
    o.ptrViewer->askSaveObjects(); // no component yet
    o.ptrViewer->initUserObjects();
    o.ptrViewer->askSaveObjects(); // nothing unsaved
    EXPECT_TRUE(o.boxes().isEmpty());

    // ptrObjects is filled when initUserObjects makes the component, so it cannot be used before
    // that call.
    o.ptrObjects->bDirty = true;
    // The reply is queued beforehand, so no real message box waits for an operator. With No, the
    // question is recorded but neither the file dialog nor a save may follow.
    o.oWorld.ptrRecord->lstAnswers = {QMessageBox::No};
    o.ptrViewer->askSaveObjects();
    EXPECT_EQ(o.boxes(), QStringList{"Save objects|Objecst are not saved. Save now?"});
    EXPECT_TRUE(o.calls().filter(QRegularExpression("^save")).isEmpty());

    // The stored path is the folder in which the save dialog should open, as the recorded dialog
    // entry shows.
    ASSERT_TRUE(platform::setGuiIniValue("RUNTIME", "JSONPath", "/data/objects"));
    o.strSaveName = "/data/objects/mine.geojson";
    o.oWorld.ptrRecord->lstAnswers = {QMessageBox::Yes};
    o.ptrViewer->askSaveObjects();
    EXPECT_EQ(o.calls().filter(QRegularExpression("^save")),
              (QStringList{"saveDialog Save Objects|/data/objects|GeoJSON (*.json *.geojson);; All "
                           "files (*.*)",
                           "saveGeoJson /data/objects/mine.geojson"}));
    // Removes the ini file so that the stored folder does not carry over into other tests.
    QFile::remove(platform::getGuiIniPath());
}

TEST(UserObjects, DatabaseCommandsShowTextAndWaitCursor)
{
    SOverlayRig o;
    o.ptrViewer->addObjectsFromDatabase();
    o.ptrViewer->saveObjectsToDatabase();
    ASSERT_TRUE(o.flush());
    EXPECT_EQ(o.calls().filter(QRegularExpression("^(status|fromDatabase|toDatabase)")),
              (QStringList{"status Reading objects from dataabase", "fromDatabase",
                           "status Saving objects to dataabase", "toDatabase"}));
    QStringList lstCursors;
    for (const auto &oCursor : sent<SetCursorMessage>(o.oStandIn))
        lstCursors << QString::fromStdString(oCursor.Cursor);
    // Each command shows the wait cursor and then puts the default one back. The last entry,
    // "marker", comes from the flush and not from the commands.
    EXPECT_EQ(lstCursors,
              (QStringList{"WaitCursor", "Default", "WaitCursor", "Default", "marker"}));
    EXPECT_EQ(loggedBody(o.oStandIn, SetCursorMessage::s_oMetadata, 0),
              "0101090a57616974437572736f7200");
}

// A load that fails says so on the status line, with the component's reason; one that
// succeeds adds nothing there.
TEST(UserObjects, AFailedLoadFromTheDatabaseIsToldWithItsReason)
{
    SOverlayRig o;
    o.ptrViewer->initUserObjects();
    // While this text is set, the recording component fails its load and offers the text as the
    // reason. Clearing it lets the second load succeed.
    o.ptrObjects->strDatabaseFailure
        = "/cfg/userobjects.sqlite: /cfg/userobjects.sqlite-journal is a FIFO";
    o.ptrViewer->addObjectsFromDatabase();
    o.ptrObjects->strDatabaseFailure.clear();
    o.ptrViewer->addObjectsFromDatabase();
    EXPECT_EQ(o.calls().filter(QRegularExpression("^(status|fromDatabase)")),
              (QStringList{"status Reading objects from dataabase", "fromDatabase",
                           "status Objects not read from the database: /cfg/userobjects.sqlite: "
                           "/cfg/userobjects.sqlite-journal is a FIFO",
                           "status Reading objects from dataabase", "fromDatabase"}));
}

TEST(UserObjects, MeasuredPointsMakeTheObjectOfTheirType)
{
    struct SRow {
        int nType;
        const char *pszKind; // null: none
    };
    // Types 0, 1 and 2 choose the kind of object. 5 stands for any other type, for which nothing
    // is made and the returned id is 0.
    const std::vector<SRow> vecRows = {{0, "line"}, {1, "polygon"}, {2, "point"}, {5, nullptr}};
    SOverlayRig o;
    o.ptrViewer->initUserObjects();
    CProjection *poProjection = o.oWorld.parts().fnProjection();
    double dLat = 0, dLon = 0;
    // The measured point (1.0, 2.0) is x and y, and inverse wants y first in hundredths: 200 and
    // 100.
    ASSERT_EQ(poProjection->inverse(200.0, 100.0, dLat, dLon), 0);
    for (const SRow &oRow : vecRows) {
        SCOPED_TRACE(oRow.nType);
        o.calls().clear();
        o.ptrViewer->m_nPlanObjectType = oRow.nType;
        o.ptrViewer->m_vecMeasuredPoints = {{1.0, 2.0}};
        const uint64_t nId = o.ptrViewer->createUserObjectFromPoints(true);
        // 77 is the fixed id that the recording component returns for a new object.
        EXPECT_EQ(nId, oRow.pszKind ? 77u : 0u);
        EXPECT_EQ(o.calls().filter(QRegularExpression("^(line|polygon|point)")),
                  oRow.pszKind ? QStringList{QStringLiteral("%1 %2 %3 1")
                                                 .arg(oRow.pszKind)
                                                 .arg(double(float(dLon)), 0, 'g', 7)
                                                 .arg(double(float(dLat)), 0, 'g', 7)}
                               : QStringList{});
        // The type and the points are used up by the call, even when no object was made, so they
        // have to be set again for each row.
        EXPECT_EQ(o.ptrViewer->m_nPlanObjectType, -1);
        EXPECT_TRUE(o.ptrViewer->m_vecMeasuredPoints.empty());
    }
}

TEST(UserObjects, ObjectMenuActsOnThePickedObject)
{
    SOverlayRig o;
    o.ptrViewer->initUserObjects();
    // No object has been picked yet, so the three commands must not reach the component.
    o.ptrViewer->viewUserObj();
    o.ptrViewer->editUserObj();
    o.ptrViewer->deleteUserObj();
    EXPECT_TRUE(o.calls().filter(QRegularExpression("^(view|edit|delete)")).isEmpty());
    o.ptrViewer->m_nPickedObjectId = 42;
    o.ptrViewer->viewUserObj();
    o.ptrViewer->editUserObj();
    o.ptrViewer->deleteUserObj();
    EXPECT_EQ(o.calls().filter(QRegularExpression("^(view|edit|delete)")),
              (QStringList{"view 42", "edit 42", "delete 42"}));
}
