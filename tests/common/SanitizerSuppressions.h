#pragma once

// Leaks that are not ours, shared by the test main and the fuzz driver. Include it in the
// file that holds main(): LeakSanitizer looks the function up by name, and a definition in a
// static library that nothing references would never be linked.
//
// Qt's platform plugins keep a few objects until the process ends, the ODBC driver manager
// and driver keep their configuration caches, and Qt 5's JSON parser drops a block on some
// malformed documents. Coin frees its field types at exit but keeps one time field it
// made for the realTime global. Under LeakSanitizer each would fail every executable at exit (and
// with it ctest's test discovery).
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:QPlatformScreen\n"
           "leak:QPlatformIntegration\n"
           "leak:libfontconfig\n"
           "leak:libsqlite3odbc\n"
           "leak:libodbc\n"
           "leak:QJsonDocument::fromJson\n"
           "leak:SoSFTime::createInstance\n";
}
