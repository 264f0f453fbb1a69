// Shared main of every test executable: a sandboxed environment, then the Qt application
// object on the offscreen platform (a test may still get OpenGL when DISPLAY is set).
#include "TestEnvironment.h"
#include "SanitizerSuppressions.h"
#include "TestLocale.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gmock/gmock.h>

#if defined(VDSX_SANITIZE) || defined(VDSX_TSAN)
#include <sanitizer/common_interface_defs.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string g_sandbox;

constexpr char kSandboxVariable[] = "VDSX_TEST_SANDBOX";

bool isDeathTestChild(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
            return true;
    return false;
}

// A death test's child is this program started again, and often ends by the death it is
// there for, before any clean-up: its sandbox is made inside its parent's, which the parent
// removes at its end.
std::string sandboxTemplate(bool bDeathTestChild)
{
    const char *szParent = std::getenv(kSandboxVariable);
    if (bDeathTestChild && szParent && *szParent)
        return std::string(szParent) + "/death-test-XXXXXX";
    // On a memory file system where there is one: the tests write and sync many small
    // files, and on a busy disk the syncs alone took seconds.
    return ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/vdsx-test-XXXXXX" : "/tmp/vdsx-test-XXXXXX";
}

void makeSandbox(bool bDeathTestChild, int argc, char **argv)
{
    std::string templ = sandboxTemplate(bDeathTestChild);
    const char *dir = ::mkdtemp(templ.data());
    if (!dir)
        std::abort();
    g_sandbox = dir;
    // Whose sandbox it is, for the test command's account check: a program that ends without
    // its clean-up (killed by a test, say) leaves it behind, and the check names the program.
    if (FILE *pFile = std::fopen((g_sandbox + "/.program").c_str(), "w")) {
        for (int i = 0; i < argc; ++i)
            std::fprintf(pFile, "%s%s", i ? " " : "", argv[i]);
        std::fclose(pFile);
    }
    if (!bDeathTestChild)
        ::setenv(kSandboxVariable, dir, 1);
    const auto sub = [](const char *name) {
        std::string p = g_sandbox + "/" + name;
        QDir().mkpath(QString::fromStdString(p));
        return p;
    };
    // The station keeps its logs, its missing-token trace and its token and viewer-pipe locks
    // in the temporary folder, and some libraries write below the home: on a station machine
    // both are the running station's, which a test must neither write nor contend with.
    ::setenv("HOME", sub("home").c_str(), 1);
    // Not "tmp": several tests make that one as a temporary folder of their own, which must
    // start empty.
    ::setenv("TMPDIR", sub("tmpdir").c_str(), 1);
    ::setenv("ProgramData", sub("programdata").c_str(), 1);
    ::setenv("XDG_DATA_HOME", sub("data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", sub("config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", sub("cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", sub("runtime").c_str(), 1);
    ::setenv("VDSX_DATA_ROOT", sub("dsxdata").c_str(), 1);
    ::setenv("VDSX_MACHINE_SETTINGS", (g_sandbox + "/machine.ini").c_str(), 1);
    // The settings database adds its data source to the user's ODBC file: a test must never
    // leave one in the real file pointing into a sandbox that is gone. Nor may it open a data
    // source of the machine's (its system file may name the station's own database): the
    // system folder is the sandbox's too, with the one driver the settings database uses.
    const std::string strOdbc = sub("odbc");
    QFile oDrivers(QString::fromStdString(strOdbc + "/odbcinst.ini"));
    QFile oSources(QString::fromStdString(strOdbc + "/odbc.ini"));
    if (!oDrivers.open(QIODevice::WriteOnly)
        || oDrivers.write("[SQLite3]\nDescription=SQLite3 ODBC Driver\n"
                          "Driver=libsqlite3odbc.so\nSetup=libsqlite3odbc.so\n")
               <= 0
        || !oDrivers.flush() || !oSources.open(QIODevice::WriteOnly))
        std::abort();
    ::setenv("ODBCSYSINI", strOdbc.c_str(), 1);
    ::setenv("ODBCINI", (g_sandbox + "/odbc.ini").c_str(), 1);
    ::chmod((g_sandbox + "/runtime").c_str(), 0700);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
}
#if defined(VDSX_SANITIZE) || defined(VDSX_TSAN)
// Programs the tests start (stand-ins, helpers, the station) take the environment they are
// given: under a sanitizer they skip the same foreign leaks as the tests (the list as a file
// of the sandbox), and write what they report into the sandbox's report folder. A leak, a
// memory error or a race in a helper fails the test that started it, whatever the helper's
// exit status meant to that test (most end their helpers and never look at it).
constexpr char kHelperReports[] = "/helper-reports";

void appendOption(const char *szVariable, const std::string &strOption)
{
    const char *szOld = std::getenv(szVariable);
    const std::string strValue = szOld && *szOld ? std::string(szOld) + " " + strOption : strOption;
    ::setenv(szVariable, strValue.c_str(), 1);
}

void passSanitizerOptions()
{
    const std::string strList = g_sandbox + "/lsan.supp";
    QFile oList(QString::fromStdString(strList));
    if (!oList.open(QIODevice::WriteOnly) || oList.write(kLsanSuppressionList) < 0
        || !oList.flush())
        std::abort();
    QDir().mkpath(QString::fromStdString(g_sandbox + kHelperReports));
    // The options of this process were read at its start; only its children see these.
    // A helper that matched a suppression and has nothing to report would still write the
    // list of suppressions it used at exit, into a report file of its own.
    appendOption("LSAN_OPTIONS", "suppressions=" + strList + " print_suppressions=0");
#ifdef VDSX_TSAN
    appendOption("TSAN_OPTIONS",
                 "log_path=" + g_sandbox + kHelperReports + "/report print_suppressions=0");
#else
    // g++ links UBSan as a runtime of its own, whose report goes to standard error whatever
    // its log_path says: an error it finds aborts instead, and AddressSanitizer reports that
    // abort, with the stack down to the faulty line, into the folder. It then ends the program
    // by the same SIGABRT, so that a program that aborts on purpose (Qt's fatal message) still
    // ends as a crash for the test that expects one.
    appendOption("ASAN_OPTIONS", "log_path=" + g_sandbox + kHelperReports
                                     + "/report handle_abort=1 abort_on_error=1");
    appendOption("UBSAN_OPTIONS",
                 "log_path=" + g_sandbox + kHelperReports + "/report abort_on_error=1");
#endif
}

// An abort the program chose (a fatal message, a failed assertion) is no finding of the
// checker's: it still ends the program as a crash, which the test that started it sees. One
// that UBSan's handler made is. Nor is the leak check's note on a thread that ended while the
// check stopped the others: the check goes on and reports a leak in lines of its own.
bool isFinding(const QString &strReport)
{
    static const QRegularExpression s_oThreadGone(
        QStringLiteral("^==\\d+==Unable to get registers from thread \\d+\\.$"),
        QRegularExpression::MultilineOption);
    if (QString(strReport).remove(s_oThreadGone).trimmed().isEmpty())
        return false;
    return !strReport.contains(QLatin1String("SUMMARY: AddressSanitizer: ABRT"))
           || strReport.contains(QLatin1String("__ubsan_handle_"));
}

// The reports that came since the last look, each once.
QStringList newHelperReports()
{
    static QStringList s_lstSeen;
    QStringList lstNew;
    const QDir oDir(QString::fromStdString(g_sandbox + kHelperReports));
    for (const QString &strName : oDir.entryList(QDir::Files, QDir::Name)) {
        if (s_lstSeen.contains(strName))
            continue;
        s_lstSeen << strName;
        QFile oFile(oDir.filePath(strName));
        if (!oFile.open(QIODevice::ReadOnly))
            continue;
        const QString strReport = QString::fromLocal8Bit(oFile.readAll());
        if (isFinding(strReport))
            lstNew << strReport;
    }
    return lstNew;
}

class CHelperReports : public ::testing::EmptyTestEventListener
{
    // Called while the test is still the current one, before its result is printed.
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (const QString &strReport : newHelperReports())
            ADD_FAILURE() << "a program this test started reported:\n" << qPrintable(strReport);
    }
};
#endif
} // namespace

QString vdsxtest::sandboxDir() { return QString::fromStdString(g_sandbox); }

QString vdsxtest::failureFolder()
{
    const QString strFolder = QStringLiteral(VDSX_TEST_FAILURE_DIR);
    QDir().mkpath(strFolder);
    return strFolder;
}

QString vdsxtest::newFolder(const QString &strTag)
{
    static int s_nCount = 0;
    QString strPath;
    do
        strPath = sandboxDir() + QStringLiteral("/%1-%2").arg(strTag).arg(++s_nCount);
    while (QFileInfo::exists(strPath));
    if (!QDir().mkpath(strPath))
        ADD_FAILURE() << "cannot make the folder " << qPrintable(strPath);
    return strPath;
}

namespace {
// The tests with the application object, which exists only within: what it leaves to its own
// end (a web engine writes its cache's index there) is written before the sandbox goes.
int runTests(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantrel Zevozezi AS"));
    QApplication::setApplicationName(QStringLiteral("V-DSX MainApp Test"));
    ::testing::InitGoogleMock(&argc, argv);
#if defined(VDSX_SANITIZE) || defined(VDSX_TSAN)
    // A death test's child is this program started again with the options its helpers get.
    // Its own reports belong on its standard error, where the death test reads what it
    // expects and fails a child that ended otherwise; in the folder they would fail the test a
    // second time, expected ones included. The programs it starts keep those options, so that
    // their reports reach the test that runs in the parent.
    if (GTEST_FLAG_GET(internal_run_death_test).empty()) {
        passSanitizerOptions();
        ::testing::UnitTest::GetInstance()->listeners().Append(new CHelperReports);
    } else {
        __sanitizer_set_report_path("stderr");
    }
#endif
    int rc = RUN_ALL_TESTS();
#if defined(VDSX_SANITIZE) || defined(VDSX_TSAN)
    // A helper that outlived the test that started it.
    for (const QString &strReport : newHelperReports()) {
        std::fprintf(stderr, "A program the tests started reported:\n%s\n", qPrintable(strReport));
        rc = 1;
    }
#endif
    // ctest runs a suite per process and reports it skipped on this line only: a case skipped
    // beside a failed or passed one leaves the suite's result to those.
    const ::testing::UnitTest &oRun = *::testing::UnitTest::GetInstance();
    if (oRun.skipped_test_count() > 0 && oRun.successful_test_count() == 0
        && oRun.failed_test_count() == 0)
        std::printf("vdsx-test: every selected test skipped\n");
    // A locale run names its suites by filter: one whose suites were renamed or moved would
    // otherwise pass on nothing at all.
    if (const char *szLocale = std::getenv("VDSX_TEST_LOCALE");
        szLocale && *szLocale && ::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "The run under %s selected no test: its filter names no suite here\n",
                     szLocale);
        rc = 1;
    }
    return rc;
}
} // namespace

int main(int argc, char **argv)
{
    // Each line as it is printed: a program killed half-way still shows how far it came.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A write to a pipe whose reader went (a helper's, or the sanitizer's symbolizer, which it
    // then starts again) fails with an error the caller sees, as in the station's pipes,
    // instead of ending the whole run without a word.
    ::signal(SIGPIPE, SIG_IGN);
    makeSandbox(isDeathTestChild(argc, argv), argc, argv);
    vdsxtest::applyTestLocale();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const int rc = runTests(argc, argv);
    QDir(vdsxtest::sandboxDir()).removeRecursively();
    return rc;
}
