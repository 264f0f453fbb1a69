/*
 * Checks the survey settings kept in SurveyInfo.ini, the grid index reader and the clean-up of
 * doubled separators. A typical test stores keys in the file, loads a CSurveyData for one sounder
 * name, and compares its getters or what it writes back. The INI file is the shared state: keys
 * lie in a group named after the sounder or in Common, and the fixture empties it before each of
 * its tests. The last test puts bad inputs in place of the files, in a folder of its own.
 */
#include "BadInputs.h"
#include "FreshProcess.h"
#include "TestEnvironment.h"
#include "Platform/ConfigFolder.h"
#include "Platform/RegularFile.h"
#include "VTUtils/SurveyData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

namespace {
// The name is appended directly, so the folder text must already end in a separator.
QString iniPath() { return platform::getProgramDataDir() + QStringLiteral("SurveyInfo.ini"); }

class SurveyDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder must exist before QSettings can write the file; sync() then puts the emptied
        // state on disk before the test body runs.
        QDir().mkpath(platform::getProgramDataDir());
        QSettings oIni(iniPath(), QSettings::IniFormat);
        oIni.clear();
        oIni.sync();
    }

    // Opens the settings anew for each read, so it looks at the file's keys and not at the members
    // of a CSurveyData.
    static QVariant stored(const QString &strKey)
    {
        QSettings oIni(iniPath(), QSettings::IniFormat);
        return oIni.value(strKey);
    }

    // sync() writes the key out at once, so a load that follows finds it in the file.
    static void store(const QString &strKey, const QVariant &oValue)
    {
        QSettings oIni(iniPath(), QSettings::IniFormat);
        oIni.setValue(strKey, oValue);
        oIni.sync();
    }
};

// A failed ASSERT here returns only from this helper; the calling test carries on, and its own
// checks have to catch the missing file.
void writeFile(const QString &strPath, const QByteArray &oData)
{
    QFile oFile(strPath);
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    oFile.write(oData);
}
} // namespace

// Only the first load of a process saves the defaults it read: this one runs in a process of
// its own (the test program started again for it), whatever loaded in this one before.
TEST_F(SurveyDataTest, FirstLoadOfAnEmptyFileTakesTheFallbackSurveyAndWritesIt)
{
    vdsxtest::runInFreshProcess([&] {
        {
            // The object lives in a block of its own, so it is gone before the stored keys are
            // checked.
            CSurveyData oData;
            ASSERT_TRUE(oData.load("Ostrea_40"));
            EXPECT_EQ(oData.currentSurvey(), QStringLiteral("Fallback_Ostrea_40"));
            EXPECT_EQ(oData.projection(), QStringLiteral("Mercator"));
            EXPECT_EQ(oData.gridSize(), 100);
            EXPECT_EQ(oData.gridCells(), 512);
            // The save of the first load lists the current survey among the previous ones.
            EXPECT_EQ(oData.previousSurveys(), QStringList{"Fallback_Ostrea_40"});
        }
        EXPECT_EQ(stored("Ostrea_40/CurrentSurvey").toString(),
                  QStringLiteral("Fallback_Ostrea_40"));
        EXPECT_EQ(stored("Ostrea_40/Projection").toString(), QStringLiteral("Mercator"));
        EXPECT_EQ(stored("Ostrea_40/GridSize").toInt(), 100);
        EXPECT_EQ(stored("Ostrea_40/PreviousSurveys").toStringList(),
                  QStringList{"Fallback_Ostrea_40"});
        EXPECT_EQ(stored("Common/RawDataRoot").toString(),
                  platform::getDataRootDir() + QStringLiteral("raw/"));
        EXPECT_EQ(stored("Common/RawFileNameStructure").toString(),
                  QStringLiteral("CNT _ YEAR MONTH DAY _ HOUR MIN SEC"));
    });
}

TEST_F(SurveyDataTest, GridSizeComesFromTheSounderOrItsModelsCellSize)
{
    // Three levels of choice are set up: Delmar_12 has its own GridSize, Delmar_3 falls back to
    // CellSize550 = 700 and Borea_2 to CellSize510 = 4000. The Ostrea and Calyx rows have neither
    // key and show the built-in defaults.
    store("Delmar_12/GridSize", 250);
    store("Common/CellSize550", 700);
    store("Common/CellSize510", 4000);
    const struct {
        const char *szSounder;
        int nExpected;
    } kCases[] = {
        {"Delmar_12", 250}, // its own grid size wins
        {"Delmar_3", 700},  // the model's configured cell size
        {"Ostrea_1", 100},  // the model's default
        {"Calyx_9", 1000},  {"Borea_2", 4000},
        {"ostrea_1", 100}, // prefixes are case-sensitive: an unknown model
        {"Unknown", 100},
    };
    for (const auto &oCase : kCases) {
        // A new object for each row, so no grid size is carried over from the row before.
        CSurveyData oData;
        oData.load(oCase.szSounder);
        EXPECT_EQ(oData.gridSize(), oCase.nExpected) << oCase.szSounder;
    }
}

