/*
 * Creates typed properties, keeps their values within the rules of their type, and announces
 * changes by signal. A value from outside passes `setValue`, where `coerce` converts, clamps or
 * refuses it, and then `storeValue`, which keeps it and emits only if it differs. An attribute
 * change normalises the attribute first and then refits the current value through the same
 * `storeValue`. The manager holds its living properties in one set, and `forget` takes a property
 * out again. The helpers at the top hold the per-type rules: defaults, masks, conversion,
 * comparison and icons.
 */
#include "PropertyBrowser/PropertyManager.h"

#include "PropertyBrowser/Property.h"
#include "PropertyBrowser/PropertyText.h"

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QKeySequence>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QSizePolicy>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTime>

#include <cmath>
#include <limits>

namespace {

// Empty tags that exist only to obtain metatype ids for kinds of row that have no Qt type of their
// own. The stored value of an enum or flag row is a plain int.
struct SGroupType {};
struct SEnumType {};
struct SFlagType {};

// Keys of the attribute map. `setAttribute` compares against them and `attributeChanged` passes
// them on.
const QString g_strMinimum = QStringLiteral("minimum");
const QString g_strMaximum = QStringLiteral("maximum");
const QString g_strSingleStep = QStringLiteral("singleStep");
const QString g_strDecimals = QStringLiteral("decimals");
const QString g_strEnumNames = QStringLiteral("enumNames");
const QString g_strFlagNames = QStringLiteral("flagNames");

// Doubles as the list of supported types: an invalid result makes `isPropertyTypeSupported` refuse
// the type, so a new type needs a valid default here. Groups are the exception, as they have no
// value and are admitted by id.
QVariant defaultValue(int nType)
{
    // The tag ids are known only at run time, so they cannot be case labels below. An enum starts
    // at -1, nothing chosen, because its name list starts empty.
    if (nType == CPropertyManager::enumTypeId())
        return -1;
    if (nType == CPropertyManager::flagTypeId())
        return 0;
    switch (nType) {
    case QMetaType::Bool:
        return false;
    case QMetaType::Int:
        return 0;
    case QMetaType::Double:
        return 0.0;
    case QMetaType::QString:
        return QString();
    case QMetaType::QDate:
        return QDate::currentDate();
    case QMetaType::QTime:
        return QTime::currentTime();
    case QMetaType::QDateTime:
        return QDateTime::currentDateTime();
    case QMetaType::QKeySequence:
        return QKeySequence();
    case QMetaType::QChar:
        return QChar();
    case QMetaType::QLocale:
        return QLocale();
    case QMetaType::QPoint:
        return QPoint();
    case QMetaType::QPointF:
        return QPointF();
    case QMetaType::QSize:
        // Spelled out because a default QSize is -1 by -1, not zero.
        return QSize(0, 0);
    case QMetaType::QSizeF:
        return QSizeF(0, 0);
    case QMetaType::QRect:
        return QRect(0, 0, 0, 0);
    case QMetaType::QRectF:
        return QRectF(0, 0, 0, 0);
    case QMetaType::QSizePolicy:
        return QSizePolicy();
    case QMetaType::QFont:
        return QApplication::font();
    case QMetaType::QCursor:
        return QCursor(Qt::ArrowCursor);
    case QMetaType::QColor:
        return QColor(Qt::black);
    default:
        return QVariant();
    }
}

int nameCount(const CProperty *poProperty, const QString &strAttribute)
{
    return poProperty->attributeValue(strAttribute).toStringList().size();
}

// One bit per name, from the lowest: 3 names give binary 111, or 7, and no names give 0. The mask
// stops at 31 bits so that a flag value stays a non-negative int; names after the 31st get no bit.
// The shift is done in 64 bits.
qint64 flagMask(int nNames)
{
    return nNames >= 31 ? qint64(0x7FFFFFFF) : (qint64(1) << nNames) - 1;
}

// Clamps rather than refuses: with a range of 0 to 10, 15 becomes 10. It returns false, leaving
// `rOut` as it was, only when the input is not a number. It relies on the minimum not exceeding
// the maximum, as `qBound` does.
bool coerceNumber(const CProperty *poProperty, const QVariant &vIn, QVariant &rOut)
{
    bool bOk = false;
    if (poProperty->propertyType() == QMetaType::Int) {
        const int nValue = vIn.toInt(&bOk);
        if (bOk)
            rOut = qBound(poProperty->attributeValue(g_strMinimum).toInt(), nValue,
                          poProperty->attributeValue(g_strMaximum).toInt());
        return bOk;
    }
    const double dValue = vIn.toDouble(&bOk);
    // NaN has no place in a range and is refused, while infinity passes and is clamped to the
    // nearest bound.
    if (!bOk || std::isnan(dValue))
        return false;
    rOut = qBound(poProperty->attributeValue(g_strMinimum).toDouble(), dValue,
                  poProperty->attributeValue(g_strMaximum).toDouble());
    return true;
}

// Special pairs come first because they need stricter or other rules than QVariant's own
// conversion. On refusal `rOut` is left untouched.
bool coerceByConversion(int nType, const QVariant &vIn, QVariant &rOut)
{
    if (nType == QMetaType::QColor) {
        QColor oColor;
        if (vIn.userType() == QMetaType::QColor)
            oColor = vIn.value<QColor>();
        else if (vIn.userType() == QMetaType::QString && QColor::isValidColor(vIn.toString()))
            oColor = QColor(vIn.toString());
        if (!oColor.isValid())
            return false;
        rOut = oColor;
        return true;
    }
    if (nType == QMetaType::QLocale && vIn.userType() == QMetaType::QString) {
        rOut = QLocale(vIn.toString());
        return true;
    }
    if (nType == QMetaType::QCursor && vIn.userType() == QMetaType::Int) {
        const int nShape = vIn.toInt();
        // Shapes above `LastCursor` need a bitmap or are custom, so a number alone cannot describe
        // them.
        if (nShape < 0 || nShape > Qt::LastCursor)
            return false;
        rOut = QCursor(Qt::CursorShape(nShape));
        return true;
    }
    if (nType == QMetaType::QChar && vIn.userType() == QMetaType::QString) {
        const QString strText = vIn.toString();
        if (strText.size() > 1)
            return false;
        // Empty text clears the character to a null QChar; longer text was refused above rather
        // than cut.
        rOut = strText.isEmpty() ? QChar() : strText.at(0);
        return true;
    }
    if (vIn.userType() == nType) {
        rOut = vIn;
        return true;
    }
    // `canConvert` judges only the pair of types; `convert` tells whether this particular value
    // made it, so text that is no date fails there. It works in place, hence the copy.
    QVariant vCopy = vIn;
    if (!vCopy.canConvert(nType) || !vCopy.convert(nType))
        return false;
    rOut = vCopy;
    return true;
}

// Decides whether a store counts as a change. Colours compare by their 8-bit RGBA, so red given as
// HSV equals red given as RGB, which QColor's own comparison would tell apart.
bool sameValue(const QVariant &vA, const QVariant &vB)
{
    if (vA.userType() == QMetaType::QCursor && vB.userType() == QMetaType::QCursor)
        return vA.value<QCursor>().shape() == vB.value<QCursor>().shape();
    if (vA.userType() == QMetaType::QColor && vB.userType() == QMetaType::QColor)
        return vA.value<QColor>().rgba() == vB.value<QColor>().rgba();
    // The type test keeps QVariant from converting first, which would make int 1 equal to double
    // 1.0.
    return vA.userType() == vB.userType() && vA == vB;
}

// Draws the indicator with the application's current style and size, so the icon matches real
// check boxes.
QIcon checkBoxIcon(bool bChecked)
{
    QStyleOptionButton oOption;
    oOption.state = QStyle::State_Enabled | (bChecked ? QStyle::State_On : QStyle::State_Off);
    QStyle *poStyle = QApplication::style();
    const int nWidth = poStyle->pixelMetric(QStyle::PM_IndicatorWidth, &oOption);
    const int nHeight = poStyle->pixelMetric(QStyle::PM_IndicatorHeight, &oOption);
    oOption.rect = QRect(0, 0, nWidth, nHeight);
    QPixmap oPixmap(nWidth, nHeight);
    // A new pixmap has undefined content, so it must be cleared before the style draws on it.
    oPixmap.fill(Qt::transparent);
    QPainter oPainter(&oPixmap);
    poStyle->drawPrimitive(QStyle::PE_IndicatorCheckBox, &oOption, &oPainter);
    oPainter.end();
    return QIcon(oPixmap);
}

QIcon colorIcon(const QColor &oColor)
{
    QPixmap oPixmap(16, 16);
    oPixmap.fill(Qt::white);
    QPainter oPainter(&oPixmap);
    // A checkerboard behind shows how transparent the colour is.
    oPainter.fillRect(0, 0, 8, 8, Qt::lightGray);
    oPainter.fillRect(8, 8, 8, 8, Qt::lightGray);
    // Painted over the checkerboard with blending: an opaque colour hides it, a half transparent
    // one lets it through.
    oPainter.fillRect(0, 0, 16, 16, oColor);
    oPainter.setPen(Qt::darkGray);
    // With a one pixel pen the outline reaches one past the given size, so 15 frames all 16
    // pixels.
    oPainter.drawRect(0, 0, 15, 15);
    oPainter.end();
    return QIcon(oPixmap);
}

} // namespace

