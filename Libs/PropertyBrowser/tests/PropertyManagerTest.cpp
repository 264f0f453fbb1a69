/*
 * Checks the rules that CPropertyManager and its CProperty rows keep on values, ranges, names,
 * signals and nesting. A test asks the manager for rows, drives them through their setters and
 * reads the outcome back from the row, the manager's row list or a signal spy. The tests lean on
 * the order of their calls: a later check often starts from the value that an earlier step left
 * behind.
 */
#include "PropertyBrowser/Property.h"
#include "PropertyBrowser/PropertyManager.h"

#include <QColor>
#include <QFont>
#include <QLocale>
#include <QPoint>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// One conversion to try: a row of type nType is given vInput and must then read vExpected.
struct SCoerceCase {
    const char *pszName;
    int nType;
    QVariant vInput;
    QVariant vExpected; // invalid: refused, the row keeps its value
};

// GoogleTest builds a new fixture for each test, so a manager starts without the rows of the test
// before, and the checks on the size of its row list can count from zero.
class PropertyManagerTest : public ::testing::Test
{
protected:
    CPropertyManager m_oManager;
};

TEST_F(PropertyManagerTest, ValuesAreFittedToTheirTypeOrRefused)
{
    const SCoerceCase aCases[] = {
        {"bool from int", QMetaType::Bool, 1, true},
        {"int from text", QMetaType::Int, QStringLiteral("42"), 42},
        {"int from garbage", QMetaType::Int, QStringLiteral("x"), QVariant()},
        {"double from text", QMetaType::Double, QStringLiteral("2.5"), 2.5},
        {"double from NaN", QMetaType::Double, std::nan(""), QVariant()},
        {"string from int", QMetaType::QString, 7, QStringLiteral("7")},
        {"colour from name", QMetaType::QColor, QStringLiteral("#ff0000"), QColor(Qt::red)},
        {"colour from nonsense", QMetaType::QColor, QStringLiteral("nocolour"), QVariant()},
        {"char from one letter", QMetaType::QChar, QStringLiteral("a"), QChar('a')},
        {"char from two letters", QMetaType::QChar, QStringLiteral("ab"), QVariant()},
        {"point", QMetaType::QPoint, QPoint(3, 4), QPoint(3, 4)},
        {"group takes nothing", CPropertyManager::groupTypeId(), true, QVariant()},
        {"invalid value", QMetaType::Int, QVariant(), QVariant()},
    };
    for (const SCoerceCase &rCase : aCases) {
        // The row is deleted at the end of each pass although the manager made it, so the next
        // case starts with a new row.
        std::unique_ptr<CProperty> poProperty(
            m_oManager.addProperty(rCase.nType, QStringLiteral("p")));
        ASSERT_TRUE(poProperty) << rCase.pszName;
        // A refused input has no expected value of its own in the table, because the starting
        // value depends on the type. It is read here, so that "x" given to an int row can be
        // checked to change nothing.
        const QVariant vBefore = poProperty->value();
        poProperty->setValue(rCase.vInput);
        const QVariant vExpected = rCase.vExpected.isValid() ? rCase.vExpected : vBefore;
        EXPECT_EQ(poProperty->value(), vExpected) << rCase.pszName;
    }
}

TEST_F(PropertyManagerTest, UnknownTypeCreatesNoRow)
{
    // One id belongs to a real Qt type and the other is negative; both must give a null pointer,
    // and the last check makes sure that no half-made row stays in the manager's list.
    EXPECT_EQ(m_oManager.addProperty(QMetaType::QBitArray), nullptr);
    EXPECT_EQ(m_oManager.addProperty(-5), nullptr);
    EXPECT_TRUE(m_oManager.properties().isEmpty());
}