TEST_F(SurveyDataTest, PreviousSurveysAreFoldedByNameAndTheCurrentOneTakesTheLine)
{
    // The list comes out sorted with one entry per name, and an entry without a line number gets
    // 0. North appears with 7 and 9, but as the current survey it takes CurrLine, so the result is
    // North:12.
    store("Ostrea_7/PreviousSurveys", QStringList{"South:3", "North:7", "North:9", "East"});
    store("Ostrea_7/CurrentSurvey", "North");
    store("Ostrea_7/CurrLine", 12);
    CSurveyData oData;
    oData.load("Ostrea_7");
    EXPECT_EQ(oData.previousSurveys(), (QStringList{"East:0", "North:12", "South:3"}));
    EXPECT_EQ(oData.currentLine(), 12);
}

TEST_F(SurveyDataTest, OnlyTheCurrentSurveyItselfTakesTheCurrentLine)
{
    // S1 is the beginning of S10 and the end of XS1, so a search for part of a name would change
    // the wrong entries. Only S1:1 may become S1:2.
    store("Ostrea_8/PreviousSurveys", QStringList{"S10:4", "S1:1", "XS1:6"});
    store("Ostrea_8/CurrentSurvey", "S1");
    store("Ostrea_8/CurrLine", 2);
    CSurveyData oData;
    oData.load("Ostrea_8");
    EXPECT_EQ(oData.previousSurveys(), (QStringList{"S1:2", "S10:4", "XS1:6"}));
}

TEST_F(SurveyDataTest, SaveAppendsTheCurrentSurveyAndWritesItsPaths)
{
    // AppendName adds the trailing "_ SHIP" to the raw file name structure checked at the end.
    store("Common/AppendName", true);
    store("Common/GridDataRoot", "/data/grids/");
    CSurveyData oData;
    oData.load("Calyx_5");
    oData.setCurrentSurvey("New");
    oData.setPreviousSurveys({"Old:5"});
    oData.setCurrentLine(3);
    oData.setComment("harbour");
    ASSERT_TRUE(oData.save());
    // The current survey is appended without a line number; its line is saved separately as
    // CurrLine.
    EXPECT_EQ(stored("Calyx_5/PreviousSurveys").toStringList(), (QStringList{"Old:5", "New"}));
    EXPECT_EQ(stored("Calyx_5/CurrentSurvey").toString(), QStringLiteral("New"));
    // The raw path is stored as the bare survey name, while the grid path is the grid root joined
    // with it.
    EXPECT_EQ(stored("Calyx_5/RawPath").toString(), QStringLiteral("New"));
    EXPECT_EQ(stored("Calyx_5/GridPath").toString(), QStringLiteral("/data/grids/New"));
    EXPECT_EQ(stored("Calyx_5/CurrLine").toInt(), 3);
    EXPECT_EQ(stored("Calyx_5/Comment").toString(), QStringLiteral("harbour"));
    EXPECT_EQ(stored("Common/RawFileNameStructure").toString(),
              QStringLiteral("CNT _ YEAR MONTH DAY _ HOUR MIN SEC _ SHIP"));
}

