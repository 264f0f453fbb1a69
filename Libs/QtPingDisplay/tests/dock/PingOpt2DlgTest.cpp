// The settings page on its own: what it registers, what it clamps and what its buttons do.
#include "QtPingDisplay/PingOpt2Dlg.h"

#include "PropertyBrowser/Property.h"
#include "PropertyBrowser/PropertyBrowser.h"

#include <QColor>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The page gets the addresses of both maps when it is built, so the maps are declared before it:
// they then exist first and are destroyed last. Googletest builds a new fixture for each test, so
// the maps and the page start empty.
class PingOpt2DlgTest : public ::testing::Test
{
protected:
    // The property of the new setting.
    CProperty *add(CProperty *poParent, int nKind, int nId, const QVariant &vValue,
                   const QVariant &vRange = QVariant())
    {
        // Setting the changed flag here lets the duplicate-key test see that the page does not
        // carry it into the editor map.
        SDisplaySetting oSetting;
        oSetting.nKind = nKind;
        oSetting.strKey = QStringLiteral("K%1").arg(nId);
        oSetting.vValue = vValue;
        oSetting.bChanged = true;
        return m_oPage.addSetting(poParent, QStringLiteral("L%1").arg(nId), oSetting,
                                  SDisplaySettingKey{2, nId}, vRange);
    }
    CProperty *addHeading(CProperty *poParent, const QString &strName)
    {
        // A heading goes through the same call as a setting and differs only by its kind. It gets
        // id 0, which no setting in these tests uses, so a heading wrongly entered in the map
        // would show up under that key.
        SDisplaySetting oHeading;
        oHeading.nKind = kSubgroupKind;
        return m_oPage.addSetting(poParent, strName, oHeading, SDisplaySettingKey{2, 0});
    }

    TSettingEditorMap m_mapEditors;
    TSavedSettingsMap m_mapSaved;
    CPingOpt2Dlg m_oPage{nullptr, &m_mapEditors, &m_mapSaved};
};

TEST_F(PingOpt2DlgTest, FormHasItsNamesAndStartsHidden)
{
    EXPECT_EQ(m_oPage.objectName(), QStringLiteral("m_Dock"));
    EXPECT_FALSE(m_oPage.isVisible());
    EXPECT_NE(m_oPage.findChild<QWidget *>(QStringLiteral("m_ScrollArea")), nullptr);
    // The flag sets are compared as whole numbers, so an area or feature too many fails just as
    // one missing does.
    EXPECT_EQ(int(m_oPage.allowedAreas()), 11);
    EXPECT_EQ(int(m_oPage.features()), 7);
}

TEST_F(PingOpt2DlgTest, ApplyKeepsThePageOpenCancelHidesItEachSignalsOnce)
{
    QSignalSpy oApply(&m_oPage, &CPingOpt2Dlg::applyClicked);
    QSignalSpy oCancel(&m_oPage, &CPingOpt2Dlg::cancelClicked);
    // The form starts hidden, so without this the later visibility checks would say nothing about
    // the buttons.
    m_oPage.show();
    m_oPage.buttonBox()->button(QDialogButtonBox::Apply)->click();
    EXPECT_EQ(oApply.count(), 1);
    EXPECT_EQ(oCancel.count(), 0);
    EXPECT_TRUE(m_oPage.isVisible());

    bool bVisibleWhileCancelling = false;
    // The slot runs inside the click, at the moment of the signal, and so records whether the page
    // was still on screen then. A page that hid first and signalled afterwards would leave the
    // flag false.
    QObject::connect(&m_oPage, &CPingOpt2Dlg::cancelClicked,
                     [&] { bVisibleWhileCancelling = m_oPage.isVisible(); });
    m_oPage.buttonBox()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(oApply.count(), 1);
    EXPECT_EQ(oCancel.count(), 1);
    EXPECT_TRUE(bVisibleWhileCancelling);
    EXPECT_FALSE(m_oPage.isVisible());
}

TEST_F(PingOpt2DlgTest, DuplicateKeyKeepsTheSecondInTheMapAndBothOnThePage)
{
    CProperty *poGroup = m_oPage.addGroup(QStringLiteral("General"));
    add(poGroup, SDisplaySetting::kBool, 1, true);
    CProperty *poSecond = add(poGroup, SDisplaySetting::kBool, 1, false);
    // Both settings have the key {2, 1}. The second replaces the first in the map, so the map has
    // one entry while the group keeps two properties.
    EXPECT_EQ(m_mapEditors.size(), 1);
    EXPECT_EQ(m_mapEditors.value(SDisplaySettingKey{2, 1}).poProperty, poSecond);
    // The setting went in with its changed flag set, yet its editor entry starts unchanged.
    EXPECT_FALSE(m_mapEditors.value(SDisplaySettingKey{2, 1}).bChanged);
    EXPECT_EQ(poGroup->subProperties().size(), 2);
}

