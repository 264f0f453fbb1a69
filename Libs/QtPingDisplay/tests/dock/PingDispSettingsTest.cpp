// The dock family's settings flow on real INI files in the sandboxed data folder: file to
// saved-settings map, file to page, page to map on Apply, records back to the page on Cancel,
// page to file only on save.
#include "Graphics/GfxDockWidget.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/PingOpt2Dlg.h"

#include "Platform/ConfigFolder.h"
#include "PropertyBrowser/Property.h"

#include "BadInputs.h"
#include "SmallDisk.h"
#include "Platform/RegularFile.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

// Half of the SDisplaySettingKey under which a setting's editor is stored; the setting's own id is
// the other half.
constexpr int kDisplayId = 2;
// Has to stay the same as the literal [CrossTrack] header in the INI texts below. With another
// name the loaded values would not be found and the tests would see load defaults.
const QString kSettingsTestGroup = QStringLiteral("CrossTrack");

enum : int {
    kAxes = 1,
    kPointSize = 10,
    kMaxKeel = 26,
    kScaleMax = 14,
    kUnits = 8,
    kFg = 28,
    kBg = 29
};

// The row order is id, file key, type, load default, page default, page group, subgroup, label,
// then range or choices. MaxDepthKeel (1000 against 0) and BackgroundAC (0 against 0xFF000000)
// carry two different defaults, so a test can tell which one was taken.
std::vector<SPingDispSettingDef> testTable()
{
    using S = SDisplaySetting;
    constexpr int Bool = S::kBool, Integer = S::kInt, Double = S::kDouble, Choice = S::kEnum,
                  Colour = S::kColor;
    return {
        {kAxes, "Axes", Bool, true, {}, "Show/Hide", {}, "Axes", {}},
        {kUnits,
         "AcrossUnits",
         Choice,
         1,
         {},
         "General",
         {},
         "Across Track Units",
         QStringLiteral("Beams;Meters")},
        {kPointSize, "PointSize", Integer, 3, {}, "General", {}, "Point Size", QVariantList{1, 10}},
        {kMaxKeel,
         "MaxDepthKeel",
         Integer,
         1000,
         0,
         "General",
         {},
         "Max Depth Below Keel",
         QVariantList{0, 12000}},
        {kScaleMax,
         "ScaleMaxDepth",
         Double,
         12000.0,
         {},
         "Scaling",
         "Depth",
         "Max (m)",
         QVariantList{0.0, 12000.0}},
        {kFg, "ForegroundAC", Colour, 0xFFD8D8D8u, {}, "Display Colours", {}, "Foreground", {}},
        {kBg, "BackgroundAC", Colour, 0u, 0xFF000000u, "Display Colours", {}, "Background", {}},
    };
}

class PingDispSettingsTest : public ::testing::Test
{
protected:
    // The folder comes first because opening a file for writing does not create missing folders.
    // The file name is set before the removal so that the path removed is this suite's own.
    void SetUp() override
    {
        QDir().mkpath(platform::getProgramDataDir());
        CGfxDockWidget::setDisplaySettingsFileName(QStringLiteral("pingdisp.ini"));
        QFile::remove(pingDispFilePath());
    }
    void TearDown() override { QFile::remove(pingDispFilePath()); }