// These must stand at global scope, outside the unnamed namespace, and before the first
// `qMetaTypeId` on the tags.
Q_DECLARE_METATYPE(SGroupType)
Q_DECLARE_METATYPE(SEnumType)
Q_DECLARE_METATYPE(SFlagType)

CPropertyManager::CPropertyManager(QObject *poParent) : QObject(poParent)
{
    // Queued connections need the pointer type registered to carry it as a signal argument.
    qRegisterMetaType<CProperty *>();
}

// Clears while the set and the signals still work, since `forget` uses both.
CPropertyManager::~CPropertyManager() { clear(); }

int CPropertyManager::groupTypeId() { return qMetaTypeId<SGroupType>(); }
int CPropertyManager::enumTypeId() { return qMetaTypeId<SEnumType>(); }
int CPropertyManager::flagTypeId() { return qMetaTypeId<SFlagType>(); }

bool CPropertyManager::isPropertyTypeSupported(int nType)
{
    return nType == groupTypeId() || nType == enumTypeId() || nType == flagTypeId()
           || defaultValue(nType).isValid();
}

// Returns null for an unsupported type. The property enters the set only once its default and
// attributes are in place.
CProperty *CPropertyManager::addProperty(int nType, const QString &strName)
{
    if (!isPropertyTypeSupported(nType))
        return nullptr;
    CProperty *poProperty = new CProperty(this, nType);
    poProperty->m_strName = strName;
    poProperty->m_vValue = defaultValue(nType);
    initialiseAttributes(poProperty);
    m_setProperties.insert(poProperty);
    return poProperty;
}

