#include "VDSXMainApp/ReadArg.h"

#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using vdsxtest::CStderrCapture;

namespace {

// An argument vector as main receives it: writable texts and a terminating null.
class Args
{
public:
    Args(std::initializer_list<const char *> lstArgs)
    {
        m_lstText.emplace_back("prog");
        for (const char *sz : lstArgs)
            m_lstText.emplace_back(sz);
        for (std::string &str : m_lstText)
            m_lstArgv.push_back(str.data());
        m_lstArgv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(m_lstText.size()); }
    char **argv() { return m_lstArgv.data(); }

private:
    std::vector<std::string> m_lstText;
    std::vector<char *> m_lstArgv;
};

struct SIntCase {
    const char *szFormat;
    Args args;
    int nResult;
    int nValue; // 42 when untouched
};

} // namespace

TEST(ReadArgTest, IntegerOptions)
{
    SIntCase aCases[] = {
        {"-dsxlite %i", {"-dsxlite", "3"}, 2, 3},
        {"-dsxlite %i", {"-dsxlite", "x"}, 2, 0},
        {"-dsxlite %i", {"-dsxlite", "12abc"}, 2, 12},
        {"-dsxlite %i", {"-dsxlite", "-7"}, 2, -7},
        {"-dsxlite %i", {"-dsxlite", "99999999999"}, 2, 2147483647},
        {"-dsxlite %l", {"-dsxlite", "5"}, 2, 5},
        {"-dsxlite %x", {"-dsxlite", "ff"}, 2, 255},
        {"-dsxlite %x", {"-dsxlite", "0x1F"}, 2, 31},
        {"-dsxlite %x", {"-dsxlite", "ffffffff"}, 2, 2147483647},
        {"  -dsxlite   %i", {"-dsxlite", "4"}, 2, 4},
        {"-dsxlite %i", {"-remote", "-dsxlite", "1", "-dsxlite", "2"}, 2, 1},
        {"-dsxlite %i", {"-dsxlite2", "3"}, 1, 42},
        {"-dsxlite %i", {"-dsxlit", "3"}, 1, 42},
        {"-dsxlite %i", {}, 1, 42},
        // The option is the last argument: nothing after it to convert.
        {"-dsxlite %i", {"-dsxlite"}, 0, 42},
        {"-dsxlite %i", {"1", "-dsxlite"}, 0, 42},
    };
    for (SIntCase &c : aCases) {
        int nValue = 42;
        EXPECT_EQ(ReadArg(c.args.argc(), c.args.argv(), c.szFormat, &nValue), c.nResult)
            << c.szFormat;
        EXPECT_EQ(nValue, c.nValue) << c.szFormat;
    }
}

TEST(ReadArgTest, OtherConversions)
{
    Args args{"-c", "300", "-d", "2.5e1", "-s", "grid.tif", "-pair", "7", "0.5"};
    int8_t cValue = 0;
    EXPECT_EQ(ReadArg(args.argc(), args.argv(), "-c %c", &cValue), 2);
    EXPECT_EQ(cValue, 44);
    double dValue = 0;
    EXPECT_EQ(ReadArg(args.argc(), args.argv(), "-d %d", &dValue), 2);
    EXPECT_DOUBLE_EQ(dValue, 25.0);
    char *szValue = nullptr;
    EXPECT_EQ(ReadArg(args.argc(), args.argv(), "-s %s", &szValue), 2);
    EXPECT_EQ(szValue, args.argv()[6]); // the argument itself, not a copy
    int nFirst = 0;
    double dSecond = 0;
    EXPECT_EQ(ReadArg(args.argc(), args.argv(), "-pair %i %d", &nFirst, &dSecond), 2);
    EXPECT_EQ(nFirst, 7);
    EXPECT_DOUBLE_EQ(dSecond, 0.5);
}

TEST(ReadArgTest, FlagsNeedNoDestination)
{
    Args args{"-noweb", "-remote"};
    EXPECT_EQ(ReadArg(args.argc(), args.argv(), "-remote"), 2);
    EXPECT_EQ(ReadArg(args.argc(), args.argv(), "-norestart"), 1);
    // The program name is never an option.
    Args only{};
    char *aArgv[] = {const_cast<char *>("-remote"), nullptr};
    EXPECT_EQ(ReadArg(1, aArgv, "-remote"), 1);
    EXPECT_EQ(ReadArg(only.argc(), only.argv(), "-remote"), 1);
}

TEST(ReadArgTest, LaterMissingValueKeepsEarlierOnes)
{
    Args args{"-pair", "7"};
    int nFirst = 0;
    int nSecond = 42;
    EXPECT_EQ(ReadArg(args.argc(), args.argv(), "-pair %i %i", &nFirst, &nSecond), 0);
    EXPECT_EQ(nFirst, 7);
    EXPECT_EQ(nSecond, 42);
}

TEST(ReadArgTest, UnusableFormats)
{
    Args args{"-logfile", "a.log"};
    {
        CStderrCapture oErr;
        EXPECT_EQ(ReadArg(args.argc(), args.argv(), "logfile %s", nullptr), 0);
        EXPECT_EQ(oErr.text(), "\n\nReadArg: Missing '-' in call argument.\n");
    }
    {
        CStderrCapture oErr;
        EXPECT_EQ(ReadArg(args.argc(), args.argv(), nullptr), 0);
    }

    const std::string strLong = "-" + std::string(255, 'a');
    Args longArgs{strLong.c_str()};
    CStderrCapture oErr;
    EXPECT_EQ(ReadArg(longArgs.argc(), longArgs.argv(), strLong.c_str()), 0);
    EXPECT_EQ(oErr.text(), "");
    const std::string strMax = strLong.substr(0, 255);
    Args maxArgs{strMax.c_str()};
    EXPECT_EQ(ReadArg(maxArgs.argc(), maxArgs.argv(), strMax.c_str()), 2);
}

TEST(ReadArgTest, UnknownConversionStopsConverting)
{
    Args args{"-a", "1", "2"};
    for (const char *szFormat : {"-a %q %i", "-a %"}) {
        SCOPED_TRACE(szFormat);
        int nValue = 42;
        CStderrCapture oErr;
        EXPECT_EQ(ReadArg(args.argc(), args.argv(), szFormat, &nValue), 2);
        EXPECT_EQ(oErr.text(), "\n\nReadArg: Unknown argument type.\n");
        EXPECT_EQ(nValue, 42);
    }
    int nFirst = 0;
    {
        CStderrCapture oErr;
        EXPECT_EQ(ReadArg(args.argc(), args.argv(), "-a %i %z", &nFirst), 2);
    }
    EXPECT_EQ(nFirst, 1);
}
