// Shared main of every test executable: a sandboxed environment, then the Qt application
// object on the offscreen platform (a test may still get OpenGL when DISPLAY is set).
#include "TestEnvironment.h"
#include "SanitizerSuppressions.h"
#include "TestLocale.h"

#include <QApplication>
#include <QDir>
#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string g_sandbox;

void makeSandbox()
{
    // On a memory file system where there is one: the tests write and sync many small
    // files, and on a busy disk the syncs alone took seconds.
    std::string templ
        = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/vdsx-test-XXXXXX" : "/tmp/vdsx-test-XXXXXX";
    const char *dir = ::mkdtemp(templ.data());
    if (!dir)
        std::abort();
    g_sandbox = dir;
    const auto sub = [](const char *name) {
        std::string p = g_sandbox + "/" + name;
        QDir().mkpath(QString::fromStdString(p));
        return p;
    };
    ::setenv("ProgramData", sub("programdata").c_str(), 1);
    ::setenv("XDG_DATA_HOME", sub("data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", sub("config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", sub("cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", sub("runtime").c_str(), 1);
    ::setenv("VDSX_DATA_ROOT", sub("dsxdata").c_str(), 1);
    ::setenv("VDSX_MACHINE_SETTINGS", (g_sandbox + "/machine.ini").c_str(), 1);
    // The settings database adds its data source to the user's ODBC file: a test must never
    // leave one in the real file pointing into a sandbox that is gone.
    ::setenv("ODBCINI", (g_sandbox + "/odbc.ini").c_str(), 1);
    ::chmod((g_sandbox + "/runtime").c_str(), 0700);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
}
} // namespace

QString vdsxtest::sandboxDir() { return QString::fromStdString(g_sandbox); }

int main(int argc, char **argv)
{
    makeSandbox();
    vdsxtest::applyTestLocale();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantrel Zevozezi AS"));
    QApplication::setApplicationName(QStringLiteral("V-DSX MainApp Test"));
    ::testing::InitGoogleMock(&argc, argv);
    int rc = RUN_ALL_TESTS();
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
    QDir(vdsxtest::sandboxDir()).removeRecursively();
    return rc;
}
