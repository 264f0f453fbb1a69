/*
 * Checks that machine-wide values are written to the file an environment variable names, and that
 * the path falls back to machine.ini when the variable is unset.
 */
#include "Platform/ConfigFolder.h"
#include "Platform/MachineSettings.h"

#include "TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace platform;

TEST(MachineSettingsTest, ValuesLiveInTheConfiguredFile)
{
    EXPECT_EQ(getMachineSettingsPath(), qEnvironmentVariable("VDSX_MACHINE_SETTINGS"));
    EXPECT_TRUE(getMachineSettingsPath().startsWith(vdsxtest::sandboxDir()));

    EXPECT_EQ(getMachineValue(QStringLiteral("V-DSX_Mode"), 0).toInt(), 0);
    setMachineValue(QStringLiteral("V-DSX_Mode"), 1);
    EXPECT_EQ(getMachineValue(QStringLiteral("V-DSX_Mode"), 0).toInt(), 1);

    // Read past the settings functions, so a value held only in memory would fail here.
    QFile file(getMachineSettingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("V-DSX_Mode=1"));
}

TEST(MachineSettingsTest, DefaultFileIsInTheConfigurationFolder)
{
    // The environment is shared by the whole process, so the override is put back for later tests.
    const QByteArray saved = qgetenv("VDSX_MACHINE_SETTINGS");
    qunsetenv("VDSX_MACHINE_SETTINGS");
    EXPECT_EQ(getMachineSettingsPath(), getProgramDataDir() + QStringLiteral("machine.ini"));
    qputenv("VDSX_MACHINE_SETTINGS", saved);
}
