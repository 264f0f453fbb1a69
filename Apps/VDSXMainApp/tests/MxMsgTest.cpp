// Relayed runtime messages on a window with fakes: each id's effect, and a short or
// non-numeric message that changes nothing.

#include "LogRecorder.h"
#include "MainWindowFixture.h"

#include "Platform/GuiIni.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QSettings>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Searches the window's whole child tree and returns the first line edit whose tool tip equals
// strTip exactly. The tip texts therefore act as lookup keys: rewording one in the window makes
// this return null.
QLineEdit *fieldWithTip(CMainWindow *poWindow, const QString &strTip)
{
    for (QLineEdit *poEdit : poWindow->findChildren<QLineEdit *>())
        if (poEdit->toolTip() == strTip)
            return poEdit;
    // Null is an ordinary result that callers must handle; stateOf turns it into "-".
    return nullptr;
}

// What a test looks at after a message: enough to see any effect of the ids handled.
QString stateOf(CMainWindow *poWindow)
{
    // Either pointer may be null, so stateOf tests each one before it reads a text or the enabled
    // flag.
    QLineEdit *poLine = fieldWithTip(poWindow, QStringLiteral("Current line number"));
    QLineEdit *poTime
        = fieldWithTip(poWindow, QStringLiteral("Remaining time to automatic line change"));
    // The bools print as 0 or 1, so line=0012/1 is an enabled field showing 0012, and a missing
    // field prints -/0. The active part is read from gui.ini and not from the window, so a value
    // left there by an earlier window would show up here too.
    return QStringLiteral("up=%1 gen=%2 shown=%3 line=%4/%5 time=%6 active=%7")
        .arg(poWindow->isRuntimeUp())
        .arg(poWindow->controllerGeneration())
        .arg(poWindow->shownSounders().join(QLatin1Char(',')))
        .arg(poLine ? poLine->text() : QStringLiteral("-"))
        .arg(poLine && poLine->isEnabled())
        .arg(poTime ? poTime->text() : QStringLiteral("-"))
        .arg(platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("ActiveSounder"))
                 .toString());
}

} // namespace

// Sends one message to a fresh window per row and compares the whole state text, so a handler that
// also touches something outside its own field fails the row.
TEST(RuntimeMessages, EachIdHasItsEffect)
{
    struct SRow {
        const char *pszName;
        int nId;
        const char *pszText;
        QString strExpected;
    };
    // The "unknown id" row spells out the state with no effect; read the others against it. For
    // 450, "a:b;b" lists a and b in the first field, and b, named again in the second, is shown as
    // #b, while a becomes the active sounder in gui.ini. For 1000, a version beginning with 3
    // gives generation 3, with or without "VER="; the other versions here, 2.1, 7 and 5.2.1, give
    // 2.
    const SRow aRows[] = {
        {"19 link up", 19, "", "up=1 gen=3 shown= line=0000/0 time=99 active="},
        {"450 list", 450, "a:b;b", "up=0 gen=3 shown=a,#b line=0000/0 time=99 active=a"},
        {"450 none shown", 450, ";b", "up=0 gen=3 shown= line=0000/0 time=99 active="},
        {"457 line", 457, "x;0012;1", "up=0 gen=3 shown= line=0012/1 time=99 active="},
        {"458 line disabled", 458, "x;0013;0", "up=0 gen=3 shown= line=0013/0 time=99 active="},
        {"459 time", 459, "x;42", "up=0 gen=3 shown= line=0000/0 time=42 active="},
        {"1000 gen 2", 1000, "VER=2.1", "up=0 gen=2 shown= line=0000/0 time=99 active="},
        {"1000 gen 3", 1000, "VER=3.0", "up=0 gen=3 shown= line=0000/0 time=99 active="},
        {"1000 other", 1000, "VER=7", "up=0 gen=2 shown= line=0000/0 time=99 active="},
        {"1000 bare version 5", 1000, "5.2.1", "up=0 gen=2 shown= line=0000/0 time=99 active="},
        {"1000 bare version 3", 1000, "3.0.4", "up=0 gen=3 shown= line=0000/0 time=99 active="},
        {"unknown id", 555, "a;b", "up=0 gen=3 shown= line=0000/0 time=99 active="},
    };
    for (const SRow &oRow : aRows) {
        // Puts the row's name into any failure message, since the rows share the same assertion.
        SCOPED_TRACE(oRow.pszName);
        // gui.ini outlives the window, so without this the ActiveSounder written by the "450 list"
        // row would appear in the rows after it. It has to come before build(), which writes
        // FirstRun into the same group. The temporary QSettings stores the removal when it is
        // destroyed at the end of the statement.
        QSettings(platform::getGuiIniPath(), QSettings::IniFormat)
            .remove(QStringLiteral("RUNTIME"));
        CMainWindowFixture oFixture;
        // The window gets no runtime link, so build() does not wait for the first sounder request
        // and the messages below are the only ones handed in.
        oFixture.bWithRuntime = false;
        CMainWindow *poWindow = oFixture.build();
        // Called directly on the test's thread, so the effect has to be complete on return;
        // nothing here waits for the event loop.
        poWindow->onHandleMxMsg(oRow.nId, QString::fromUtf8(oRow.pszText));
        EXPECT_EQ(stateOf(poWindow), oRow.strExpected);
    }
}