    // Replaces the whole file with one group holding the given keys. The ASSERT leaves only this
    // helper on failure, not the calling test.
    void writeFile(const QMap<QString, QString> &mapValues)
    {
        QFile oFile(pingDispFilePath());
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
        QByteArray oText = "[CrossTrack]\n";
        for (auto it = mapValues.cbegin(); it != mapValues.cend(); ++it)
            oText += it.key().toUtf8() + "=" + it.value().toUtf8() + "\n";
        oFile.write(oText);
    }
    // A file that is missing or cannot be opened gives the same empty array as an empty file.
    QByteArray fileBytes() const
    {
        QFile oFile(pingDispFilePath());
        return oFile.open(QIODevice::ReadOnly) ? oFile.readAll() : QByteArray();
    }
    // A settings object with its page built, as a dock has it after construction.
    void build()
    {
        m_poSettings
            = std::make_unique<CPingDispSettings>(kDisplayId, kSettingsTestGroup, testTable());
        // Loading comes before fillPage, because the editors are to show the values in the saved
        // map. The page gets pointers to both maps of the settings object, so that object has to
        // exist first.
        m_poSettings->loadSettings();
        m_poPage = std::make_unique<CPingOpt2Dlg>(nullptr, &m_poSettings->settingEditors(),
                                                  &m_poSettings->savedSettings());
        m_poSettings->fillPage(*m_poPage);
    }
    // Needs build() first. The lookup goes through the settings object's map, so it also checks
    // that fillPage registered the property there.
    CProperty *editor(int nId) const
    {
        return m_poSettings->settingEditors().value(SDisplaySettingKey{kDisplayId, nId}).poProperty;
    }

    // Declared before the page, which points into its maps: members are destroyed in reverse
    // order, so the page goes first.
    std::unique_ptr<CPingDispSettings> m_poSettings;
    std::unique_ptr<CPingOpt2Dlg> m_poPage;
};

// Where the page default of a row differs from its load default, the page shows what the
// display uses, so that neither Apply nor a save changes the display behind the surveyor.
TEST_F(PingDispSettingsTest, MissingFileGivesLoadDefaultsInTheMapAndOnThePageAndNoFile)
{
    build();
    EXPECT_EQ(m_poSettings->saved(kAxes).toBool(), true);
    EXPECT_EQ(m_poSettings->saved(kMaxKeel).toInt(), 1000);
    EXPECT_EQ(m_poSettings->saved(kBg).toUInt(), 0u);
    // The page default of this row is 0, so 1000 can only come from the loaded value.
    EXPECT_EQ(editor(kMaxKeel)->value().toInt(), 1000);
    // The map holds plain 0, whose alpha is zero, while the editor holds the same black with full
    // alpha.
    EXPECT_EQ(editor(kBg)->value().value<QColor>().rgba(), 0xFF000000u);
    EXPECT_EQ(editor(kFg)->value().value<QColor>().rgba(), 0xFFD8D8D8u);
    EXPECT_FALSE(QFile::exists(pingDispFilePath()));
}

