// Every fuzz entry runs in a folder of its own, made once per process before anything else
// runs: the configuration folder, the home folder, the XDG folders, the temporary folder and
// the ODBC driver manager's files all point into it, so that no input can read, change or
// delete the user's files (the token store, for one, deletes a cache it cannot read) or open
// a database of the user's or the machine's, and two entries never share a lock file.
// The folder goes at a normal exit; after a crash it stays beside the finding.
//
// It lies below $VDSX_FUZZ_SANDBOX_ROOT when that is set (scripts/fuzz.sh points it into
// the entry's run folder), else below the temporary folder.
//
// Qt's messages are dropped as well: at thousands of inputs a second, a warning per input
// fills the disk with the log and hides the one report that matters. An entry that wants
// them installs its own handler.
#include "FuzzEntries.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>

// Qt is built without frame pointers: the fast unwinder stops inside it, and a leak Qt's
// JSON parser makes on malformed input would escape its suppression by name. Set here so
// that every way of running an entry has it; ASAN_OPTIONS still overrides it. The slow
// unwinder costs a window entry half of its time: an entry whose input never reaches Qt's
// JSON parser may keep the fast one (g_bVdsxFuzzFastUnwind, declared in FuzzFlags.h). In the
// replay program, which holds every entry under names of its own, the entry its command line
// names decides (vdsxFuzzReplayEntry, FuzzReplayEntry.cpp).
extern "C" __attribute__((weak)) const bool g_bVdsxFuzzFastUnwind;
extern "C" __attribute__((weak)) const SFuzzEntry *vdsxFuzzReplayEntry();

namespace {

// A program of one entry has no vdsxFuzzReplayEntry; the replay program has one.
__attribute__((no_sanitize("address", "undefined"))) const SFuzzEntry *replayEntry()
{
    return &vdsxFuzzReplayEntry != nullptr ? vdsxFuzzReplayEntry() : nullptr;
}

} // namespace

// The sanitizer asks for its options before it has mapped its shadow memory, so this function
// must not be instrumented: GCC checks the load of the weak flag against that shadow.
extern "C" __attribute__((no_sanitize("address", "undefined"))) const char *__asan_default_options()
{
    const SFuzzEntry *pEntry = replayEntry();
    const bool *pbFast = pEntry ? pEntry->pbFastUnwind : &g_bVdsxFuzzFastUnwind;
    const bool bFast = pbFast != nullptr && *pbFast;
    return bFast ? "" : "fast_unwind_on_malloc=0";
}

namespace {

std::string &sandboxPath()
{
    static std::string s_str;
    return s_str;
}

void removeSandbox()
{
    std::error_code ec;
    std::filesystem::remove_all(sandboxPath(), ec);
}

[[noreturn]] void fail(const char *szWhat, const std::string &strPath)
{
    std::fprintf(stderr, "fuzz sandbox: %s %s: %s\n", szWhat, strPath.c_str(),
                 std::strerror(errno));
    std::_Exit(2);
}

std::string makeFolder(const std::string &strParent, const char *szName, mode_t nMode)
{
    const std::string strPath = strParent + "/" + szName;
    if (::mkdir(strPath.c_str(), nMode) != 0)
        fail("cannot make", strPath);
    return strPath;
}

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void point(const char *szVariable, const std::string &strPath)
{
    ::setenv(szVariable, strPath.c_str(), 1);
}

void writeText(const std::string &strPath, const char *szText)
{
    std::FILE *poFile = std::fopen(strPath.c_str(), "w");
    if (!poFile || std::fputs(szText, poFile) < 0 || std::fclose(poFile) != 0)
        fail("cannot write", strPath);
}

// The driver manager reads the user's data sources from ".odbc.ini" in the home folder of the
// account (not $HOME) and the machine's from its system folder: either may name the station's
// own settings database. The sandbox has both files of its own, its drivers the one the
// settings database uses; a data source the entry adds goes into the sandbox's file.
void pointOdbc(const std::string &strBox)
{
    const std::string strDir = makeFolder(strBox, "odbc", 0700);
    writeText(strDir + "/odbcinst.ini",
              "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=libsqlite3odbc.so\n"
              "Setup=libsqlite3odbc.so\n");
    writeText(strDir + "/odbc.ini", "");
    point("ODBCSYSINI", strDir);
    point("ODBCINI", strBox + "/home/.odbc.ini");
}

// Before the entry's own static objects, so that none of them sees the real folders.
__attribute__((constructor(101))) void enterSandbox()
{
    const char *szRoot = std::getenv("VDSX_FUZZ_SANDBOX_ROOT");
    if (!szRoot || !*szRoot)
        szRoot = std::getenv("TMPDIR");
    if (!szRoot || !*szRoot)
        szRoot = "/tmp";
    std::error_code ec;
    std::filesystem::create_directories(szRoot, ec);
    // Named after the entry, in the replay program as well.
    const SFuzzEntry *pEntry = replayEntry();
    std::string strTemplate = std::string(szRoot) + "/vdsx-fuzz-"
                              + (pEntry ? pEntry->szName : program_invocation_short_name)
                              + "-XXXXXX";
    if (!::mkdtemp(strTemplate.data()))
        fail("cannot make", strTemplate);
    const std::string &strBox = sandboxPath() = strTemplate;
    std::atexit(removeSandbox);

    point("HOME", makeFolder(strBox, "home", 0700));
    point("TMPDIR", makeFolder(strBox, "tmp", 0700));
    point("ProgramData", makeFolder(strBox, "programdata", 0700));
    point("XDG_CONFIG_HOME", makeFolder(strBox, "config", 0700));
    point("XDG_DATA_HOME", makeFolder(strBox, "data", 0700));
    point("XDG_CACHE_HOME", makeFolder(strBox, "cache", 0700));
    point("XDG_STATE_HOME", makeFolder(strBox, "state", 0700));
    // Qt refuses a runtime folder that others may read.
    point("XDG_RUNTIME_DIR", makeFolder(strBox, "runtime", 0700));
    point("VDSX_DATA_ROOT", makeFolder(strBox, "dsxdata", 0700));
    point("VDSX_MACHINE_SETTINGS", strBox + "/machine.ini");
    pointOdbc(strBox);
    qInstallMessageHandler(quietMessages);
}

} // namespace