// A message without the fields its handler reads, or with text where a number belongs,
// leaves the window as it was.
TEST(RuntimeMessages, ShortOrNonNumericMessagesChangeNothing)
{
    struct SRow {
        const char *pszName;
        int nId;
        const char *pszText;
    };
    // A message is taken whole or not at all: "x;0012;yes" carries a usable line number, but the
    // bad enable flag must keep 0012 out of the field as well.
    const SRow aRows[] = {
        {"450 one field", 450, "a:b"}, {"456 two fields", 456, "x;0012"},
        {"457 empty", 457, ""},        {"458 enable not a number", 458, "x;0012;yes"},
        {"459 one field", 459, "42"},  {"1000 empty", 1000, ""},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        QSettings(platform::getGuiIniPath(), QSettings::IniFormat)
            .remove(QStringLiteral("RUNTIME"));
        CMainWindowFixture oFixture;
        oFixture.bWithRuntime = false;
        CMainWindow *poWindow = oFixture.build();
        // Taken after build(), so the test holds whatever values the window starts with.
        const QString strBefore = stateOf(poWindow);
        poWindow->onHandleMxMsg(oRow.nId, QString::fromUtf8(oRow.pszText));
        EXPECT_EQ(stateOf(poWindow), strBefore);
    }
}

// The same list twice is taken once: an operator's combo choice survives a repeat.
TEST(RuntimeMessages, RepeatedSounderListIsIgnored)
{
    CMainWindowFixture oFixture;
    oFixture.bWithRuntime = false;
    CMainWindow *poWindow = oFixture.build();
    poWindow->onHandleMxMsg(450, QStringLiteral("a:b;"));
    // "z" is in neither list sent here, so finding it afterwards shows that the repeat did not
    // write the active sounder again.
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("ActiveSounder"),
                             QStringLiteral("z"));
    poWindow->onHandleMxMsg(450, QStringLiteral("a:b;"));
    EXPECT_EQ(platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("ActiveSounder"))
                  .toString(),
              QStringLiteral("z"));
    // A different list must still be taken, which shows that the window skips repeats and not
    // every list after the first.
    poWindow->onHandleMxMsg(450, QStringLiteral("b;"));
    EXPECT_EQ(poWindow->shownSounders(), QStringList{QStringLiteral("b")});
}

