// Every display dock of the station through Save Preferences and Load Preferences: the file
// takes, for every row of the dock's page, the value the display shows (never a page default
// or an edit left unapplied), and loading the file just saved changes nothing the display or
// the page shows.
#include "QtPingDisplay/QtBeamIntensityDisplay.h"
#include "QtPingDisplay/QtCrossTrackDisplay.h"
#include "QtPingDisplay/QtSVPDisplay.h"
#include "QtPingDisplay/QtScopeDisplay.h"
#include "QtPingDisplay/QtSnrImgDisplayManager.h"
#include "QtPingDisplay/QtSonarDisplay.h"
#include "QtPingDisplay/QtStaveDisplay.h"
#include "QtPingDisplay/QtTimeSeriesDisplay.h"
#include "QtPingDisplay/QtWaterColumnDisplay.h"
#include "QtPingDisplay/QtWaterfallDisplay.h"

#include "ChartDockTest.h"
#include "PropertyBrowser/Property.h"
#include "QtPingDisplay/PingOpt2Dlg.h"

#include <QColor>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A value as the display takes it: colours without their alpha, numbers as numbers, whatever
// type the file, a default or an editor gave it.
QString asApplied(int nKind, const QVariant &vValue)
{
    if (!vValue.isValid())
        return QStringLiteral("<none>");
    switch (nKind) {
    case SDisplaySetting::kBool:
        return vValue.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case SDisplaySetting::kColor: {
        const QRgb nRgb = vValue.canConvert<QColor>() && vValue.userType() == QMetaType::QColor
                              ? vValue.value<QColor>().rgb()
                              : QRgb(vValue.toUInt());
        return QString::number(nRgb & 0xFFFFFFu, 16);
    }
    case SDisplaySetting::kInt:
    case SDisplaySetting::kEnum:
        return QString::number(vValue.toInt());
    case SDisplaySetting::kDouble:
        return QString::number(vValue.toDouble());
    default:
        return vValue.toString();
    }
}

// "Key=value" of every page row, one a line, from the dock's values in force, its editors or
// a file.
std::string rows(CPingDisplayDock &oDock, const std::function<QVariant(int)> &fnValue)
{
    QStringList lst;
    for (const SPingDispSettingDef &oDef : oDock.settings().table())
        if (!oDef.strLabel.isEmpty() && oDef.nKind != kSubgroupKind)
            lst << oDef.strKey + QLatin1Char('=') + asApplied(oDef.nKind, fnValue(oDef.nId));
    return lst.join(QLatin1Char('\n')).toStdString();
}

std::string inForce(CPingDisplayDock &oDock)
{
    return rows(oDock, [&oDock](int nId) { return oDock.settings().saved(nId); });
}

CProperty *editor(CPingDisplayDock &oDock, int nId)
{
    return oDock.settingEntries().value(SDisplaySettingKey{oDock.getDisplayId(), nId}).poProperty;
}

std::string shown(CPingDisplayDock &oDock)
{
    return rows(oDock, [&oDock](int nId) {
        CProperty *po = editor(oDock, nId);
        return po ? po->value() : QVariant();
    });
}

std::string inFile(CPingDisplayDock &oDock)
{
    QSettings oFile(pingDispFilePath(), QSettings::IniFormat);
    oFile.beginGroup(oDock.group());
    QMap<int, QString> mapKeys;
    for (const SPingDispSettingDef &oDef : oDock.settings().table())
        mapKeys.insert(oDef.nId, oDef.strKey);
    return rows(oDock, [&](int nId) { return oFile.value(mapKeys.value(nId)); });
}

class SettingsWalkTest : public CChartDockTest
{
protected:
    SettingsWalkTest() : CChartDockTest(QStringLiteral("walk_ping.ini")) {}
    void TearDown() override
    {
        CQtSnrImgDisplayManager::deleteInstance();
        CChartDockTest::TearDown();
    }
};

struct SDockRow {
    const char *pszName;
    std::function<CPingDisplayDock *()> fnMake;
};

const SDockRow g_aDocks[] = {
    {"Beam Intensity", [] { return new CQtBeamIntensityDisplay(QStringLiteral("Beam"), 1); }},
    {"Cross Track", [] { return new CQtCrossTrackDisplay(QStringLiteral("Cross Track")); }},
    {"Waterfall", [] { return new CQtWaterfallDisplay(QStringLiteral("Waterfall")); }},
    {"Time Series", [] { return new CQtTimeSeriesDisplay(QStringLiteral("Time Series")); }},
    {"Water Column", [] { return new CQtWaterColumnDisplay(QStringLiteral("Water Column")); }},
    {"Sound Velocity Profile", [] { return new CQtSVPDisplay(QStringLiteral("SVP")); }},
    {"Scope", [] { return new CQtScopeDisplay(QStringLiteral("Scope")); }},
    {"Seabed", [] { return new CQtSonarDisplay(QStringLiteral("Seabed")); }},
    {"Stave", [] { return new CQtStaveDisplay(QStringLiteral("Stave")); }},
};

// The first check box of the page turned over, not applied.
void leaveAnEditUnapplied(CPingDisplayDock &oDock)
{
    for (const SPingDispSettingDef &oDef : oDock.settings().table()) {
        CProperty *po = editor(oDock, oDef.nId);
        if (po && oDef.nKind == SDisplaySetting::kBool) {
            po->setValue(!po->value().toBool());
            return;
        }
    }
}

} // namespace

TEST_F(SettingsWalkTest, SaveWritesWhatEveryDisplayShowsAndLoadingItChangesNothing)
{
    for (const SDockRow &oRow : g_aDocks) {
        SCOPED_TRACE(oRow.pszName);
        QFile::remove(pingDispFilePath());
        const std::unique_ptr<CPingDisplayDock> ptrDock(oRow.fnMake());
        CPingDisplayDock &oDock = *ptrDock;
        ASSERT_NE(oDock.settingsPage(), nullptr) << "the dock has its display and page";
        const std::string strInForce = inForce(oDock);
        ASSERT_FALSE(strInForce.empty());
        EXPECT_EQ(shown(oDock), strInForce) << "the page shows what the display uses";

        leaveAnEditUnapplied(oDock);
        ASSERT_TRUE(oDock.saveSettings(oDock.group(), true));
        EXPECT_EQ(inFile(oDock), strInForce) << "the file holds the values in force";
        EXPECT_EQ(inForce(oDock), strInForce) << "saving applies nothing";

        oDock.reloadSettings();
        EXPECT_EQ(inForce(oDock), strInForce) << "loading the file just saved";
        EXPECT_EQ(shown(oDock), strInForce);

        // A second start on the saved file comes up as the first one was.
        const std::unique_ptr<CPingDisplayDock> ptrAgain(oRow.fnMake());
        EXPECT_EQ(inForce(*ptrAgain), strInForce);
        EXPECT_EQ(shown(*ptrAgain), strInForce);
    }
}