TEST_F(PingDispSettingsTest, FileValuesConvertAsTheSettingsTypesSay)
{
    struct SCase {
        const char *szName;
        QString strKey;
        QString strText;
        int nId;
        QVariant vExpected; // compared after the setting's own conversion
    };
    // Numbers outside a range are clamped: PointSize "abc" reads as 0 and becomes 1, not the
    // default 3. Choices outside the list and non-finite numbers go back to the load default
    // instead: "-inf" gives 12000 and not the bottom 0, and the integer "inf" gives 1000 and not
    // the top 12000. Colours are stored as unsigned decimals, 4292401368 being 0xFFD8D8D8.
    const SCase aCases[] = {
        {"bool text", "Axes", "false", kAxes, false},
        {"bool true", "Axes", "true", kAxes, true},
        {"integer bad text reads 0, brought up to the range's 1", "PointSize", "abc", kPointSize,
         1},
        {"integer above the range takes its top", "PointSize", "20000000", kPointSize, 10},
        {"integer below the range takes its bottom", "PointSize", "-5", kPointSize, 1},
        {"integer past an int takes the top", "PointSize", "99999999999", kPointSize, 10},
        {"integer with a fraction is rounded", "PointSize", "4.6", kPointSize, 5},
        {"integer in range", "PointSize", "7", kPointSize, 7},
        {"double above the range takes its top", "ScaleMaxDepth", "1e30", kScaleMax, 12000.0},
        {"double below the range takes its bottom", "ScaleMaxDepth", "-3", kScaleMax, 0.0},
        {"choice beyond the list keeps default", "AcrossUnits", "7", kUnits, 1},
        {"choice below the list keeps default", "AcrossUnits", "-1", kUnits, 1},
        {"choice in the list", "AcrossUnits", "0", kUnits, 0},
        {"colour decimal", "ForegroundAC", "4292401368", kFg, 0xFFD8D8D8u},
        {"colour bad text reads 0", "ForegroundAC", "red", kFg, 0u},
        {"double nan keeps default", "ScaleMaxDepth", "nan", kScaleMax, 12000.0},
        {"double inf keeps default", "ScaleMaxDepth", "inf", kScaleMax, 12000.0},
        {"double -inf keeps default", "ScaleMaxDepth", "-inf", kScaleMax, 12000.0},
        {"integer inf keeps default", "MaxDepthKeel", "inf", kMaxKeel, 1000},
        {"double plain", "ScaleMaxDepth", "250.5", kScaleMax, 250.5},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        writeFile({{oCase.strKey, oCase.strText}});
        // A new object for each row, so that no value loaded for an earlier row can pass for this
        // one's.
        CPingDispSettings oSettings(kDisplayId, kSettingsTestGroup, testTable());
        oSettings.loadSettings();
        const QVariant vValue = oSettings.saved(oCase.nId);
        // The type of the expected literal picks the comparison, so a new row needs the right one:
        // 0u for a colour, 12000.0 for a double. Colours are compared unsigned because 0xFFD8D8D8
        // does not fit in an int; int literals take the default branch.
        switch (oCase.vExpected.userType()) {
        case QMetaType::Bool:
            EXPECT_EQ(vValue.toBool(), oCase.vExpected.toBool());
            break;
        case QMetaType::UInt:
            EXPECT_EQ(vValue.toUInt(), oCase.vExpected.toUInt());
            break;
        case QMetaType::Double:
            EXPECT_DOUBLE_EQ(vValue.toDouble(), oCase.vExpected.toDouble());
            break;
        default:
            EXPECT_EQ(vValue.toInt(), oCase.vExpected.toInt());
        }
    }
}

TEST_F(PingDispSettingsTest, ApplyFillsTheMapNotTheFileAndCancelReturnsTheLastApply)
{
    // A value other than the load default 3, in a file that exists, so that the byte comparison
    // below would notice a write by Apply.
    writeFile({{"PointSize", "4"}});
    const QByteArray oBefore = fileBytes();
    build();
    editor(kPointSize)->setValue(5);
    // False stops at the map; true, as in the save tests, goes on to the file.
    m_poSettings->saveSettings(false);
    editor(kPointSize)->setValue(7);
    m_poSettings->saveSettings(false);
    EXPECT_EQ(m_poSettings->saved(kPointSize).toInt(), 7);
    EXPECT_EQ(fileBytes(), oBefore);

    // The 9 is never applied. Going back to 7 rules out both the value from the file, 4, and the
    // first Apply, 5.
    editor(kPointSize)->setValue(9);
    m_poSettings->revertSettings();
    EXPECT_EQ(editor(kPointSize)->value().toInt(), 7);
}

TEST_F(PingDispSettingsTest, SaveWritesOnlyThePagesSettingsInTheirEncodings)
{
    build();
    m_poSettings->setSavedSetting(99, 42); // in the map, never on the page
    // QColor takes full alpha when none is given, so the file is to hold 0xFF123456 as a decimal,
    // 4279383126.
    editor(kFg)->setValue(QColor(0x12, 0x34, 0x56));
    m_poSettings->saveSettings(true);

    QSettings oFile(pingDispFilePath(), QSettings::IniFormat);
    oFile.beginGroup(kSettingsTestGroup);
    QStringList lstKeys = oFile.childKeys();
    // Sorted so that the comparison does not depend on the order in which QSettings lists the
    // keys. Setting 99 must not add an eighth.
    lstKeys.sort();
    EXPECT_EQ(lstKeys, (QStringList{"AcrossUnits", "Axes", "BackgroundAC", "ForegroundAC",
                                    "MaxDepthKeel", "PointSize", "ScaleMaxDepth"}));
    EXPECT_EQ(oFile.value("Axes").toString(), QStringLiteral("true"));
    EXPECT_EQ(oFile.value("ForegroundAC").toString(), QString::number(0xFF123456u));
    // The load default as shown on the page, not the row's page default 0, is what a save writes.
    EXPECT_EQ(oFile.value("MaxDepthKeel").toString(), QStringLiteral("1000"));
}