TEST_F(SurveyDataTest, FolderSettersWriteAtOnceAndGettersReadThem)
{
    CSurveyData oData;
    // No load() has run yet: the folder getters work without one and fall back to folders under
    // the data root while the file has no such keys.
    EXPECT_EQ(oData.getRawDataRoot(),
              (platform::getDataRootDir() + QStringLiteral("raw/")).toStdString());
    EXPECT_EQ(oData.getGridDataRoot(),
              (platform::getDataRootDir() + QStringLiteral("grids/")).toStdString());
    oData.setRawDataRoot("/raw/");
    oData.setGridDataRoot("/grids/");
    oData.setCommonDataPath("/common/");
    // No save() comes before these reads, so the setters themselves must have written the keys.
    EXPECT_EQ(stored("Common/RawDataRoot").toString(), QStringLiteral("/raw/"));
    EXPECT_EQ(stored("Common/GridDataRoot").toString(), QStringLiteral("/grids/"));
    EXPECT_EQ(stored("Common/CommonDataPath").toString(), QStringLiteral("/common/"));
    EXPECT_EQ(oData.getRawDataRoot(), "/raw/");

    store("Borea_1/NumHeads", 1);
    oData.load("Borea_1");
    EXPECT_EQ(oData.getNumHeads(), 1);
    // Loading another sounder into the same object must replace the 1 taken from Borea_1; Borea_2
    // has no NumHeads key and gets 2.
    oData.load("Borea_2");
    EXPECT_EQ(oData.getNumHeads(), 2);
}