// Fixes which attributes a property has: `setAttribute` ignores names not entered here.
void CPropertyManager::initialiseAttributes(CProperty *poProperty)
{
    auto &rAttributes = poProperty->m_mapAttributes;
    const int nType = poProperty->m_nType;
    if (nType == QMetaType::Int) {
        rAttributes[g_strMinimum] = std::numeric_limits<int>::min();
        rAttributes[g_strMaximum] = std::numeric_limits<int>::max();
        rAttributes[g_strSingleStep] = 1;
    } else if (nType == QMetaType::Double) {
        // The lowest double is the negated maximum; `min()` would be the smallest positive normal
        // number.
        rAttributes[g_strMinimum] = -std::numeric_limits<double>::max();
        rAttributes[g_strMaximum] = std::numeric_limits<double>::max();
        rAttributes[g_strSingleStep] = 1.0;
        rAttributes[g_strDecimals] = 2;
    } else if (nType == enumTypeId()) {
        rAttributes[g_strEnumNames] = QStringList();
    } else if (nType == flagTypeId()) {
        rAttributes[g_strFlagNames] = QStringList();
    }
}

// Ends only because deleting a property takes it out of the set through `forget`. The first
// element is fetched anew each time, as the removal invalidates iterators.
void CPropertyManager::clear()
{
    while (!m_setProperties.isEmpty())
        delete *m_setProperties.begin();
}

// Removes before emitting, so slots already find the property gone from the set.
void CPropertyManager::forget(CProperty *poProperty)
{
    m_setProperties.remove(poProperty);
    Q_EMIT propertyDestroyed(poProperty);
}

QVariant CPropertyManager::value(const CProperty *poProperty) const
{
    return poProperty ? poProperty->m_vValue : QVariant();
}

// Expects a non-null property. Numbers are clamped, but an enum index or flag value that does not
// fit is refused whole: with 3 flag names, 5 passes and 8 does not. An enum without names accepts
// nothing, so -1 cannot be set from outside.
bool CPropertyManager::coerce(const CProperty *poProperty, const QVariant &vIn,
                              QVariant &rOut) const
{
    const int nType = poProperty->m_nType;
    if (nType == groupTypeId() || !vIn.isValid())
        return false;
    if (nType == enumTypeId() || nType == flagTypeId()) {
        bool bOk = false;
        const int nValue = vIn.toInt(&bOk);
        if (!bOk)
            return false;
        if (nType == enumTypeId()) {
            if (nValue < 0 || nValue >= nameCount(poProperty, g_strEnumNames))
                return false;
        } else if (nValue < 0 || (nValue & ~flagMask(nameCount(poProperty, g_strFlagNames))) != 0) {
            return false;
        }
        rOut = nValue;
        return true;
    }
    if (nType == QMetaType::Int || nType == QMetaType::Double)
        return coerceNumber(poProperty, vIn, rOut);
    return coerceByConversion(nType, vIn, rOut);
}

// Null, a property of another manager and a refused value are all ignored without a signal.
void CPropertyManager::setValue(CProperty *poProperty, const QVariant &vValue)
{
    if (!poProperty || poProperty->m_poManager != this)
        return;
    QVariant vFitted;
    if (!coerce(poProperty, vValue, vFitted))
        return;
    storeValue(poProperty, vFitted);
}

