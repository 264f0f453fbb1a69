/*
 * Tests the browser, manager, factory and editors working together on real widgets. Most tests
 * create rows in the manager, add them to the browser, then change a row, an item or an editor
 * widget and check that the other sides follow. Signal spies count the value, folding and
 * current-item signals, because an unwanted extra signal matters as much as a missing one. Some
 * tests ask the factory for an editor directly and then own and delete it themselves. The last
 * ones destroy rows, managers and browsers in different orders.
 */
#include "PropertyBrowser/Property.h"
#include "PropertyBrowser/PropertyBrowser.h"
#include "PropertyBrowser/PropertyEditorFactory.h"
#include "PropertyBrowser/PropertyEditors.h"
#include "PropertyBrowser/PropertyManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QCursor>
#include <QDate>
#include <QFont>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QRect>
#include <QSignalSpy>
#include <QTest>
#include <QSizePolicy>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QAction>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QMenu>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Gives each test its own manager, factory and visible browser, already connected with each other.
class PropertyBrowserTest : public ::testing::Test
{
protected:
    PropertyBrowserTest()
    {
        m_oBrowser.setFactoryForManager(&m_oManager, &m_oFactory);
        m_oBrowser.resize(400, 300);
        m_oBrowser.show();
    }
    CProperty *group(const char *pszName)
    {
        return m_oManager.addProperty(CPropertyManager::groupTypeId(),
                                      QString::fromLatin1(pszName));
    }
    // Returns the first editor found below the tree, or null when the row opened none. With two
    // editors in the tree the result could be the wrong one, so tests open one at a time.
    CPropertyEditor *openEditor(CBrowserItem *poItem)
    {
        m_oBrowser.editItem(poItem);
        return m_oBrowser.treeWidget()->findChild<CPropertyEditor *>();
    }

    // Members are destroyed in reverse order, so the browser goes first, while the manager and
    // factory it was given still exist.
    CPropertyManager m_oManager;
    CPropertyEditorFactory m_oFactory;
    CPropertyBrowser m_oBrowser;
};

TEST_F(PropertyBrowserTest, SubRowsFollowTheirRowEverywhereItAppears)
{
    CProperty *poA = group("A");
    CProperty *poB = group("B");
    CBrowserItem *poItemA = m_oBrowser.addProperty(poA);
    m_oBrowser.addProperty(poB);
    EXPECT_EQ(m_oBrowser.addProperty(poA), nullptr) << "a row appears once at the top level";

    CProperty *poShared = m_oManager.addProperty(QMetaType::Int, QStringLiteral("shared"));
    // A row may have several parents; each place it appears in gets its own browser item, hence
    // two items for one row.
    poA->addSubProperty(poShared);
    poB->addSubProperty(poShared);
    ASSERT_EQ(m_oBrowser.items(poShared).size(), 2);
    EXPECT_EQ(poItemA->children().size(), 1);
    EXPECT_EQ(poItemA->children().first()->parent(), poItemA);

    poShared->setValue(17);
    // Item A is top-level entry 0 and B is entry 1, so the parent tells which branch to look in;
    // column 1 holds the value text. Both places must show 17.
    for (CBrowserItem *poItem : m_oBrowser.items(poShared))
        EXPECT_EQ(m_oBrowser.treeWidget()
                      ->topLevelItem(poItem->parent() == poItemA ? 0 : 1)
                      ->child(0)
                      ->text(1),
                  QStringLiteral("17"));

    // Removing the row from one parent drops that item only; the row itself lives on under B.
    poA->removeSubProperty(poShared);
    EXPECT_EQ(m_oBrowser.items(poShared).size(), 1);
    // Deleting a row outright must clear its items without any call to the browser, below a parent
    // as well as at the top level.
    delete poShared;
    EXPECT_TRUE(m_oBrowser.topLevelItems().at(1)->children().isEmpty());
    delete poB;
    EXPECT_EQ(m_oBrowser.topLevelItems(), QList<CBrowserItem *>{poItemA});
    EXPECT_EQ(m_oBrowser.treeWidget()->topLevelItemCount(), 1);
}

