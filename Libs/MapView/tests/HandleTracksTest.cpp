/*
 * Checks how a track reader turns a survey's tracks folder into line messages, using files on disk
 * and a capturing dispatcher in place of a viewer. Each test builds a rig with a written survey
 * and an open grid, calls showTracks or addTracks, and compares the reader's results with the
 * captured messages. The grid's shared state outlives a single grid, so the rig resets it at both
 * ends of its life.
 */
#include "MapView/HandleTracks.h"

#include "OrvidViewer/OrvidGrid.h"

#include "MessageCapture.h"
#include "SurveyFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

using surveyfixture::EProjection;

namespace {

// The member order matters: members die in reverse, so the grid goes before the capture whose
// dispatcher it was given, and the temporary folder goes last.
struct STracksRig {
    STracksRig()
    {
        COrvidGrid::resetSharedState();
        strSurvey
            = surveyfixture::writeSurvey(oDir.path(), QStringLiteral("S1"), EProjection::Current);
        ptrGrid = std::make_unique<COrvidGrid>(oCapture.dispatcher());
        ptrGrid->open(strSurvey, QStringLiteral("zMin"), false);
        // Drops whatever opening the grid has sent, so that the line counts start at zero.
        oCapture.clear();
    }
    ~STracksRig() { COrvidGrid::resetSharedState(); }
    std::vector<Vantrel::Vorn::Orvid::CreateLineMessage> lines() const
    {
        return oCapture.all<Vantrel::Vorn::Orvid::CreateLineMessage>();
    }

    QTemporaryDir oDir;
    QString strSurvey;
    orvidviewertest::CMessageCapture oCapture;
    std::unique_ptr<COrvidGrid> ptrGrid;
    CHandleTracks oTracks;
};

} // namespace

TEST(HandleTracks, TheFixtureFolderReadFileByFile)
{
    STracksRig o;
    ASSERT_TRUE(o.oTracks.showTracks(o.ptrGrid.get()));
    // Name order; the coverage file is listed but not read, a.b.shipstrack not listed at all.
    QStringList lstNames;
    for (const QString &s : o.oTracks.shownFiles())
        lstNames << QFileInfo(s).fileName();
    EXPECT_EQ(lstNames,
              (QStringList{"0001_line.shipstrack", "0002_header.shipstrack",
                           "0003_short.shipstrack", "0004_torn.shipstrack", "0005.coverage"}));
    const STrackLineSet &oSet = o.oTracks.currentSet();
    // Five names are listed but four lines are read: the coverage file has no entry in the set.
    ASSERT_EQ(oSet.count(), 4);
    const struct {
        const char *pszName;
        int nPoints;
        int nNumber;
        int nValue;
    } aRows[] = {{"0001_line", 3, 271, 1234},
                 {"0002_header", 0, 5, 6},
                 {"0003_short", 0, 0, 0},
                 {"0004_torn", 1, 7, 8}};
    for (int n = 0; n < 4; ++n) {
        const STrackLine &oLine = oSet.vecLines[size_t(n)];
        EXPECT_STREQ(oLine.szName, aRows[n].pszName);
        EXPECT_EQ(oLine.pointCount(), aRows[n].nPoints) << aRows[n].pszName;
        // The set holds one index per point; the closing -1 appears only in the message, where a
        // line of three points therefore has four indices.
        EXPECT_EQ(int(oLine.vecIndices.size()), aRows[n].nPoints) << aRows[n].pszName;
        EXPECT_EQ(oLine.nNumber, aRows[n].nNumber) << aRows[n].pszName;
        EXPECT_EQ(oLine.nValue, aRows[n].nValue) << aRows[n].pszName;
    }
    const STrackLine &oFirst = oSet.vecLines[0];
    EXPECT_DOUBLE_EQ(oFirst.dOriginNorth, 6000000.0);
    EXPECT_DOUBLE_EQ(oFirst.dOriginEast, 500000.0);
    // Points are stored as three floats each, relative to the origin above: nine floats for three
    // points, the first of them 0, 0, 0.
    EXPECT_EQ(oFirst.vecPoints,
              (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 50.0f, 100.0f, 0.0f}));

    const auto vecLines = o.lines();
    // A line is sent for each of the four track files, those without points included.
    ASSERT_EQ(vecLines.size(), 4u);
    EXPECT_EQ(vecLines[1].LineData.Indices, std::vector<int32_t>{-1})
        << "a header-only file draws only the terminator";
}

