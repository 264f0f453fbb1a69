/*
 * Supplies a settings group and a settings page that match row for row, so a test can walk through
 * the row types with one loop. The row type number is also the setting id, and the group offers
 * two different values for each value type, one to start from and one to change to. The page's
 * rows find their settings through the settings manager, so the group has to be registered before
 * a page is built; the test fixture does that and releases the manager at the end.
 */
#pragma once

#include "PropertyBrowser/Property.h"
#include "PropertyBrowser/PropertyBrowser.h"
#include "QtAppFramework/AppPropertiesNode.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"

#include <QColor>
#include <QCursor>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QKeySequence>
#include <QLocale>
#include <QRect>
#include <QSizePolicy>
#include <QTime>
#include <gtest/gtest.h>

#include <vector>

namespace pagetest {

// Setting k of this group holds a value of row type k (setting 0 shares its id with the
// heading row). It records every write that reaches the "program".
class CAllTypesGroup : public CSettingsGroup
{
public:
    static constexpr int nCount = CPropertiesNode::TypeCount;

    explicit CAllTypesGroup(int nGroupId = CSettingsGroup::Application)
        : CSettingsGroup(nGroupId, QStringLiteral("AllTypes%1").arg(nGroupId))
    {
        // The vector has its full size and its first values before the settings are declared, as
        // readValue indexes it without looking at its length.
        m_avValues.resize(nCount);
        for (int i = 0; i < nCount; ++i)
            m_avValues[size_t(i)] = firstValue(i);
        declareSettings(this, nCount);
    }
    void settingName(int nId, const char *&pszName) override
    {
        // Sized by the type count: with fewer types than names this does not compile, while with
        // more the extra names would be null, so a new row type needs a name here.
        static const char *const s_apszNames[nCount]
            = {"S0",  "S1",  "S2",  "S3",  "S4",  "S5",  "S6",  "S7",  "S8",  "S9",  "S10", "S11",
               "S12", "S13", "S14", "S15", "S16", "S17", "S18", "S19", "S20", "S21", "S22"};
        pszName = nId >= 0 && nId < nCount ? s_apszNames[nId] : nullptr;
    }
    void readValue(int nId, QVariant &rValue) override
    {
        // An id out of range leaves the caller's variant alone and, unlike a group that reports
        // unhandled ids, gives no warning.
        if (nId >= 0 && nId < nCount)
            rValue = m_avValues[size_t(nId)];
    }
    void writeValue(int nId, QVariant &rValue) override
    {
        if (nId < 0 || nId >= nCount)
            return;
        m_avValues[size_t(nId)] = rValue;
        // Kept in order with repeats, so tests can check both which settings were written and how
        // often.
        m_anWrites.push_back(nId);
    }
    void afterApply() override { ++m_nAfterApply; }

    static QVariant firstValue(int nType) { return valueOf(nType, false); }
    static QVariant secondValue(int nType) { return valueOf(nType, true); }

