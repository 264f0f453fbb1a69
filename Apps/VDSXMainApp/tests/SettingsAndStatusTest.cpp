/*
 * Checks where the application's settings end up and how the status bar handles its items and
 * indicators. A value written to the settings group by number is read back on two ways, through
 * the group and from the ini file or process flag it is meant to reach. Flags live longer than the
 * group object, so the test that uses them resets them before and after. Warnings are counted by a
 * message handler that one test installs and takes out again. The status bar test runs on a real
 * window, because visibility can only be judged on a shown one.
 */
#include "VDSXMainApp/SettingsApplication.h"
#include "VDSXMainApp/StatusInformationWidget.h"
#include "VDSXMainApp/StationGlobals.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSettings>
#include "Platform/SettingsFile.h"

#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

// Read as the station reads it: the toolkit's own object answers from a cache it refreshes
// only when the file's size or time changed, and two saves can share both.
QVariant planParam(const QString &strKey)
{
    return CSettingsFile(
               QDir(platform::getProgramDataDir()).filePath(QStringLiteral("planparams.ini")))
        .value(strKey);
}

// Global because a Qt message handler is a plain function and cannot carry state of its own.
int g_nWarnings = 0;
// Counts only warnings of the group made with number 2 and the name "Application", as the prefix
// contains both; a group made with other values would never be counted. Other messages are dropped
// while the handler is installed.
void countWarnings(QtMsgType eType, const QMessageLogContext &, const QString &strMsg)
{
    if (eType == QtWarningMsg && strMsg.startsWith(QLatin1String("Not Implemented: 2=Application")))
        ++g_nWarnings;
}

} // namespace

TEST(SettingsApplication, WritesReachGuiIniPlanParamsAndFlags)
{
    CSettingsApplication oGroup(2, QStringLiteral("Application"));
    // Each row writes vValue, reads the file through fnRead and expects vExpected there. The two
    // differ where the file holds a word for a flag: id 27 stores true as "NWU" and false as
    // "NED". Id 38 takes a text or a number, and 5566 becomes "5566".
    const struct {
        const char *pszName;
        int nId;
        QVariant vValue;
        std::function<QVariant()> fnRead;
        QVariant vExpected;
    } aRows[] = {
        {"NWU", 27, true,
         [] {
             return platform::getGuiIniValue(QStringLiteral("PARAMSETUP"),
                                             QStringLiteral("PresentCoord"));
         },
         QStringLiteral("NWU")},
        {"NED", 27, false,
         [] {
             return platform::getGuiIniValue(QStringLiteral("PARAMSETUP"),
                                             QStringLiteral("PresentCoord"));
         },
         QStringLiteral("NED")},
        {"remote XYZ", 19, true,
         [] {
             return platform::getGuiIniValue(QStringLiteral("REMOTESETTINGS"),
                                             QStringLiteral("CreateXYZ"));
         },
         QStringLiteral("true")},
        {"export host text", 38, QStringLiteral("10.0.0.5:7000"),
         [] { return planParam(QStringLiteral("External/ExtIP_PORT")); },
         QStringLiteral("10.0.0.5:7000")},
        {"export host from int", 38, 5566,
         [] { return planParam(QStringLiteral("External/ExtIP_PORT")); }, QStringLiteral("5566")},
        {"continuous log key", 36, true,
         [] { return planParam(QStringLiteral("AutoPlanning/CONTINOUSLOG")); },
         QStringLiteral("true")},
        {"lock distance int", 37, QStringLiteral("45"),
         [] { return planParam(QStringLiteral("AutoPlanning/LOCKDIST")); }, QStringLiteral("45")},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // A copy is handed over, so the last comparison is with the row's value as it was given.
        QVariant vValue = oRow.vValue;
        oGroup.writeValue(oRow.nId, vValue);
        // Compared as text, since an ini file gives strings back whatever type was written.
        EXPECT_EQ(oRow.fnRead().toString(), oRow.vExpected.toString());
        QVariant vRead;
        oGroup.readValue(oRow.nId, vRead);
        // The group returns the value that was written, not the word in the file: after the NWU
        // row it reads true while gui.ini holds "NWU".
        EXPECT_EQ(vRead, oRow.vValue);
    }
}

TEST(SettingsApplication, WarningsOnlyForIdsWithoutEffectAndOutOfRangeIgnored)
{
    CSettingsApplication oGroup(2, QStringLiteral("Application"));
    g_nWarnings = 0;
    // Up to the line that puts the old handler back there are only EXPECT checks, which do not
    // leave the test, so the old handler is restored even when one of them fails.
    const QtMessageHandler pfnOld = qInstallMessageHandler(countWarnings);
    QVariant vText = QStringLiteral("x");
    oGroup.writeValue(52, vText); // kept only
    EXPECT_EQ(g_nWarnings, 0);
    // Id 51 warns, while 52 before it and 23 after it do not, so the count goes 0, 1, 1.
    oGroup.writeValue(51, vText);
    EXPECT_EQ(g_nWarnings, 1);
    oGroup.writeValue(23, vText);
    EXPECT_EQ(g_nWarnings, 1);
    // Ids run up to 52, so 53 is the first one past the end and -1 lies before the start. Both
    // writes are ignored without a warning.
    QVariant vOutside = 7;
    oGroup.writeValue(53, vOutside);
    oGroup.writeValue(-1, vOutside);
    qInstallMessageHandler(pfnOld);
    EXPECT_EQ(g_nWarnings, 1);
    QVariant vUntouched = QStringLiteral("caller's");
    oGroup.readValue(53, vUntouched);
    EXPECT_EQ(vUntouched.toString(), QStringLiteral("caller's"));
    // Not null at first, so that the check below shows the call setting it. Out of range,
    // settingName() clears the caller's pointer, while readValue() leaves the caller's value as it
    // was.
    const char *pszName = "x";
    oGroup.settingName(53, pszName);
    EXPECT_EQ(pszName, nullptr);
}