TEST_F(PingOpt2DlgTest, SubgroupHeadingsParentTheirSettingsButAreNeverMapped)
{
    CProperty *poGroup = m_oPage.addGroup(QStringLiteral("Scaling"));
    CProperty *poSub = addHeading(poGroup, QStringLiteral("Depth"));
    add(poSub, SDisplaySetting::kDouble, 13, 5.0, QVariantList{0.0, 12000.0});
    EXPECT_EQ(m_mapEditors.size(), 1);
    EXPECT_FALSE(m_mapEditors.contains(SDisplaySettingKey{2, 0}));
    ASSERT_EQ(poSub->subProperties().size(), 1);
    // The setting hangs under the heading alone. If it were also added to the group, this list
    // would have two entries.
    EXPECT_EQ(poGroup->subProperties(), QList<CProperty *>{poSub});
}

TEST_F(PingOpt2DlgTest, RangesAndChoicesBringStoredValuesIntoTheEditor)
{
    struct SCase {
        const char *szName;
        int nKind;
        QVariant vValue;
        QVariant vRange;
        QVariant vShown;
    };
    // Numbers are clamped to the nearer bound, so 1000 in 0 to 500 becomes 500 and -4 in 1 to 10
    // becomes 1. A choice is not clamped: index 5 or -1 in a list of two falls back to index 0,
    // not to the nearest entry. A text setting shows the range argument and ignores its own value.
    const SCase aCases[] = {
        {"int above range", SDisplaySetting::kInt, 1000, QVariantList{0, 500}, 500},
        {"int below range", SDisplaySetting::kInt, -4, QVariantList{1, 10}, 1},
        {"int inside", SDisplaySetting::kInt, 7, QVariantList{1, 10}, 7},
        {"double above", SDisplaySetting::kDouble, 200.0, QVariantList{-100.0, 100.0}, 100.0},
        {"choice in list", SDisplaySetting::kEnum, 2, QStringLiteral("Auto;Fixed;Fixed Delta"), 2},
        {"choice beyond list", SDisplaySetting::kEnum, 5, QStringLiteral("Auto;Fixed"), 0},
        {"choice negative", SDisplaySetting::kEnum, -1, QStringLiteral("Auto;Fixed"), 0},
        {"text shows the argument", SDisplaySetting::kText, QStringLiteral("ignored"),
         QStringLiteral("shown"), QStringLiteral("shown")},
    };
    CProperty *poGroup = m_oPage.addGroup(QStringLiteral("G"));
    int nId = 1;
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        CProperty *poProperty = add(poGroup, oCase.nKind, nId++, oCase.vValue, oCase.vRange);
        // Comparing as text lets one line check whole numbers, doubles and strings alike.
        EXPECT_EQ(poProperty->value().toString(), oCase.vShown.toString());
    }
    // The colour is stored as one number with alpha in the top byte, then red 11, green 22 and
    // blue 33, and must come back unchanged from the editor's QColor. The id is the next one free
    // after the loop, 9.
    CProperty *poColour = add(poGroup, SDisplaySetting::kColor, nId, 0xFF112233u);
    EXPECT_EQ(poColour->value().value<QColor>().rgba(), 0xFF112233u);
}

TEST_F(PingOpt2DlgTest, CollapseAllClosesEveryLevelAndExpandOpensOne)
{
    CProperty *poFirst = m_oPage.addGroup(QStringLiteral("A"));
    CProperty *poSecond = m_oPage.addGroup(QStringLiteral("B"));
    CProperty *poSub = addHeading(poSecond, QStringLiteral("S"));
    add(poSub, SDisplaySetting::kBool, 1, true);
    add(poFirst, SDisplaySetting::kBool, 2, true);
    CPropertyBrowser *poBrowser = m_oPage.browser();
    // Everything is opened first, so that a closed item afterwards is the work of collapseAll and
    // not just its initial state.
    for (CProperty *poProperty : {poFirst, poSecond, poSub})
        poBrowser->setExpanded(poBrowser->items(poProperty).value(0), true);

    m_oPage.collapseAll();
    m_oPage.expandProperty(poFirst);
    EXPECT_TRUE(poBrowser->isExpanded(poBrowser->items(poFirst).value(0)));
    EXPECT_FALSE(poBrowser->isExpanded(poBrowser->items(poSecond).value(0)));
    // The heading is checked by itself because closing only the top groups would hide it while
    // leaving it open inside.
    EXPECT_FALSE(poBrowser->isExpanded(poBrowser->items(poSub).value(0)));
}

} // namespace