TEST_F(PingDispSettingsTest, ApplyColorsPutsTheMapOnTheEditorsAsOpaqueColours)
{
    // The colour has zero alpha on purpose: 0x00102030 must reach the editor as 0xFF102030.
    writeFile({{"BackgroundAC", QString::number(0x00102030u)}, {"PointSize", "6"}});
    build();
    // Changes the map behind the page, whose editor was filled with 6. The 2 found below shows
    // that applyColors carries over numbers as well as colours.
    m_poSettings->setSavedSetting(kPointSize, 2);
    m_poSettings->applyColors();
    EXPECT_EQ(editor(kBg)->value().value<QColor>().rgba(), 0xFF102030u);
    EXPECT_EQ(editor(kPointSize)->value().toInt(), 2);
}

TEST_F(PingDispSettingsTest, RebuiltPageListsOnlyItsOwnSettings)
{
    build();
    const int nEditors = m_poSettings->settingEditors().size();
    // The entries point at properties of the old page, which is destroyed by the assignment below,
    // so they have to be dropped before the new page is filled.
    m_poSettings->forgetPage();
    m_poPage = std::make_unique<CPingOpt2Dlg>(nullptr, &m_poSettings->settingEditors(),
                                              &m_poSettings->savedSettings());
    m_poSettings->fillPage(*m_poPage);
    EXPECT_EQ(m_poSettings->settingEditors().size(), nEditors);
    EXPECT_EQ(nEditors, 7);
    // The count alone would also fit seven stale entries; the manager shows that each property
    // belongs to the new page.
    for (const SDisplaySetting &rSetting : m_poSettings->settingEditors())
        EXPECT_EQ(rSetting.poProperty->manager(), m_poPage->propertyManager());
}

// A save on a disk that fills up writes the page's values whole or leaves the old file.
TEST_F(PingDispSettingsTest, SaveOnAFullDiskKeepsTheOldFileOrWritesTheNewOneWhole)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    // From here the data folder is looked up on the small disk, so it has to be made again there:
    // SetUp made the one at the usual place. Being declared after oDisk, this object is destroyed
    // before it.
    const vdsxtest::CScopedEnv oData("ProgramData", oDisk.path());
    QDir().mkpath(platform::getProgramDataDir());
    build();
    // Two different colours, so that the bytes on disk tell the old save from the new one.
    const auto colourOf
        = [](bool bNew) { return bNew ? QColor(0x12, 0x34, 0x56) : QColor(0x65, 0x43, 0x21); };
    vdsxtest::expectWholeOrOldOnFullDisk(
        oDisk,
        {{"display settings", pingDispFilePath(),
          [&](bool bNew) {
              editor(kFg)->setValue(colourOf(bNew));
              return m_poSettings->saveSettings(true);
          },
          [&](const QByteArray &oBytes) {
              // The new colour without a PointSize entry does not count as a whole file.
              return oBytes.contains("ForegroundAC=" + QByteArray::number(colourOf(true).rgba()))
                     && oBytes.contains("PointSize=");
          }}});
}

