/*
 * Exercises the map viewer's settings group by numeric id and checks what each write does to the
 * map view. The fixture puts a new group into the settings manager for each test, and a view is
 * registered only when a test asks for it. Writes go through the group to the view registered with
 * CRaRevAzidManager, and the recording viewer behind it notes the resulting calls as text for
 * comparison. Other tests cover writes without a view, a forced apply of the whole group, and the
 * trip through an ini file.
 */
#include "MapViewFixture.h"

#include "MapView/SettingsMapViewer.h"

#include "Platform/GuiIni.h"
#include "QtAppFramework/GeneralStore.h"
#include "QtAppFramework/Setting.h"
#include "QtAppFramework/SettingsManager.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace mapviewtest;

namespace {

class CSettingsMapViewerTest : public CMapViewTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first. The group is then added to the manager without a view, so
        // a test decides itself when one appears.
        CMapViewTest::SetUp();
        CSettingsManager::instance()->addGroup(
            new CSettingsMapViewer(CSettingsGroup::MapViewer, QStringLiteral("MapViewer")));
    }
    void TearDown() override
    {
        // The view belongs to the fixture while the manager is a singleton, so the pointer is
        // taken back before the base class tears the fixture down.
        CRaRevAzidManager::instance()->setMapView(nullptr);
        CSettingsManager::releaseInstance();
        CMapViewTest::TearDown();
    }
    CSettingsGroup *group() const
    {
        return CSettingsManager::instance()->getGroup(CSettingsGroup::MapViewer);
    }
    // Kept out of SetUp because two tests depend on writing while no view is registered.
    void registerView() { CRaRevAzidManager::instance()->setMapView(&makeView()); }
    void write(int nId, const QVariant &vValue)
    {
        // The copy gives writeValue a modifiable variant of its own, so the const values of a test
        // table stay as they are.
        QVariant v = vValue;
        group()->writeValue(nId, v);
    }
};

} // namespace

TEST_F(CSettingsMapViewerTest, EachWriteReachesItsSetterOnTheMapView)
{
    // One write and the exact calls it must cause; an empty list means that the write must reach
    // no viewer method at all.
    struct SCase {
        int nId;
        QVariant vValue;
        QStringList lstCalls;
    };
    const QColor oRed(Qt::red);
    const std::vector<SCase> vecCases = {
        {4, oRed, {QStringLiteral("setGraticuleColor(#ff0000)")}},
        {5, false, {QStringLiteral("setGraticuleVisible(false)")}},
        {6, 2, {QStringLiteral("setGraticuleFormat(2)")}},
        {15, oRed, {QStringLiteral("setBackgroundColor(#ff0000)")}},
        {17, false, {QStringLiteral("setMapsVisible(false)")}},
        {18, false, {QStringLiteral("setTailVisibility(0, true)")}},
        {18, true, {QStringLiteral("setTailVisibility(2, false)")}},
        {19, 4, {QStringLiteral("setDepthTailPointSize(4)")}},
        {20, 5000, {QStringLiteral("setDepthTailCount(5000)")}},
        {23, oRed, {}},
        {24, true, {QStringLiteral("setCogVectorLength(true, 0, 0)")}},
        {25, 5u, {QStringLiteral("setCogVectorLength(false, 5, 1)")}},
        {26, oRed, {QStringLiteral("setCogVectorColor(#ff0000)")}},
        {27, oRed, {QStringLiteral("setShipColor(#ff0000)")}},
        {28, false, {QStringLiteral("setShowTrack(false)")}},
        {29, oRed, {QStringLiteral("setRealtimeTrackColor(#ff0000)")}},
        {30, true, {QStringLiteral("setLoggingLabelVisible(true)")}},
        {31, 1, {}},
        {32, 3u, {QStringLiteral("setLightDirection(3)")}},
        {33, oRed, {QStringLiteral("setPlanColor(1, #ff0000)")}},
        {34, oRed, {QStringLiteral("setPlanColor(2, #ff0000)")}},
        {35, oRed, {QStringLiteral("setPlanColor(3, #ff0000)")}},
        {36, oRed, {QStringLiteral("setPlanColor(4, #ff0000)")}},
        {37, oRed, {QStringLiteral("setPlanColor(5, #ff0000)")}},
        {38, oRed, {QStringLiteral("setPlanColor(6, #ff0000)")}},
        {39, oRed, {QStringLiteral("setPlanColor(7, #ff0000)")}},
        {40, false, {QStringLiteral("setPlanVisible(false)")}},
        {41, false, {QStringLiteral("setMapsVisible(false)")}},
        {42, oRed, {QStringLiteral("setPlanColor(8, #ff0000)")}},
        {43, oRed, {QStringLiteral("setPlanColor(9, #ff0000)")}},
        {44, oRed, {QStringLiteral("setPlanColor(10, #ff0000)")}},
        {2, QStringLiteral("Arial"), {}},
        {45, true, {}},
        // A colour given as its name is converted.
        {27, QStringLiteral("#00ff00"), {QStringLiteral("setShipColor(#00ff00)")}},
    };
    registerView();
    for (const SCase &c : vecCases) {
        SCOPED_TRACE(c.nId);
        // Cleared before each write, so the comparison sees this case's calls and nothing left
        // from the one before.
        ptrRecord->lstCalls.clear();
        write(c.nId, c.vValue);
        EXPECT_EQ(calls(), c.lstCalls);
        QVariant vRead;
        group()->readValue(c.nId, vRead);
        // Id 45 lies past the last readable setting, so its write is checked for causing no call
        // but its value is not read back.
        if (c.nId < 45) {
            EXPECT_EQ(vRead, c.vValue);
        }
    }
}

