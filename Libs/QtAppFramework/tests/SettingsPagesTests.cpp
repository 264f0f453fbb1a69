/*
 * Checks that a settings page and the settings behind it stay in step. A setting changed and
 * applied elsewhere shows up in its row without counting as an edit, while a value set in a row
 * becomes the setting's modified current value and waits for apply or cancel. Signal spies on the
 * page tell the two directions apart, and the group's list of writes shows what reached the
 * program. Rows are addressed by an id made from group and setting; the fixture's group is number
 * 2.
 */
#include "PropertyBrowser/PropertyEditors.h"
#include "PropertyBrowser/PropertyManager.h"
#include "SettingsPageFixture.h"

#include <QSignalSpy>
#include <QTreeWidget>

using namespace pagetest;

namespace {

using PropertiesPageTest = SettingsPageTest;

// Every row type starts from its setting, follows a setting changed elsewhere without that
// coming back as an edit, and hands an edit to its setting as a modified current value.
TEST_F(PropertiesPageTest, EveryRowTypeStaysInStepWithItsSettingBothWays)
{
    CAllTypesPage oPage;
    // The tests activate the page before they change settings or rows and expect the two to follow
    // each other from then on.
    oPage.activate();
    // Starts at 1 because type 0 is the heading, which shows no value.
    for (int nType = 1; nType < CPropertiesNode::TypeCount; ++nType) {
        SCOPED_TRACE(nType);
        const int nId = CAppPropertiesNode::propertyId(2, nType);
        ASSERT_NE(oPage.findProperty(nId), nullptr);
        EXPECT_TRUE(sameValue(oPage.propertyValue(nId), CAllTypesGroup::firstValue(nType)));

        QSignalSpy oEdits(&oPage, &CPropertiesNode::propertyValueChanged);
        // Applied at once, so the current and the applied value are both the second one and the
        // setting is not modified.
        m_poGroup->setValue(nType, CAllTypesGroup::secondValue(nType), true);
        EXPECT_TRUE(sameValue(oPage.propertyValue(nId), CAllTypesGroup::secondValue(nType)));
        EXPECT_EQ(oEdits.count(), 0) << "a setting shown in its row is no edit";
        EXPECT_FALSE(setting(nType)->isModified());

        // Created after the change from outside, so it counts only the edit made through the row.
        QSignalSpy oChanged(&oPage, &CSettingsNodeComponent::settingValueChanged);
        // An enumeration row takes a position, not a stored value: position 0 is "Ten" and reaches
        // the setting as 10, its first value. The other types take the value itself.
        const QVariant vRowValue
            = nType == CPropertiesNode::TypeEnum ? QVariant(0) : CAllTypesGroup::firstValue(nType);
        oPage.findProperty(nId)->setValue(vRowValue);
        EXPECT_TRUE(setting(nType)->isModified());
        EXPECT_TRUE(sameValue(setting(nType)->value(), CAllTypesGroup::firstValue(nType)));
        // The edit moves only the current value; the applied one stays at the second value until
        // an apply.
        EXPECT_TRUE(sameValue(setting(nType)->appliedValue(), CAllTypesGroup::secondValue(nType)));
        EXPECT_EQ(oChanged.count(), 1);
    }
}

TEST_F(PropertiesPageTest, EnumerationRowsMapPositionsToStoredValues)
{
    CAllTypesPage oPage;
    oPage.activate();
    CProperty *poRow = oPage.row(2, CPropertiesNode::TypeEnum);
    m_poGroup->setValue(CPropertiesNode::TypeEnum, 20, true);
    // The stored 20 is looked up in the name table and found at position 1.
    EXPECT_EQ(poRow->value().toInt(), 1);
    EXPECT_EQ(poRow->valueText(), QStringLiteral("Twenty"));

    poRow->setValue(0);
    EXPECT_EQ(setting(CPropertiesNode::TypeEnum)->value().toInt(), 10);

    m_poGroup->setValue(CPropertiesNode::TypeEnum, 30, true);
    EXPECT_EQ(poRow->value().toInt(), 0) << "30 fits no name: the row keeps its position";
    // The page works out the value from the row's position, so it answers 10 for position 0
    // although the setting now holds 30.
    EXPECT_EQ(
        oPage.propertyValue(CAppPropertiesNode::propertyId(2, CPropertiesNode::TypeEnum)).toInt(),
        10);
}

// Folding a heading is view state: the setting sharing the heading's id keeps its value.
TEST_F(PropertiesPageTest, FoldingAGroupRowWritesNothing)
{
    CAllTypesPage oPage;
    oPage.activate();
    QSignalSpy oEdits(&oPage, &CPropertiesNode::propertyValueChanged);
    QSignalSpy oChanged(&oPage, &CSettingsNodeComponent::settingValueChanged);
    // The heading has the same id as setting 0, so a fold taken for a change of value would end up
    // in that setting.
    CBrowserItem *poHeading = oPage.browser()->topLevelItems().first();
    oPage.browser()->setExpanded(poHeading, false);
    oPage.browser()->setExpanded(poHeading, true);
    oPage.collapseAll();
    EXPECT_FALSE(oPage.browser()->isExpanded(poHeading));
    EXPECT_EQ(oEdits.count(), 0);
    EXPECT_EQ(oChanged.count(), 0);
    EXPECT_FALSE(setting(0)->isModified());
    EXPECT_EQ(setting(0)->value(), QVariant(0));
    // An apply without force writes modified settings only, so an empty list confirms that folding
    // marked none.
    oPage.apply(false);
    EXPECT_TRUE(m_poGroup->m_anWrites.empty());
}

TEST_F(PropertiesPageTest, RowsNeedAnExistingGroupRowAsParent)
{
    CAllTypesPage oPage;
    // A refused row gives a null result and also leaves nothing behind, which the lookups of 40
    // and 41 below confirm.
    EXPECT_EQ(oPage.addSubProperty(2, 1, CPropertiesNode::TypeBool, 2, 40, QStringLiteral("x"),
                                   QString()),
              nullptr)
        << "the parent is a value row";
    EXPECT_EQ(oPage.addSubProperty(2, 99, CPropertiesNode::TypeBool, 2, 41, QStringLiteral("y"),
                                   QString()),
              nullptr)
        << "the parent does not exist";
    EXPECT_EQ(oPage.addProperty(23, 2, 42, QStringLiteral("z"), QString()), nullptr)
        << "unknown type code";
    EXPECT_EQ(oPage.findProperty(CAppPropertiesNode::propertyId(2, 40)), nullptr);
    EXPECT_FALSE(oPage.propertyIds().contains(CAppPropertiesNode::propertyId(2, 41)));
    // The group stands above the lower 16 bits and the setting within them: 2 * 0x10000 + 5 =
    // 0x20005.
    EXPECT_EQ(CAppPropertiesNode::propertyId(2, 5), 0x20005);
}

TEST_F(PropertiesPageTest, RowTableStartsAtTheFirstGroupRow)
{
    static const SPropertyRow s_aRows[] = {
        {CPropertiesNode::TypeBool, 2, 1, "Orphan", "Before any heading", nullptr, 0},
        {CPropertiesNode::TypeGroup, 2, 0, "General", "Heading", nullptr, 0},
        {CPropertiesNode::TypeInt, 2, 2, "Number", "Under the heading", nullptr, 0},
        {CPropertiesNode::TypeEnum, 2, 17, "Choice", "Names", g_aTenTwenty, 2},
    };
    CAppPropertiesNode oPage(QStringLiteral("Table"));
    // The rows are taken in order, each value row going under the heading before it. "Orphan" has
    // none yet and is dropped, so three of the four remain.
    oPage.addProperties(s_aRows, 4);
    // Setting 17 is 0x11, hence 0x20011 for the last row.
    EXPECT_EQ(oPage.propertyIds(), (QList<int>{0x20000, 0x20002, 0x20011}));
    ASSERT_EQ(oPage.browser()->topLevelItems().size(), 1);
    EXPECT_EQ(oPage.browser()->topLevelItems().first()->children().size(), 2);
    EXPECT_EQ(oPage.findProperty(0x20002)->statusTip(), QStringLiteral("Under the heading"));
}

TEST_F(PropertiesPageTest, CancelRestoresAppliedValuesInSettingsAndRows)
{
    CAllTypesPage oPage;
    oPage.activate();
    oPage.row(2, CPropertiesNode::TypeInt)->setValue(99);
    oPage.row(2, CPropertiesNode::TypeString)->setValue(QStringLiteral("edited"));
    // Cancelling has to reach both sides: the settings return to their applied values and the rows
    // show them again, with nothing written to the program.
    oPage.cancel();
    for (int nType : {int(CPropertiesNode::TypeInt), int(CPropertiesNode::TypeString)}) {
        SCOPED_TRACE(testing::Message() << "type " << nType);
        EXPECT_FALSE(setting(nType)->isModified());
        EXPECT_EQ(setting(nType)->value(), CAllTypesGroup::firstValue(nType));
        EXPECT_EQ(oPage.row(2, nType)->value(), CAllTypesGroup::firstValue(nType));
    }
    EXPECT_TRUE(m_poGroup->m_anWrites.empty());
}

TEST_F(PropertiesPageTest, ApplyWritesEditsAndEndsEachGroupOnce)
{
    auto *poSurvey = new CAllTypesGroup(CSettingsGroup::Survey);
    CSettingsManager::instance()->addGroup(poSurvey);
    CAllTypesPage oPage;
    // The parent and the row are addressed separately, so a setting of group 1 can stand under a
    // heading of group 2.
    oPage.addSubProperty(2, 0, CPropertiesNode::TypeInt, 1, CPropertiesNode::TypeInt,
                         QStringLiteral("Other group"), QString());
    oPage.activate();
    oPage.row(2, CPropertiesNode::TypeBool)->setValue(true);
    oPage.row(1, CPropertiesNode::TypeInt)->setValue(42);
    oPage.apply(false);
    EXPECT_EQ(m_poGroup->m_anWrites, std::vector<int>{CPropertiesNode::TypeBool});
    EXPECT_EQ(poSurvey->m_anWrites, std::vector<int>{CPropertiesNode::TypeInt});
    EXPECT_EQ(poSurvey->m_avValues[CPropertiesNode::TypeInt], QVariant(42));
    // afterApply runs once for each group touched, however many of its rows are on the page.
    EXPECT_EQ(m_poGroup->m_nAfterApply, 1);
    EXPECT_EQ(poSurvey->m_nAfterApply, 1);
    oPage.apply(true);
    // The one write of the first apply plus one for each setting of the group, setting 0 behind
    // the heading included.
    EXPECT_EQ(m_poGroup->m_anWrites.size(), size_t(CAllTypesGroup::nCount) + 1)
        << "forced: every row's setting";
}

TEST_F(PropertiesPageTest, InitReloadsRowsFromSettingsWithoutEdits)
{
    CAllTypesPage oPage;
    oPage.activate();
    // A store load sets current values without any signal; the next init shows them.
    setting(CPropertiesNode::TypeInt)->setValue(77);
    // The row still shows the first value, 5: a value set directly on the setting does not reach
    // the page by itself.
    EXPECT_EQ(oPage.row(2, CPropertiesNode::TypeInt)->value().toInt(), 5);
    QSignalSpy oEdits(&oPage, &CPropertiesNode::propertyValueChanged);
    oPage.init();
    EXPECT_EQ(oPage.row(2, CPropertiesNode::TypeInt)->value().toInt(), 77);
    EXPECT_EQ(oEdits.count(), 0);
}

TEST_F(PropertiesPageTest, RowAddedToAShowingPageStartsFromItsSetting)
{
    CAllTypesPage oPage;
    oPage.activate();
    // Set before the row is added, so that the new row can only show position 1 by reading its
    // setting; a row left at its default would show 0.
    m_poGroup->setValue(CPropertiesNode::TypeEnum, 20, true);
    QSignalSpy oEdits(&oPage, &CPropertiesNode::propertyValueChanged);
    CProperty *poLate
        = oPage.addSubProperty(2, 0, CPropertiesNode::TypeEnum, 2, CPropertiesNode::TypeEnum,
                               QStringLiteral("Depth type"), QString(), g_aTenTwenty, 2);
    ASSERT_NE(poLate, nullptr);
    EXPECT_EQ(poLate->value().toInt(), 1);
    EXPECT_EQ(oEdits.count(), 0);
    // Filling the new row must not run back into the setting, or merely adding a row would leave
    // an unsaved change.
    EXPECT_FALSE(setting(CPropertiesNode::TypeEnum)->isModified());
}

TEST_F(PropertiesPageTest, SelectedRowGivesItsInformationAndOpensItsEditor)
{
    CAllTypesPage oPage;
    oPage.browser()->show();
    oPage.activate();
    QList<QPair<QString, QString>> lstInfo;
    // The signal passes its strings by reference; the handler copies them into the list, which
    // then serves as a record of the calls.
    QObject::connect(&oPage, &CSettingsNodeComponent::settingInfo,
                     [&](QString &strTitle, QString &strDescription) {
                         lstInfo.append({strTitle, strDescription});
                     });
    // Information is given only when the widget handed in is the page's own, and with no row
    // selected the first heading is made current.
    oPage.showInfo(oPage.widget());
    ASSERT_EQ(lstInfo.size(), 1) << "no current row: the first heading becomes current";
    EXPECT_EQ(lstInfo.last().first, QStringLiteral("General"));
    EXPECT_EQ(lstInfo.last().second, QStringLiteral("Every kind of row."));

    CBrowserItem *poIntItem
        = oPage.browser()->items(oPage.row(2, CPropertiesNode::TypeInt)).first();
    // Selecting a row is enough to send its information; showInfo is not called again.
    oPage.browser()->setCurrentItem(poIntItem);
    EXPECT_EQ(lstInfo.last().first, QStringLiteral("Row 2"));
    EXPECT_EQ(lstInfo.last().second, QStringLiteral("Description 2"));
    EXPECT_NE(oPage.browser()->treeWidget()->findChild<CPropertyEditor *>(), nullptr)
        << "single-click editing";
    // The count stays at two, one entry from showInfo and one from the selection, so this call
    // added nothing.
    oPage.showInfo(nullptr);
    EXPECT_EQ(lstInfo.size(), 2) << "another page's widget is not this page";
}

} // namespace
