#include "VDSXRuntime/RequestText.h"

#include <algorithm>

QString CRequestText::sentenceProblem(const QString &strText)
{
    const bool bMark = std::any_of(strText.cbegin(), strText.cend(), [](QChar c) {
        return c == QLatin1Char('$') || c == QLatin1Char('*') || c.unicode() < 0x20
               || c.unicode() == 0x7f;
    });
    return bMark ? QStringLiteral("\"$\", \"*\" and control characters cannot be sent") : QString();
}

QString CRequestText::fieldProblem(const QString &strText)
{
    const QString strProblem = sentenceProblem(strText);
    if (!strProblem.isEmpty())
        return strProblem;
    return strText.contains(QLatin1Char(',')) ? QStringLiteral("a comma cannot be sent")
                                              : QString();
}

bool CRequestText::digitsOnly(const QString &strText, int nMaxDigits)
{
    return !strText.isEmpty() && strText.size() <= nMaxDigits
           && std::all_of(strText.cbegin(), strText.cend(),
                          [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QString CRequestText::lineNumberProblem(const QString &strText)
{
    return digitsOnly(strText, kLineNumberDigits)
               ? QString()
               : QStringLiteral("the line number is 1 to %1 digits").arg(kLineNumberDigits);
}

QString CRequestText::serialProblem(const QString &strText)
{
    return digitsOnly(strText, kSerialDigits)
               ? QString()
               : QStringLiteral("the serial number is 1 to %1 digits").arg(kSerialDigits);
}
