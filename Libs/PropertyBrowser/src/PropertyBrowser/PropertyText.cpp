/*
 * Builds the text of a value from its type, the value and the row's attributes. propertyValueText
 * is the entry: it handles the manager's own three type ids first, then the QMetaType ids in a
 * switch, and passes what is left to geometryText before falling back on QVariant's own
 * conversion. The attributes supply the enumeration and flag names and the number of decimals.
 * Nothing is remembered between calls, so a result depends on the arguments and, for some types,
 * on the default locale or the platform.
 */
#include "PropertyBrowser/PropertyText.h"

#include "PropertyBrowser/PropertyManager.h"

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

namespace {

// Uses the default locale, so 1234.5 with 2 decimals reads "1.234,50" under a German one. Integers
// in this code go through plain conversion and get no such separators.
QString number(double dValue, int nDecimals) { return QLocale().toString(dValue, 'f', nDecimals); }

// Returns a null string for a type that is not a geometry, which the caller takes as "not handled
// here". Every geometry case gives a non-null text, for example "[(1, 2), 30 x 40]" for a
// rectangle at (1, 2).
QString geometryText(int nType, const QVariant &vValue, int nDecimals)
{
    switch (nType) {
    case QMetaType::QPoint: {
        const QPoint oPoint = vValue.toPoint();
        return QStringLiteral("(%1, %2)").arg(oPoint.x()).arg(oPoint.y());
    }
    case QMetaType::QPointF: {
        const QPointF oPoint = vValue.toPointF();
        return QStringLiteral("(%1, %2)")
            .arg(number(oPoint.x(), nDecimals), number(oPoint.y(), nDecimals));
    }
    case QMetaType::QSize: {
        const QSize oSize = vValue.toSize();
        return QStringLiteral("%1 x %2").arg(oSize.width()).arg(oSize.height());
    }
    case QMetaType::QSizeF: {
        const QSizeF oSize = vValue.toSizeF();
        return QStringLiteral("%1 x %2").arg(number(oSize.width(), nDecimals),
                                             number(oSize.height(), nDecimals));
    }
    case QMetaType::QRect: {
        const QRect oRect = vValue.toRect();
        return QStringLiteral("[(%1, %2), %3 x %4]")
            .arg(oRect.x())
            .arg(oRect.y())
            .arg(oRect.width())
            .arg(oRect.height());
    }
    case QMetaType::QRectF: {
        const QRectF oRect = vValue.toRectF();
        return QStringLiteral("[(%1, %2), %3 x %4]")
            .arg(number(oRect.x(), nDecimals), number(oRect.y(), nDecimals),
                 number(oRect.width(), nDecimals), number(oRect.height(), nDecimals));
    }
    default:
        return QString();
    }
}

QString colorText(const QColor &oColor)
{
    return QStringLiteral("[%1, %2, %3] (%4)")
        .arg(oColor.red())
        .arg(oColor.green())
        .arg(oColor.blue())
        .arg(oColor.alpha());
}

QString fontText(const QFont &oFont)
{
    // Qt reports a point size of -1 for a font sized in pixels, so the pixel size is used then.
    // The text does not say which unit the number has.
    const int nSize = oFont.pointSize() > 0 ? oFont.pointSize() : oFont.pixelSize();
    return QStringLiteral("%1, %2").arg(oFont.family()).arg(nSize);
}

} // namespace

// The position in the list is the Qt::CursorShape value: Arrow is 0, IBeam 4, Drag Link 21. Moving
// or inserting an entry would give every later shape a wrong name.
QStringList cursorShapeNames()
{
    return {QStringLiteral("Arrow"),
            QStringLiteral("Up Arrow"),
            QStringLiteral("Cross"),
            QStringLiteral("Wait"),
            QStringLiteral("IBeam"),
            QStringLiteral("Size Vertical"),
            QStringLiteral("Size Horizontal"),
            QStringLiteral("Size Backslash"),
            QStringLiteral("Size Slash"),
            QStringLiteral("Size All"),
            QStringLiteral("Blank"),
            QStringLiteral("Split Vertical"),
            QStringLiteral("Split Horizontal"),
            QStringLiteral("Pointing Hand"),
            QStringLiteral("Forbidden"),
            QStringLiteral("What's This"),
            QStringLiteral("Busy"),
            QStringLiteral("Open Hand"),
            QStringLiteral("Closed Hand"),
            QStringLiteral("Drag Copy"),
            QStringLiteral("Drag Move"),
            QStringLiteral("Drag Link")};
}

