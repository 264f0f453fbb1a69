/*
 * Formats text under a thread-local switch to one shared C locale, undone when the scope ends.
 */
#include "Platform/CLocale.h"

#include <cstdarg>
#include <cstdio>

namespace platform {

locale_t cLocale()
{
    static const locale_t oLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return oLocale;
}

CCLocaleScope::CCLocaleScope() : m_oPrevious(::uselocale(cLocale())) {}

CCLocaleScope::~CCLocaleScope() { ::uselocale(m_oPrevious); }

std::string formatInCLocale(const char *szFormat, ...)
{
    CCLocaleScope oScope;
    va_list oArgs;
    va_start(oArgs, szFormat);
    va_list oCopy;
    va_copy(oCopy, oArgs);
    // Measuring uses up an argument list, so it works on a copy. "1.5" gives 3; the second pass
    // gets 4, as vsnprintf counts the terminator.
    const int nLen = std::vsnprintf(nullptr, 0, szFormat, oCopy);
    va_end(oCopy);
    std::string strText;
    if (nLen > 0) {
        strText.resize(static_cast<size_t>(nLen));
        std::vsnprintf(&strText[0], strText.size() + 1, szFormat, oArgs);
    }
    va_end(oArgs);
    return strText;
}

} // namespace platform