TEST_F(PropertyBrowserTest, InsertKeepsTheOrderAskedFor)
{
    CProperty *poA = group("A");
    CProperty *poB = group("B");
    CProperty *poC = group("C");
    m_oBrowser.addProperty(poA);
    m_oBrowser.addProperty(poC);
    // The second argument is the row to insert after: B goes behind A, so A, C becomes A, B, C.
    m_oBrowser.insertProperty(poB, poA);
    EXPECT_EQ(m_oBrowser.properties(), (QList<CProperty *>{poA, poB, poC}));
    EXPECT_EQ(m_oBrowser.treeWidget()->topLevelItem(1)->text(0), QStringLiteral("B"));
    m_oBrowser.removeProperty(poA);
    EXPECT_EQ(m_oBrowser.properties(), (QList<CProperty *>{poB, poC}));
}

TEST_F(PropertyBrowserTest, FoldingSignalsOnlyForTheOperatorsFolding)
{
    // The spies exist before any row is built, so signals sent while building would be counted
    // too.
    QSignalSpy oExpanded(&m_oBrowser, &CPropertyBrowser::expanded);
    QSignalSpy oCollapsed(&m_oBrowser, &CPropertyBrowser::collapsed);
    CProperty *poA = group("A");
    CBrowserItem *poItem = m_oBrowser.addProperty(poA);
    poA->addSubProperty(m_oManager.addProperty(QMetaType::Bool, QStringLiteral("b")));
    EXPECT_TRUE(m_oBrowser.isExpanded(poItem)) << "rows open unfolded";
    EXPECT_EQ(oExpanded.count(), 0) << "building rows folds nothing";

    // Each call changes the state, so each direction signals exactly once.
    m_oBrowser.setExpanded(poItem, false);
    m_oBrowser.setExpanded(poItem, true);
    ASSERT_EQ(oCollapsed.count(), 1);
    ASSERT_EQ(oExpanded.count(), 1);
    EXPECT_EQ(oExpanded.first().first().value<CBrowserItem *>(), poItem);
}

TEST_F(PropertyBrowserTest, CurrentItemAndLabelsReachTheTree)
{
    QSignalSpy oCurrent(&m_oBrowser, &CPropertyBrowser::currentItemChanged);
    CProperty *poRow = m_oManager.addProperty(QMetaType::QString, QStringLiteral("Name"));
    // The tip is set before the row is added and the name changed after it, which covers both the
    // first filling of the tree item and its later update.
    poRow->setStatusTip(QStringLiteral("What it is"));
    CBrowserItem *poItem = m_oBrowser.addProperty(poRow);
    m_oBrowser.setCurrentItem(poItem);
    EXPECT_EQ(m_oBrowser.currentItem(), poItem);
    ASSERT_EQ(oCurrent.count(), 1);
    EXPECT_EQ(oCurrent.first().first().value<CBrowserItem *>(), poItem);
    QTreeWidgetItem *poTreeItem = m_oBrowser.treeWidget()->topLevelItem(0);
    EXPECT_EQ(poTreeItem->statusTip(0), QStringLiteral("What it is"));
    poRow->setPropertyName(QStringLiteral("Renamed"));
    EXPECT_EQ(poTreeItem->text(0), QStringLiteral("Renamed"));
}

TEST_F(PropertyBrowserTest, GroupRowsAreShadedOnlyWhenAsked)
{
    CProperty *poA = group("A");
    // An int row has a value, so it must stay unshaded even when marking is on; only the group row
    // changes.
    CProperty *poValue = m_oManager.addProperty(QMetaType::Int);
    m_oBrowser.addProperty(poA);
    m_oBrowser.addProperty(poValue);
    QTreeWidget *poTree = m_oBrowser.treeWidget();
    EXPECT_EQ(poTree->topLevelItem(0)->background(0).style(), Qt::NoBrush);
    m_oBrowser.setPropertiesWithoutValueMarked(true);
    EXPECT_NE(poTree->topLevelItem(0)->background(0).style(), Qt::NoBrush);
    EXPECT_EQ(poTree->topLevelItem(1)->background(0).style(), Qt::NoBrush);
    m_oBrowser.setHeaderVisible(false);
    m_oBrowser.setRootIsDecorated(false);
    EXPECT_FALSE(m_oBrowser.isHeaderVisible());
    EXPECT_FALSE(poTree->rootIsDecorated());
}