TEST_F(CSettingsMapViewerTest, SafetyVisibilityIsEmittedOnTheView)
{
    registerView();
    // The spy has to exist before the write, as it counts only signals emitted after it was
    // connected.
    QSignalSpy oSpy(ptrView.get(), &CMapView2D::safetyCorrEnabled);
    write(22, true);
    ASSERT_EQ(oSpy.count(), 1);
    EXPECT_TRUE(oSpy.at(0).at(0).toBool());
}

TEST_F(CSettingsMapViewerTest, TailThinningGoesIntoGuiIniEvenWithoutAView)
{
    // Guards the point of the test: with a view present, the value could have reached the ini file
    // by way of it.
    ASSERT_EQ(CRaRevAzidManager::instance()->getMapView(), nullptr);
    write(21, 1);
    EXPECT_EQ(
        platform::getGuiIniValue(QStringLiteral("PARAMSETUP"), QStringLiteral("HiResTail")).toInt(),
        1);
    // A missing key would also read as 0, so the 1 is written and checked first; only then does 0
    // prove an overwrite.
    write(21, 0);
    EXPECT_EQ(
        platform::getGuiIniValue(QStringLiteral("PARAMSETUP"), QStringLiteral("HiResTail")).toInt(),
        0);
}

TEST_F(CSettingsMapViewerTest, FirstPassOnlyStoresAndAForcedApplyDeliversEverything)
{
    group()->setValue(5, false, true);
    group()->applyAll(true);
    // No view is registered yet, so the value is kept in the group and nothing may have been
    // called.
    EXPECT_TRUE(calls().isEmpty());
    registerView();
    group()->applyAll(true);
    const QStringList lstCalls = calls();
    EXPECT_TRUE(lstCalls.contains(QStringLiteral("setGraticuleVisible(false)")));
    // The test never sets this colour or the plan colour below, so both come from the group's own
    // initial values.
    EXPECT_TRUE(lstCalls.contains(QStringLiteral("setRealtimeTrackColor(#c0c0c0)")));
    EXPECT_TRUE(lstCalls.contains(QStringLiteral("setPlanColor(10, #008080)")));
    // Ascending ids: the map visibility of id 41 is applied after that of id 17.
    EXPECT_EQ(lstCalls.filter(QStringLiteral("setMapsVisible")).size(), 2);
    // One call for each id that has a call in the table of the first test: 4 to 6, 15, 17 to 20,
    // 24 to 30 and 32 to 44, which is 3 + 1 + 4 + 7 + 13 = 28.
    EXPECT_EQ(lstCalls.size(), 28);
}

TEST_F(CSettingsMapViewerTest, ReadingOutOfRangeGivesInvalidAndUnnamedIdsAreNeverStored)
{
    // Starts out valid, so a read that left the variant alone would be noticed.
    QVariant vRead = 5;
    group()->readValue(45, vRead);
    EXPECT_FALSE(vRead.isValid());
    // Starts non-null for the same reason: an id without a name has to set the pointer to null.
    const char *pszName = "x";
    group()->settingName(29, pszName);
    EXPECT_EQ(pszName, nullptr);
    group()->settingName(22, pszName);
    EXPECT_STREQ(pszName, "SafetyCountorVisibility");

    QTemporaryDir oDir;
    const QString strIni = oDir.filePath(QStringLiteral("store.ini"));
    {
        // The inner scope ends this QSettings, and its destructor writes the file before the store
        // opens it.
        QSettings oIni(strIni, QSettings::IniFormat);
        oIni.beginGroup(QStringLiteral("MapViewer"));
        oIni.setValue(QStringLiteral("ShipColor"), QColor(Qt::blue));
        oIni.endGroup();
    }
    // Red differs from the initial #c0c0c0, so finding it after the load shows that loading did
    // not touch the unnamed setting.
    write(29, QColor(Qt::red));
    CGeneralStore oStore(strIni);
    CSettingsManager::instance()->load(&oStore);
    QVariant vTrack;
    group()->readValue(29, vTrack);
    EXPECT_EQ(vTrack.value<QColor>(), QColor(Qt::red));
    QVariant vShip;
    group()->getValue(27, vShip, false);
    EXPECT_EQ(vShip.value<QColor>(), QColor(Qt::blue));
    CSettingsManager::instance()->save(&oStore);
    // Brings the saved values to disk before a separate QSettings object reads the file.
    oStore.sync();
    QSettings oBack(strIni, QSettings::IniFormat);
    const QStringList lstKeys = oBack.allKeys();
    EXPECT_TRUE(lstKeys.contains(QStringLiteral("MapViewer/ShipColor")));
    // The group prefix followed by an empty name would make a key that ends in the slash.
    for (const QString &strKey : lstKeys)
        EXPECT_FALSE(strKey.endsWith(QLatin1Char('/'))) << strKey.toStdString();
    // Counts the named settings of the group; giving a setting a name or taking one away changes
    // this number.
    EXPECT_EQ(lstKeys.filter(QStringLiteral("MapViewer/")).size(), 43);
}