    std::vector<QVariant> m_avValues;
    std::vector<int> m_anWrites;
    int m_nAfterApply = 0;

private:
    static QVariant valueOf(int nType, bool bSecond)
    {
        // Each case builds its value from n, 1 or 2, or from bSecond, so the two values of a type
        // differ. A new type needs such a case, since the default gives 0 both times and a change
        // could not be seen.
        const int n = bSecond ? 2 : 1;
        switch (nType) {
        case CPropertiesNode::TypeBool:
            return bSecond;
        case CPropertiesNode::TypeInt:
            return 5 * n;
        case CPropertiesNode::TypeDouble:
            return 1.25 * n;
        case CPropertiesNode::TypeString:
            return QStringLiteral("text%1").arg(n);
        case CPropertiesNode::TypeDate:
            return QDate(2020, n, 1);
        case CPropertiesNode::TypeTime:
            return QTime(n, 2, 3);
        case CPropertiesNode::TypeDateTime:
            return QDateTime(QDate(2021, 3, n), QTime(4, 5, 6));
        case CPropertiesNode::TypeKeySequence:
            return QKeySequence(bSecond ? "Ctrl+B" : "Ctrl+A");
        case CPropertiesNode::TypeChar:
            return QChar(bSecond ? 'b' : 'a');
        case CPropertiesNode::TypeLocale:
            return bSecond ? QLocale(QLocale::French, QLocale::France)
                           : QLocale(QLocale::German, QLocale::Germany);
        case CPropertiesNode::TypePoint:
            return QPoint(n, 2);
        case CPropertiesNode::TypePointF:
            return QPointF(n + 0.5, 2.0);
        case CPropertiesNode::TypeSize:
            return QSize(n, 3);
        case CPropertiesNode::TypeSizeF:
            return QSizeF(n + 0.5, 3.0);
        case CPropertiesNode::TypeRect:
            return QRect(n, 2, 3, 4);
        case CPropertiesNode::TypeRectF:
            return QRectF(n + 0.5, 2, 3, 4);
        case CPropertiesNode::TypeEnum:
            // The stored numbers 10 and 20, not positions; they match the values in g_aTenTwenty.
            return 10 * n;
        case CPropertiesNode::TypeFlags:
            // One bit set, then two, which stays within the two names the flags row has.
            return n == 1 ? 1 : 3;
        case CPropertiesNode::TypeSizePolicy:
            return QSizePolicy(bSecond ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                               QSizePolicy::Preferred);
        case CPropertiesNode::TypeFont:
            return QFont(QStringLiteral("Lato"), 8 + n);
        case CPropertiesNode::TypeCursor:
            return QCursor(bSecond ? Qt::CrossCursor : Qt::IBeamCursor);
        case CPropertiesNode::TypeColor:
            return bSecond ? QColor(Qt::blue) : QColor(Qt::red);
        default:
            return 0;
        }
    }
};

// Cursors have no equality of their own; their shapes do.
inline bool sameValue(const QVariant &vA, const QVariant &vB)
{
    // Applies only when both sides are cursors; a cursor against anything else goes to the plain
    // comparison.
    if (vA.userType() == QMetaType::QCursor && vB.userType() == QMetaType::QCursor)
        return vA.value<QCursor>().shape() == vB.value<QCursor>().shape();
    return vA == vB;
}

// The value differs from the position on purpose: "Twenty" stands at position 1 but is stored as
// 20, so mixing up the two shows.
inline const SEnumName g_aTenTwenty[] = {{"Ten", 10}, {"Twenty", 20}};
inline const SEnumName g_aFlagNames[] = {{"A", 0}, {"B", 0}};

// A page with a heading row (id of setting 0) and one row of every type under it.
class CAllTypesPage : public CAppPropertiesNode
{
public:
    explicit CAllTypesPage(int nGroupId = CSettingsGroup::Application,
                           const QString &strName = QStringLiteral("All"))
        : CAppPropertiesNode(strName)
    {
        // The heading comes first because the rows below name it, by group and setting 0, as their
        // parent, and a row whose parent does not exist is refused.
        addProperty(TypeGroup, nGroupId, 0, QStringLiteral("General"),
                    QStringLiteral("Every kind of row."));
        for (int nType = 1; nType < TypeCount; ++nType) {
            // Only the enumeration and flags rows take names; the others get a null table with a
            // count of 0.
            const SEnumName *paNames = nType == TypeEnum    ? g_aTenTwenty
                                       : nType == TypeFlags ? g_aFlagNames
                                                            : nullptr;
            addSubProperty(nGroupId, 0, nType, nGroupId, nType, QStringLiteral("Row %1").arg(nType),
                           QStringLiteral("Description %1").arg(nType), paNames, paNames ? 2 : 0);
        }
        // Comes after the last row, so that this one call fills the whole page from the settings.
        init();
    }
    CProperty *row(int nGroupId, int nSettingId) const
    {
        // Null when the page has no such row.
        return findProperty(propertyId(nGroupId, nSettingId));
    }
};

// Registers fresh groups with the settings manager and releases it afterwards.
class SettingsPageTest : public ::testing::Test
{
protected:
    // Runs before the test body, so the group is registered by the time a page there is
    // constructed.
    void SetUp() override
    {
        m_poGroup = new CAllTypesGroup(CSettingsGroup::Application);
        CSettingsManager::instance()->addGroup(m_poGroup);
    }
    // The locals of the test body are gone by now, so a page made there ends before the manager.
    void TearDown() override { CSettingsManager::releaseInstance(); }
    CSetting *setting(int nId) const { return m_poGroup->findSetting(nId); }

    CAllTypesGroup *m_poGroup = nullptr;
};

} // namespace pagetest
