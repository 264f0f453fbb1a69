#pragma once

#include <locale.h>

#include <string>

namespace platform {

// The C locale, made once. Numbers that go on the wire, into files or come from datagrams
// use '.' whatever the operator's locale says; read them with the *_l functions and this.
locale_t cLocale();

// Switches the calling thread to the C locale for a scope, for printf-style formatting of
// numbers a peer or a file will read.
class CCLocaleScope
{
public:
    CCLocaleScope();
    ~CCLocaleScope();
    CCLocaleScope(const CCLocaleScope &) = delete;
    CCLocaleScope &operator=(const CCLocaleScope &) = delete;

private:
    locale_t m_oPrevious;
};

// vsnprintf in the C locale into a string of any length; empty on a format error.
std::string formatInCLocale(const char *szFormat, ...) __attribute__((format(printf, 1, 2)));

} // namespace platform
