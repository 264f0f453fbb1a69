#pragma once

#include "Graphics/GfxDockWidget.h"
#include "Graphics/GfxLibrary.h"
#include "Platform/ConfigFolder.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "RealTimeDisplay/RtdLibrary.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <utility>

// What the chart-dock suites share: the graphics classes once per suite, a display-settings
// file of the suite's own that no test finds or leaves behind, and a real ping-display
// interface from the manager. A suite drops its docks before this TearDown runs.
class CChartDockTest : public ::testing::Test
{
protected:
    explicit CChartDockTest(QString strFileName) : m_strFileName(std::move(strFileName)) {}

    static void SetUpTestSuite()
    {
        initGfxLibrary(true);
        rtdInitClasses();
    }
    void SetUp() override
    {
        QDir().mkpath(platform::getProgramDataDir());
        CGfxDockWidget::setDisplaySettingsFileName(m_strFileName);
        QFile::remove(pingDispFilePath());
        CQtPingDisplayManager::setInterfaceMaker(
            [] { return new CQtPingDisplayInterface(nullptr, 0, false, nullptr, 0); });
    }
    void TearDown() override
    {
        CQtPingDisplayManager::deleteInstance();
        CQtPingDisplayManager::setInterfaceMaker(nullptr);
        g_nDockTitleOffset = 0;
        QFile::remove(pingDispFilePath());
    }
    // The settings file holds exactly oText.
    static void writeFile(const QByteArray &oText)
    {
        QFile oFile(pingDispFilePath());
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
        oFile.write(oText);
    }

private:
    QString m_strFileName;
};
