/*
 * Splits status sentences and parameter text into values that can be displayed. merge collects the
 * items of successive sentences in a map owned by the caller, keeping each value together with its
 * colour as "value;colour". overall, toolTipLines and mxStatus read that map and take the stored
 * text apart only when asked. The functions keep no state of their own, so the caller decides when
 * a map starts afresh.
 */
#include "VDSXMainApp/PuStatusText.h"

#include <algorithm>

// Sections count from 0, so index 2 is the third; a shorter sentence gives an empty string.
QString CPuStatusText::sounder(const QString &strSentence)
{
    return strSentence.section(QLatin1Char(','), 2, 2);
}

// Items start at section 3, after the sentence name, the number and the sounder. "PU temp=45;G" is
// stored as key "PU temp" with value "45;G". Only the first "=" separates, so "a=b=c" gives "b=c";
// an item without one is stored with a null value.
void CPuStatusText::merge(const QString &strSentence, QMap<QString, QString> &mapStatus)
{
    const QStringList lstSections = strSentence.split(QLatin1Char(','));
    for (int i = 3; i < lstSections.size(); ++i) {
        const QString &strItem = lstSections.at(i);
        const int nEquals = strItem.indexOf(QLatin1Char('='));
        const QString strKey = (nEquals < 0 ? strItem : strItem.left(nEquals)).trimmed();
        // An empty section (a trailing comma, a line end) names nothing.
        if (strKey.isEmpty())
            continue;
        mapStatus[strKey] = nEquals < 0 ? QString() : strItem.mid(nEquals + 1).trimmed();
    }
}

// A value without a semicolon is returned whole. Blanks before the semicolon are kept.
QString CPuStatusText::valueText(const QString &strValue)
{
    return strValue.section(QLatin1Char(';'), 0, 0);
}

// Everything after the first semicolon counts, so "45; y" gives "Y" but "45;g;x" gives "G;X",
// which overall does not take for green, yellow or red.
QString CPuStatusText::colour(const QString &strValue)
{
    const int nSemicolon = strValue.indexOf(QLatin1Char(';'));
    return nSemicolon < 0 ? QString() : strValue.mid(nSemicolon + 1).trimmed().toUpper();
}

// An empty map gives a null string, not "G". An item without a colour, or with one other than R
// and Y, does not worsen the result: the values G, Y, none, R, G lead to G, Y, Y, R, R.
QString CPuStatusText::overall(const QMap<QString, QString> &mapStatus)
{
    QString strOverall;
    for (const QString &strValue : mapStatus) {
        const QString strColour = colour(strValue);
        if (strColour == QLatin1String("R") || strOverall == QLatin1String("R"))
            strOverall = QStringLiteral("R");
        else if (strColour == QLatin1String("Y") || strOverall == QLatin1String("Y"))
            strOverall = QStringLiteral("Y");
        else
            strOverall = QStringLiteral("G");
    }
    return strOverall;
}

QStringList CPuStatusText::toolTipLines(const QMap<QString, QString> &mapStatus)
{
    QStringList lstKeys = mapStatus.keys();
    // The map delivers its keys in case-sensitive order, and the stable sort keeps that order for
    // keys differing only in case.
    std::stable_sort(lstKeys.begin(), lstKeys.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QStringList lstLines;
    for (const QString &strKey : lstKeys) {
        const QString strValue = mapStatus.value(strKey);
        const int nSemicolon = strValue.indexOf(QLatin1Char(';'));
        const QString strColour
            = nSemicolon < 0 ? QString() : strValue.mid(nSemicolon + 1).trimmed();
        // The arguments go into one arg() call, which replaces them in a single pass; with chained
        // calls a "%2" inside a key would be taken for a placeholder.
        if (strColour.isEmpty())
            lstLines << QStringLiteral("  %1 : %2").arg(strKey, valueText(strValue));
        else
            lstLines << QStringLiteral("%1 %2 : %3")
                            .arg(strColour == QLatin1String("G") ? QStringLiteral("O")
                                                                 : QStringLiteral("X"),
                                 strKey, valueText(strValue));
    }
    return lstLines;
}

// The map's own lookup is case-sensitive, hence the scan. If several spellings are present, the
// first in key order wins.
QString CPuStatusText::mxStatus(const QMap<QString, QString> &mapStatus)
{
    for (auto it = mapStatus.cbegin(); it != mapStatus.cend(); ++it)
        if (it.key().compare(QLatin1String("MX status"), Qt::CaseInsensitive) == 0)
            return valueText(it.value());
    return QString();
}

// The first occurrence counts, even in the middle of a line. The label should include its colon,
// as the value starts right behind it: "Depth:" in "Depth: 5\nMode: 1" gives "5". The last line
// needs no line end. pstrValue may be null to test for presence only, and is left untouched when
// the label is absent.
bool CPuStatusText::labelValue(const QString &strText, const QString &strLabel, QString *pstrValue)
{
    const int nLabel = strText.indexOf(strLabel);
    if (nLabel < 0)
        return false;
    const int nStart = nLabel + strLabel.size();
    const int nEnd = strText.indexOf(QLatin1Char('\n'), nStart);
    if (pstrValue)
        *pstrValue = strText.mid(nStart, nEnd < 0 ? -1 : nEnd - nStart).trimmed();
    return true;
}

// Control characters include carriage return, line feed and tab; an empty value passes.
bool CPuStatusText::isPlainField(const QString &strValue)
{
    return std::none_of(strValue.cbegin(), strValue.cend(), [](QChar c) {
        return c == QLatin1Char(',') || c.category() == QChar::Other_Control;
    });
}
