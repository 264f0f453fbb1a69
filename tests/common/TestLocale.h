#pragma once

// Runs of a test binary under another locale than the user's: numbers read from
// datagrams, sentences and files must not depend on the decimal separator of the process.

namespace vdsxtest {

// A locale whose decimal separator is a comma; scripts/install-deps.sh generates it.
constexpr const char *kCommaDecimalLocale = "de_DE.UTF-8";

// Called by the shared main before the application object is made. When the environment
// variable VDSX_TEST_LOCALE names a locale, the whole process (C library and Qt) runs under
// it; when that locale is not installed, every test is skipped with a message saying so.
void applyTestLocale();

// Switches the C library's numeric locale for a scope, on the whole process; a test that
// needs it asks active() and skips when the locale is not installed.
class CScopedNumericLocale
{
public:
    explicit CScopedNumericLocale(const char *szName = kCommaDecimalLocale);
    ~CScopedNumericLocale();
    CScopedNumericLocale(const CScopedNumericLocale &) = delete;
    CScopedNumericLocale &operator=(const CScopedNumericLocale &) = delete;

    bool active() const { return m_bActive; }

private:
    char *m_pszPrevious = nullptr;
    bool m_bActive = false;
};

} // namespace vdsxtest
