/*
 * Checks where the program's folders are looked up and how gui.ini values are stored. The tests
 * change process-wide state, namely environment variables and the gui.ini file, so each puts back
 * or removes what it changed before the next one runs.
 */
#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"

#include "TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace platform;

namespace {
// Restores an environment variable when the test ends.
class EnvGuard
{
public:
    // Reads the old value at construction, so the guard has to be made before the test changes the
    // variable. The name is kept as a pointer and must outlive the guard.
    explicit EnvGuard(const char *name)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {}
    ~EnvGuard()
    {
        // A variable that was unset is unset again, not left behind as an empty one.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};
} // namespace

TEST(ConfigFolder, FollowsProgramDataAndEndsWithSlash)
{
    EnvGuard guard("ProgramData");
    qputenv("ProgramData", "/srv/station");
    EXPECT_EQ(getVendorDataDir(), QStringLiteral("/srv/station/Vantrel Zevozezi/"));
    EXPECT_EQ(getProgramDataDir(), QStringLiteral("/srv/station/Vantrel Zevozezi/vdsx/"));
    // A slash already at the end of the variable must not be doubled in the result.
    qputenv("ProgramData", "/srv/station/");
    EXPECT_EQ(getProgramDataDir(), QStringLiteral("/srv/station/Vantrel Zevozezi/vdsx/"));
}

TEST(ConfigFolder, FallsBackToXdgDataHome)
{
    EnvGuard guard("ProgramData");
    qunsetenv("ProgramData");
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    EXPECT_EQ(getProgramDataDir(), xdg + QStringLiteral("/Vantrel Zevozezi/vdsx/"));
}

TEST(ConfigFolder, DataRootFromEnvironmentThenGuiIni)
{
    EnvGuard guard("VDSX_DATA_ROOT");
    qputenv("VDSX_DATA_ROOT", "/data/survey");
    EXPECT_EQ(getDataRootDir(), QStringLiteral("/data/survey/"));
    qunsetenv("VDSX_DATA_ROOT");
    // The variable is gone by now, so the value in gui.ini decides, and gets its closing slash
    // too.
    setGuiIniValue(QStringLiteral("Paths"), QStringLiteral("DataRoot"), QStringLiteral("/mnt/dsx"));
    EXPECT_EQ(getDataRootDir(), QStringLiteral("/mnt/dsx/"));
    // With neither source left, the built-in default has to answer.
    QFile::remove(getGuiIniPath());
    EXPECT_TRUE(getDataRootDir().endsWith(QStringLiteral("/dsxdata/")));
}

TEST(GuiIni, WritesAndReadsValuesCaseSensitively)
{
    EXPECT_TRUE(getGuiIniPath().startsWith(vdsxtest::sandboxDir()));
    // Holds only while no earlier test leaves this key in gui.ini, which is why the file is
    // removed at the end.
    EXPECT_FALSE(
        getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmPortAdd")).isValid());
    setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmPortAdd"), 7);
    EXPECT_EQ(getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmPortAdd")).toInt(), 7);
    // Differs from the stored group in case alone, so it must not be found.
    EXPECT_FALSE(
        getGuiIniValue(QStringLiteral("Runtime"), QStringLiteral("HelmPortAdd")).isValid());
    EXPECT_TRUE(QFile::exists(getGuiIniPath()));
    QFile::remove(getGuiIniPath());
}
