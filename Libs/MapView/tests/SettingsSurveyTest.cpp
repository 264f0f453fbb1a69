#include "MapView/QaSurveyManager.h"
#include "MapView/SettingsSurvey.h"

#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"

#include "MessageCapture.h"
#include "OrvidClient/MessageTypes.h"
#include "OrvidViewer/OrvidViewer.h"
#include "OrvidViewerFakes.h"
#include "StandInProcess.h"
#include "TestEnvironment.h"
#include "QtAppFramework/PersistentStore.h"
#include "QtAppFramework/SettingsManager.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QMap>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {

// A survey manager installed for the group to find, a data manager with two grids, and the
// group over them.
struct SGroupRig {
    // The grids are opened before the group is built, and nGrids of 0 serves tests that look only
    // at the group or the manager.
    explicit SGroupRig(int nGrids = 2)
    {
        // Grid state is shared between objects, so it is reset here and again in the destructor to
        // keep one test from affecting the next.
        COrvidGrid::resetSharedState();
        poManager = new CQaSurveyManager();
        CQaSurveyManager::setInstance(poManager);
        // The source captures this, so the rig has to stay where it was built while the data
        // manager is in use.
        oData.setDispatcherSource([this] { return oCapture.dispatcher(); });
        oData.setViewerSource([] { return nullptr; });
        // Lies in the temporary folder, so what is written there goes away with the rig.
        oData.setLastTiffsPath(oDir.filePath(QStringLiteral("lastTiffs.txt")));
        for (int n = 0; n < nGrids; ++n)
            oData.openSurvey(QStringLiteral("/s%1").arg(n), false, false, false,
                             QStringLiteral("zMin"));
        ptrGroup = std::make_unique<CSettingsSurvey>(
            CSettingsGroup::Survey, QStringLiteral("Survey"), nullptr, [this] { return &oData; });
    }
    ~SGroupRig()
    {
        // The group goes first, while the survey manager and the data manager it works with are
        // still in place.
        ptrGroup.reset();
        CQaSurveyManager::setInstance(nullptr);
        COrvidGrid::resetSharedState();
    }
    // Taking the variant by value gives writeValue a modifiable copy, so callers can pass
    // temporaries.
    void write(int nId, QVariant v) { ptrGroup->writeValue(nId, v); }
    // The variant starts invalid, so an id the group does not answer for comes back invalid.
    QVariant read(int nId)
    {
        QVariant v;
        ptrGroup->readValue(nId, v);
        return v;
    }
    QStringList terrainNames()
    {
        QStringList lst;
        for (const QString &s : oData.getSurveys())
            lst << oData.getSurvey(s)->terrainName();
        return lst;
    }

    // Members are destroyed in reverse order, so the capture outlives oData, whose dispatcher
    // source reaches into it, and oData outlives the group.
    orvidviewertest::CMessageCapture oCapture;
    QTemporaryDir oDir;
    COrvidDataManager oData;
    CQaSurveyManager *poManager = nullptr;
    std::unique_ptr<CSettingsSurvey> ptrGroup;
};

// Keeps settings in a map under "group/key", for example "Survey/PointsColorMap", so saving and
// loading can be tested without a file.
class CMemoryStore : public CPersistentStore
{
public:
    void setValue(const QString &strKey, const QVariant &vValue) override
    {
        m_map[m_strGroup + strKey] = vValue;
    }
    void value(const QString &strKey, QVariant &rValue) override
    {
        // A key that was never stored gives an invalid variant.
        rValue = m_map.value(m_strGroup + strKey);
    }
    // Replaces the current group instead of nesting inside it, so one level of groups is
    // supported.
    void beginGroup(const QString &strGroup) override { m_strGroup = strGroup + '/'; }
    void endGroup() override { m_strGroup.clear(); }

private:
    QMap<QString, QVariant> m_map;
    QString m_strGroup;
};

} // namespace