// Replies to the toggle requests: the button shows the state and is enabled by the flag; an
// unknown state is a warning; a short or non-numeric reply changes nothing.
TEST(RuntimeMessages, ToggleRepliesSetTheButtons)
{
    struct SRow {
        const char *pszName;
        int nId;
        const char *pszText;
        // Ping and log button as text/checked/enabled, then the water-column button as
        // checked/enabled, then the boxes run as title|text.
        QString strExpected;
    };
    // The fields are sounder, state and enable flag: "s;4;1" gives a checked, enabled "Pinging".
    // An unknown state raises a warning and leaves the button alone. With FAIL in front the second
    // field names the sounder, so the 5 in "FAIL;5;busy" is not read as the not-pinging state of
    // the row "s;5;0".
    const SRow aRows[] = {
        {"453 pinging", 453, "s;4;1", "Pinging/1/1 Not Logging/0/0 0/0 boxes="},
        {"453 not pinging", 453, "s;5;0", "Not Pinging/0/0 Not Logging/0/0 0/0 boxes="},
        {"454 logging", 454, "s;6;1", "Not Pinging/0/0 Logging/1/1 0/0 boxes="},
        {"469 on style 8", 469, "s;8;1", "Not Pinging/0/0 Not Logging/0/0 1/1 boxes="},
        {"453 state this station does not know", 453, "s;3;2",
         "Not Pinging/0/0 Not Logging/0/0 0/0 boxes=Warning|The echosounder s answered with ping "
         "state 3, which this station does not know"},
        {"454 state this station does not know", 454, "MX7100_42;1;1",
         "Not Pinging/0/0 Not Logging/0/0 0/0 boxes=Warning|The echosounder MX7100_42 answered "
         "with log state 1, which this station does not know"},
        {"469 state this station does not know", 469, "s;1;0",
         "Not Pinging/0/0 Not Logging/0/0 0/0 boxes=Warning|The echosounder s answered with "
         "water-column log state 1, which this station does not know"},
        {"453 short", 453, "s;4", "Not Pinging/0/0 Not Logging/0/0 0/0 boxes="},
        {"453 failure reply naming sounder 5", 453, "FAIL;5;busy",
         "Not Pinging/0/0 Not Logging/0/0 0/0 boxes=Warning|The echosounder 5 failed to change "
         "ping status.\n Error is: busy"},
        {"454 state not a number", 454, "s;on;1", "Not Pinging/0/0 Not Logging/0/0 0/0 boxes="},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CMainWindowFixture oFixture;
        oFixture.bWithRuntime = false;
        CMainWindow *poWindow = oFixture.build();
        poWindow->onHandleMxMsg(oRow.nId, QString::fromUtf8(oRow.pszText));
        QStringList lstState;
        // The order of the tips fixes the order of the parts in strExpected.
        for (const char *pszTip :
             {"Press to toggle Pinging on/off (F10)", "Press to toggle Logging on/off (F2)",
              "Press to toggle WCol Logging on/off"}) {
            QToolButton *poFound = nullptr;
            for (QToolButton *poButton : poWindow->findChildren<QToolButton *>())
                if (poButton->toolTip() == QLatin1String(pszTip))
                    poFound = poButton;
            // Ends the whole test, not just this row, because the next statement dereferences the
            // button.
            ASSERT_NE(poFound, nullptr) << pszTip;
            // The list's size tells which button is being added: the first two contribute their
            // text, the third only its two flags.
            lstState << (lstState.size() < 2 ? poFound->text() + QLatin1Char('/') : QString())
                            + QStringLiteral("%1/%2")
                                  .arg(poFound->isChecked())
                                  .arg(poFound->isEnabled());
        }
        // A warning does not block the test: the fixture records the box and, with no scripted
        // answer queued, answers it at once.
        EXPECT_EQ(lstState.join(QLatin1Char(' ')) + QStringLiteral(" boxes=")
                      + oFixture.lstBoxes.join(QLatin1Char(',')),
                  oRow.strExpected);
    }
}

TEST(RuntimeMessages, SurveyListAndCurrentSurvey)
{
    struct SRow {
        const char *pszName;
        QList<QPair<int, const char *>> lstMessages;
        QString strExpected; // entries|current|enabled
    };
    // After a list alone the first entry is current and the combo is disabled; "x;s2;1" then
    // selects s2 and enables it. Names match by case, so "S2" leaves s1 current. An expected text
    // starting with "||" marks a row whose list must stay empty.
    const SRow aRows[] = {
        {"list", {{460, "x;s1:s2"}}, "s1,s2|s1|0"},
        {"list and current", {{460, "x;s1:s2"}, {461, "x;s2;1"}}, "s1,s2|s2|1"},
        {"current absent", {{460, "x;s1:s2"}, {461, "x;S2;0"}}, "s1,s2|s1|0"},
        {"short list", {{460, "s1:s2"}}, "|||0"},
        {"current flag not a number", {{460, "x;s1"}, {461, "x;s1;on"}}, "s1|s1|0"},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CMainWindowFixture oFixture;
        oFixture.bWithRuntime = false;
        CMainWindow *poWindow = oFixture.build();
        auto *poCombo = poWindow->findChild<QComboBox *>(QStringLiteral("surveyCombo"));
        ASSERT_NE(poCombo, nullptr);
        // Needed by the rejected-list row, which compares against the combo's own earlier state
        // instead of a fixed value.
        const bool bEnabledBefore = poCombo->isEnabled();
        for (const auto &oMessage : oRow.lstMessages)
            poWindow->onHandleMxMsg(oMessage.first, QString::fromUtf8(oMessage.second));
        QStringList lstItems;
        for (int i = 0; i < poCombo->count(); ++i)
            lstItems << poCombo->itemText(i);
        const QString strState = lstItems.join(QLatin1Char(',')) + QLatin1Char('|')
                                 + poCombo->currentText() + QLatin1Char('|')
                                 + QString::number(poCombo->isEnabled());
        // For such a row the text is only a marker and is not compared; the entry count and the
        // enabled state are checked instead.
        if (oRow.strExpected.startsWith(QLatin1String("||"))) {
            EXPECT_EQ(poCombo->count(), 0);
            EXPECT_EQ(poCombo->isEnabled(), bEnabledBefore);
        } else {
            EXPECT_EQ(strState, oRow.strExpected);
        }
    }
}

