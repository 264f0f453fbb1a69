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
#include "RtdLogCapture.h"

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

// Whether a row's value is one its page offers (or its load default, which the station
// writes itself), as the display converts it.
bool offeredByThePage(const SPingDispSettingDef &oDef, const QVariant &vValue)
{
    if (vValue.toString() == oDef.vLoadDefault.toString())
        return true;
    bool bOk = false;
    if (oDef.nKind == SDisplaySetting::kEnum) {
        const int n = vValue.toInt(&bOk);
        return bOk && n >= 0 && n < oDef.vRange.toString().split(QLatin1Char(';')).size();
    }
    const QVariantList lstRange = oDef.vRange.toList();
    const double d
        = oDef.nKind == SDisplaySetting::kInt ? vValue.toInt(&bOk) : vValue.toDouble(&bOk);
    return bOk && d >= lstRange.at(0).toDouble() && d <= lstRange.at(1).toDouble();
}

// The rows whose page limits their values: numbers with a range, and choices.
bool hasPageRange(const SPingDispSettingDef &oDef)
{
    if (oDef.nKind == SDisplaySetting::kEnum)
        return true;
    return (oDef.nKind == SDisplaySetting::kInt || oDef.nKind == SDisplaySetting::kDouble)
           && oDef.vRange.toList().size() == 2;
}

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

// A display-settings file edited by hand, damaged or copied from elsewhere may hold anything
// for a row: every dock still builds, every row whose page limits it takes a value the page
// offers, and each value not taken as it stands is told once in the log, with the file and
// the key.
TEST_F(SettingsWalkTest, EveryRowTakesOnlyWhatItsPageOffers)
{
    struct SValue {
        const char *pszName;
        const char *pszNumber;
        const char *pszChoice;
    };
    const SValue aValues[] = {
        {"far above", "20000000", "99"},  {"one past the largest int", "2147483648", "2147483647"},
        {"far below", "-20000000", "-1"}, {"an exponent", "1e300", "7e3"},
        {"no number", "lots", "many"},
    };
    for (const SDockRow &oRow : g_aDocks) {
        for (const SValue &oValue : aValues) {
            SCOPED_TRACE(std::string(oRow.pszName) + ", " + oValue.pszName);
            // The rows come from a dock made on no file; the file is then written for a new one.
            QFile::remove(pingDispFilePath());
            std::vector<SPingDispSettingDef> vecTable;
            QByteArray oText;
            {
                const std::unique_ptr<CPingDisplayDock> ptrPlain(oRow.fnMake());
                vecTable = ptrPlain->settings().table();
                oText = "[" + ptrPlain->group().toUtf8() + "]\n";
            }
            for (const SPingDispSettingDef &oDef : vecTable)
                if (hasPageRange(oDef))
                    oText += oDef.strKey.toUtf8() + "="
                             + (oDef.nKind == SDisplaySetting::kEnum ? oValue.pszChoice
                                                                     : oValue.pszNumber)
                             + "\n";
            writeFile(oText);
            rtdtest::CRtdLogCapture oLog("RTDPINGDISP");
            const std::unique_ptr<CPingDisplayDock> ptrDock(oRow.fnMake());
            ASSERT_NE(ptrDock->settingsPage(), nullptr) << "the dock has its display and page";
            for (const SPingDispSettingDef &oDef : vecTable) {
                if (!hasPageRange(oDef))
                    continue;
                SCOPED_TRACE(oDef.strKey.toStdString());
                const QVariant vTaken = ptrDock->settings().saved(oDef.nId);
                EXPECT_TRUE(offeredByThePage(oDef, vTaken)) << vTaken.toString().toStdString();
                if (CProperty *po = editor(*ptrDock, oDef.nId)) {
                    EXPECT_TRUE(offeredByThePage(oDef, po->value()))
                        << po->value().toString().toStdString();
                }
                const std::string strWhere = pingDispFilePath().toStdString() + ": ["
                                             + ptrDock->group().toStdString() + "] "
                                             + oDef.strKey.toStdString() + "=";
                EXPECT_EQ(1, oLog.count("WARN", strWhere));
            }
        }
    }
}