// The file read at start against what may stand in its place: the load defaults, at once.
TEST_F(PingDispSettingsTest, LoadNeverBlocksAndRefusesWhatIsNoSettingsFile)
{
    // The size passed is one byte above the limit for settings files, the smallest that is too
    // large.
    for (const vdsxtest::SBadInput &oInput :
         vdsxtest::badInputs(CRegularFile::kMaxSettingsBytes + 1)) {
        SCOPED_TRACE(oInput.pszName);
        // What the previous round put at this path has to go before the next input is made there.
        QFile::remove(pingDispFilePath());
        // The 77 is within the range and differs from the default 1000, so a value taken from the
        // text would show up below.
        ASSERT_TRUE(oInput.fnMake(pingDispFilePath(), "[CrossTrack]\nMaxDepthKeel=77\n"));
        EXPECT_TRUE(vdsxtest::finishesWithoutBlocking(pingDispFilePath(), [&] { build(); }));
        // Refused, empty, cut before the value or garbled: the default, never a value made
        // up of garble.
        EXPECT_EQ(m_poSettings->saved(kMaxKeel).toInt(), 1000);
        // A character device is not a regular file to QFileInfo, although it can be opened and
        // read without end.
        EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/zero")).isFile());
    }
}

TEST(PingDispFileName, StartFallsBackToDefaultAndLayoutsGiveTheirBaseName)
{
    QDir().mkpath(platform::getProgramDataDir());
    const QString strExisting = QStringLiteral("survey_ping.ini");
    QFile oFile(QDir(platform::getProgramDataDir()).filePath(strExisting));
    // An empty file will do, since the fallback depends on whether the file exists.
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
    oFile.close();
    EXPECT_EQ(startPingDispFile(strExisting), strExisting);
    EXPECT_EQ(startPingDispFile(QStringLiteral("absent_ping.ini")),
              QStringLiteral("default_ping.ini"));
    EXPECT_EQ(startPingDispFile(QString()), QStringLiteral("default_ping.ini"));
    // The folder and everything from the first dot on are dropped, so "harbour.v2" becomes
    // "harbour" before "_ping.ini" is added.
    EXPECT_EQ(layoutPingDispFile(QStringLiteral("/x/y/harbour.v2.layout")),
              QStringLiteral("harbour_ping.ini"));
    EXPECT_EQ(layoutPingDispFile(QStringLiteral("deep")), QStringLiteral("deep_ping.ini"));
    QFile::remove(oFile.fileName());
}

TEST(PingDockRules, ClickSlackTitleOffsetAndPaletteSchemes)
{
    struct SClick {
        const char *szName;
        QPoint oRelease;
        bool bClick;
    };
    const QPoint oPress(100, 100);
    // The slack is two pixels on each axis taken separately: (102, 98) is off by two on both and
    // still a click, while three on one axis is not.
    for (const SClick &oCase :
         {SClick{"same", {100, 100}, true}, SClick{"2,2", {102, 98}, true},
          SClick{"3 in x", {103, 100}, false}, SClick{"3 in y", {100, 97}, false}}) {
        SCOPED_TRACE(oCase.szName);
        EXPECT_EQ(isDockClick(oPress, oCase.oRelease), oCase.bClick);
    }
    // The offset is taken from y alone: 40 - 17 = 23, and x stays 5.
    g_nDockTitleOffset = 17;
    EXPECT_EQ(dockToDisplayPos(QPoint(5, 40)), QPoint(5, 23));
    // The offset is a global that outlives this test, so it is set back for those that follow.
    g_nDockTitleOffset = 0;

    // Of the modes tried here, 1 alone has a scheme of its own; 0, 3 and 7 give code 0 at full
    // brightness.
    for (int nMode : {0, 3, 7}) {
        SCOPED_TRACE(nMode);
        EXPECT_EQ(paletteScheme(nMode).nCode, 0);
        EXPECT_FLOAT_EQ(paletteScheme(nMode).fBrightness, 1.0f);
    }
    EXPECT_EQ(paletteScheme(1).nCode, 3);
    EXPECT_FLOAT_EQ(paletteScheme(1).fBrightness, 0.5f);
}

} // namespace