TEST(SettingsSurvey, GridVariableAndOperationReachEveryGrid)
{
    SGroupRig o;
    // The grids were opened with zMin; variable 2 changes the front part of the name and keeps the
    // operation, giving zVMin.
    o.write(CSettingsSurvey::GridVariable, 2);
    EXPECT_EQ(o.terrainNames(), (QStringList{"zVMin", "zVMin"}));
    // The group stores 7 and reads it back, but the grids keep their terrain.
    o.write(CSettingsSurvey::GridVariable, 7);
    EXPECT_EQ(o.terrainNames(), (QStringList{"zVMin", "zVMin"}));
    EXPECT_EQ(o.read(CSettingsSurvey::GridVariable), QVariant(7));
    // The operation replaces only the end of the name: zVMin becomes zVMedian, with the variable
    // that last took effect.
    o.write(CSettingsSurvey::GridOperation, 1);
    EXPECT_EQ(o.terrainNames(), (QStringList{"zVMedian", "zVMedian"}));
}

TEST(SettingsSurvey, TrackLineColourGoesThroughTheSurveyManager)
{
    SGroupRig o;
    o.write(CSettingsSurvey::TrackLineColor, QColor(Qt::cyan));
    // The manager holds the colour as a QRgb with alpha in the top byte, so opaque cyan is
    // 0xff00ffff.
    EXPECT_EQ(o.poManager->getTrackLineColor(), QColor(Qt::cyan).rgba());
}

TEST(SettingsSurvey, PositionSystemColoursComeFromTheSensorTable)
{
    SGroupRig o(0);
    const struct {
        int nSensor;
        QColor oExpected;
    } aCases[] = {{3, QColor(Qt::cyan)}, {9, QColor(Qt::cyan)}, {4, QColor(Qt::green)}};
    for (const auto &c : aCases) {
        // The same setting is rewritten in each round, so the colour has to follow the newest
        // sensor id. The line colour itself is never written here.
        o.write(CSettingsSurvey::PositionSystemSensorId0, c.nSensor);
        EXPECT_EQ(o.read(CSettingsSurvey::PositionSystemLineColor0).value<QColor>(), c.oExpected)
            << c.nSensor;
    }
    // For this id the variant must be left as it was, unlike the map viewer's group, which clears
    // it for an id out of range.
    QVariant v(QStringLiteral("untouched"));
    o.ptrGroup->readValue(78, v);
    EXPECT_EQ(v.toString(), "untouched");
}

TEST(SettingsSurvey, NoSurveyManagerNoStore)
{
    SGroupRig o(0);
    // Removed after the group was built, so the group has to look the manager up at the time of
    // the write. The 9 is then dropped and the read gives 2.
    CQaSurveyManager::setInstance(nullptr);
    o.write(CSettingsSurvey::TrackLineWidth, 9);
    EXPECT_EQ(o.read(CSettingsSurvey::TrackLineWidth), QVariant(2));
}

TEST(SettingsSurvey, PointColoursOfBothKindsAreStoredAndComeBack)
{
    SGroupRig o(0);
    const char *pszColour = nullptr;
    const char *pszMap = nullptr;
    o.ptrGroup->settingName(CSettingsSurvey::PointsColorMapColor, pszColour);
    o.ptrGroup->settingName(CSettingsSurvey::PointsColorMap, pszMap);
    EXPECT_STREQ(pszMap, "PointsColorMap") << "the key stored files hold";
    // With one name for both, the later save would overwrite the earlier under the same key.
    EXPECT_STRNE(pszColour, pszMap);

    CSettingsManager *poSettings = CSettingsManager::instance();
    // A second group, apart from the rig's, because saving and loading go through the settings
    // manager. The rig still matters, as it keeps a survey manager installed.
    poSettings->addGroup(new CSettingsSurvey(CSettingsGroup::Survey, QStringLiteral("Survey"),
                                             nullptr, [] { return nullptr; }));
    poSettings->setValue(CSettingsGroup::Survey, CSettingsSurvey::PointsColorMapColor,
                         QColor(Qt::darkGreen), true);
    poSettings->setValue(CSettingsGroup::Survey, CSettingsSurvey::PointsColorMap, 3, true);
    CMemoryStore oStore;
    poSettings->save(&oStore);
    // Drops the first manager, so the values read later can come only from the store.
    CSettingsManager::releaseInstance();

    poSettings = CSettingsManager::instance();
    poSettings->addGroup(new CSettingsSurvey(CSettingsGroup::Survey, QStringLiteral("Survey"),
                                             nullptr, [] { return nullptr; }));
    poSettings->load(&oStore);
    // Loading comes first, and the forced apply then hands the loaded values on before they are
    // read.
    poSettings->applyAll(true);
    QVariant vColour;
    QVariant vMap;
    poSettings->getValue(CSettingsGroup::Survey, CSettingsSurvey::PointsColorMapColor, vColour);
    poSettings->getValue(CSettingsGroup::Survey, CSettingsSurvey::PointsColorMap, vMap);
    // The values are already in local variants, and the release happens while the rig's survey
    // manager is still installed.
    CSettingsManager::releaseInstance();
    EXPECT_EQ(vColour.value<QColor>(), QColor(Qt::darkGreen));
    EXPECT_EQ(vMap.toInt(), 3);
}