TEST_F(PropertyBrowserTest, GroupAndDisabledRowsOpenNoEditor)
{
    CBrowserItem *poGroup = m_oBrowser.addProperty(group("A"));
    // A group has no value to edit, and a disabled row must not be edited; both show as a null
    // editor.
    EXPECT_EQ(openEditor(poGroup), nullptr);
    CProperty *poRow = m_oManager.addProperty(QMetaType::Int);
    poRow->setEnabled(false);
    EXPECT_EQ(openEditor(m_oBrowser.addProperty(poRow)), nullptr);
}

TEST_F(PropertyBrowserTest, OpenEditorFollowsOutsideChangesWithoutEcho)
{
    CProperty *poRow = m_oManager.addProperty(QMetaType::Int, QStringLiteral("n"));
    // Set before the editor opens, so the spin box must read its range from the row when it is
    // created.
    poRow->setAttribute(QStringLiteral("maximum"), 50);
    CPropertyEditor *poEditor = openEditor(m_oBrowser.addProperty(poRow));
    ASSERT_NE(poEditor, nullptr);
    QSpinBox *poSpin = poEditor->findChild<QSpinBox *>();
    ASSERT_NE(poSpin, nullptr);
    EXPECT_EQ(poSpin->maximum(), 50);

    QSignalSpy oValues(&m_oManager, &CPropertyManager::valueChanged);
    poRow->setValue(12);
    EXPECT_EQ(poSpin->value(), 12);
    EXPECT_EQ(oValues.count(), 1) << "showing the new value is not an edit";
    // Lowering the maximum below the stored 12 moves the value to 10, and the open spin box must
    // take over both the new range and the new value.
    poRow->setAttribute(QStringLiteral("maximum"), 10);
    EXPECT_EQ(poSpin->maximum(), 10);
    EXPECT_EQ(poSpin->value(), 10);

    // The other direction: a change made in the spin box reaches the row at once, without a
    // commit.
    poSpin->setValue(7);
    EXPECT_EQ(poRow->value().toInt(), 7);
}

TEST_F(PropertyBrowserTest, TypedTextReachesTheRowWhenTheEditorCloses)
{
    CProperty *poText = m_oManager.addProperty(QMetaType::QString, QStringLiteral("text"));
    CProperty *poOther = m_oManager.addProperty(QMetaType::Int, QStringLiteral("other"));
    CBrowserItem *poTextItem = m_oBrowser.addProperty(poText);
    CBrowserItem *poOtherItem = m_oBrowser.addProperty(poOther);
    // The text row must be current first, so that making the other row current later is a real
    // change that closes the editor.
    m_oBrowser.setCurrentItem(poTextItem);
    CPropertyEditor *poEditor = openEditor(poTextItem);
    ASSERT_NE(poEditor, nullptr);
    // Setting text by code does not count as finished editing in a QLineEdit, so the row still
    // holds its empty string until the editor closes.
    poEditor->findChild<QLineEdit *>()->setText(QStringLiteral("typed"));
    EXPECT_EQ(poText->value().toString(), QString()) << "typing alone is not yet an edit";
    m_oBrowser.setCurrentItem(poOtherItem);
    EXPECT_EQ(poText->value().toString(), QStringLiteral("typed"));
}

TEST_F(PropertyBrowserTest, TypedNumberReachesTheRowWhenTheEditorCloses)
{
    CProperty *poNumber = m_oManager.addProperty(QMetaType::Int, QStringLiteral("number"));
    // Leaves room for the typed 300.
    poNumber->setAttribute(QStringLiteral("maximum"), 3000);
    CProperty *poOther = m_oManager.addProperty(QMetaType::Bool, QStringLiteral("other"));
    CBrowserItem *poNumberItem = m_oBrowser.addProperty(poNumber);
    CBrowserItem *poOtherItem = m_oBrowser.addProperty(poOther);
    m_oBrowser.setCurrentItem(poNumberItem);
    CPropertyEditor *poEditor = openEditor(poNumberItem);
    ASSERT_NE(poEditor, nullptr);
    QSpinBox *poSpin = poEditor->findChild<QSpinBox *>();
    // Typing then replaces the number shown; otherwise the digits would be added to it.
    poSpin->selectAll();
    // Created after the setup, so only what typing and closing do is counted: nothing for 3, 30
    // and 300 on the way, then one change.
    QSignalSpy oValues(&m_oManager, &CPropertyManager::valueChanged);
    QTest::keyClicks(poSpin, QStringLiteral("300"));
    EXPECT_EQ(oValues.count(), 0) << "no value per keystroke";
    m_oBrowser.setCurrentItem(poOtherItem);
    EXPECT_EQ(poNumber->value().toInt(), 300);
    EXPECT_EQ(oValues.count(), 1);
}