// The enum values have gaps and are not ascending here (Preferred is 5 but stands at index 3), so
// a list index must be translated through this list and never used as a policy.
QList<int> sizePolicyValues()
{
    return {QSizePolicy::Fixed,     QSizePolicy::Minimum,          QSizePolicy::Maximum,
            QSizePolicy::Preferred, QSizePolicy::MinimumExpanding, QSizePolicy::Expanding,
            QSizePolicy::Ignored};
}

QString sizePolicyName(int nPolicy)
{
    // Parallel to sizePolicyValues: both lists must keep the same length and order, or a policy
    // gets another one's name.
    static const QStringList s_lstNames = {QStringLiteral("Fixed"),
                                           QStringLiteral("Minimum"),
                                           QStringLiteral("Maximum"),
                                           QStringLiteral("Preferred"),
                                           QStringLiteral("MinimumExpanding"),
                                           QStringLiteral("Expanding"),
                                           QStringLiteral("Ignored")};
    // For Preferred, value 5, the search gives index 3 and so "Preferred". A value that is not in
    // the list gives -1 and an empty name.
    const int nIndex = sizePolicyValues().indexOf(nPolicy);
    return nIndex < 0 ? QString() : s_lstNames.at(nIndex);
}

// Bit i is named by entry i: 5 with the names A, B, C has bits 0 and 2 set and reads "A|C". No set
// bit gives an empty text, and set bits without a name are left out.
QString flagsText(int nFlags, const QStringList &lstNames)
{
    QStringList lstSet;
    // The limit of 31 keeps the shift below the sign bit of a 32-bit int; names from index 31 on
    // are ignored.
    for (int i = 0; i < lstNames.size() && i < 31; ++i) {
        if (nFlags & (1 << i))
            lstSet << lstNames.at(i);
    }
    return lstSet.join(QLatin1Char('|'));
}

QString propertyValueText(int nType, const QVariant &vValue,
                          const QMap<QString, QVariant> &mapAttributes)
{
    // The manager's own ids come from function calls, not constants, so they cannot be case labels
    // and are compared before the switch.
    if (nType == CPropertyManager::groupTypeId())
        return QString();
    if (nType == CPropertyManager::enumTypeId()) {
        const QStringList lstNames
            = mapAttributes.value(QStringLiteral("enumNames")).toStringList();
        const int nIndex = vValue.toInt();
        // With no names, or an index outside them, the text is empty instead of an access past the
        // list.
        return nIndex >= 0 && nIndex < lstNames.size() ? lstNames.at(nIndex) : QString();
    }
    if (nType == CPropertyManager::flagTypeId())
        return flagsText(vValue.toInt(),
                         mapAttributes.value(QStringLiteral("flagNames")).toStringList());
    // Applies to doubles and to the floating geometry types; a row without the attribute shows two
    // decimals.
    const int nDecimals = mapAttributes.value(QStringLiteral("decimals"), 2).toInt();
    switch (nType) {
    case QMetaType::Bool:
        return vValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
        return QString::number(vValue.toInt());
    case QMetaType::Double:
        return number(vValue.toDouble(), nDecimals);
    case QMetaType::QDate:
        // Fixed patterns keep dates and times independent of the locale. A null date, time or date
        // and time gives an empty text.
        return vValue.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return vValue.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return vValue.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QKeySequence:
        return vValue.value<QKeySequence>().toString(QKeySequence::NativeText);
    case QMetaType::QLocale: {
        const QLocale oLocale = vValue.toLocale();
        return QStringLiteral("%1, %2").arg(QLocale::languageToString(oLocale.language()),
                                            QLocale::countryToString(oLocale.country()));
    }
    case QMetaType::QSizePolicy: {
        const QSizePolicy oPolicy = vValue.value<QSizePolicy>();
        // The two names fill %1 and %2 together; the stretch factors then take the lowest markers
        // left, %3 and %4.
        return QStringLiteral("[%1, %2, %3, %4]")
            .arg(sizePolicyName(oPolicy.horizontalPolicy()),
                 sizePolicyName(oPolicy.verticalPolicy()))
            .arg(oPolicy.horizontalStretch())
            .arg(oPolicy.verticalStretch());
    }
    case QMetaType::QFont:
        return fontText(vValue.value<QFont>());
    case QMetaType::QCursor: {
        const int nShape = vValue.value<QCursor>().shape();
        const QStringList lstNames = cursorShapeNames();
        // Bitmap and custom cursors have shape values beyond the named ones and show no text.
        return nShape >= 0 && nShape < lstNames.size() ? lstNames.at(nShape) : QString();
    }
    case QMetaType::QColor:
        return colorText(vValue.value<QColor>());
    default:
        break;
    }
    // Strings and characters also end up here: geometryText does not know them and returns null,
    // so QVariant converts them.
    const QString strGeometry = geometryText(nType, vValue, nDecimals);
    return strGeometry.isNull() ? vValue.toString() : strGeometry;
}
