#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Reading the processing unit's status sentence (616: "$VTDSX,616,<sounder>,key=value;colour,
// ...") and its installation and operation parameter text (615: "Label: value" lines). Pure
// text work, kept apart from the window so that it can be fed anything.
class CPuStatusText
{
public:
    // The sounder a status sentence is about (its third section); empty when it has none.
    static QString sounder(const QString &strSentence);
    // Adds the sentence's items to the status map: each key keeps its last value, and keys
    // a later sentence leaves out keep theirs.
    static void merge(const QString &strSentence, QMap<QString, QString> &mapStatus);
    // The worst colour of all items: "R", "Y" or "G".
    static QString overall(const QMap<QString, QString> &mapStatus);
    // One line per key, sorted without regard to case: "O <key> : <value>" for a green item,
    // "X <key> : <value>" for any other colour, "  <key> : <value>" without one.
    static QStringList toolTipLines(const QMap<QString, QString> &mapStatus);
    // The value of the key "MX status" (any case), without its colour; empty when absent.
    static QString mxStatus(const QMap<QString, QString> &mapStatus);
    // The value text of an item: the part before its first ";".
    static QString valueText(const QString &strValue);
    // The colour of an item, upper case: the part after its first ";", trimmed.
    static QString colour(const QString &strValue);
    // The value that follows a label, up to the end of the label's line, trimmed; false when
    // the text does not hold the label.
    static bool labelValue(const QString &strText, const QString &strLabel, QString *pstrValue);
    // A value that may go into a comma-separated datagram as one field.
    static bool isPlainField(const QString &strValue);
};