TEST_F(PropertyManagerTest, NumbersStayInTheirRangeAndARangeStaysARange)
{
    CProperty *poInt = m_oManager.addProperty(QMetaType::Int);
    poInt->setValue(9000);
    // A value set before its range is brought into the range by it.
    poInt->setAttribute(QStringLiteral("minimum"), 5);
    // The minimum of 5 leaves 9000 alone; this maximum pulls it down to 3000.
    poInt->setAttribute(QStringLiteral("maximum"), 3000);
    EXPECT_EQ(poInt->value().toInt(), 3000);
    // A number outside the range is moved to the nearest limit, here from 1 up to 5, and not
    // refused as an enumeration index is.
    poInt->setValue(1);
    EXPECT_EQ(poInt->value().toInt(), 5);
    // A minimum above the maximum takes the maximum along: 5 to 3000 becomes 4000 to 4000, and the
    // value of 5 has to follow to 4000.
    poInt->setAttribute(QStringLiteral("minimum"), 4000);
    EXPECT_EQ(poInt->attributeValue(QStringLiteral("maximum")).toInt(), 4000);
    EXPECT_EQ(poInt->value().toInt(), 4000);

    CProperty *poDouble = m_oManager.addProperty(QMetaType::Double);
    // No value was set on this row, so its starting value itself has to move to the new maximum.
    poDouble->setAttribute(QStringLiteral("maximum"), -1.5);
    EXPECT_DOUBLE_EQ(poDouble->value().toDouble(), -1.5);
    // A step of zero is not kept; the attribute reads 1.0 afterwards.
    poDouble->setAttribute(QStringLiteral("singleStep"), 0.0);
    EXPECT_DOUBLE_EQ(poDouble->attributeValue(QStringLiteral("singleStep")).toDouble(), 1.0);
    poDouble->setAttribute(QStringLiteral("decimals"), 3);
    // The expected text is built with QLocale, since a fixed "-1.500" would fail where the decimal
    // sign is a comma.
    EXPECT_EQ(poDouble->valueText(), QLocale().toString(-1.5, 'f', 3));
}

TEST_F(PropertyManagerTest, EnumerationIndexStaysInsideItsNames)
{
    CProperty *poEnum = m_oManager.addProperty(CPropertyManager::enumTypeId());
    // An index of -1 means that nothing is chosen, the only value possible while there are no
    // names.
    EXPECT_EQ(poEnum->value().toInt(), -1);
    poEnum->setValue(0);
    EXPECT_EQ(poEnum->value().toInt(), -1) << "no names, no index";
    // The first names to arrive move the index from -1 to 0, so that a row with names has one of
    // them chosen.
    poEnum->setAttribute(QStringLiteral("enumNames"), QStringList{"Min", "Median"});
    EXPECT_EQ(poEnum->value().toInt(), 0);
    poEnum->setValue(1);
    EXPECT_EQ(poEnum->valueText(), QStringLiteral("Median"));
    poEnum->setValue(30);
    EXPECT_EQ(poEnum->value().toInt(), 1) << "an index outside the names is refused";
    // Index 1 no longer exists in a list of one name, so the value falls back to 0; the empty list
    // below brings it back to -1.
    poEnum->setAttribute(QStringLiteral("enumNames"), QStringList{"Only"});
    EXPECT_EQ(poEnum->value().toInt(), 0);
    poEnum->setAttribute(QStringLiteral("enumNames"), QStringList());
    EXPECT_EQ(poEnum->value().toInt(), -1);
}

TEST_F(PropertyManagerTest, FlagsKeepOnlyNamedBits)
{
    CProperty *poFlags = m_oManager.addProperty(CPropertyManager::flagTypeId());
    poFlags->setAttribute(QStringLiteral("flagNames"), QStringList{"A", "B", "C"});
    // 5 is binary 101, so bits 0 and 2 are set, which the first and third names stand for.
    poFlags->setValue(5);
    EXPECT_EQ(poFlags->valueText(), QStringLiteral("A|C"));
    // 8 is bit 3, which has no name. The value stays 5 and does not become 0, so the input is
    // refused as a whole and not masked.
    poFlags->setValue(8);
    EXPECT_EQ(poFlags->value().toInt(), 5);
    // Two names leave bits 0 and 1, a mask of 3, and 5 & 3 is 1: here the stored value is masked.
    poFlags->setAttribute(QStringLiteral("flagNames"), QStringList{"A", "B"});
    EXPECT_EQ(poFlags->value().toInt(), 1);
}