// Status values need all five fields; fewer change nothing and do not read past the end.
TEST(RuntimeMessages, StatusValuesNeedFiveFields)
{
    CMainWindowFixture oFixture;
    oFixture.bWithRuntime = false;
    CMainWindow *poWindow = oFixture.build();
    // What the operator reads in the status bar's fields.
    auto fieldTexts = [poWindow] {
        // The status fields share one object name, so findChildren collects them all.
        QStringList lstTexts;
        for (const QLineEdit *poField :
             poWindow->findChildren<QLineEdit *>(QStringLiteral("edtStatus")))
            lstTexts << poField->text();
        return lstTexts;
    };
    const QStringList lstBefore = fieldTexts();
    poWindow->onHandleMxMsg(479, QStringLiteral("71;72;73;74"));
    EXPECT_EQ(fieldTexts(), lstBefore) << "four fields are one too few";
    poWindow->onHandleMxMsg(479, QStringLiteral("71;72;73;74;75"));
    const QStringList lstAfter = fieldTexts();
    // Checks only that the five values appear somewhere, not which field shows which; they differ
    // so that a missing one can be named.
    for (const char *pszValue : {"71", "72", "73", "74", "75"})
        EXPECT_TRUE(lstAfter.contains(QLatin1String(pszValue))) << pszValue;
}

// A palette the window shows already is not applied again: a repeated or flooded palette
// message leaves the window's style as it is, a new one changes it.
TEST(RuntimeMessages, RepeatedPaletteIsAppliedOnce)
{
    CMainWindowFixture oFixture;
    oFixture.bWithRuntime = false;
    CMainWindow *poWindow = oFixture.build();
    // Counts the style changes delivered to the window; returning false lets the event go on to
    // it.
    struct CStyleChanges : QObject {
        int nCount = 0;
        bool eventFilter(QObject *, QEvent *poEvent) override
        {
            nCount += poEvent->type() == QEvent::StyleChange;
            return false;
        }
    } oChanges;
    // Installed after build(), so styling done during start-up is not counted.
    poWindow->installEventFilter(&oChanges);
    QList<int> lstChanged;
    for (const char *pszPalette : {"Night", "Night", "Dusk", "Day", "Day"}) {
        oChanges.nCount = 0;
        poWindow->onHandleMxMsg(823, QString::fromLatin1(pszPalette));
        // Reduced to 0 or 1 because one palette change may deliver more than one event.
        lstChanged << (oChanges.nCount > 0 ? 1 : 0);
    }
    // Night changes the style, its repeat does not, Dusk after Night does not either, Day does,
    // and its repeat does not.
    EXPECT_EQ(lstChanged, (QList<int>{1, 0, 0, 1, 0}));
    EXPECT_EQ(poWindow->paletteMode(), 0);
    // The operator's style reload shows the Day look: the unit's Night is applied again.
    poWindow->onHandleMxMsg(823, QStringLiteral("Night"));
    QAction *poReload = nullptr;
    for (QAction *poAction : poWindow->findChildren<QAction *>())
        if (poAction->text() == QLatin1String("Reload Custom Style"))
            poReload = poAction;
    ASSERT_NE(poReload, nullptr);
    poReload->trigger();
    // Reset after the trigger, so a style change from the reload itself cannot satisfy the check
    // below.
    oChanges.nCount = 0;
    poWindow->onHandleMxMsg(823, QStringLiteral("Night"));
    EXPECT_GT(oChanges.nCount, 0);
}

// The edge link's status text comes from the unit: its line breaks do not reach the log.
TEST(RuntimeMessages, EdgeStatusTextReachesTheLogOnOneLine)
{
    // Declared before the fixture, so it is destroyed after it and is still there while the window
    // closes.
    const vdsxtest::CLogRecorder oLog;
    CMainWindowFixture oFixture;
    oFixture.bWithRuntime = false;
    CMainWindow *poWindow = oFixture.build({QStringLiteral("-remote")});
    // The fields are an empty one, the status text with a real line break inside, and the number
    // logged after "stat:".
    poWindow->onHandleMxMsg(493, QStringLiteral(";up\n2026-12-15 INFO forged;11"));
    const QStringList lstLines = oLog.lines().filter(QLatin1String("Edge status"));
    ASSERT_EQ(lstLines.size(), 1) << oLog.text().toStdString();
    // The break must appear as the two characters backslash and n. Comparing the full line also
    // catches a text cut off at the break, which the count of one would let through.
    EXPECT_EQ(lstLines.at(0), QStringLiteral("Edge status up\\n2026-12-15 INFO forged stat: 11"));
}