// Each row type gets an editor of its own, shows the row's value and hands an edit back.
TEST_F(PropertyBrowserTest, EveryValueTypeEditsInPlace)
{
    // vShown is put into the row, fnEdit works the editor's widgets, and vEdited is what the row
    // must hold afterwards. A null fnEdit marks a type for which only an untouched commit is
    // checked.
    struct SCase {
        int nType;
        QVariant vShown;
        std::function<void(CPropertyEditor *)> fnEdit;
        QVariant vEdited;
    };
    const QFont oFont(QStringLiteral("Sans"), 11);
    // Points, sizes and rectangles are edited in double spin boxes, also for the integer types,
    // and findChildren gives them in the order x, y, width, height: index 1 of a point is y, index
    // 3 of a rectangle its height. The cursor combo box is indexed by shape value, and entry 0 of
    // a size policy box is Fixed.
    const QList<SCase> lstCases = {
        {QMetaType::Bool, true,
         [](CPropertyEditor *p) { p->findChild<QCheckBox *>()->setChecked(false); }, false},
        {QMetaType::Double, 1.5,
         [](CPropertyEditor *p) { p->findChild<QDoubleSpinBox *>()->setValue(2.25); }, 2.25},
        {QMetaType::QString, QStringLiteral("a"),
         [](CPropertyEditor *p) {
             p->findChild<QLineEdit *>()->setText(QStringLiteral("b"));
             // A text edit is only handed to the row by commit, unlike the spin boxes, check box
             // and combo boxes of the other cases.
             p->commit();
         },
         QStringLiteral("b")},
        {QMetaType::QChar, QChar('x'),
         [](CPropertyEditor *p) {
             p->findChild<QLineEdit *>()->setText(QStringLiteral("y"));
             p->commit();
         },
         QChar('y')},
        {QMetaType::QDate, QDate(2020, 1, 2),
         [](CPropertyEditor *p) { p->findChild<QDateTimeEdit *>()->setDate(QDate(2021, 3, 4)); },
         QDate(2021, 3, 4)},
        {QMetaType::QPoint, QPoint(1, 2),
         [](CPropertyEditor *p) { p->findChildren<QDoubleSpinBox *>().at(1)->setValue(9); },
         QPoint(1, 9)},
        {QMetaType::QRectF, QRectF(1, 2, 3, 4),
         [](CPropertyEditor *p) { p->findChildren<QDoubleSpinBox *>().at(3)->setValue(5.5); },
         QRectF(1, 2, 3, 5.5)},
        {QMetaType::QSize, QSize(3, 4),
         [](CPropertyEditor *p) { p->findChildren<QDoubleSpinBox *>().at(0)->setValue(8); },
         QSize(8, 4)},
        {QMetaType::QCursor, QCursor(Qt::CrossCursor),
         [](CPropertyEditor *p) { p->findChild<QComboBox *>()->setCurrentIndex(Qt::IBeamCursor); },
         QCursor(Qt::IBeamCursor)},
        {QMetaType::QColor, QColor(Qt::red),
         [](CPropertyEditor *p) {
             // Qt reads eight hex digits as alpha, red, green, blue: 80 is alpha 128 and ff is
             // blue 255.
             p->findChild<QLineEdit *>()->setText(QStringLiteral("#800000ff"));
             p->commit();
         },
         QColor(0, 0, 255, 128)},
        {QMetaType::QSizePolicy, QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred),
         [](CPropertyEditor *p) { p->findChildren<QComboBox *>().at(1)->setCurrentIndex(0); },
         QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed)},
        {QMetaType::QLocale, QLocale(QLocale::German, QLocale::Germany),
         [](CPropertyEditor *p) {
             QComboBox *poCombo = p->findChild<QComboBox *>();
             // Looks the locale up by its data, so the test does not depend on the order of the
             // entries.
             poCombo->setCurrentIndex(poCombo->findData(QStringLiteral("fr_FR")));
         },
         QLocale(QLocale::French, QLocale::France)},
        {QMetaType::QKeySequence, QKeySequence(QStringLiteral("Ctrl+A")), nullptr, QVariant()},
        {QMetaType::QFont, oFont, nullptr, QVariant()},
    };
    for (const SCase &rCase : lstCases) {
        const char *pszType = QMetaType::typeName(rCase.nType);
        CProperty *poRow = m_oManager.addProperty(rCase.nType, QString::fromLatin1(pszType));
        poRow->setValue(rCase.vShown);
        // Made without a parent and outside the browser, so the loop has to delete it.
        CPropertyEditor *poEditor
            = qobject_cast<CPropertyEditor *>(m_oFactory.createEditor(poRow, nullptr));
        ASSERT_NE(poEditor, nullptr) << pszType;
        if (rCase.fnEdit) {
            rCase.fnEdit(poEditor);
            EXPECT_EQ(poRow->value(), rCase.vEdited)
                << pszType << " got " << poRow->valueText().toStdString();
        } else {
            poEditor->commit();
            EXPECT_EQ(poRow->value(), rCase.vShown) << pszType << " opening and closing is no edit";
        }
        delete poEditor;
    }
    // Deleting an editor must also take it off the factory's count.
    EXPECT_EQ(m_oFactory.openEditorCount(), 0);
}