TEST_F(PropertyManagerTest, SignalsOnlyOnChangeAndNeverForLabels)
{
    CProperty *poProperty = m_oManager.addProperty(QMetaType::Int);
    // The spies are attached after the row was added, so that only the calls below are counted.
    QSignalSpy oValues(&m_oManager, &CPropertyManager::valueChanged);
    QSignalSpy oChanged(&m_oManager, &CPropertyManager::propertyChanged);
    QSignalSpy oLabels(&m_oManager, &CPropertyManager::propertyLabelChanged);
    poProperty->setValue(3);
    poProperty->setValue(3);
    poProperty->setPropertyName(QStringLiteral("Name"));
    poProperty->setStatusTip(QStringLiteral("Tip"));
    poProperty->setAttribute(QStringLiteral("maximum"), 10); // does not move the value
    // An unknown attribute is neither stored nor announced, as the counts and the invalid value
    // read back below show.
    poProperty->setAttribute(QStringLiteral("noSuchAttribute"), 1);
    EXPECT_EQ(oValues.count(), 1);
    EXPECT_EQ(oChanged.count(), 1);
    // The name and the status tip count once each here and leave propertyChanged at the single
    // count from the first setValue.
    EXPECT_EQ(oLabels.count(), 2);
    EXPECT_FALSE(poProperty->attributeValue(QStringLiteral("noSuchAttribute")).isValid());
}

TEST_F(PropertyManagerTest, SubRowsRefuseCyclesDuplicatesAndForeignRows)
{
    CProperty *poA = m_oManager.addProperty(CPropertyManager::groupTypeId());
    CProperty *poB = m_oManager.addProperty(CPropertyManager::groupTypeId());
    CProperty *poC = m_oManager.addProperty(QMetaType::Int);
    CPropertyManager oOther;
    CProperty *poForeign = oOther.addProperty(QMetaType::Int);
    EXPECT_TRUE(poA->addSubProperty(poB));
    EXPECT_TRUE(poB->addSubProperty(poC));
    EXPECT_FALSE(poA->addSubProperty(poB));
    // C is under B and B under A, so A under C would close a ring; the next line tries the
    // shortest ring, a row under itself.
    EXPECT_FALSE(poC->addSubProperty(poA));
    EXPECT_FALSE(poA->addSubProperty(poA));
    EXPECT_FALSE(poA->addSubProperty(poForeign));
    EXPECT_FALSE(poA->addSubProperty(nullptr));
    // A null row to insert after means the first place, hence C before B. C now has two parents, B
    // and A, which is allowed.
    EXPECT_TRUE(poA->insertSubProperty(poC, nullptr));
    EXPECT_EQ(poA->subProperties(), (QList<CProperty *>{poC, poB}));

    // Deleting a row takes it out of its parents and its children but does not delete the
    // children: C lives on under A. A and C are the two rows left, as the foreign row is counted
    // by its own manager.
    delete poB;
    EXPECT_EQ(poA->subProperties(), QList<CProperty *>{poC});
    EXPECT_EQ(poC->parentProperties(), QList<CProperty *>{poA});
    EXPECT_EQ(m_oManager.properties().size(), 2);
}

TEST_F(PropertyManagerTest, ClearDeletesEveryRowAndAnnouncesIt)
{
    CProperty *poA = m_oManager.addProperty(CPropertyManager::groupTypeId());
    poA->addSubProperty(m_oManager.addProperty(QMetaType::QFont));
    QSignalSpy oDestroyed(&m_oManager, &CPropertyManager::propertyDestroyed);
    m_oManager.clear();
    // The group and the font row below it are announced once each, so a sub-row is not reported a
    // second time through its parent.
    EXPECT_EQ(oDestroyed.count(), 2);
    EXPECT_TRUE(m_oManager.properties().isEmpty());
}

} // namespace
