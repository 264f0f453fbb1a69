#include "TestLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Skips every test of the process, once, with the reason.
class CSkipAll : public ::testing::Environment
{
public:
    explicit CSkipAll(std::string strReason) : m_strReason(std::move(strReason)) {}
    void SetUp() override { GTEST_SKIP() << m_strReason; }

private:
    std::string m_strReason;
};

} // namespace

void vdsxtest::applyTestLocale()
{
    const char *szName = std::getenv("VDSX_TEST_LOCALE");
    if (!szName || !*szName)
        return;
    // Set in the environment too, so that Qt's application object, which takes the
    // locale from there, agrees with the C library.
    ::setenv("LC_ALL", szName, 1);
    if (std::setlocale(LC_ALL, szName)) {
        std::fprintf(stderr, "Test locale %s: decimal separator '%s'\n", szName,
                     std::localeconv()->decimal_point);
        return;
    }
    // ctest reports the run as skipped on this text.
    const std::string strReason = std::string("Test locale ") + szName
                                  + " unavailable, every test skipped (scripts/install-deps.sh"
                                    " generates it)";
    std::fprintf(stderr, "%s\n", strReason.c_str());
    ::testing::AddGlobalTestEnvironment(new CSkipAll(strReason));
}

vdsxtest::CScopedNumericLocale::CScopedNumericLocale(const char *szName)
{
    const char *szPrevious = std::setlocale(LC_NUMERIC, nullptr);
    m_pszPrevious = szPrevious ? ::strdup(szPrevious) : nullptr;
    m_bActive = szName && std::setlocale(LC_NUMERIC, szName) != nullptr;
}

vdsxtest::CScopedNumericLocale::~CScopedNumericLocale()
{
    if (m_pszPrevious)
        std::setlocale(LC_NUMERIC, m_pszPrevious);
    std::free(m_pszPrevious);
}
