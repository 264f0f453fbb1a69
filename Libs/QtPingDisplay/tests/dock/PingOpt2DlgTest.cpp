// The settings page on its own: what it registers, what it clamps and what its buttons do.
#include "QtPingDisplay/PingOpt2Dlg.h"

#include "PropertyBrowser/Property.h"
#include "PropertyBrowser/PropertyBrowser.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class PingOpt2DlgTest : public ::testing::Test
{
protected:
    SDisplaySetting *add(CProperty *poParent, int nKind, int nId, const QVariant &vValue,
                         const QVariant &vRange = QVariant())
    {
        SDisplaySetting *poSetting = m_oPage.newSetting(nKind, QStringLiteral("K%1").arg(nId));
        poSetting->vValue = vValue;
        poSetting->nFlag = 5;
        m_oPage.addSetting(poParent, QStringLiteral("L%1").arg(nId), poSetting,
                           TDisplaySettingKey(2, nId), vRange);
        return poSetting;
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
    EXPECT_EQ(int(m_oPage.allowedAreas()), 11);
    EXPECT_EQ(int(m_oPage.features()), 7);
}

TEST_F(PingOpt2DlgTest, ApplyKeepsThePageOpenCancelHidesItEachSignalsOnce)
{
    QSignalSpy oApply(&m_oPage, &CPingOpt2Dlg::applyClicked);
    QSignalSpy oCancel(&m_oPage, &CPingOpt2Dlg::cancelClicked);
    m_oPage.show();
    m_oPage.buttonBox()->button(QDialogButtonBox::Apply)->click();
    EXPECT_EQ(oApply.count(), 1);
    EXPECT_EQ(oCancel.count(), 0);
    EXPECT_TRUE(m_oPage.isVisible());

    bool bVisibleWhileCancelling = false;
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
    SDisplaySetting *poFirst = add(poGroup, SDisplaySetting::Bool, 1, true);
    SDisplaySetting *poSecond = add(poGroup, SDisplaySetting::Bool, 1, false);
    EXPECT_EQ(m_mapEditors.size(), 1);
    EXPECT_EQ(m_mapEditors.value(TDisplaySettingKey(2, 1)), poSecond);
    EXPECT_EQ(poGroup->subProperties().size(), 2);
    EXPECT_EQ(poFirst->nFlag, 0);
}

TEST_F(PingOpt2DlgTest, SubgroupHeadingsParentTheirSettingsButAreNeverMapped)
{
    CProperty *poGroup = m_oPage.addGroup(QStringLiteral("Scaling"));
    SDisplaySetting *poHeading = m_oPage.newSetting(SDisplaySetting::Subgroup, QString());
    CProperty *poSub
        = m_oPage.addSetting(poGroup, QStringLiteral("Depth"), poHeading, TDisplaySettingKey(2, 0));
    add(poSub, SDisplaySetting::Double, 13, 5.0, QVariantList{0.0, 12000.0});
    EXPECT_EQ(m_mapEditors.size(), 1);
    EXPECT_FALSE(m_mapEditors.contains(TDisplaySettingKey(2, 0)));
    ASSERT_EQ(poSub->subProperties().size(), 1);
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
    const SCase aCases[] = {
        {"int above range", SDisplaySetting::Integer, 1000, QVariantList{0, 500}, 500},
        {"int below range", SDisplaySetting::Integer, -4, QVariantList{1, 10}, 1},
        {"int inside", SDisplaySetting::Integer, 7, QVariantList{1, 10}, 7},
        {"double above", SDisplaySetting::Double, 200.0, QVariantList{-100.0, 100.0}, 100.0},
        {"choice in list", SDisplaySetting::Choice, 2, QStringLiteral("Auto;Fixed;Fixed Delta"), 2},
        {"choice beyond list", SDisplaySetting::Choice, 5, QStringLiteral("Auto;Fixed"), 0},
        {"choice negative", SDisplaySetting::Choice, -1, QStringLiteral("Auto;Fixed"), 0},
        {"text shows the argument", SDisplaySetting::Text, QStringLiteral("ignored"),
         QStringLiteral("shown"), QStringLiteral("shown")},
    };
    CProperty *poGroup = m_oPage.addGroup(QStringLiteral("G"));
    int nId = 1;
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        SDisplaySetting *poSetting = add(poGroup, oCase.nKind, nId++, oCase.vValue, oCase.vRange);
        EXPECT_EQ(poSetting->poProperty->value().toString(), oCase.vShown.toString());
    }
    SDisplaySetting *poColour = add(poGroup, SDisplaySetting::Colour, nId, 0xFF112233u);
    EXPECT_EQ(poColour->poProperty->value().value<QColor>().rgba(), 0xFF112233u);
}

TEST_F(PingOpt2DlgTest, CollapseAllClosesEveryLevelAndExpandOpensOne)
{
    CProperty *poFirst = m_oPage.addGroup(QStringLiteral("A"));
    CProperty *poSecond = m_oPage.addGroup(QStringLiteral("B"));
    SDisplaySetting *poHeading = m_oPage.newSetting(SDisplaySetting::Subgroup, QString());
    CProperty *poSub
        = m_oPage.addSetting(poSecond, QStringLiteral("S"), poHeading, TDisplaySettingKey(2, 0));
    add(poSub, SDisplaySetting::Bool, 1, true);
    add(poFirst, SDisplaySetting::Bool, 2, true);
    CPropertyBrowser *poBrowser = m_oPage.browser();
    for (CProperty *poProperty : {poFirst, poSecond, poSub})
        poBrowser->setExpanded(poBrowser->items(poProperty).value(0), true);

    m_oPage.collapseAll();
    m_oPage.expandProperty(poFirst);
    EXPECT_TRUE(poBrowser->isExpanded(poBrowser->items(poFirst).value(0)));
    EXPECT_FALSE(poBrowser->isExpanded(poBrowser->items(poSecond).value(0)));
    EXPECT_FALSE(poBrowser->isExpanded(poBrowser->items(poSub).value(0)));
}

} // namespace
