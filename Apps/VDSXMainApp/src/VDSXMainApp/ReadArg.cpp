/*
 * Reads one command-line option per call, driven by a scanf-like format. ReadArg opens the
 * variable argument list and leaves the work to readArgs, which cuts the option word out of the
 * format, finds it with findOption and walks the conversions, taking one argument and one
 * destination for each. The destinations must match the format's letters in number and type, since
 * nothing can check them at run time.
 */
#include "VDSXMainApp/ReadArg.h"

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

constexpr std::size_t kMaxWord = 255;

// strtoll itself stops at the limits of long long, so longer digit strings are clamped too:
// "3000000000" gives 2147483647.
int clampedInt(const char *szText, int nBase)
{
    const long long nValue = std::strtoll(szText, nullptr, nBase);
    return static_cast<int>(nValue < INT_MIN ? INT_MIN : nValue > INT_MAX ? INT_MAX : nValue);
}

// Option values use '.' whatever the user's locale says.
double cNumber(const char *szText)
{
    // The locale object is created on the first call and kept for the rest of the run.
    static const locale_t loc = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return ::strtod_l(szText, nullptr, loc);
}

// strchr also finds the terminating zero, so without the first test a format ending in "%" would
// count as a conversion.
bool isConversion(char cLetter)
{
    return cLetter != '\0' && std::strchr("cildsx", cLetter) != nullptr;
}

// The list is passed by reference so that each va_arg moves the caller's position on to the next
// destination. The cases must cover every letter isConversion accepts, or a destination would not
// be consumed. For "%c", "300" is cut to 44.
void convert(char cLetter, char *szArg, va_list &args)
{
    switch (cLetter) {
    case 'c':
        *va_arg(args, int8_t *) = static_cast<int8_t>(clampedInt(szArg, 10));
        break;
    case 'i':
    case 'l':
        *va_arg(args, int *) = clampedInt(szArg, 10);
        break;
    case 'd':
        *va_arg(args, double *) = cNumber(szArg);
        break;
    // The destination receives a pointer into argv, not a copy.
    case 's':
        *va_arg(args, char **) = szArg;
        break;
    case 'x':
        *va_arg(args, int *) = clampedInt(szArg, 16);
        break;
    }
}

// Index of the first argument equal to the word, or 0.
int findOption(int argc, char **argv, const char *szWord)
{
    // The search starts behind the program name, which leaves index 0 free to mean "not found".
    for (int i = 1; i < argc && argv[i]; ++i)
        if (std::strcmp(argv[i], szWord) == 0)
            return i;
    return 0;
}

// With the format "-p %i %i" and the arguments "prog -p 5 7", the word is "-p" at index 1; the two
// conversions then take indices 2 and 3, and the result is 2.
int readArgs(int argc, char **argv, const char *szFormat, va_list &args)
{
    const char *szDash = szFormat ? std::strchr(szFormat, '-') : nullptr;
    if (!szDash) {
        std::fputs("\n\nReadArg: Missing '-' in call argument.\n", stderr);
        return 0;
    }
    const std::size_t nWord = std::strcspn(szDash, " ");
    if (nWord > kMaxWord)
        return 0;
    // The zero fill supplies the terminator, as at most 255 of the 256 bytes are copied over.
    char szWord[kMaxWord + 1] = {};
    std::memcpy(szWord, szDash, nWord);

    int nArg = findOption(argc, argv, szWord);
    if (nArg == 0)
        return 1;
    for (const char *p = szFormat; *p; ++p) {
        if (*p != '%')
            continue;
        ++nArg;
        const char cLetter = p[1];
        if (!isConversion(cLetter)) {
            std::fputs("\n\nReadArg: Unknown argument type.\n", stderr);
            break;
        }
        // The option is the last argument: there is no value to convert.
        if (nArg >= argc || !argv[nArg])
            return 0;
        // Values are stored as they are read, so destinations filled before a missing argument
        // keep their new values although the result is 0.
        convert(cLetter, argv[nArg], args);
        ++p;
    }
    return 2;
}

} // namespace

// readArgs has several exits; calling it from here lets a single va_end cover them all.
int ReadArg(int argc, char **argv, const char *szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    const int nResult = readArgs(argc, argv, szFormat, args);
    va_end(args);
    return nResult;
}