// Moving through rows opens and closes their editors; without an edit no row may change,
// even where the widget can only show the value rounded, clamped or defaulted.
TEST_F(PropertyBrowserTest, AnEditorClosedUntouchedWritesNothing)
{
    // A light weight is neither normal nor bold, so it would be lost if the font were rebuilt from
    // a plain bold choice.
    QFont oLight(QStringLiteral("Sans"), 11);
    oLight.setWeight(QFont::Light);
    // Each case holds a value that a write-back from the widget could alter: 0.125 shown with two
    // decimals would lose its last digit, and a null date could come back as a real one.
    const struct {
        const char *pszName;
        int nType;
        QVariant vValue;
        QVariantMap oAttributes;
    } kCases[] = {
        {"more decimals than shown",
         QMetaType::Double,
         0.125,
         {{"decimals", 2}, {"minimum", 0.0}, {"maximum", 10.0}, {"singleStep", 0.1}}},
        {"number above the range", QMetaType::Int, 500, {{"minimum", 0}, {"maximum", 100}}},
        {"invalid size", QMetaType::QSize, QSize(-1, -1), {}},
        {"null date", QMetaType::QDate, QDate(), {}},
        {"null date and time", QMetaType::QDateTime, QDateTime(), {}},
        {"light font", QMetaType::QFont, oLight, {}},
        {"cursor other than the first entry", QMetaType::QCursor, QCursor(Qt::WaitCursor), {}},
        {"locale other than the first entry",
         QMetaType::QLocale,
         QLocale(QLocale::NorwegianBokmal, QLocale::Norway),
         {}},
        {"text", QMetaType::QString, QStringLiteral("kept"), {}},
        {"colour", QMetaType::QColor, QColor(10, 20, 30, 40), {}},
    };
    // A second row to move to, which closes the editor of the row under test.
    CProperty *poOther = m_oManager.addProperty(QMetaType::Bool, QStringLiteral("other"));
    CBrowserItem *poOtherItem = m_oBrowser.addProperty(poOther);
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        CProperty *poRow = m_oManager.addProperty(oCase.nType, QString::fromLatin1(oCase.pszName));
        // The attributes go in before the value, so the value is fitted to the final range and
        // decimals.
        for (auto it = oCase.oAttributes.cbegin(); it != oCase.oAttributes.cend(); ++it)
            poRow->setAttribute(it.key(), it.value());
        poRow->setValue(oCase.vValue);
        // The reference is what the manager stored, not the case's input: 500 in a range of 0 to
        // 100 is already 100 here.
        const QVariant vStored = poRow->value();
        CBrowserItem *poItem = m_oBrowser.addProperty(poRow);
        // Made anew for each case and after setValue, so it sees only the opening and closing of
        // the editor.
        QSignalSpy oValues(&m_oManager, &CPropertyManager::valueChanged);
        m_oBrowser.setCurrentItem(poItem);
        ASSERT_NE(openEditor(poItem), nullptr);
        m_oBrowser.setCurrentItem(poOtherItem);
        // Both checks are needed: the count would reveal a value that was changed and then put
        // back, the comparison shows what is left in the row.
        EXPECT_EQ(oValues.count(), 0);
        EXPECT_EQ(poRow->value(), vStored) << poRow->valueText().toStdString();
    }

    // An edit of one part of a font leaves its other parts, the weight among them, alone.
    CProperty *poFont = m_oManager.addProperty(QMetaType::QFont, QStringLiteral("font"));
    poFont->setValue(oLight);
    CPropertyEditor *poEditor
        = qobject_cast<CPropertyEditor *>(m_oFactory.createEditor(poFont, nullptr));
    ASSERT_NE(poEditor, nullptr);
    // The second tool button is the italic one. Switching it must change the stored font in that
    // respect only.
    poEditor->findChildren<QToolButton *>().at(1)->setChecked(true);
    EXPECT_TRUE(poFont->value().value<QFont>().italic());
    EXPECT_EQ(poFont->value().value<QFont>().weight(), int(QFont::Light));
    delete poEditor;
}