TEST(HandleTracks, AdditionsDrawEachNewFileOnce)
{
    STracksRig o;
    ASSERT_TRUE(o.oTracks.showTracks(o.ptrGrid.get()));
    const QDir oTracks(o.strSurvey + QStringLiteral("/tracks"));
    QString strNames;
    // showTracks has already taken the fixture's files, so this addition finds none and returns
    // false.
    EXPECT_FALSE(o.oTracks.addTracks(o.ptrGrid.get(), strNames)) << "nothing new yet";

    surveyfixture::writeBytes(oTracks.filePath(QStringLiteral("0006_new.shipstrack")),
                              surveyfixture::shipTrack(1, 2, {{10, 20}}));
    // Without this the count below would include the four lines of showTracks.
    o.oCapture.clear();
    ASSERT_TRUE(o.oTracks.addTracks(o.ptrGrid.get(), strNames));
    EXPECT_EQ(strNames, oTracks.absoluteFilePath(QStringLiteral("0006_new.shipstrack")));
    EXPECT_EQ(o.lines().size(), 1u);

    surveyfixture::writeBytes(oTracks.filePath(QStringLiteral("0007_newer.shipstrack")),
                              surveyfixture::shipTrack(1, 2, {{10, 20}}));
    o.oCapture.clear();
    ASSERT_TRUE(o.oTracks.addTracks(o.ptrGrid.get(), strNames));
    const auto vecLines = o.lines();
    ASSERT_EQ(vecLines.size(), 1u) << "the earlier addition is not drawn again";
    EXPECT_EQ(strNames, oTracks.absoluteFilePath(QStringLiteral("0007_newer.shipstrack")));
}

// The station keeps one track reader for its whole run: a survey closed and opened again
// draws its tracks again, and so do the later additions.
TEST(HandleTracks, ASurveyOpenedAgainDrawsItsTracksAgain)
{
    STracksRig o;
    ASSERT_TRUE(o.oTracks.showTracks(o.ptrGrid.get()));
    ASSERT_EQ(o.lines().size(), 4u);

    o.ptrGrid.reset();
    // Plays the closing of the survey: the grid is gone and its shared state is cleared, while the
    // reader o.oTracks stays, with whatever it remembers from the first run.
    COrvidGrid::resetSharedState();
    o.ptrGrid = std::make_unique<COrvidGrid>(o.oCapture.dispatcher());
    o.ptrGrid->open(o.strSurvey, QStringLiteral("zMin"), false);
    o.oCapture.clear();
    ASSERT_TRUE(o.oTracks.showTracks(o.ptrGrid.get()));
    const auto vecLines = o.lines();
    ASSERT_EQ(vecLines.size(), 4u) << "the reopened survey shows no tracks";
    EXPECT_EQ(vecLines[0].LineData.Indices.size(), 4u) << "three points and the terminator";

    const QDir oTracks(o.strSurvey + QStringLiteral("/tracks"));
    surveyfixture::writeBytes(oTracks.filePath(QStringLiteral("0006_new.shipstrack")),
                              surveyfixture::shipTrack(1, 2, {{10, 20}}));
    o.oCapture.clear();
    QString strNames;
    ASSERT_TRUE(o.oTracks.addTracks(o.ptrGrid.get(), strNames));
    // One line, not five: the files drawn after reopening count as shown again.
    EXPECT_EQ(o.lines().size(), 1u);
}

TEST(HandleTracks, AFileThatCannotBeOpenedDrawsNothingOfItsCall)
{
    STracksRig o;
    // A folder under a track file's name lists like one and never opens.
    ASSERT_TRUE(QDir().mkpath(o.strSurvey + QStringLiteral("/tracks/0009_folder.shipstrack")));
    // The folder sorts after the good files, so those may have been read before it fails; still no
    // line goes out and the set stays empty.
    EXPECT_FALSE(o.oTracks.showTracks(o.ptrGrid.get()));
    EXPECT_TRUE(o.lines().empty());
    EXPECT_EQ(o.oTracks.currentSet().count(), 0) << "no half-read set is kept";
}

TEST(HandleTracks, NoFolderNoGrid)
{
    STracksRig o;
    QDir(o.strSurvey + QStringLiteral("/tracks")).removeRecursively();
    // A removed folder and a null grid are both answered with false, not with a crash.
    EXPECT_FALSE(o.oTracks.showTracks(o.ptrGrid.get()));
    EXPECT_FALSE(o.oTracks.showTracks(nullptr));
    QString strNames;
    EXPECT_FALSE(o.oTracks.addTracks(nullptr, strNames));
}