// An equal value stops here, which also ends loops where a slot writes the same value back. The
// value is stored before the signals, so slots read the new one.
void CPropertyManager::storeValue(CProperty *poProperty, const QVariant &vValue)
{
    if (sameValue(poProperty->m_vValue, vValue))
        return;
    poProperty->m_vValue = vValue;
    Q_EMIT valueChanged(poProperty, vValue);
    Q_EMIT propertyChanged(poProperty);
}

QVariant CPropertyManager::attributeValue(const CProperty *poProperty,
                                          const QString &strAttribute) const
{
    return poProperty ? poProperty->attributeValue(strAttribute) : QVariant();
}

void CPropertyManager::setAttribute(CProperty *poProperty, const QString &strAttribute,
                                    const QVariant &vValue)
{
    if (!poProperty || poProperty->m_poManager != this
        || !poProperty->m_mapAttributes.contains(strAttribute))
        return;
    auto &rAttributes = poProperty->m_mapAttributes;
    const bool bNumber
        = poProperty->m_nType == QMetaType::Int || poProperty->m_nType == QMetaType::Double;
    QVariant vNew = vValue;
    if (bNumber) {
        // The decimals are a count and stay whole even on a double property.
        const bool bInt = strAttribute == g_strDecimals || poProperty->m_nType == QMetaType::Int;
        if (!vNew.convert(bInt ? QMetaType::Int : QMetaType::Double))
            return;
    }
    if (strAttribute == g_strDecimals)
        vNew = qBound(0, vNew.toInt(), 15);
    if (strAttribute == g_strSingleStep && vNew.toDouble() <= 0)
        return;
    if (strAttribute == g_strEnumNames || strAttribute == g_strFlagNames)
        vNew = vValue.toStringList();
    // Compared after normalising, so asking for 20 decimals when 15 are set changes nothing.
    if (rAttributes.value(strAttribute) == vNew)
        return;
    rAttributes[strAttribute] = vNew;
    Q_EMIT attributeChanged(poProperty, strAttribute, vNew);
    // A range always stays a range: the other end follows a bound moved past it.
    if (strAttribute == g_strMinimum && rAttributes[g_strMaximum].toDouble() < vNew.toDouble()) {
        rAttributes[g_strMaximum] = vNew;
        Q_EMIT attributeChanged(poProperty, g_strMaximum, vNew);
    } else if (strAttribute == g_strMaximum
               && rAttributes[g_strMinimum].toDouble() > vNew.toDouble()) {
        rAttributes[g_strMinimum] = vNew;
        Q_EMIT attributeChanged(poProperty, g_strMinimum, vNew);
    }
    // Runs last, when both bounds are in order. With range 0 to 10 and value 5, a minimum of 20
    // lifts the maximum to 20 and then the value to 20.
    storeValue(poProperty, fitAfterAttributeChange(poProperty));
}

// Unlike `coerce`, this must always yield a value, so it repairs what no longer fits. An enum
// index out of range, including the initial -1, falls to 0 once there are names. Flags lose bits
// without a name: 5 with two names left becomes 5 & 3 = 1.
QVariant CPropertyManager::fitAfterAttributeChange(const CProperty *poProperty) const
{
    const QVariant &vValue = poProperty->m_vValue;
    const int nType = poProperty->m_nType;
    if (nType == enumTypeId()) {
        const int nNames = nameCount(poProperty, g_strEnumNames);
        if (nNames == 0)
            return -1;
        return vValue.toInt() < 0 || vValue.toInt() >= nNames ? 0 : vValue.toInt();
    }
    if (nType == flagTypeId())
        return int(vValue.toInt() & flagMask(nameCount(poProperty, g_strFlagNames)));
    // Starts as the current value, so it stands if `coerceNumber` refuses.
    QVariant vFitted = vValue;
    if (nType == QMetaType::Int || nType == QMetaType::Double)
        coerceNumber(poProperty, vValue, vFitted);
    return vFitted;
}

QString CPropertyManager::valueText(const CProperty *poProperty) const
{
    if (!poProperty)
        return QString();
    return propertyValueText(poProperty->m_nType, poProperty->m_vValue,
                             poProperty->m_mapAttributes);
}

// Only check boxes and colours have an icon; other types and null give an empty one.
QIcon CPropertyManager::valueIcon(const CProperty *poProperty) const
{
    if (!poProperty)
        return QIcon();
    if (poProperty->m_nType == QMetaType::Bool)
        return checkBoxIcon(poProperty->m_vValue.toBool());
    if (poProperty->m_nType == QMetaType::QColor)
        return colorIcon(poProperty->m_vValue.value<QColor>());
    return QIcon();
}