TEST(SettingsApplication, DefaultsAndProcessFlags)
{
    // The flags are static and could still be set from an earlier test, which would spoil the
    // defaults.
    CSettingsApplication::resetProcessFlags();
    {
        // The block destroys the first group before the second is made. When the second reads true
        // for UseSelectionColor, the value can only have come from outside the first object.
        CSettingsApplication oGroup(2, QStringLiteral("Application"));
        QVariant v;
        oGroup.getValue(CSettingsApplication::ExitConfirm, v, false);
        EXPECT_TRUE(v.toBool());
        oGroup.getValue(CSettingsApplication::SaveOnClose, v, false);
        EXPECT_FALSE(v.toBool());
        oGroup.getValue(CSettingsApplication::GEExportPath, v, false);
        EXPECT_EQ(v.toString(), QDir::tempPath());
        QVariant vOn = true;
        oGroup.writeValue(CSettingsApplication::UseSelectionColor, vOn);
        EXPECT_TRUE(CSettingsApplication::useSelectionColor());
    }
    CSettingsApplication oSecond(2, QStringLiteral("Application"));
    QVariant v;
    oSecond.getValue(CSettingsApplication::UseSelectionColor, v, false);
    EXPECT_TRUE(v.toBool());
    // Leaves the flags at their defaults for the tests that run later in the same process.
    CSettingsApplication::resetProcessFlags();
}

TEST(StatusInformationWidget, ItemsAndIndicators)
{
    // The indicator pictures are resources; without registering them the pixmap checked below
    // would be null.
    initMainAppResources();
    QMainWindow oWindow;
    StatusInformationWidget oStatus(&oWindow);
    // Item 1 is added hidden and item 3 visible, so the checks see both values of the last
    // argument. The 60 of item 3 is its field's greatest width.
    oStatus.addStatusItem(1, QStringLiteral("Beam sp.:"), 100, QString(), false);
    oStatus.addStatusItem(3, QStringLiteral("Across:"), 60, QStringLiteral("1.0"), true);
    // A child widget counts as visible only once its window is shown; before that, item 1 would
    // look hidden for the wrong reason.
    oWindow.show();
    EXPECT_FALSE(oStatus.statusItem(1).poLabel->isVisible());
    EXPECT_FALSE(oStatus.statusItem(1).poField->isVisible());
    EXPECT_TRUE(oStatus.statusItem(3).poField->isVisible());
    EXPECT_TRUE(oStatus.statusItem(3).poField->isReadOnly());
    EXPECT_EQ(oStatus.statusItem(3).poField->maximumWidth(), 60);
    EXPECT_EQ(oStatus.statusItem(3).poField->maximumHeight(), 15);
    EXPECT_EQ(oStatus.statusItem(3).poLabel->objectName(), QStringLiteral("lblStatus"));
    EXPECT_EQ(oStatus.statusItem(3).poField->objectName(), QStringLiteral("edtStatus"));
    oStatus.setStatusItemVisible(1, true);
    EXPECT_TRUE(oStatus.statusItem(1).poLabel->isVisible());
    oStatus.setStatusItemText(3, QStringLiteral("123.0"));
    EXPECT_EQ(oStatus.statusItem(3).poField->text(), QStringLiteral("123.0"));
    // No item 9 was added, so both calls have to pass without effect.
    oStatus.setStatusItemText(9, QStringLiteral("nothing"));
    oStatus.setStatusItemVisible(9, true);

    // The number is a position counted from 1, and a new indicator pushes the others back: a, then
    // a b, then c a b, as "c" goes in at 1. The bar itself keeps the order of adding, so there "c"
    // comes last.
    oStatus.addIndicator(QStringLiteral("a"), 1);
    oStatus.addIndicator(QStringLiteral("b"), 2);
    oStatus.addIndicator(QStringLiteral("c"), 1);
    ASSERT_EQ(oStatus.indicators().size(), 3);
    EXPECT_EQ(oStatus.indicators().first()->toolTip(), QStringLiteral("c"));
    const QList<QLabel *> lstInBar = oWindow.statusBar()->findChildren<QLabel *>();
    EXPECT_EQ(lstInBar.last()->toolTip(), QStringLiteral("c")) << "added last, so last in the bar";
    // Position 1 is now "c", so its tooltip and picture change and not those of "a", which was
    // first added there.
    oStatus.setIndicatorState(QStringLiteral("c on"), 1, 4);
    EXPECT_EQ(oStatus.indicators().first()->toolTip(), QStringLiteral("c on"));
    EXPECT_FALSE(oStatus.indicators().first()->pixmap(Qt::ReturnByValue).isNull());
    // States without a colour of their own, on either side of the valid ones, get the grey box.
    for (int nState : {0, 7, -1})
        EXPECT_EQ(StatusInformationWidget::indicatorIcon(nState),
                  QStringLiteral(":/images/Box_Grey.ico"));
    EXPECT_EQ(StatusInformationWidget::indicatorIcon(1), QStringLiteral(":/images/Box_Green.ico"));
    oStatus.setIndicatorState(QStringLiteral("out of range"), 9, 1); // ignored
    // Adding and setting treat a bad position differently: setting at 9 with three indicators does
    // nothing, while adding at 99 puts the new one at the end as the fourth.
    oStatus.addIndicator(QStringLiteral("far"), 99);                 // clamped to the end
    EXPECT_EQ(oStatus.indicators().last()->toolTip(), QStringLiteral("far"));
}