namespace {

using namespace Vantrel::Vorn::Orvid;

// The materials the stand-in was given for that object, decoded.
std::vector<UpdateMaterialMessage> materialsOf(const orvidtest::CStandInProcess &oStandIn,
                                               uint64_t nId)
{
    std::vector<UpdateMaterialMessage> vec;
    for (const auto &vecBytes : oStandIn.loggedBytes(
             QString::fromStdString(UpdateMaterialMessage::s_oMetadata.strQualifiedName))) {
        Vorn::Orvid::Codec::CCompactReader oReader(vecBytes.data(), vecBytes.size());
        // The header precedes the message in the logged bytes; reading it moves the reader on to
        // where the message starts.
        Vorn::Orvid::Codec::read<MessageHeader>(oReader);
        const auto oMessage = Vorn::Orvid::Codec::read<UpdateMaterialMessage>(oReader);
        if (oMessage.Id == nId)
            vec.push_back(oMessage);
    }
    return vec;
}

} // namespace

// The survey group's highlight colour is the one the viewer gives a selected track line.
TEST(SettingsSurvey, HighlightColourIsTheSelectedTrackLinesColourInTheViewer)
{
    // Comes first because the viewer needs its pipe name, and being declared first it also
    // outlives the viewer.
    orvidtest::CStandInProcess oStandIn(VDSX_VIEWER_STAND_IN);
    orvidviewertest::CViewerWorld oWorld;
    QWidget oHost;
    auto *poLayout = new QVBoxLayout(&oHost);
    COrvidViewer oViewer(nullptr, QString::fromStdString(oStandIn.pipeName()), oWorld.parts(),
                         orvidviewertest::shortTimings());
    // The rig below is handed no viewer, so this one is installed as the instance before the
    // colour is written.
    COrvidViewer::setInstance(&oViewer);
    oViewer.setHostWidget(&oHost, poLayout);
    {
        // The rig ends before the line is highlighted, so the viewer itself must have kept the
        // colour.
        SGroupRig o(0);
        o.write(CSettingsSurvey::HightlightColor, QColor(0, 255, 255));
        EXPECT_EQ(o.read(CSettingsSurvey::HightlightColor), QVariant(QColor(0, 255, 255)));
    }
    constexpr uint64_t kLine = 4242;
    // White is passed on purpose: the cyan found below shows that the setting wins over the
    // caller's colour.
    oViewer.setLineHighlight(kLine, true, QColor(Qt::white), 2);
    // The message crosses to another process, so the test polls until the first one for this line
    // shows up in the log.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return !materialsOf(oStandIn, kLine).empty(); }));
    const auto vecMaterials = materialsOf(oStandIn, kLine);
    ASSERT_EQ(vecMaterials.size(), 1u);
    const Color &oColour = vecMaterials[0].Material.Material.DiffuseColor;
    // The message holds channels from 0 to 1, so 0, 1, 1 turns back into 0, 255, 255.
    EXPECT_EQ(QColor::fromRgbF(double(oColour.R), double(oColour.G), double(oColour.B)),
              QColor(0, 255, 255));
    // The viewer lives on this test's stack, so the instance must not point to it afterwards.
    COrvidViewer::setInstance(nullptr);
}
