#include "Platform/PrintableText.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <climits>

namespace {

bool isControl(char16_t c)
{
    // C0, DEL, C1, the Unicode line and paragraph separators that some viewers break at, and
    // the direction marks, embeddings, overrides and isolates that make a viewer show the
    // rest of the line in another order than it was written.
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029 || c == 0x061c
           || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e)
           || (c >= 0x2066 && c <= 0x2069);
}

QString escapeOf(char16_t c)
{
    switch (c) {
    case u'\\':
        return QStringLiteral("\\\\");
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    case u'\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    return c < 0x100 ? QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'))
                     : QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
}

} // namespace

QString platform::printableText(const QString &strText, int nMaxChars)
{
    const QString strCut = cutText(strText, nMaxChars);
    QString strOut;
    strOut.reserve(strCut.size() + 16);
    for (const QChar oChar : strCut) {
        const char16_t c = oChar.unicode();
        if (isControl(c) || c == u'\\')
            strOut += escapeOf(c);
        else
            strOut += oChar;
    }
    return strOut;
}

QString platform::cutText(const QString &strText, int nMaxChars)
{
    int nKept = qMin(strText.size(), qMax(0, nMaxChars));
    // Never half a character: a lone surrogate would reach the log as a replacement sign.
    if (nKept > 0 && nKept < strText.size() && strText.at(nKept - 1).isHighSurrogate())
        --nKept;
    if (nKept == strText.size())
        return strText;
    return strText.left(nKept)
           + QStringLiteral(" [... %1 characters more]").arg(strText.size() - nKept);
}

bool platform::holdsControls(const QString &strText)
{
    return std::any_of(strText.cbegin(), strText.cend(),
                       [](QChar c) { return isControl(c.unicode()); });
}

QString platform::printableLines(const QString &strText)
{
    QStringList lstLines = strText.split(QLatin1Char('\n'));
    for (int i = 0; i < lstLines.size(); ++i) {
        QString &rLine = lstLines[i];
        if (rLine.endsWith(QLatin1Char('\r')))
            rLine.chop(1);
        rLine = printableText(rLine, INT_MAX);
        if (i > 0 && !rLine.isEmpty())
            rLine.prepend(QStringLiteral("    "));
    }
    return lstLines.join(QLatin1Char('\n'));
}

QString platform::withoutQueries(const QString &strText)
{
    // An address runs to the first blank or quote; its query or fragment from '?' or '#'.
    static const QRegularExpression s_oAddress(
        QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s?#'\"<>]*([?#][^\\s'\"<>]*)"));
    if (!strText.contains(QLatin1String("://")))
        return strText;
    QString strOut;
    int nFrom = 0;
    for (QRegularExpressionMatchIterator it = s_oAddress.globalMatch(strText); it.hasNext();) {
        const QRegularExpressionMatch oMatch = it.next();
        QStringRef oQuery = oMatch.capturedRef(1);
        // An address quoted in brackets keeps its closing ones.
        while (oQuery.endsWith(QLatin1Char(')'))
               && oQuery.count(QLatin1Char(')')) > oQuery.count(QLatin1Char('(')))
            oQuery.chop(1);
        strOut += strText.midRef(nFrom, oMatch.capturedStart(1) - nFrom);
        strOut += QLatin1String("?...");
        nFrom = oMatch.capturedStart(1) + oQuery.size();
    }
    strOut += strText.midRef(nFrom);
    return strOut;
}