TEST_F(PropertyBrowserTest, ChoiceEditorsListTheirNames)
{
    CProperty *poEnum = m_oManager.addProperty(CPropertyManager::enumTypeId());
    poEnum->setAttribute(QStringLiteral("enumNames"), QStringList{"DSX ASCII", "GeoJSON"});
    CPropertyEditor *poEditor = openEditor(m_oBrowser.addProperty(poEnum));
    ASSERT_NE(poEditor, nullptr);
    QComboBox *poCombo = poEditor->findChild<QComboBox *>();
    ASSERT_EQ(poCombo->count(), 2);
    // Choosing an entry stores its index at once, with no commit.
    poCombo->setCurrentIndex(1);
    EXPECT_EQ(poEnum->value().toInt(), 1);

    CProperty *poFlags = m_oManager.addProperty(CPropertyManager::flagTypeId());
    poFlags->setAttribute(QStringLiteral("flagNames"), QStringList{"A", "B"});
    // Taken from the factory directly, so the enumeration editor opened in the tree cannot be
    // mistaken for it.
    CPropertyEditor *poFlagsEditor
        = qobject_cast<CPropertyEditor *>(m_oFactory.createEditor(poFlags, nullptr));
    ASSERT_NE(poFlagsEditor, nullptr);
    QList<QAction *> lstActions = poFlagsEditor->findChild<QMenu *>()->actions();
    ASSERT_EQ(lstActions.size(), 2);
    // The menu has one checkable action per name. The second stands for bit 1, so the row's value
    // becomes 2.
    lstActions.at(1)->setChecked(true);
    EXPECT_EQ(poFlags->value().toInt(), 2);
    delete poFlagsEditor;
}

TEST_F(PropertyBrowserTest, AnEditorOutlivingItsRowIsInert)
{
    CProperty *poRow = m_oManager.addProperty(QMetaType::QString);
    CPropertyEditor *poEditor
        = qobject_cast<CPropertyEditor *>(m_oFactory.createEditor(poRow, nullptr));
    // The editor has to notice that its row is gone: property() turns null, and the later text,
    // commit and deletion must not touch the deleted row.
    delete poRow;
    EXPECT_EQ(poEditor->property(), nullptr);
    poEditor->findChild<QLineEdit *>()->setText(QStringLiteral("late"));
    poEditor->commit();
    delete poEditor;
}

TEST_F(PropertyBrowserTest, BrowserOutlivedByItsManagerOrTheOtherWayRound)
{
    // Created on the heap so that the test decides which of the two dies first.
    auto *poManager = new CPropertyManager;
    auto *poBrowser = new CPropertyBrowser;
    poBrowser->setFactoryForManager(poManager, &m_oFactory);
    CProperty *poA = poManager->addProperty(CPropertyManager::groupTypeId());
    poA->addSubProperty(poManager->addProperty(QMetaType::Int));
    poBrowser->addProperty(poA);
    // Deleting the manager takes its rows with it, and the browser must drop their items, nested
    // ones included, before it is deleted itself.
    delete poManager;
    EXPECT_TRUE(poBrowser->topLevelItems().isEmpty());
    delete poBrowser;

    auto *poManager2 = new CPropertyManager;
    auto *poBrowser2 = new CPropertyBrowser;
    poBrowser2->addProperty(poManager2->addProperty(QMetaType::Int));
    delete poBrowser2;
    // The row changes after its browser is gone, so no signal may still lead to the deleted
    // browser. This browser never had a factory, which showing rows does not require.
    poManager2->properties().values().first()->setValue(3);
    delete poManager2;
}

} // namespace
