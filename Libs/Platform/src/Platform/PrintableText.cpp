#include "Platform/PrintableText.h"

namespace {

bool isControl(char16_t c)
{
    // C0, DEL, C1, and the Unicode line and paragraph separators that some viewers break at.
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029;
}

QString escapeOf(char16_t c)
{
    switch (c) {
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
    const int nKept = qMin(strText.size(), qMax(0, nMaxChars));
    QString strOut;
    strOut.reserve(nKept + 16);
    for (int i = 0; i < nKept; ++i) {
        const char16_t c = strText.at(i).unicode();
        if (isControl(c))
            strOut += escapeOf(c);
        else
            strOut += QChar(c);
    }
    if (nKept < strText.size())
        strOut += QStringLiteral(" [... %1 characters more]").arg(strText.size() - nKept);
    return strOut;
}