TEST_F(SurveyDataTest, ProjectionSetupIsCopiedIntoTheSurveyGridFolderOnce)
{
    const QString strGrids = vdsxtest::sandboxDir() + QStringLiteral("/grids-copy/");
    QDir().mkpath(platform::getProgramDataDir() + QStringLiteral("proj4"));
    // The file name without its extension is what the sounder's Projection key refers to.
    writeFile(platform::getProgramDataDir() + QStringLiteral("proj4/UTM32N.projsetup"),
              "utm 32 north\n");
    store("Common/GridDataRoot", strGrids);
    store("Ostrea_9/Projection", "UTM32N");
    store("Ostrea_9/CurrentSurvey", "Line_A");

    CSurveyData oData;
    oData.load("Ostrea_9");
    // The test does not create the survey's folder below the grid root, so the call has to make
    // it. The result is the full path of the copy, under a fixed name that does not depend on the
    // projection.
    const QString strCopy = QString::fromStdString(oData.copyProjectionSetup());
    EXPECT_EQ(strCopy, strGrids + QStringLiteral("Line_A/dsx_projv6.txt"));
    QFile oFile(strCopy);
    ASSERT_TRUE(oFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(oFile.readAll(), QByteArray("utm 32 north\n"));
    // Closed so that the same QFile can be opened again below; open() fails on a file that is
    // already open.
    oFile.close();

    // The source changes after the first copy. The second call must keep the existing copy, so a
    // survey stays with the projection it began with.
    writeFile(platform::getProgramDataDir() + QStringLiteral("proj4/UTM32N.projsetup"),
              "changed\n");
    oData.copyProjectionSetup();
    ASSERT_TRUE(oFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(oFile.readAll(), QByteArray("utm 32 north\n"));
}

TEST(GridIndexProperties, ReadsTheKeysItFindsAndLeavesTheOthers)
{
    const QString strDir = vdsxtest::sandboxDir() + QStringLiteral("/gridindex");
    QDir().mkpath(strDir);
    const QByteArray oLongComment = "# " + QByteArray(400, 'x') + "\n";
    // The comment line of over 400 characters must not upset the lines after it, and "  -7 m"
    // shows that leading spaces are skipped and that the number ends at the first other character.
    writeFile(strDir + QStringLiteral("/GridIndex.properties"),
              "NoX=120\n" + oLongComment + "DY=25\nNoDY=3\nDX=  -7 m\nsomething=else\n");
    SGridIndexInfo oInfo;
    oInfo.NoY = 99;
    ASSERT_TRUE(readGridIndexProperties(oInfo, strDir.toStdString()));
    EXPECT_EQ(oInfo.NoX, 120);
    EXPECT_EQ(oInfo.DY, 3); // "NoDY=3" contains "DY=" and comes later
    EXPECT_EQ(oInfo.DX, -7);
    EXPECT_EQ(oInfo.NoY, 99);

    // Text that is no number reads as 0 and replaces the old 99, unlike a missing key. The last
    // line has no line end and must still count.
    writeFile(strDir + QStringLiteral("/GridIndex.properties"), "NoY=abc\r\nDX=8");
    ASSERT_TRUE(readGridIndexProperties(oInfo, strDir.toStdString()));
    EXPECT_EQ(oInfo.NoY, 0);
    EXPECT_EQ(oInfo.DX, 8);

    // With no file to read the result is false and the structure keeps its values.
    SGridIndexInfo oUntouched;
    oUntouched.DX = 5;
    EXPECT_FALSE(
        readGridIndexProperties(oUntouched, (strDir + QStringLiteral("/none")).toStdString()));
    EXPECT_EQ(oUntouched.DX, 5);
}

TEST(RemoveDuplicateSeparators, CollapsesRunsOfOneKindOnly)
{
    // Mixed neighbours such as "/\" stay as they are, because a run consists of one character
    // repeated: "a///b" becomes "a/b".
    const struct {
        const char *szIn;
        const char *szOut;
    } kCases[] = {
        {"D://data\\\\grid//x", "D:/data\\grid/x"},
        {"a///b\\\\\\c", "a/b\\c"},
        {"a/\\b", "a/\\b"},
        {"", ""},
        {"//", "/"},
    };
    for (const auto &oCase : kCases)
        EXPECT_EQ(removeDuplicateSeparators(oCase.szIn), oCase.szOut) << oCase.szIn;
}

// The survey set-up and a grid's index against what may stand in their place: loading gives
// the defaults (or false for the index) at once, never blocks on a FIFO, and nothing is
// written over a device or over a file that is no text.
TEST(SurveyDataBadInput, SetUpAndGridIndexAreReadOrRefusedWithoutBlocking)
{
    const QString strDir = vdsxtest::sandboxDir() + QStringLiteral("/survey-bad");
    // The size passed in is one byte over the settings limit, so an oversized input is just too
    // large to be accepted.
    for (const vdsxtest::SBadInput &oInput :
         vdsxtest::badInputs(CRegularFile::kMaxSettingsBytes + 1)) {
        SCOPED_TRACE(oInput.pszName);
        // Clears whatever the previous input left, so each one starts in an empty folder.
        QDir(strDir).removeRecursively();
        QDir().mkpath(strDir);
        // Must come before getProgramDataDir() and iniPath() are called, since it points them at
        // this test's folder instead of the one the fixture tests use.
        const vdsxtest::CScopedEnv oData("ProgramData", strDir);
        QDir().mkpath(platform::getProgramDataDir());
        ASSERT_TRUE(oInput.fnMake(iniPath(), "[Ostrea_40]\nCurrentSurvey=North\nCurrLine=4\n"));
        // Only the random file is read back for comparison; reading a FIFO or a device here could
        // itself block or never end.
        const bool bRandom = std::string(oInput.pszName) == "random";
        const QByteArray oMade = bRandom ? vdsxtest::readBytes(iniPath()) : QByteArray();
        // Neither a real survey nor the fallback, so a load that never got as far as the
        // assignment shows up.
        std::string strSurvey = "unset";
        EXPECT_TRUE(vdsxtest::finishesWithoutBlocking(iniPath(), [&] {
            CSurveyData oSurvey;
            oSurvey.load("Ostrea_40");
            strSurvey = oSurvey.currentSurvey().toStdString();
        }));
        // Nothing here holds the survey whole: the cut file ends inside the key.
        EXPECT_EQ(strSurvey, "Fallback_Ostrea_40");
        // The device must still be a device after the load, not a regular file put in its place.
        EXPECT_EQ(QFileInfo(QStringLiteral("/dev/zero")).isFile(), false);
        // Garble is not the set-up, and no save writes its defaults and the garble over it.
        if (bRandom) {
            EXPECT_TRUE(vdsxtest::readBytes(iniPath()) == oMade);
        }

        const QString strGrid = strDir + QStringLiteral("/grid");
        QDir().mkpath(strGrid);
        const QString strIndex = strGrid + QStringLiteral("/GridIndex.properties");
        ASSERT_TRUE(oInput.fnMake(strIndex, "NoX=120\nDY=25\n"));
        // Four different start values make an untouched field recognisable: NoX keeps 4 and DY
        // keeps 1 unless the file sets them.
        SGridIndexInfo oInfo{1, 2, 3, 4};
        // Starts as true, so a refusal has to come from the reader's own result.
        bool bRead = true;
        EXPECT_TRUE(vdsxtest::finishesWithoutBlocking(
            strIndex, [&] { bRead = readGridIndexProperties(oInfo, strGrid.toStdString()); }));
        // What is no text is refused as what is no file is; an empty file holds no key and a
        // cut one the keys of its whole lines.
        const std::string strName = oInput.pszName;
        EXPECT_EQ(bRead, strName == "empty" || strName == "truncated");
        // Only the cut file still holds the whole line NoX=120. Its DY line is incomplete, so DY
        // stays 1 there as well as for the other inputs.
        EXPECT_EQ(oInfo.NoX, strName == "truncated" ? 120 : 4);
        EXPECT_EQ(oInfo.DY, 1);
    }
}
