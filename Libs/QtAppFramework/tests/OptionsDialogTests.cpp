/*
 * Works the options dialog, the preferences dialog and the control pane as a user would, by
 * selecting pages, editing rows and clicking buttons, and then looks at what the settings groups
 * had written. Pages are added as nodes and the container is activated before it is used. The two
 * dialogs hold edits back until a button is pressed, whereas the pane writes each edit straight
 * away. The groups record their writes, so the cases can tell an applied edit from a pending or
 * reverted one.
 */
#include "QtAppFramework/ControlPane.h"
#include "QtAppFramework/OptionsDialog.h"
#include "SettingsPageFixture.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

using namespace pagetest;

namespace {

// Adds a second group to those of the base fixture, so that pages of two groups can stand side by
// side. The number given to a page is the one its rows are looked up by.
class OptionsDialogTest : public SettingsPageTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first; the new group is then handed to the settings manager.
        SettingsPageTest::SetUp();
        m_poSurvey = new CAllTypesGroup(CSettingsGroup::Survey);
        CSettingsManager::instance()->addGroup(m_poSurvey);
    }
    static QString title(const SDescriptionFrame &rForm) { return rForm.m_poLabelTitle->text(); }
    CAllTypesGroup *m_poSurvey = nullptr;
};

TEST_F(OptionsDialogTest, FormHasItsNamedParts)
{
    COptionsDialog oDialog;
    EXPECT_EQ(oDialog.objectName(), QStringLiteral("m_poFormDialogOptions"));
    EXPECT_EQ(oDialog.windowTitle(), QStringLiteral("Options"));
    // The parts are looked up by object name, so renaming one breaks this check even if the dialog
    // still looks the same.
    for (const char *pszName :
         {"m_poTreeWidget", "m_poStackedWidget", "m_poFrameDescription", "m_poLabelTitle",
          "m_poLabelDescription", "m_poButtonBox", "page", "page_2"})
        EXPECT_NE(oDialog.findChild<QWidget *>(QString::fromLatin1(pszName)), nullptr) << pszName;
    EXPECT_EQ(oDialog.form().m_poButtonBox->standardButtons(),
              QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(oDialog.form().m_poStackedWidget->count(), 2);
    CControlPane oPane;
    EXPECT_EQ(oPane.objectName(), QStringLiteral("m_poFormControlPane"));
    EXPECT_EQ(oPane.form().m_poTabWidget->count(), 0) << "the form's two tabs are gone";
}

TEST_F(OptionsDialogTest, SelectingPagesShowsThemAndTheirInformation)
{
    COptionsDialog oDialog;
    auto *poFirst = new CAllTypesPage(2, QStringLiteral("Application"));
    auto *poSecond = new CAllTypesPage(1, QStringLiteral("Survey"));
    auto *poComposite = new CSettingsNodeComposite(QStringLiteral("More"));
    auto *poChildA = new CAllTypesPage(2, QStringLiteral("Child A"));
    auto *poChildB = new CAllTypesPage(1, QStringLiteral("Child B"));
    poComposite->addChild(poChildA);
    poComposite->addChild(poChildB);
    // The casts give all list entries one type; with three different pointer types the loop's list
    // could not be deduced.
    for (CSettingsNodeComponent *poNode : {static_cast<CSettingsNodeComponent *>(poFirst),
                                           static_cast<CSettingsNodeComponent *>(poSecond),
                                           static_cast<CSettingsNodeComponent *>(poComposite)}) {
        poNode->setParent(&oDialog);
        oDialog.addNode(poNode);
    }
    oDialog.activate();
    const SOptionsDialogForm &rForm = oDialog.form();
    // Activation selects the first page by itself, and with no row chosen the panel shows a
    // general title.
    EXPECT_EQ(rForm.m_poStackedWidget->currentWidget(), poFirst->widget());
    EXPECT_EQ(title(rForm), QStringLiteral("<b>General</b>"));

    QTreeWidget *poTree = rForm.m_poTreeWidget;
    // Only the three added nodes are top-level items; the composite's two pages hang below the
    // third.
    ASSERT_EQ(poTree->topLevelItemCount(), 3);
    poTree->setCurrentItem(poTree->topLevelItem(1));
    EXPECT_EQ(rForm.m_poStackedWidget->currentWidget(), poSecond->widget());
    poTree->setCurrentItem(poTree->topLevelItem(2));
    EXPECT_EQ(rForm.m_poStackedWidget->currentWidget(), poChildA->widget())
        << "a composite shows its first child";
    // A child is reached through its parent's item and shows its own page, not the composite's
    // first.
    poTree->setCurrentItem(poTree->topLevelItem(2)->child(1));
    EXPECT_EQ(rForm.m_poStackedWidget->currentWidget(), poChildB->widget());

    // A row selected on the shown page fills the panel, also on a composite's child.
    CBrowserItem *poItem
        = poChildB->browser()->items(poChildB->row(1, CPropertiesNode::TypeColor)).first();
    poChildB->browser()->setCurrentItem(poItem);
    // The panel has to listen to the browser of a nested page as well as to those of top-level
    // pages.
    EXPECT_EQ(title(rForm), QStringLiteral("<b>Row 22</b>"));
    EXPECT_EQ(rForm.m_poLabelDescription->text(), QStringLiteral("Description 22"));
}

// One dialog is opened again and again, with init before each show. Every round must start clean,
// with nothing carried over from the one before.
TEST_F(OptionsDialogTest, OkAppliesEditsAndCancelRevertsThem)
{
    COptionsDialog oDialog;
    auto *poPage = new CAllTypesPage(2, QStringLiteral("Application"));
    poPage->setParent(&oDialog);
    oDialog.addNode(poPage);
    oDialog.activate();

    oDialog.init();
    oDialog.show();
    oDialog.form().m_poButtonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(m_poGroup->m_anWrites.empty()) << "nothing edited, nothing applied";
    EXPECT_EQ(oDialog.result(), QDialog::Accepted);
    EXPECT_FALSE(oDialog.isVisible());

    oDialog.init();
    oDialog.show();
    // Two edits of different types are pending when Cancel is clicked. The number must return to 5
    // and the colour to red, in the setting and in the page's row alike, with no write to the
    // group.
    poPage->row(2, CPropertiesNode::TypeInt)->setValue(33);
    poPage->row(2, CPropertiesNode::TypeColor)->setValue(QColor(Qt::green));
    oDialog.form().m_poButtonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(oDialog.result(), QDialog::Rejected);
    EXPECT_TRUE(m_poGroup->m_anWrites.empty());
    EXPECT_EQ(setting(CPropertiesNode::TypeInt)->value(), QVariant(5));
    EXPECT_FALSE(setting(CPropertiesNode::TypeColor)->isModified());
    EXPECT_EQ(poPage->row(2, CPropertiesNode::TypeColor)->value(), QVariant(QColor(Qt::red)));

    oDialog.init();
    oDialog.show();
    poPage->row(2, CPropertiesNode::TypeInt)->setValue(34);
    oDialog.form().m_poButtonBox->button(QDialogButtonBox::Ok)->click();
    // Just the edited setting is written. The colour changed in the cancelled round does not
    // appear, so Cancel really discarded it.
    EXPECT_EQ(m_poGroup->m_anWrites, std::vector<int>{CPropertiesNode::TypeInt});
    EXPECT_EQ(m_poGroup->m_avValues[CPropertiesNode::TypeInt], QVariant(34));

    // An Apply button applies and leaves the dialog open.
    QPushButton *poApply = oDialog.form().m_poButtonBox->addButton(QDialogButtonBox::Apply);
    oDialog.init();
    oDialog.show();
    poPage->row(2, CPropertiesNode::TypeString)->setValue(QStringLiteral("applied"));
    poApply->click();
    EXPECT_EQ(m_poGroup->m_avValues[CPropertiesNode::TypeString],
              QVariant(QStringLiteral("applied")));
    EXPECT_TRUE(oDialog.isVisible());
}

TEST_F(OptionsDialogTest, PreferencesButtonsActOnlyWhileActive)
{
    CPreferencesDialog oDialog;
    auto *poPage = new CAllTypesPage(2, QStringLiteral("Application"));
    poPage->setParent(&oDialog);
    oDialog.addNode(poPage);
    // The change is made on the setting itself, so it is pending before the dialog has been
    // activated.
    setting(CPropertiesNode::TypeInt)->setValue(8);
    oDialog.show();
    oDialog.form().m_poButtonBox->button(QDialogButtonBox::Ok)->click();
    // Ok on a dialog that is not active writes nothing and leaves the change pending; the same
    // click after activate writes it.
    EXPECT_TRUE(m_poGroup->m_anWrites.empty());
    oDialog.activate();
    oDialog.show();
    oDialog.form().m_poButtonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(m_poGroup->m_anWrites, std::vector<int>{CPropertiesNode::TypeInt});
}

TEST_F(OptionsDialogTest, PaneAppliesEveryEditAtOnce)
{
    CControlPane oPane;
    auto *poPage = new CAllTypesPage(2, QStringLiteral("Application"));
    poPage->setParent(&oPane);
    oPane.addNode(poPage);
    oPane.activate();
    // No button is involved: setting the row's value is enough to write it, clear the modified
    // mark and run the group's follow-up once.
    poPage->row(2, CPropertiesNode::TypeBool)->setValue(true);
    EXPECT_EQ(m_poGroup->m_anWrites, std::vector<int>{CPropertiesNode::TypeBool});
    EXPECT_EQ(m_poGroup->m_avValues[CPropertiesNode::TypeBool], QVariant(true));
    EXPECT_FALSE(setting(CPropertiesNode::TypeBool)->isModified());
    EXPECT_EQ(m_poGroup->m_nAfterApply, 1);
}

TEST_F(OptionsDialogTest, PaneInsertsPagesInFrontAndSwitchesByName)
{
    CControlPane oPane;
    auto *poFirst = new CAllTypesPage(2, QStringLiteral("Application"));
    auto *poSecond = new CAllTypesPage(1, QStringLiteral("Geo View"));
    poFirst->setParent(&oPane);
    poSecond->setParent(&oPane);
    oPane.addNode(poFirst);
    oPane.activate();
    CBrowserItem *poRowItem
        = poFirst->browser()->items(poFirst->row(2, CPropertiesNode::TypeInt)).first();
    // Selecting a row before the second page arrives shows that the information panel works in the
    // pane too.
    poFirst->browser()->setCurrentItem(poRowItem);
    EXPECT_EQ(title(oPane.form()), QStringLiteral("<b>Row 2</b>"));
    // A new page goes to the front and pushes the earlier one to index 1. The current index stays
    // 0, so the visible page changes although no tab was chosen.
    oPane.addNode(poSecond);
    QTabWidget *poTabs = oPane.form().m_poTabWidget;
    EXPECT_EQ(poTabs->currentIndex(), 0);
    EXPECT_EQ(poTabs->widget(0), poSecond->widget())
        << "index 0 stays current and is now the new page";
    EXPECT_EQ(poTabs->tabText(1), QStringLiteral("Application"));

    QAction oToApplication;
    // The object name of the action selects the tab, so it has to equal the page's title.
    oToApplication.setObjectName(QStringLiteral("Application"));
    QAction oToNowhere;
    oToNowhere.setObjectName(QStringLiteral("Nowhere"));
    QObject::connect(&oToApplication, &QAction::triggered, &oPane, &CControlPane::setCurrentPane);
    QObject::connect(&oToNowhere, &QAction::triggered, &oPane, &CControlPane::setCurrentPane);
    // A name that matches no page leaves the current tab as it is.
    oToNowhere.trigger();
    EXPECT_EQ(poTabs->currentIndex(), 0);
    oToApplication.trigger();
    EXPECT_EQ(poTabs->currentWidget(), poFirst->widget());

    CSettingsNodeComposite oComposite(QStringLiteral("Composite"));
    // The composite is passed over, so the count stays at the two pages added before.
    oPane.addNode(&oComposite);
    EXPECT_EQ(poTabs->count(), 2) << "the pane shows no composites";
}

} // namespace
