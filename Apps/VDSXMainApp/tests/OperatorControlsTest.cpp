// The operator's controls on a window with a recording link: the processing unit's boxes and
// their acknowledgements, the status panel, the sounder, vessel, survey and line controls and
// the parameter files, each checked by the requests the link receives and what the window
// shows.

#include "EdgeSettingsFile.h"
#include "LogRecorder.h"
#include "MainWindowFixture.h"
#include "RelayFakes.h"
#include "StationLogFiles.h"

#include "NimbaraConnector/DSXProxy.h"
#include "VDSXMainApp/StatusInformationWidget.h"

#include "NimbaraConnector/NimbaraConnector.h"
#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "QtAppFramework/SettingsManager.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtSnrImgDispIntrfac.h"
#include "QtPingDisplay/QtSnrImgDisplayManager.h"
#include "QtPingDisplay/QtSonarDisplay.h"
#include "Graphics/GfxWidget.h"
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RealTimeDisplay/RtdSonarImageBuffer.h"
#include "RealTimeDisplay/RtdSonarImageDecoder.h"
#include "RealTimeDisplay/RtdSonarImageDisplay.h"
#include "RtdDgmBuilder.h"
#include "VTUtils/NmeaUtils.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QGuiApplication>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QOpenGLWidget>
#include <QMap>
#include <QRect>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

const char *const kGood = ":/images/gewaiting.ico";
const char *const kAttention = ":/images/geworking.ico";
const char *const kFault = ":/images/geerror.ico";
const char *const kUnknown = ":/images/gewaiting_gray.ico";

QToolButton *buttonWithTip(CMainWindow *poWindow, const QString &strTip)
{
    for (QToolButton *poButton : poWindow->findChildren<QToolButton *>())
        if (poButton->toolTip() == strTip)
            return poButton;
    return nullptr;
}

// The resource of the button's icon, which the program holds.
QString iconOf(QToolButton *poButton)
{
    const QVariant vIcon = poButton->property("iconSource");
    const QString strIcon = vIcon.isValid() ? vIcon.toString() : QString::fromLatin1(kUnknown);
    EXPECT_TRUE(QFile::exists(strIcon)) << strIcon.toStdString();
    return strIcon;
}

QAction *startAction(CMainWindow *poWindow)
{
    QToolButton *poStart = buttonWithTip(poWindow, QStringLiteral("Start Selected Echo Sounder"));
    for (QAction *poAction : poWindow->mainToolBar()->actions())
        if (poStart && poWindow->mainToolBar()->widgetForAction(poAction) == poStart)
            return poAction;
    return nullptr;
}

// A window on the recording link whose active sounder is "7100_12" and whose set-up (451)
// made it the window's sounder; boxes, their check boxes and the requests are recorded.
class COperatorWindow
{
public:
    explicit COperatorWindow(const QStringList &lstArgs = QStringList(),
                             const std::function<void(SMainWindowServices &)> &fnSetUp = {})
    {
        QSettings(platform::getGuiIniPath(), QSettings::IniFormat).clear();
        if (fnSetUp)
            fnSetUp(oFixture.services());
        oFixture.poRuntime->setActiveSounder(QStringLiteral("7100_12"));
        const auto fnAnswer = oFixture.services().runDialog;
        oFixture.services().runDialog = [this, fnAnswer](QDialog &oDialog) {
            auto *poBox = qobject_cast<QMessageBox *>(&oDialog);
            lstCheckBoxes << (poBox && poBox->checkBox() ? poBox->checkBox()->text() : QString());
            return fnAnswer(oDialog);
        };
        poWindow = oFixture.build(lstArgs);
        poWindow->onHandleMxMsg(451, QStringLiteral("7100_12;0;5000;5001;7"));
        forget();
    }

    void forget()
    {
        oFixture.lstBoxes.clear();
        lstCheckBoxes.clear();
        oNeighbours.oViewer.lstCalls.clear();
        m_nRequestsBefore = oFixture.runtimeCalls().size();
    }

    // The requests since the last forget(), once the link's thread has taken them.
    QStringList requests(int nAtLeast = 0) const
    {
        vdsxtest::waitFor(
            [&] { return oFixture.runtimeCalls().size() - m_nRequestsBefore >= nAtLeast; }, 2000);
        return oFixture.runtimeCalls().mid(m_nRequestsBefore);
    }

    // Requests are queued to the link's thread: a marker sent last shows that everything
    // before it arrived.
    QStringList settledRequests()
    {
        const QString strEnd = QStringLiteral("request 0 [end]");
        const int nEnds = oFixture.runtimeCalls().count(strEnd);
        QMetaObject::invokeMethod(poWindow->runtimeLink(), "sendRequestToMxexec",
                                  Qt::QueuedConnection, Q_ARG(int, 0),
                                  Q_ARG(QString, QStringLiteral("end")));
        vdsxtest::waitFor([&] { return oFixture.runtimeCalls().count(strEnd) > nEnds; }, 2000);
        QStringList lstCalls = oFixture.runtimeCalls().mid(m_nRequestsBefore);
        lstCalls.removeAll(strEnd);
        m_nRequestsBefore = oFixture.runtimeCalls().size();
        return lstCalls;
    }

    CRelayNeighbours oNeighbours; // outlives the window
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = nullptr;
    QStringList lstCheckBoxes;

private:
    int m_nRequestsBefore = 0;
};

const QString kDontShow = QStringLiteral("Don't show this message again");

} // namespace

TEST(OperatorPuMessages, ReplyFollowsTheButtonAndTheTick)
{
    QCheckBox oBox;
    struct SRow {
        const char *pszName;
        int nButton;
        QCheckBox *poBox;
        bool bTick;
        const char *pszReply;
    };
    const SRow aRows[] = {
        {"OK ticked", QMessageBox::Ok, &oBox, true, "ID=9,OK=1,Checked=1"},
        {"OK unticked", QMessageBox::Ok, &oBox, false, "ID=9,OK=1,Checked=0"},
        {"OK without box", QMessageBox::Ok, nullptr, false, "ID=9,OK=1,Checked=0"},
        {"closed ticked", QMessageBox::Cancel, &oBox, true, "ID=9,OK=0,Checked=0"},
        {"no button", QMessageBox::NoButton, nullptr, false, "ID=9,OK=0,Checked=0"},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        oBox.setChecked(oRow.bTick);
        EXPECT_EQ(CMainWindow::makeMsgBoxReply(QStringLiteral("9"), oRow.nButton, oRow.poBox),
                  QLatin1String(oRow.pszReply));
    }
}

// Each code shows its box (or none) and acknowledges it with request 463.
TEST(OperatorPuMessages, BoxesByCodeAndTheirAcknowledgement)
{
    struct SRow {
        const char *pszName;
        const char *pszMessage;
        SBoxAnswer oAnswer;
        const char *pszBox; // "title|text", empty for none
        bool bCheckBox;
        const char *pszReply;
    };
    const SRow aRows[] = {
        {"11 OK",
         "11;T;Info text;7",
         {QMessageBox::Ok},
         "T|Info text",
         false,
         "ID=7,OK=1,Checked=0"},
        {"11 closed",
         "11;T;Info text;7",
         {QMessageBox::Cancel},
         "T|Info text",
         false,
         "ID=7,OK=0,Checked=0"},
        {"21 OK ticked",
         "21;T;Ask;8",
         {QMessageBox::Ok, true},
         "T|Ask",
         true,
         "ID=8,OK=1,Checked=1"},
        {"21 OK unticked",
         "21;T;Ask;8",
         {QMessageBox::Ok, false},
         "T|Ask",
         true,
         "ID=8,OK=1,Checked=0"},
        {"21 closed ticked",
         "21;T;Ask;8",
         {QMessageBox::Cancel, true},
         "T|Ask",
         true,
         "ID=8,OK=0,Checked=0"},
        {"121 OK ticked",
         "121;T;Ask;9",
         {QMessageBox::Ok, true},
         "T|Ask",
         true,
         "ID=9,OK=1,Checked=1"},
        {"23 error with box",
         "23;E;Bad;4",
         {QMessageBox::Ok, true},
         "E|Bad",
         true,
         "ID=4,OK=1,Checked=1"},
        {"1113 error, no check box",
         "1113;E;Bad;5",
         {QMessageBox::Ok, true},
         "E|Bad",
         false,
         "ID=5,OK=1,Checked=0"},
        {"5 outside the table", "5;T;Text;6", {QMessageBox::Ok}, "", false, "ID=6,OK=0,Checked=0"},
        {"x not a code", "x;T;Text;3", {QMessageBox::Ok}, "", false, "ID=3,OK=0,Checked=0"},
        {"two fields", "12;T", {QMessageBox::Ok}, "T|", false, "ID=,OK=1,Checked=0"},
    };
    COperatorWindow oRun;
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        oRun.forget();
        oRun.oFixture.lstAnswers = {oRow.oAnswer};
        oRun.poWindow->onHandleMxMsg(470, QString::fromLatin1(oRow.pszMessage));
        const QStringList lstBoxes = *oRow.pszBox ? QStringList{oRow.pszBox} : QStringList();
        EXPECT_EQ(oRun.oFixture.lstBoxes, lstBoxes);
        if (!lstBoxes.isEmpty()) {
            EXPECT_EQ(oRun.lstCheckBoxes, QStringList{oRow.bCheckBox ? kDontShow : QString()});
        }
        EXPECT_EQ(oRun.settledRequests(),
                  QStringList{QStringLiteral("request 463 [%1]").arg(oRow.pszReply)});
        EXPECT_EQ(oRun.poWindow->statusBar()->currentMessage(), QStringLiteral("Ready"));
    }
}

// A status that arrives while a box waits for the operator shows at once, and the box is
// acknowledged once.
TEST(OperatorPuMessages, StatusDuringAnOpenBoxAppliesAtOnce)
{
    COperatorWindow oRun;
    QToolButton *poStatus = vdsxtest::statusButtons(oRun.poWindow).value(0);
    ASSERT_NE(poStatus, nullptr);
    QString strIconInBox;
    oRun.oFixture.fnInsideBox = [&] {
        oRun.poWindow->onHandleMxMsg(616, QStringLiteral("$VTDSX,616,7100_12,Disk=90%;R"));
        strIconInBox = iconOf(poStatus);
    };
    oRun.oFixture.lstAnswers = {{QMessageBox::Ok}};
    oRun.poWindow->onHandleMxMsg(470, QStringLiteral("12;W;Careful;11"));
    EXPECT_EQ(strIconInBox, QLatin1String(kFault));
    EXPECT_EQ(oRun.settledRequests(), QStringList{"request 463 [ID=11,OK=1,Checked=0]"});
}

// Replies delivered inside an open box's event loop never open a box from there: one box at a
// time; the latest question of a kind waits, and different warnings wait in turn, as many as
// the waiting list holds.
TEST(OperatorPuMessages, BoxesDoNotNest)
{
    COperatorWindow oRun;
    int nBoxesInside = -1;
    oRun.oFixture.fnInsideBox = [&] {
        for (int i = 0; i < 500; ++i) {
            oRun.poWindow->onHandleMxMsg(483, QStringLiteral("A%1:B").arg(i));
            oRun.poWindow->onHandleMxMsg(453, QStringLiteral("FAIL;7100_12;busy %1").arg(i));
        }
        nBoxesInside = oRun.oFixture.lstBoxes.size();
    };
    oRun.oFixture.lstAnswers.assign(2, {QDialog::Rejected});
    oRun.poWindow->onHandleMxMsg(483, QStringLiteral("X:Y"));
    EXPECT_EQ(nBoxesInside, 1);
    QStringList lstExpected{QStringLiteral("Select Sounder to Remove"),
                            QStringLiteral("Select Sounder to Remove")};
    for (int i = 0; i < 20; ++i)
        lstExpected << QStringLiteral("Warning|The echosounder 7100_12 failed to change ping "
                                      "status.\n Error is: busy %1")
                           .arg(i);
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return oRun.oFixture.lstBoxes.size() >= lstExpected.size();
    })) << oRun.oFixture.lstBoxes.join(QLatin1Char('|')).toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(oRun.oFixture.lstBoxes, lstExpected);
    EXPECT_TRUE(oRun.settledRequests().filter(QStringLiteral("request 484")).isEmpty());
}

// Warnings and notices that come while a box is open are each logged as they come and all
// shown in turn, oldest first; one that comes again while it waits is shown once, with the
// number of times it came.
TEST(OperatorPuMessages, WarningsDuringAnOpenBoxAreLoggedAndAllShownInTurn)
{
    const vdsxtest::CLogRecorder oLog;
    COperatorWindow oRun;
    QString strLogInside;
    QString strWarningsInside;
    oRun.oFixture.fnInsideBox = [&] {
        oRun.poWindow->onHandleMxMsg(478, QStringLiteral("1;Transducer A hot"));
        oRun.poWindow->onHandleMxMsg(478, QStringLiteral("2;Receiver B down"));
        oRun.poWindow->onHandleMxMsg(478, QStringLiteral("1;Transducer A hot"));
        oRun.poWindow->onHandleMxMsg(477, QStringLiteral("MX7100_41"));
        oRun.poWindow->onHandleMxMsg(452, QStringLiteral("MX7100C_40;3;no licence"));
        oRun.poWindow->onHandleMxMsg(478, QStringLiteral("1;Transducer A hot"));
        strLogInside = oLog.text();
        strWarningsInside = oLog.warnings();
    };
    oRun.poWindow->onHandleMxMsg(478, QStringLiteral("1;Disk slow"));
    const QStringList lstExpected{
        QStringLiteral("Warning|Disk slow"),
        QStringLiteral("Warning|Transducer A hot\n\n(This message came 3 times.)"),
        QStringLiteral("Error|Receiver B down"),
        QStringLiteral("Parameters loaded|PU Parameters for MX7100_41 has been loaded.\nPlease "
                       "go to Installation Parameters to send settings to PU"),
        QStringLiteral("Warning|The echosounder MX7100C_40 failed to start.\n Error is: no "
                       "licence")};
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return oRun.oFixture.lstBoxes.size() >= lstExpected.size();
    })) << oRun.oFixture.lstBoxes.join(QLatin1Char('|')).toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(oRun.oFixture.lstBoxes, lstExpected);
    // Each in the log while its box still waited, the warnings at WARN.
    EXPECT_TRUE(strLogInside.contains(QLatin1String("Parameters loaded: MX7100_41")))
        << strLogInside.toStdString();
    for (const char *pszLine : {"Warning: Transducer A hot", "Error: Receiver B down",
                                "Warning: The echosounder MX7100C_40 failed to start.\\n "
                                "Error is: no licence"})
        EXPECT_TRUE(strWarningsInside.contains(QLatin1String(pszLine)))
            << pszLine << "\n"
            << strWarningsInside.toStdString();
}

// However many different warnings come in a minute, each is in the log file at WARN when it
// comes; one warning that comes thousands of times is a few lines, each with its count.
TEST(OperatorPuMessages, EachDifferentWarningIsLoggedOnArrivalAndRepeatsAreCounted)
{
    const vdsxtest::CStationLogFiles oLogFiles;
    ASSERT_TRUE(oLogFiles.bConfigured);
    COperatorWindow oRun;
    for (int i = 0; i < 30; ++i)
        oRun.poWindow->onHandleMxMsg(478, QStringLiteral("1;Sensor %1 late").arg(i));
    for (int i = 0; i < 5000; ++i)
        oRun.poWindow->onHandleMxMsg(478, QStringLiteral("2;Receiver B down"));
    const QList<QByteArray> lstLines = vdsxtest::readBytes(oLogFiles.file()).split('\n');

    for (int i = 0; i < 30; ++i) {
        const QByteArray oLine
            = "WARN  Dsx5Main - Warning: Sensor " + QByteArray::number(i) + " late";
        EXPECT_TRUE(lstLines.contains(oLine)) << oLine.toStdString();
    }
    QList<QByteArray> lstRepeats;
    for (const QByteArray &oLine : lstLines)
        if (oLine.contains("Receiver B down"))
            lstRepeats << oLine;
    ASSERT_FALSE(lstRepeats.isEmpty());
    EXPECT_EQ(lstRepeats.first(), "WARN  Dsx5Main - Error: Receiver B down");
    EXPECT_LE(lstRepeats.size(), 6) << lstRepeats.join('\n').toStdString();
    EXPECT_TRUE(std::any_of(lstRepeats.cbegin(), lstRepeats.cend(), [](const QByteArray &o) {
        return o.endsWith("Receiver B down (1000 times in all, 900 since its last line)");
    })) << lstRepeats.join('\n').toStdString();
    oRun.oFixture.lstAnswers.clear();
}

TEST(OperatorPuMessages, TriangleDialogsAndLists)
{
    struct SRow {
        const char *pszName;
        int nId;
        const char *pszMessage;
        SBoxAnswer oAnswer;
        const char *pszEntry; // what the operator types or picks; null leaves the dialog as is
        QStringList lstBoxes;
        QStringList lstRequests;
    };
    const SRow aRows[] = {
        {"476 entry",
         476,
         "7100;41",
         {QDialog::Accepted},
         "77",
         {"Change PU Serial for MX7100"},
         {"request 476 [7100,77]"}},
        {"476 entry with a second sentence",
         476,
         "7100;41",
         {QDialog::Accepted},
         "77,ABORT*00$VTDSX,452,X",
         {"Change PU Serial for MX7100"},
         {}},
        {"476 empty entry",
         476,
         "7100;41",
         {QDialog::Accepted},
         "",
         {"Change PU Serial for MX7100"},
         {}},
        {"476 cancel",
         476,
         "7100;41",
         {QDialog::Rejected},
         "77",
         {"Change PU Serial for MX7100"},
         {}},
        {"477 loaded",
         477,
         "MX7100_41",
         {QMessageBox::Ok},
         nullptr,
         {"Parameters loaded|PU Parameters for MX7100_41 has been loaded.\nPlease go to "
          "Installation Parameters to send settings to PU"},
         {}},
        {"478 level 1", 478, "1;Slow", {QMessageBox::Ok}, nullptr, {"Warning|Slow"}, {}},
        {"478 level 2", 478, "2;Broken", {QMessageBox::Ok}, nullptr, {"Error|Broken"}, {}},
        {"478 level 3", 478, "3;Other", {QMessageBox::Ok}, nullptr, {}, {}},
        {"483 empty",
         483,
         "empty",
         {QMessageBox::Ok},
         nullptr,
         {"Remove Echo Sounder from Database|No Echo sounders available for removal!"},
         {}},
        {"483 list",
         483,
         "A:B",
         {QDialog::Accepted},
         "B",
         {"Select Sounder to Remove"},
         {"request 484 [B]"}},
        {"483 list cancelled",
         483,
         "A:B",
         {QDialog::Rejected},
         "B",
         {"Select Sounder to Remove"},
         {}},
    };
    COperatorWindow oRun;
    QString strPreset;
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        oRun.forget();
        oRun.oFixture.lstAnswers = {oRow.oAnswer};
        oRun.oFixture.fnFillDialog = [&](QDialog &oDialog) {
            auto *poInput = qobject_cast<QInputDialog *>(&oDialog);
            ASSERT_NE(poInput, nullptr);
            strPreset = poInput->textValue();
            if (oRow.pszEntry)
                poInput->setTextValue(QString::fromUtf8(oRow.pszEntry));
        };
        oRun.poWindow->onHandleMxMsg(oRow.nId, QString::fromUtf8(oRow.pszMessage));
        EXPECT_EQ(oRun.oFixture.lstBoxes, oRow.lstBoxes);
        EXPECT_EQ(oRun.settledRequests(), oRow.lstRequests);
    }
    // The serial dialog offers the current serial, the list its first name.
    oRun.poWindow->onHandleMxMsg(476, QStringLiteral("7100;0041"));
    EXPECT_EQ(strPreset, QStringLiteral("41"));
    oRun.poWindow->onHandleMxMsg(483, QStringLiteral("A:B"));
    EXPECT_EQ(strPreset, QStringLiteral("A"));
}

TEST(OperatorPuMessages, TriangleLevels)
{
    COperatorWindow oRun;
    const QString strNeutral = QStringLiteral("Warnings and errors reported by the ES");
    QToolButton *poTriangle = buttonWithTip(oRun.poWindow, strNeutral);
    ASSERT_NE(poTriangle, nullptr);
    struct SRow {
        const char *pszMessage;
        const char *pszTip;
        const char *pszIcon;
    };
    const SRow aRows[] = {
        {"1;First", "First", ""},
        {"2;Second", "Second", ":images/ic_report_problem_yellow_24dp.png"},
        {"1;Third", "Third", ":images/ic_report_problem_yellow_24dp.png"},
        {"3;Fourth", "Fourth", ":images/ic_report_problem_red_24dp.png"},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszMessage);
        oRun.poWindow->onHandleMxMsg(471, QString::fromLatin1(oRow.pszMessage));
        EXPECT_EQ(poTriangle->toolTip(), QLatin1String(oRow.pszTip));
        const QString strIcon = poTriangle->property("iconSource").toString();
        EXPECT_EQ(strIcon, QLatin1String(oRow.pszIcon));
        EXPECT_TRUE(strIcon.isEmpty() || QFile::exists(strIcon));
    }
    oRun.poWindow->onResetTriangle();
    EXPECT_EQ(poTriangle->toolTip(), strNeutral);
    EXPECT_EQ(poTriangle->property("iconSource").toString(),
              QStringLiteral(":images/ic_report_problem_white_24dp_2x.png"));
    EXPECT_TRUE(QFile::exists(poTriangle->property("iconSource").toString()));
}

// A processing unit that goes silent is shown as lost once the timeout passes without its
// status, logged once, and everything is clear again with its next status.
TEST(OperatorStatus, ASilentProcessingUnitIsShownLost)
{
    vdsxtest::CLogRecorder oLog;
    COperatorWindow oRun({}, [](SMainWindowServices &oServices) {
        oServices.nPuStatusTimeoutMs = int(vdsxtest::scaledMs(300));
    });
    QToolButton *poStatus = vdsxtest::statusButtons(oRun.poWindow).value(0);
    ASSERT_NE(poStatus, nullptr);
    const QString strStatus = QStringLiteral("$VTDSX,616,7100_12,Disk=12%;G");
    oRun.poWindow->onHandleMxMsg(616, strStatus);
    EXPECT_EQ(iconOf(poStatus), QLatin1String(":/images/gewaiting.ico"));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return iconOf(poStatus) == QLatin1String(kFault); }));
    EXPECT_TRUE(poStatus->toolTip().startsWith(QLatin1String("No data since ")))
        << qPrintable(poStatus->toolTip());
    EXPECT_TRUE(
        oRun.poWindow->statusBar()->currentMessage().startsWith(QLatin1String("No data since ")));
    EXPECT_EQ(oLog.text().count(QLatin1String("No status from the processing unit")), 1);
    oRun.poWindow->onHandleMxMsg(616, strStatus);
    EXPECT_EQ(iconOf(poStatus), QLatin1String(":/images/gewaiting.ico"));
    EXPECT_FALSE(poStatus->toolTip().contains(QLatin1String("No data since")));
    EXPECT_TRUE(oRun.poWindow->statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(oLog.text().count(QLatin1String("Status from the processing unit again")), 1);
}

namespace {

// What the operator sees of a display dock's "No data since" band: its text when the band is
// shown across the top of the dock's content, over it, and the dock's own pixels there are the
// band's red, else nothing.
QString noDataSeenIn(QDockWidget *poDock)
{
    const QWidget *poContent = poDock->widget();
    if (!poDock->isVisible() || !poContent)
        return QString();
    const QList<QLabel *> lstLabels
        = poDock->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    for (QLabel *poLabel : lstLabels) {
        if (!poLabel->isVisible() || !poLabel->text().startsWith(QLatin1String("No data since")))
            continue;
        const QRect oBand = poLabel->geometry();
        const QRect oContent = poContent->geometry();
        const bool bOverContent
            = oContent.contains(oBand) && oBand.topLeft() == oContent.topLeft()
              && oBand.width() == oContent.width()
              && poDock->children().indexOf(poLabel)
                     > poDock->children().indexOf(const_cast<QWidget *>(poContent));
        const QImage oShot = poDock->grab(oBand).toImage();
        int nRed = 0;
        for (int nY = 0; nY < oShot.height(); ++nY)
            for (int nX = 0; nX < oShot.width(); ++nX) {
                const QColor oPixel = oShot.pixelColor(nX, nY);
                nRed += oPixel.red() > 100 && oPixel.green() < 60 && oPixel.blue() < 60;
            }
        if (bOverContent && nRed > oShot.width() * oShot.height() / 2)
            return poLabel->text();
    }
    return QString();
}

} // namespace

// While the unit is silent every display dock says since when, over its picture (also a dock
// opened meanwhile), and the band goes once data comes again.
TEST(OperatorStatus, DisplayDocksSayWhenDataStopped)
{
    COperatorWindow oRun({}, [](SMainWindowServices &oServices) {
        oServices.nPuStatusTimeoutMs = int(vdsxtest::scaledMs(300));
    });
    oRun.poWindow->resize(1400, 1000);
    oRun.poWindow->show();
    QToolButton *poStatus = vdsxtest::statusButtons(oRun.poWindow).value(0);
    ASSERT_NE(poStatus, nullptr);
    const char *const apszShown[]
        = {"beamDockWidget",       "crossTrackDockWidget", "waterfallDockWidget",
           "timeSeriesDockWidget", "waterClmnDockWidget",  "sonarDockWidget"};
    auto dock = [&](const char *pszName) {
        return oRun.poWindow->findChild<QDockWidget *>(QLatin1String(pszName));
    };
    for (const char *pszName : apszShown)
        ASSERT_NE(dock(pszName), nullptr) << pszName;
    QDockWidget *poLater = dock("scopeDockWidget");
    ASSERT_NE(poLater, nullptr);
    const QString strStatus = QStringLiteral("$VTDSX,616,7100_12,Disk=12%;G");
    oRun.poWindow->onHandleMxMsg(616, strStatus);
    // Where each content lies in its dock: the band takes none of it.
    QMap<QString, QRect> mapContent;
    for (const char *pszName : apszShown) {
        EXPECT_EQ(noDataSeenIn(dock(pszName)), QString()) << pszName;
        mapContent[QLatin1String(pszName)] = dock(pszName)->widget()->geometry();
    }
    ASSERT_TRUE(vdsxtest::waitFor([&] { return iconOf(poStatus) == QLatin1String(kFault); }));
    const QString strExpected = poStatus->toolTip().section(QLatin1Char('\n'), 0, 0);
    ASSERT_TRUE(strExpected.startsWith(QLatin1String("No data since "))) << qPrintable(strExpected);
    for (const char *pszName : apszShown) {
        EXPECT_EQ(noDataSeenIn(dock(pszName)), strExpected) << pszName;
        EXPECT_EQ(dock(pszName)->widget()->geometry(), mapContent.value(QLatin1String(pszName)))
            << pszName << ": the band moved or resized the content";
    }
    poLater->show();
    EXPECT_EQ(noDataSeenIn(poLater), strExpected);
    oRun.poWindow->onHandleMxMsg(616, strStatus);
    for (const char *pszName : apszShown)
        EXPECT_EQ(noDataSeenIn(dock(pszName)), QString()) << pszName;
    EXPECT_EQ(noDataSeenIn(poLater), QString());
}

namespace {

// The Seabed dock's picture as the surveyor sees it: a frame drawn after this call (one that
// was under way when it came may show an older state).
QImage seabedFrame(CQtSonarDisplay &oDock)
{
    int nFrames = 0;
    const QMetaObject::Connection c
        = QObject::connect(oDock.getGfxWidget(), &QOpenGLWidget::frameSwapped, [&] { ++nFrames; });
    for (int nWanted : {1, 2}) {
        oDock.requestRepaint();
        EXPECT_TRUE(vdsxtest::waitFor([&] { return nFrames >= nWanted; }));
    }
    QObject::disconnect(c);
    return oDock.getGfxWidget()->grabFramebuffer();
}

// The share of the lower half's pixels that are bright: strong echoes are light, the picture
// a display starts again is all dark.
double brightLowerHalf(const QImage &oFrame)
{
    int nBright = 0;
    int nAll = 0;
    for (int nY = oFrame.height() / 2; nY < oFrame.height(); ++nY)
        for (int nX = 0; nX < oFrame.width(); ++nX, ++nAll)
            nBright += qGray(oFrame.pixel(nX, nY)) > 128;
    return nAll ? double(nBright) / nAll : 0.0;
}

// Seabed lines of strong echoes across the whole picture, as the unit sends them to the
// seabed chain, until the picture is full of them; each batch drawn before the next, so that
// the chain's ring holds them all.
void fillSeabedPicture(CQtSonarDisplay &oDock)
{
    std::uint32_t nRows = 0;
    std::uint32_t nColumns = 0;
    ASSERT_FALSE(oDock.display()->getImageSize(nRows, nColumns));
    ASSERT_GT(nRows, 50u);
    CRtdSonarImageBuffer *poBuffer = CQtSnrImgDisplayManager::instance()->getInterface()->buffer();
    ASSERT_NE(poBuffer, nullptr);
    constexpr std::uint32_t kDate = 20240131;
    // Each fill of the process an hour after the one before: the chain draws no line older
    // than the newest it drew.
    static std::uint32_t s_nFills = 0;
    const std::uint32_t kFirstMs = (8 + s_nFills++) * 3600 * 1000;
    constexpr int kBatch = 100;
    const int nLines = int(nRows) + 20;
    for (int n = 0; n < nLines; ++n) {
        rtdtest::SSonarImageLine a;
        a.h.nCounter = std::uint16_t(n + 1);
        a.h.nDate = kDate;
        a.h.nTime = kFirstMs + std::uint32_t(n) * 100;
        a.aCells.assign(nColumns, std::int8_t(-2));
        const rtdtest::Bytes b = rtdtest::buildSonarImage(a);
        void *p = CRtdDatagramPool::copy(b.data(), b.size());
        if (poBuffer->store(p, long(b.size())))
            CRtdDatagramPool::release(p);
        if ((n + 1) % kBatch != 0 && n + 1 != nLines)
            continue;
        const auto nDrawn = std::int64_t(dateTimeToEpochMs(kDate, a.h.nTime));
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            oDock.requestRepaint();
            return CRtdSonarImageDecoder::getNewestTime() == nDrawn;
        })) << "line "
            << n << " never drawn";
    }
}

} // namespace

// The Seabed picture is what the surveyor looks back at when the unit falls silent: it keeps
// its rows while the "No data since" band shows, and once it has gone.
TEST(OperatorStatus, SeabedPictureOutlastsASilence)
{
    // The picture is drawn with OpenGL, which the offscreen platform does not give a window.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the xcb platform: run with QT_QPA_PLATFORM=xcb under Xvfb";
    COperatorWindow oRun({}, [](SMainWindowServices &oServices) {
        oServices.nPuStatusTimeoutMs = int(vdsxtest::scaledMs(1000));
    });
    oRun.poWindow->resize(1280, 1000);
    oRun.poWindow->show();
    auto *poSeabed = oRun.poWindow->findChild<CQtSonarDisplay *>(QStringLiteral("sonarDockWidget"));
    ASSERT_NE(poSeabed, nullptr);
    ASSERT_NE(poSeabed->display(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(poSeabed, int(vdsxtest::scaledMs(5000))));
    // Strong echoes light, as the dock's settings have it by default.
    poSeabed->display()->setColorCode(1);
    QToolButton *poStatus = vdsxtest::statusButtons(oRun.poWindow).value(0);
    ASSERT_NE(poStatus, nullptr);
    const QString strStatus = QStringLiteral("$VTDSX,616,7100_12,Disk=12%;G");
    fillSeabedPicture(*poSeabed);
    if (HasFatalFailure())
        return;
    oRun.poWindow->onHandleMxMsg(616, strStatus);
    const double dBefore = brightLowerHalf(seabedFrame(*poSeabed));
    ASSERT_GT(dBefore, 0.5) << "the picture of strong echoes";

    ASSERT_TRUE(vdsxtest::waitFor([&] { return iconOf(poStatus) == QLatin1String(kFault); }));
    EXPECT_GE(brightLowerHalf(seabedFrame(*poSeabed)), dBefore * 0.9) << "with the band";
    EXPECT_TRUE(noDataSeenIn(poSeabed).startsWith(QLatin1String("No data since ")));
    oRun.poWindow->onHandleMxMsg(616, strStatus);
    ASSERT_EQ(noDataSeenIn(poSeabed), QString());
    EXPECT_GE(brightLowerHalf(seabedFrame(*poSeabed)), dBefore * 0.9) << "once the band went";
}

// The Seabed picture survives a resize of its own content area: a separator dragged by a few
// pixels, a neighbour's size changed, or a load of the layout just saved (which gives the dock a
// few pixels more or less) keeps the rows the surveyor looks at.
TEST(OperatorStatus, SeabedPictureOutlastsAResize)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the xcb platform: run with QT_QPA_PLATFORM=xcb under Xvfb";
    const QString strLayout
        = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("seabed"));
    struct SRow {
        const char *pszName;
        int nWider;             // pixels the dock grows by (a separator dragged)
        const char *pszFloated; // a neighbour floated out of the layout
        bool bLayoutLoad;
    };
    const SRow aRows[] = {{"3 px wider", 3, nullptr, false},
                          {"the Water Column dock floated", 0, "waterClmnDockWidget", false},
                          {"a load of the layout just saved", 0, nullptr, true}};
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // Each row in its own window: a fatal failure ends the row alone.
        [&] {
            COperatorWindow oRun;
            oRun.poWindow->resize(1280, 800);
            oRun.poWindow->show();
            auto *poSeabed
                = oRun.poWindow->findChild<CQtSonarDisplay *>(QStringLiteral("sonarDockWidget"));
            ASSERT_NE(poSeabed, nullptr);
            ASSERT_NE(poSeabed->display(), nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(poSeabed, int(vdsxtest::scaledMs(5000))));
            poSeabed->setTimerIntervals(1, CQtSonarDisplay::kAutoScaleMs);
            poSeabed->display()->setColorCode(1);
            if (oRow.bLayoutLoad) {
                ASSERT_EQ(oRun.poWindow->layoutSave(strLayout), QString());
            }
            fillSeabedPicture(*poSeabed);
            if (HasFatalFailure())
                return;
            const double dBefore = brightLowerHalf(seabedFrame(*poSeabed));
            ASSERT_GT(dBefore, 0.5) << "the picture of strong echoes";
            const QSize oBefore = poSeabed->getGfxWidget()->size();
            if (oRow.bLayoutLoad) {
                ASSERT_EQ(oRun.poWindow->layoutLoad(strLayout + QStringLiteral(".dsx5")),
                          QString());
            } else {
                if (oRow.nWider != 0)
                    oRun.poWindow->resizeDocks({poSeabed}, {poSeabed->width() + oRow.nWider},
                                               Qt::Horizontal);
                if (oRow.pszFloated) {
                    auto *poNeighbour
                        = oRun.poWindow->findChild<QDockWidget *>(QLatin1String(oRow.pszFloated));
                    ASSERT_NE(poNeighbour, nullptr);
                    poNeighbour->setFloating(true);
                }
                ASSERT_TRUE(vdsxtest::waitFor([&] {
                    return poSeabed->getGfxWidget()->size() != oBefore;
                })) << "the dock kept its size";
            }
            const QImage oAfter = seabedFrame(*poSeabed);
            EXPECT_GE(brightLowerHalf(oAfter), dBefore * 0.9)
                << oBefore.width() << "x" << oBefore.height() << " -> " << oAfter.width() << "x"
                << oAfter.height();
        }();
    }
    QFile::remove(strLayout + QStringLiteral(".dsx5"));
}

// The numbers page reads the station's feed: with the unit silent the feed says since when
// with the very time the docks show, and says so to a page that opens the feed later; with the
// next status it says data comes again.
TEST(OperatorStatus, TheNumbersPageFeedSaysTheDocksTimeWhenDataStopped)
{
    COperatorWindow oRun({}, [](SMainWindowServices &oServices) {
        oServices.nPuStatusTimeoutMs = int(vdsxtest::scaledMs(300));
    });
    oRun.poWindow->resize(1400, 1000);
    oRun.poWindow->show();
    CQtPingDisplayInterface *poFeed = CQtPingDisplayManager::instance()->getInterface();
    ASSERT_NE(poFeed, nullptr);
    QStringList lstSince; // "nodatasince" of each status message of the feed, in turn
    QObject::connect(poFeed, &CQtPingDisplayInterface::sendToPingDispWebSockets, oRun.poWindow,
                     [&lstSince](const QByteArray &oMessage) {
                         const QJsonObject o = QJsonDocument::fromJson(oMessage).object();
                         if (o.contains(QLatin1String("status")))
                             lstSince << o.value(QLatin1String("status"))
                                             .toObject()
                                             .value(QLatin1String("nodatasince"))
                                             .toString(QStringLiteral("(none)"));
                     });
    QToolButton *poStatus = vdsxtest::statusButtons(oRun.poWindow).value(0);
    ASSERT_NE(poStatus, nullptr);
    QDockWidget *poDock = oRun.poWindow->findChild<QDockWidget *>(QStringLiteral("beamDockWidget"));
    ASSERT_NE(poDock, nullptr);
    const QString strStatus = QStringLiteral("$VTDSX,616,7100_12,Disk=12%;G");
    oRun.poWindow->onHandleMxMsg(616, strStatus);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return !noDataSeenIn(poDock).isEmpty(); }));
    const QString strDock = noDataSeenIn(poDock);
    auto lastSince
        = [&] { return lstSince.isEmpty() ? QStringLiteral("(nothing)") : lstSince.last(); };
    ASSERT_TRUE(vdsxtest::waitFor([&] { return !lastSince().isEmpty(); }))
        << "the feed said " << qPrintable(lstSince.join(QLatin1Char('|')));
    EXPECT_EQ(QStringLiteral("No data since ") + lastSince(), strDock);
    // A page that opens the feed now hears it with the next display update.
    const int nBefore = lstSince.size();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lstSince.size() > nBefore; }));
    EXPECT_EQ(QStringLiteral("No data since ") + lastSince(), strDock);

    oRun.poWindow->onHandleMxMsg(616, strStatus);
    EXPECT_EQ(noDataSeenIn(poDock), QString());
    EXPECT_EQ(lastSince(), QString()) << "data comes again";
}

// Status sentences (616) of the active sounder: the button's colour is the worst item's, its
// tooltip lists every key ever reported, and the sounder's own state drives the mode label.
TEST(OperatorStatus, StatusSentences)
{
    struct SRow {
        const char *pszName;
        const char *pszSentence;
        const char *pszIcon;
        const char *pszToolTip; // its first four lines; null: not looked at
        QStringList lstViewer;
        QList<bool> lstPinging;
    };
    const SRow aRows[] = {
        {"other sounder ignored", "$VTDSX,616,7100_99,Disk=1;R", kUnknown, "No update yet", {}, {}},
        {"all green",
         "$VTDSX,616,7100_12,Disk=10%;G,Fan=ok;G",
         kGood,
         "O Disk : 10%\nO Fan : ok\n  Sounder : 7100_12",
         {},
         {}},
        {"r among G faults",
         "$VTDSX,616,7100_12,Fan=stopped;r",
         kFault,
         "O Disk : 10%\nX Fan : stopped\n  Sounder : 7100_12",
         {},
         {}},
        {"no colour and g",
         "$VTDSX,616,7100_12,Fan=ok;g,Age= 3 s ",
         kGood,
         "  Age : 3 s\nO Disk : 10%\nX Fan : ok\n  Sounder : 7100_12",
         {},
         {}},
        {"yellow",
         "$VTDSX,616,7100_12,Disk=90%;Y",
         kAttention,
         "  Age : 3 s\nX Disk : 90%\nX Fan : ok\n  Sounder : 7100_12",
         {},
         {}},
        {"REPLAY alone pings",
         "$VTDSX,616,7100_12,Disk=1%;G,MX status=REPLAY;G",
         kGood,
         nullptr,
         {"mode 1 2"},
         {true}},
        {"REPLAY ON does not",
         "$VTDSX,616,7100_12,MX status=REPLAY ON",
         kGood,
         nullptr,
         {"mode 1 2"},
         {false}},
        {"simulator",
         "$VTDSX,616,7100_12,MX status=SIMULATOR WC",
         kGood,
         nullptr,
         {"mode 1 1"},
         {true}},
        {"pinging", "$VTDSX,616,7100_12,MX status=PINGING", kGood, nullptr, {"mode 0 6"}, {true}},
        {"off", "$VTDSX,616,7100_12,MX status=OFF", kGood, nullptr, {"mode 0 7"}, {false}},
    };
    COperatorWindow oRun;
    QToolButton *poStatus = vdsxtest::statusButtons(oRun.poWindow).value(0);
    ASSERT_NE(poStatus, nullptr);
    QSignalSpy oPinging(oRun.poWindow, &CMainWindow::signalIsPinging);
    QSignalSpy oWaterColumn(oRun.poWindow, &CMainWindow::signalIsWatercolumnData);
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        oRun.forget();
        oPinging.clear();
        oWaterColumn.clear();
        poStatus->setProperty("zerotimer", 3);
        oRun.poWindow->onHandleMxMsg(616, QString::fromLatin1(oRow.pszSentence));
        EXPECT_EQ(iconOf(poStatus), QLatin1String(oRow.pszIcon));
        if (oRow.pszToolTip) {
            EXPECT_EQ(poStatus->toolTip().section(QLatin1Char('\n'), 0, 3),
                      QString::fromLatin1(oRow.pszToolTip));
        }
        EXPECT_EQ(oRun.oNeighbours.oViewer.lstCalls, oRow.lstViewer);
        QList<bool> lstPinging;
        for (const QList<QVariant> &lstArgs : oPinging)
            lstPinging << lstArgs.at(0).toBool();
        EXPECT_EQ(lstPinging, oRow.lstPinging);
        if (QLatin1String(oRow.pszName) == QLatin1String("simulator")) {
            ASSERT_EQ(oWaterColumn.size(), 1);
            EXPECT_TRUE(oWaterColumn.at(0).at(0).toBool());
        }
        EXPECT_EQ(poStatus->property("zerotimer").toInt(),
                  QLatin1String(oRow.pszIcon) == QLatin1String(kUnknown) ? 3 : 0);
    }
    // The setting that hides the replay label.
    ASSERT_NE(CSettingsManager::instance(), nullptr);
    CSettingsManager::instance()->setValue(2, 28, true, false);
    oRun.forget();
    oRun.poWindow->onHandleMxMsg(616, QStringLiteral("$VTDSX,616,7100_12,MX status=REPLAY"));
    EXPECT_EQ(oRun.oNeighbours.oViewer.lstCalls, QStringList{"mode 0 5"});
    CSettingsManager::instance()->setValue(2, 28, false, false);
}

// The parameter text (615): the passive-sonar label, and the transmit angle to the local
// settings service.
TEST(OperatorStatus, ParameterTexts)
{
    QUdpSocket oSink;
    ASSERT_TRUE(oSink.bind(QHostAddress(QHostAddress::LocalHost), 0));
    struct SRow {
        const char *pszName;
        const char *pszText;
        QStringList lstViewer;
        const char *pszDatagram; // null: none
    };
    const SRow aRows[] = {
        {"no passive line yet", "Sonar mode: Active\n", {}, nullptr},
        {"passive On",
         "$VTDSX,615,x,Sonar mode: Active\nPassive: On\nGain: 3\n",
         {"mode 1 3"},
         nullptr},
        {"passive Off", "Sonar mode: Active\nPassive: Off", {"mode 1 4"}, nullptr},
        {"passive absent after one was seen",
         "Sonar mode: Active\nGain: 3\n",
         {"mode 1 5"},
         nullptr},
        {"no sonar mode", "Passive: On\n", {}, nullptr},
        {"transmit angle",
         "Transmit angle Along: 1.5\r\nOther: 2\n",
         {},
         "7100_12,TRANGALONG,1.5,0"},
        {"angle with a comma", "Transmit angle Along: 1,5\n", {}, nullptr},
        {"angle with a control character", "Transmit angle Along: 1\t5\n", {}, nullptr},
    };
    COperatorWindow oRun({}, [&](SMainWindowServices &oServices) {
        oServices.nSaveSettingsPort = oSink.localPort();
    });
    // The first view's layout load announces itself to the same service.
    QCoreApplication::processEvents();
    while (oSink.hasPendingDatagrams())
        oSink.readDatagram(nullptr, 0);
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        oRun.forget();
        oRun.poWindow->onHandleMxMsg(615, QString::fromLatin1(oRow.pszText));
        EXPECT_EQ(oRun.oNeighbours.oViewer.lstCalls, oRow.lstViewer);
        if (oRow.pszDatagram) {
            ASSERT_TRUE(vdsxtest::waitFor([&] { return oSink.hasPendingDatagrams(); }, 2000));
            QByteArray baData(int(oSink.pendingDatagramSize()), '\0');
            oSink.readDatagram(baData.data(), baData.size());
            EXPECT_EQ(baData, QByteArray(oRow.pszDatagram));
        }
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(oSink.hasPendingDatagrams());
}

// The remote operator's transfer rate: the link's flags first, then the rate itself; zero
// rates turn the button yellow and, after eleven of them, red, until data flows again.
TEST(OperatorStatus, TransferRatesOnARemoteOperator)
{
    const vdsxtest::CScopedEdgeSettings oEdge;
    COperatorWindow oRun({QStringLiteral("-remote")});
    ASSERT_EQ(oRun.poWindow->mode(), 1);
    // The service watch found the connector service stopped.
    oRun.poWindow->setRemoteServiceRunning(false);
    const QList<QToolButton *> lstStatus = vdsxtest::statusButtons(oRun.poWindow);
    ASSERT_EQ(lstStatus.size(), 2);
    QToolButton *poRemote = lstStatus.at(1);
    auto rate = [&](const char *pszRate) {
        oRun.poWindow->onHandleMxMsg(492, QStringLiteral("7100_12;%1;0").arg(pszRate));
        return iconOf(poRemote) + QLatin1Char('|') + poRemote->toolTip();
    };
    const QString strFault = QLatin1String(kFault) + QLatin1Char('|');
    const QString strNoService = QStringLiteral("VT Remote Connector service is not running");
    EXPECT_EQ(rate("5"), strFault + strNoService);
    oRun.poWindow->setRemoteServiceRunning(true);
    oRun.poWindow->edgeConnectorStatusSlot(QStringLiteral("lost"), 12);
    EXPECT_EQ(rate("5"), strFault + QStringLiteral("MQTT-DISCONNECTED"));
    oRun.poWindow->setRemoteServiceRunning(false);
    EXPECT_EQ(rate("5"), strFault + QStringLiteral("MQTT-DISCONNECTED")) << "MQTT comes first";
    oRun.poWindow->edgeConnectorStatusSlot(QStringLiteral("back"), 11);
    EXPECT_EQ(rate("5"), strFault + strNoService);
    oRun.poWindow->setRemoteServiceRunning(true);
    ASSERT_TRUE(oRun.poWindow->isMqttConnected());

    // Another sounder's rate is not this one's.
    const QString strBefore = iconOf(poRemote) + QLatin1Char('|') + poRemote->toolTip();
    oRun.poWindow->onHandleMxMsg(492, QStringLiteral("7100_99;5;0"));
    EXPECT_EQ(iconOf(poRemote) + QLatin1Char('|') + poRemote->toolTip(), strBefore);

    const QString strGood = QLatin1String(kGood) + QStringLiteral("|Receiving data from default");
    const QString strWaiting
        = QLatin1String(kAttention) + QStringLiteral("|Waiting for data from default");
    const QString strLost = strFault + QStringLiteral("No updates\nRemote network lost");
    EXPECT_EQ(rate("12.5"), strGood);
    QLabel *poRate = nullptr;
    for (QLabel *poCandidate : oRun.poWindow->findChildren<QLabel *>())
        if (poCandidate->text().endsWith(QLatin1String("kB/s")))
            poRate = poCandidate;
    ASSERT_NE(poRate, nullptr);
    EXPECT_EQ(poRate->text(), QStringLiteral(" 12.50kB/s"));
    EXPECT_EQ(poRate->toolTip(), QStringLiteral("7100_12"));
    for (int i = 1; i <= 11; ++i)
        EXPECT_EQ(rate("0"), strWaiting) << "zero rate " << i;
    EXPECT_EQ(rate("0"), strLost) << "zero rate 12";
    EXPECT_EQ(rate("0.5"), strGood);
    EXPECT_EQ(rate("0"), strWaiting) << "a zero rate after data flowed again";
}

TEST(OperatorStatus, EdgeConnectorStates)
{
    const vdsxtest::CScopedEdgeSettings oEdge;
    COperatorWindow oRun({QStringLiteral("-remote")});
    ASSERT_EQ(oRun.poWindow->mode(), 1);
    QToolButton *poRemote = vdsxtest::statusButtons(oRun.poWindow).value(1);
    ASSERT_NE(poRemote, nullptr);
    oRun.poWindow->setRemoteServiceRunning(false);
    oRun.poWindow->edgeConnectorStatusSlot(QStringLiteral("x"), 1);
    EXPECT_EQ(poRemote->toolTip(), QStringLiteral("VT Remote Connector service is not running"));
    oRun.poWindow->setRemoteServiceRunning(true);
    struct SRow {
        int nCode;
        const char *pszIcon;
        const char *pszStatusText;
        QStringList lstBoxes;
        bool bMqtt;
    };
    const SRow aRows[] = {
        {1, kGood, "", {}, true},
        {2, kAttention, "", {}, true},
        {3, kFault, "", {}, true},
        {9, kFault, "text 9", {}, true},
        {10, kFault, "", {"Transfer complete|All terrain files have been received"}, true},
        {7, kUnknown, "", {}, true},
        {12, kFault, "text 12", {}, false},
        {2, kFault, "", {}, false}, // while disconnected: the MQTT state shows
        {11, kGood, "text 11", {}, true},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.nCode);
        oRun.forget();
        oRun.poWindow->statusBar()->clearMessage();
        oRun.poWindow->edgeConnectorStatusSlot(QStringLiteral("text %1").arg(oRow.nCode),
                                               oRow.nCode);
        EXPECT_EQ(iconOf(poRemote), QLatin1String(oRow.pszIcon));
        EXPECT_EQ(oRun.poWindow->statusBar()->currentMessage(), QLatin1String(oRow.pszStatusText));
        EXPECT_EQ(oRun.oFixture.lstBoxes, oRow.lstBoxes);
        EXPECT_EQ(oRun.poWindow->isMqttConnected(), oRow.bMqtt);
    }
    EXPECT_EQ(poRemote->toolTip(), QStringLiteral("MQTT-DISCONNECTED"));
}

namespace {
// The paint events a widget gets while it lives.
class CPaintCount : public QObject
{
public:
    explicit CPaintCount(QWidget *poWidget) { poWidget->installEventFilter(this); }
    int n = 0;

protected:
    bool eventFilter(QObject *, QEvent *poEvent) override
    {
        n += poEvent->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};
} // namespace

// Every file the edge service takes tells the window the same status again: each one set the
// button's icon anew and repainted it, and with thousands of files the window stood still. A
// status that comes again paints nothing; a change still shows. The processing unit's button,
// whose state does not change meanwhile, shows what else paints the tool bar.
TEST(OperatorStatus, AnEdgeStatusThatComesAgainPaintsNothing)
{
    const vdsxtest::CScopedEdgeSettings oEdge;
    COperatorWindow oRun({QStringLiteral("-remote")});
    ASSERT_EQ(oRun.poWindow->mode(), 1);
    oRun.poWindow->setRemoteServiceRunning(true);
    const QList<QToolButton *> lstStatus = vdsxtest::statusButtons(oRun.poWindow);
    ASSERT_EQ(lstStatus.size(), 2);
    QToolButton *poRemote = lstStatus.at(1);
    // Wide enough that the tool bar shows the status buttons rather than its overflow menu.
    oRun.poWindow->resize(2400, 900);
    oRun.poWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(oRun.poWindow, int(vdsxtest::scaledMs(5000))));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return poRemote->isVisible(); }, 2000));
    const QString strConnected = QStringLiteral("Connected and sending data to Cloudvane.");
    oRun.poWindow->edgeConnectorStatusSlot(strConnected, 1);
    EXPECT_EQ(iconOf(poRemote), QLatin1String(kGood));
    QCoreApplication::processEvents();
    const CPaintCount oRemotePaints(poRemote);
    const CPaintCount oOtherPaints(lstStatus.at(0));
    for (int i = 0; i < 100; ++i) {
        oRun.poWindow->edgeConnectorStatusSlot(strConnected, 1);
        QCoreApplication::processEvents();
    }
    EXPECT_LE(oRemotePaints.n, oOtherPaints.n);
    const int nBefore = oRemotePaints.n;
    oRun.poWindow->edgeConnectorStatusSlot(QStringLiteral("errors"), 2);
    EXPECT_EQ(iconOf(poRemote), QLatin1String(kAttention));
    EXPECT_TRUE(vdsxtest::waitFor([&] { return oRemotePaints.n > nBefore; }, 2000));
}

// The timing unit's indicators are made by the first report; later ones only set states, and
// only where a name has a state.
TEST(OperatorStatus, TimingUnitIndicators)
{
    COperatorWindow oRun;
    StatusInformationWidget *poInfo = oRun.poWindow->statusInformation();
    ASSERT_NE(poInfo, nullptr);
    auto states = [&] {
        QStringList lst;
        for (QLabel *poLabel : poInfo->indicators())
            lst << poLabel->toolTip();
        return lst.join(QLatin1Char(','));
    };
    const int nBefore = poInfo->indicators().size();
    oRun.poWindow->onUpdateTiqon({"GPS", "MRU", "Gyro"}, {1, 4, 2});
    EXPECT_EQ(poInfo->indicators().size(), nBefore + 3);
    EXPECT_EQ(states(), QStringLiteral("GPS,MRU,Gyro"));
    oRun.poWindow->onUpdateTiqon({"GPS2", "MRU2", "Gyro2", "Extra"}, {1, 1});
    EXPECT_EQ(poInfo->indicators().size(), nBefore + 3);
    EXPECT_EQ(states(), QStringLiteral("GPS2,MRU2,Gyro"));
    oRun.poWindow->onUpdateTiqon({}, {3, 3, 3});
    EXPECT_EQ(states(), QStringLiteral("GPS2,MRU2,Gyro"));
}

// The sounder combo, the start button, the toggles, the line and survey controls.
TEST(OperatorSounders, SelectionAndStart)
{
    struct SRow {
        const char *pszName;
        QStringList lstArgs;
        const char *pszEntry;
        const char *pszActive;
        bool bStartVisible;
        const char *pszStart;
    };
    const SRow aRows[] = {
        {"not started", {}, "#A", "A", true, "request 452 [A,0]"},
        {"started", {}, "A", "A", false, "request 452 [A,0]"},
        {"hash inside the name", {}, "A#", "A#", true, "request 452 [A#,0]"},
        {"passive start", {QStringLiteral("-passive")}, "#B", "B", true, "request 452 [B,1]"},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        COperatorWindow oRun(oRow.lstArgs);
        auto *poCombo = oRun.poWindow->findChild<QComboBox *>(QStringLiteral("soundersComboCS"));
        ASSERT_NE(poCombo, nullptr);
        {
            const QSignalBlocker oBlock(poCombo);
            poCombo->clear();
            poCombo->addItems({QStringLiteral("other"), QString::fromLatin1(oRow.pszEntry)});
            poCombo->setCurrentIndex(0);
        }
        oRun.forget();
        poCombo->setCurrentIndex(1);
        // The selection is asked for; the link's sounder changes when the unit confirms it.
        EXPECT_EQ(oRun.poWindow->runtimeLink()->activeSounder(), QStringLiteral("7100_12"));
        EXPECT_EQ(startAction(oRun.poWindow)->isVisible(), oRow.bStartVisible);
        EXPECT_EQ(oRun.settledRequests(),
                  QStringList{QStringLiteral("request 451 [%1]").arg(oRow.pszActive)});
        // The start button's slot; a hidden button is not clicked by the operator.
        oRun.poWindow->onStartES(false);
        EXPECT_EQ(oRun.settledRequests(), QStringList{oRow.pszStart});
        EXPECT_FALSE(startAction(oRun.poWindow)->isVisible());
        EXPECT_EQ(oRun.poWindow->statusBar()->currentMessage(),
                  QStringLiteral("Starting Echosounder ") + QLatin1String(oRow.pszActive));
    }
}

namespace {
QString toggleStates(CMainWindow *poWindow)
{
    QStringList lstStates;
    for (const char *pszTip :
         {"Press to toggle Pinging on/off (F10)", "Press to toggle Logging on/off (F2)"}) {
        QToolButton *poButton = buttonWithTip(poWindow, QLatin1String(pszTip));
        lstStates << (poButton ? QStringLiteral("%1/%2/%3")
                                     .arg(poButton->text())
                                     .arg(poButton->isChecked() ? "on" : "off")
                                     .arg(poButton->isEnabled() ? "enabled" : "disabled")
                               : QStringLiteral("-"));
    }
    return lstStates.join(QLatin1Char(' '));
}
} // namespace

// A request the unit never answers gives its button back with the unit's last answered
// state and a word on the status line; the button works again, and the unit's next status
// says whether it pings.
TEST(OperatorSounders, UnansweredRequestGivesItsButtonBack)
{
    COperatorWindow oRun({}, [](SMainWindowServices &oServices) { oServices.nToggleReplyMs = 50; });
    CMainWindow *poWindow = oRun.poWindow;
    poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;4;1"));
    poWindow->onHandleMxMsg(454, QStringLiteral("7100_12;6;1"));
    QToolButton *poPing
        = buttonWithTip(poWindow, QStringLiteral("Press to toggle Pinging on/off (F10)"));
    QToolButton *poLog
        = buttonWithTip(poWindow, QStringLiteral("Press to toggle Logging on/off (F2)"));
    ASSERT_NE(poPing, nullptr);
    ASSERT_NE(poLog, nullptr);
    oRun.forget();
    poPing->click();
    poLog->click();
    EXPECT_FALSE(poPing->isEnabled());
    EXPECT_FALSE(poLog->isEnabled());
    EXPECT_EQ(oRun.settledRequests(),
              (QStringList{"request 453 [127.0.0.1]", "request 454 [127.0.0.1]"}));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return poPing->isEnabled() && poLog->isEnabled(); }));
    EXPECT_EQ(toggleStates(poWindow), QStringLiteral("Pinging/on/enabled Logging/on/enabled"));
    EXPECT_TRUE(
        poWindow->statusBar()->currentMessage().startsWith(QLatin1String("No answer to the")))
        << poWindow->statusBar()->currentMessage().toStdString();
    // Pressed again, the button reaches the unit again.
    poPing->click();
    EXPECT_EQ(oRun.settledRequests(), QStringList{"request 453 [127.0.0.1]"});
    ASSERT_TRUE(vdsxtest::waitFor([&] { return poPing->isEnabled(); }));
    EXPECT_EQ(poWindow->statusBar()->currentMessage(),
              QStringLiteral("No answer to the ping request"));
    // The unit's status settles the ping state left in doubt.
    poWindow->onHandleMxMsg(616, QStringLiteral("$VTDSX,616,7100_12,MX status=OFF;G"));
    EXPECT_EQ(toggleStates(poWindow), QStringLiteral("Not Pinging/off/enabled Logging/on/enabled"));
    EXPECT_FALSE(poWindow->isPinging());
    // A failure answer gives the button back at once.
    poPing->click();
    poWindow->onHandleMxMsg(453, QStringLiteral("FAIL;7100_12;busy"));
    EXPECT_EQ(toggleStates(poWindow), QStringLiteral("Not Pinging/off/enabled Logging/on/enabled"));
}

// What the operator asks of the unit follows the unit's last answer, and every guard against
// acting while pinging reads that same answer.
TEST(OperatorSounders, TogglesAndGuardsFollowTheUnitsLastAnswer)
{
    COperatorWindow oRun;
    CMainWindow *poWindow = oRun.poWindow;
    poWindow->onHandleMxMsg(460, QStringLiteral("x;S1:S2"));
    poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;4;1"));
    // The unit offers the survey choice while it pings: the box stays closed.
    poWindow->onHandleMxMsg(461, QStringLiteral("x;S1;1"));
    auto *poSurveys = poWindow->findChild<QComboBox *>(QStringLiteral("surveyCombo"));
    ASSERT_NE(poSurveys, nullptr);
    EXPECT_FALSE(poSurveys->isEnabled());
    EXPECT_TRUE(poWindow->isPinging());
    poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;5;1"));
    EXPECT_TRUE(poSurveys->isEnabled());
    EXPECT_FALSE(poWindow->isPinging());
}

// A selection is the unit's once it confirms it: until then nothing goes to the chosen
// sounder and the box goes back when no answer comes; a confirmed sounder shows its own
// states; a sounder the vessel does not have is told.
TEST(OperatorSounders, SelectionIsActiveOnceTheUnitConfirmsIt)
{
    COperatorWindow oRun({}, [](SMainWindowServices &oServices) { oServices.nToggleReplyMs = 50; });
    CMainWindow *poWindow = oRun.poWindow;
    poWindow->onHandleMxMsg(450, QStringLiteral("7100_12:7100_13;"));
    poWindow->onHandleMxMsg(451, QStringLiteral("7100_12;0;5000;5001;7"));
    poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;4;1"));
    poWindow->onHandleMxMsg(454, QStringLiteral("7100_12;7;1"));
    auto *poCombo = poWindow->findChild<QComboBox *>(QStringLiteral("soundersComboCS"));
    ASSERT_NE(poCombo, nullptr);
    QToolButton *poPing
        = buttonWithTip(poWindow, QStringLiteral("Press to toggle Pinging on/off (F10)"));
    ASSERT_NE(poPing, nullptr);
    oRun.forget();
    poCombo->setCurrentIndex(1);
    poPing->click();
    EXPECT_EQ(oRun.settledRequests(), QStringList{"request 451 [7100_13]"});
    EXPECT_EQ(poWindow->runtimeLink()->activeSounder(), QStringLiteral("7100_12"));
    // No answer: the box shows the sounder requests go to, the buttons its states.
    ASSERT_TRUE(
        vdsxtest::waitFor([&] { return poCombo->currentText() == QLatin1String("7100_12"); }));
    EXPECT_EQ(toggleStates(poWindow), QStringLiteral("Pinging/on/enabled Not Logging/off/enabled"));
    EXPECT_EQ(poWindow->statusBar()->currentMessage(),
              QStringLiteral("No answer to the selection of sounder 7100_13"));
    // Confirmed: the second sounder, whose states the unit has not told yet; its status tells
    // the ping state.
    poCombo->setCurrentIndex(1);
    oRun.oFixture.poRuntime->setActiveSounder(QStringLiteral("7100_13"));
    poWindow->onHandleMxMsg(451, QStringLiteral("7100_13;1;5000;5001;7"));
    EXPECT_EQ(poCombo->currentText(), QStringLiteral("7100_13"));
    EXPECT_EQ(toggleStates(poWindow),
              QStringLiteral("Ping unknown/off/disabled Log unknown/off/disabled"));
    EXPECT_FALSE(poWindow->isPinging());
    poWindow->onHandleMxMsg(616, QStringLiteral("$VTDSX,616,7100_13,MX status=PINGING;G"));
    EXPECT_EQ(toggleStates(poWindow),
              QStringLiteral("Pinging/on/enabled Log unknown/off/disabled"));
    // Back to the first: its states as the unit answered them.
    poWindow->onHandleMxMsg(454, QStringLiteral("7100_13;6;1"));
    oRun.oFixture.poRuntime->setActiveSounder(QStringLiteral("7100_12"));
    poWindow->onHandleMxMsg(451, QStringLiteral("7100_12;0;5000;5001;7"));
    EXPECT_EQ(toggleStates(poWindow), QStringLiteral("Pinging/on/enabled Not Logging/off/enabled"));
    // A sounder the vessel does not have: refused by the link and told here.
    poWindow->onHandleMxMsg(CRuntimeLink::kRelaySelectionRefused, QStringLiteral("MX7100_99"));
    EXPECT_EQ(poCombo->currentText(), QStringLiteral("7100_12"));
    EXPECT_EQ(poWindow->statusBar()->currentMessage(),
              QStringLiteral("Sounder MX7100_99 refused: the vessel has no such sounder"));
}

// The viewer's toggles reach the window's slots while its buttons are disabled. During a
// selection's wait they sent their request for the sounder the operator was leaving, whose
// answer, once the unit had taken the new one, reached nobody.
TEST(OperatorSounders, ViewerTogglesWaitForTheSelectionsAnswer)
{
    COperatorWindow oRun;
    CMainWindow *poWindow = oRun.poWindow;
    poWindow->onHandleMxMsg(450, QStringLiteral("7100_12:7100_13;"));
    poWindow->onHandleMxMsg(451, QStringLiteral("7100_12;0;5000;5001;7"));
    poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;5;1"));
    auto *poCombo = poWindow->findChild<QComboBox *>(QStringLiteral("soundersComboCS"));
    ASSERT_NE(poCombo, nullptr);
    oRun.forget();
    poCombo->setCurrentIndex(1);
    poWindow->onTogglePinging(true);
    poWindow->onToggleWCLogging(true);
    EXPECT_EQ(oRun.settledRequests(), QStringList{"request 451 [7100_13]"});
    oRun.oFixture.poRuntime->setActiveSounder(QStringLiteral("7100_13"));
    poWindow->onHandleMxMsg(451, QStringLiteral("7100_13;1;5000;5001;7"));
    // The new sounder's ping state is not known yet: a toggle would be a guess.
    oRun.forget();
    poWindow->onTogglePinging(true);
    EXPECT_EQ(oRun.settledRequests(), QStringList());
    poWindow->onHandleMxMsg(453, QStringLiteral("7100_13;5;1"));
    poWindow->onTogglePinging(true);
    EXPECT_EQ(oRun.settledRequests(), QStringList{"request 453 [127.0.0.1]"});
}

// A status carries only what changed; the window keeps what earlier ones said. A ping state
// in doubt was settled by a status that did not say whether the unit pinged, from what was
// kept: of the sounder before the one selected, or of this one before the request the unit
// left unanswered. The status that then told the truth was no longer heard, and every guard
// against acting while pinging read the kept state: parameters were loaded into a sounder
// that pinged.
TEST(OperatorSounders, PingInDoubtIsSettledOnlyByAStatusThatSaysIt)
{
    COperatorWindow oRun({}, [](SMainWindowServices &oServices) { oServices.nToggleReplyMs = 50; });
    CMainWindow *poWindow = oRun.poWindow;
    poWindow->onHandleMxMsg(450, QStringLiteral("7100_12:7100_13;"));
    poWindow->onHandleMxMsg(451, QStringLiteral("7100_12;0;5000;5001;7"));
    poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;5;1"));
    poWindow->onHandleMxMsg(616, QStringLiteral("$VTDSX,616,7100_12,MX status=OFF;G"));
    auto *poCombo = poWindow->findChild<QComboBox *>(QStringLiteral("soundersComboCS"));
    ASSERT_NE(poCombo, nullptr);
    QToolButton *poPing
        = buttonWithTip(poWindow, QStringLiteral("Press to toggle Pinging on/off (F10)"));
    ASSERT_NE(poPing, nullptr);

    // The sounder before's.
    poCombo->setCurrentIndex(1);
    oRun.oFixture.poRuntime->setActiveSounder(QStringLiteral("7100_13"));
    poWindow->onHandleMxMsg(451, QStringLiteral("7100_13;1;5000;5001;7"));
    poWindow->onHandleMxMsg(616, QStringLiteral("$VTDSX,616,7100_13,Heading=12.5;G"));
    poWindow->onHandleMxMsg(616, QStringLiteral("$VTDSX,616,7100_13,MX status=PINGING;G"));
    EXPECT_EQ(toggleStates(poWindow),
              QStringLiteral("Pinging/on/enabled Log unknown/off/disabled"));
    EXPECT_TRUE(poWindow->isPinging());
    oRun.forget();
    poWindow->onActionPULoad(QString());
    EXPECT_EQ(oRun.oFixture.lstBoxes,
              QStringList{QStringLiteral("Load PU Parameters|Cannot load new PU configuration "
                                         "while pinging.\nPlease turn off pinging and try again")});

    // This one's before the request.
    poWindow->onHandleMxMsg(616, QStringLiteral("$VTDSX,616,7100_13,MX status=OFF;G"));
    poWindow->onHandleMxMsg(453, QStringLiteral("7100_13;5;1"));
    poPing->click();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return poPing->isEnabled(); }));
    poWindow->onHandleMxMsg(616, QStringLiteral("$VTDSX,616,7100_13,Heading=12.6;G"));
    poWindow->onHandleMxMsg(616, QStringLiteral("$VTDSX,616,7100_13,MX status=PINGING;G"));
    EXPECT_EQ(toggleStates(poWindow),
              QStringLiteral("Pinging/on/enabled Log unknown/off/disabled"));
    EXPECT_TRUE(poWindow->isPinging());
}

// The line number goes to the unit as digits only; anything else is refused with a word and
// nothing is sent, by the Enter key and by the line button alike.
TEST(OperatorSounders, LineNumberIsSentAsDigitsOnly)
{
    COperatorWindow oRun;
    CMainWindow *poWindow = oRun.poWindow;
    poWindow->onHandleMxMsg(457, QStringLiteral("x;0007;1"));
    QLineEdit *poLine = nullptr;
    for (QLineEdit *poEdit : poWindow->findChildren<QLineEdit *>())
        if (poEdit->toolTip() == QLatin1String("Current line number"))
            poLine = poEdit;
    ASSERT_NE(poLine, nullptr);
    QToolButton *poCount
        = buttonWithTip(poWindow, QStringLiteral("Press to increment line number (F5)"));
    ASSERT_NE(poCount, nullptr);
    struct SRow {
        const char *pszName;
        const char *pszTyped;
        const char *pszRequest; // null: nothing sent
    };
    const SRow aRows[] = {
        {"second sentence", "12,ABORT*00$VTDSX,452,X", nullptr},
        {"two fields", "1,2", nullptr},
        {"letters", "12a", nullptr},
        {"longer than the field", "12345", nullptr},
        {"empty", "", nullptr},
        {"digits", "0012", "request 457 [0012]"},
    };
    for (const SRow &oRow : aRows) {
        for (bool bButton : {false, true}) {
            SCOPED_TRACE(std::string(oRow.pszName) + (bButton ? " by the button" : " by Enter"));
            oRun.forget();
            poWindow->statusBar()->clearMessage();
            poLine->setText(QString::fromUtf8(oRow.pszTyped));
            if (bButton) {
                poCount->setEnabled(true);
                poCount->click();
            } else {
                Q_EMIT poLine->returnPressed();
            }
            EXPECT_EQ(oRun.settledRequests(),
                      oRow.pszRequest ? QStringList{oRow.pszRequest} : QStringList());
            if (!oRow.pszRequest) {
                EXPECT_TRUE(poWindow->statusBar()->currentMessage().startsWith(
                    QLatin1String("Line number not sent: the line number is 1 to 4 digits")))
                    << poWindow->statusBar()->currentMessage().toStdString();
            }
        }
    }
}

TEST(OperatorSounders, PingingAsksForWaterColumnOfTheVisibleDock)
{
    COperatorWindow oRun;
    oRun.poWindow->show();
    auto *poDock = oRun.poWindow->findChild<QDockWidget *>(QStringLiteral("waterClmnDockWidget"));
    ASSERT_NE(poDock, nullptr);
    poDock->show();
    ASSERT_TRUE(poDock->isVisible());
    oRun.poWindow->setToggleState(0, true, false, 0);
    QToolButton *poPing
        = buttonWithTip(oRun.poWindow, QStringLiteral("Press to toggle Pinging on/off (F10)"));
    ASSERT_NE(poPing, nullptr);
    poPing->click();
    EXPECT_FALSE(poPing->isEnabled());
    EXPECT_EQ(oRun.settledRequests(), (QStringList{"request 453 [127.0.0.1]", "request 465 [1]"}));
    oRun.poWindow->setToggleState(0, true, true, 0);
    poPing->click();
    EXPECT_EQ(oRun.settledRequests(), QStringList{"request 453 [127.0.0.1]"});
    poDock->hide();
    oRun.poWindow->setToggleState(0, true, false, 0);
    poPing->click();
    EXPECT_EQ(oRun.settledRequests(), QStringList{"request 453 [127.0.0.1]"});
}

TEST(OperatorSounders, LineButtonRestsForTheInjectedPause)
{
    COperatorWindow oRun({},
                         [](SMainWindowServices &oServices) { oServices.nLineCountPauseMs = 50; });
    oRun.poWindow->onHandleMxMsg(457, QStringLiteral("x;0007;1"));
    QToolButton *poLine
        = buttonWithTip(oRun.poWindow, QStringLiteral("Press to increment line number (F5)"));
    ASSERT_NE(poLine, nullptr);
    ASSERT_TRUE(poLine->isEnabled());
    oRun.forget();
    poLine->click();
    EXPECT_FALSE(poLine->isEnabled());
    EXPECT_EQ(oRun.settledRequests(), QStringList{"request 457 [0007]"});
    EXPECT_TRUE(vdsxtest::waitFor([&] { return poLine->isEnabled(); }, 2000));
}

TEST(OperatorSounders, SurveyChoiceAndRescan)
{
    COperatorWindow oRun;
    oRun.poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;5;1"));
    oRun.poWindow->onHandleMxMsg(460, QStringLiteral("x;S1:S2"));
    oRun.poWindow->onHandleMxMsg(461, QStringLiteral("x;S1;1"));
    auto *poSurveys = oRun.poWindow->findChild<QComboBox *>(QStringLiteral("surveyCombo"));
    ASSERT_NE(poSurveys, nullptr);
    // The processing unit's own list and choice send nothing back.
    EXPECT_EQ(oRun.settledRequests(), QStringList());
    poSurveys->setCurrentIndex(1);
    EXPECT_EQ(oRun.settledRequests(), QStringList{"request 461 [S2]"});
    oRun.poWindow->onRescan();
    EXPECT_EQ(oRun.settledRequests(), QStringList{"request 455 []"});
    EXPECT_EQ(oRun.poWindow->statusBar()->currentMessage(),
              QStringLiteral("Searching for Echosounders..."));
}

// The unit may start pinging, or another sounder take the requests, while the operator
// chooses a parameter file: the file went to the pinging unit, as the guard was asked only
// when the dialog opened. It is asked again as the request goes, for the sounder requests go
// to then.
TEST(OperatorSounders, ParameterLoadIsGuardedAsTheRequestGoes)
{
    const QString strPinging = QStringLiteral(
        "Load PU Parameters|Cannot load new PU configuration while pinging.\nPlease turn off "
        "pinging and try again");
    const QString strUnknown
        = QStringLiteral("Load PU Parameters|The unit has not told whether sounder 7100_13 is "
                         "pinging.\nPlease try again once the ping button shows its state");
    struct SRow {
        const char *pszName;
        bool bRemote;
        const char *pszDuring; // what the unit tells while the operator chooses
        QStringList lstRequests;
        QStringList lstBoxes;
    };
    const SRow aRows[] = {
        {"vessel, nothing changes", false, nullptr, {"request 1473 [/pu/b.xml]"}, {}},
        {"vessel, the unit starts pinging", false, "pinging", {}, {strPinging}},
        {"vessel, another sounder takes the requests", false, "selected", {}, {strUnknown}},
        {"remote, nothing changes", true, nullptr, {"request 1473 [b]"}, {"PU File to load"}},
        {"remote, the unit starts pinging", true, "pinging", {}, {"PU File to load", strPinging}},
        {"remote, another sounder takes the requests",
         true,
         "selected",
         {},
         {"PU File to load", strUnknown}},
    };
    const vdsxtest::CScopedEdgeSettings oEdge;
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        std::function<void()> fnDuring;
        COperatorWindow oRun(oRow.bRemote ? QStringList{QStringLiteral("-remote")} : QStringList(),
                             [&](SMainWindowServices &oServices) {
                                 const auto fnAsk = oServices.askFileName;
                                 oServices.askFileName
                                     = [&fnDuring, fnAsk](QWidget *poParent, const QString &strA,
                                                          const QString &strB, const QString &strC,
                                                          bool bSave) {
                                           if (fnDuring)
                                               fnDuring();
                                           return fnAsk(poParent, strA, strB, strC, bSave);
                                       };
                             });
        CMainWindow *poWindow = oRun.poWindow;
        ASSERT_EQ(poWindow->mode(), oRow.bRemote ? 1 : 0);
        poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;5;1"));
        const QString strDuring = QString::fromLatin1(oRow.pszDuring);
        if (strDuring == QLatin1String("pinging"))
            fnDuring = [&] { poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;4;1")); };
        else if (strDuring == QLatin1String("selected"))
            fnDuring = [&] {
                oRun.oFixture.poRuntime->setActiveSounder(QStringLiteral("7100_13"));
                poWindow->onHandleMxMsg(451, QStringLiteral("7100_13;1;5000;5001;7"));
            };
        oRun.oFixture.strFileAnswer = QStringLiteral("/pu/b.xml");
        oRun.oFixture.lstAnswers = {{QDialog::Accepted}};
        oRun.oFixture.fnFillDialog = [&](QDialog &oDialog) {
            if (auto *poInput = qobject_cast<QInputDialog *>(&oDialog))
                poInput->setTextValue(QStringLiteral("b"));
            if (fnDuring)
                fnDuring();
        };
        oRun.forget();
        poWindow->onActionPULoad(oRow.bRemote ? QStringLiteral("a;;b") : QString());
        EXPECT_EQ(oRun.settledRequests(), oRow.lstRequests);
        EXPECT_EQ(oRun.oFixture.lstBoxes, oRow.lstBoxes);
    }
}

// The survey list opened before the unit started pinging still takes the operator's choice:
// it is refused as it is made, and the box shows the unit's survey again.
TEST(OperatorSounders, SurveyChosenOnceTheUnitPingsIsRefused)
{
    COperatorWindow oRun;
    CMainWindow *poWindow = oRun.poWindow;
    auto *poSurveys = poWindow->findChild<QComboBox *>(QStringLiteral("surveyCombo"));
    ASSERT_NE(poSurveys, nullptr);
    // Not known yet whether the sounder pings: the box offers nothing.
    poWindow->onHandleMxMsg(460, QStringLiteral("x;S1:S2"));
    poWindow->onHandleMxMsg(461, QStringLiteral("x;S1;1"));
    EXPECT_FALSE(poSurveys->isEnabled());
    poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;5;1"));
    EXPECT_TRUE(poSurveys->isEnabled());
    poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;4;1"));
    oRun.forget();
    poSurveys->setCurrentIndex(1);
    EXPECT_EQ(oRun.settledRequests(), QStringList());
    EXPECT_EQ(poSurveys->currentText(), QStringLiteral("S1"));
    EXPECT_EQ(poWindow->statusBar()->currentMessage(),
              QStringLiteral(
                  "Survey S2 not chosen: the sounder is pinging or its ping state is not known"));
    poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;5;1"));
    poSurveys->setCurrentIndex(1);
    EXPECT_EQ(oRun.settledRequests(), QStringList{"request 461 [S2]"});
}

// While a selection waits for the unit, the box shows the sounder chosen, but requests still
// go to the one before: the restart named the chosen sounder while its guard read the other's
// ping state. It names the sounder requests go to and reads that one's.
TEST(OperatorSounders, HalcomRestartIsForTheSounderRequestsGoTo)
{
    COperatorWindow oRun;
    CMainWindow *poWindow = oRun.poWindow;
    poWindow->onHandleMxMsg(450, QStringLiteral("7100_12:7100_13;"));
    // 7100_13 pings, 7100_12 does not.
    oRun.oFixture.poRuntime->setActiveSounder(QStringLiteral("7100_13"));
    poWindow->onHandleMxMsg(451, QStringLiteral("7100_13;1;5000;5001;7"));
    poWindow->onHandleMxMsg(453, QStringLiteral("7100_13;4;1"));
    oRun.oFixture.poRuntime->setActiveSounder(QStringLiteral("7100_12"));
    poWindow->onHandleMxMsg(451, QStringLiteral("7100_12;0;5000;5001;7"));
    poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;5;1"));
    auto *poCombo = poWindow->findChild<QComboBox *>(QStringLiteral("soundersComboCS"));
    ASSERT_NE(poCombo, nullptr);
    oRun.settledRequests();
    poCombo->setCurrentIndex(1);
    EXPECT_EQ(oRun.settledRequests(), QStringList{"request 451 [7100_13]"});
    poWindow->onRestartHalcom();
    EXPECT_EQ(oRun.settledRequests(), QStringList{"request 489 [Halcom_7100_12]"});
    EXPECT_EQ(oRun.oFixture.lstBoxes, QStringList());
    // Confirmed, the chosen sounder is the one requests go to, and it pings.
    oRun.oFixture.poRuntime->setActiveSounder(QStringLiteral("7100_13"));
    poWindow->onHandleMxMsg(451, QStringLiteral("7100_13;1;5000;5001;7"));
    poWindow->onRestartHalcom();
    EXPECT_EQ(oRun.settledRequests(), QStringList());
    EXPECT_EQ(oRun.oFixture.lstBoxes,
              QStringList{QStringLiteral("Restart Halcom|Cannot restart Halcom while pinging.\n"
                                         "Please turn off pinging and try again")});
}

// A sounder list says nothing of the sounder in use: the box showed the list's first, with
// its start button, until the next selection; it stays on the sounder requests go to.
TEST(OperatorSounders, SounderListKeepsTheSounderInUseInTheBox)
{
    COperatorWindow oRun;
    CMainWindow *poWindow = oRun.poWindow;
    poWindow->onHandleMxMsg(450, QStringLiteral("7100_11:7100_12;7100_11"));
    auto *poCombo = poWindow->findChild<QComboBox *>(QStringLiteral("soundersComboCS"));
    ASSERT_NE(poCombo, nullptr);
    EXPECT_EQ(poCombo->currentText(), QStringLiteral("7100_12"));
    EXPECT_FALSE(startAction(poWindow)->isVisible());
    EXPECT_EQ(oRun.settledRequests(), QStringList());
}

// The word that a sounder is starting goes when the unit answers the start, or once the
// station has waited for the answer as long as for any other.
TEST(OperatorSounders, StartingWordLastsUntilTheUnitAnswers)
{
    COperatorWindow oRun({}, [](SMainWindowServices &oServices) { oServices.nToggleReplyMs = 50; });
    CMainWindow *poWindow = oRun.poWindow;
    auto *poCombo = poWindow->findChild<QComboBox *>(QStringLiteral("soundersComboCS"));
    ASSERT_NE(poCombo, nullptr);
    {
        const QSignalBlocker oBlock(poCombo);
        poCombo->clear();
        poCombo->addItem(QStringLiteral("#7100_13"));
    }
    poWindow->onStartES(false);
    EXPECT_EQ(poWindow->statusBar()->currentMessage(),
              QStringLiteral("Starting Echosounder 7100_13"));
    poWindow->onHandleMxMsg(452, QStringLiteral("7100_13;0"));
    EXPECT_EQ(poWindow->statusBar()->currentMessage(), QString());
    poWindow->onStartES(false);
    EXPECT_EQ(poWindow->statusBar()->currentMessage(),
              QStringLiteral("Starting Echosounder 7100_13"));
    EXPECT_TRUE(
        vdsxtest::waitFor([&] { return poWindow->statusBar()->currentMessage().isEmpty(); }));
}

TEST(OperatorSounders, TriangleShowsAndHidesTheMessages)
{
    COperatorWindow oRun;
    oRun.poWindow->show();
    auto *poMessages = oRun.poWindow->findChild<QDockWidget *>(QStringLiteral("Messages"));
    ASSERT_NE(poMessages, nullptr);
    poMessages->hide();
    QToolButton *poTriangle
        = buttonWithTip(oRun.poWindow, QStringLiteral("Warnings and errors reported by the ES"));
    ASSERT_NE(poTriangle, nullptr);
    poTriangle->click();
    EXPECT_FALSE(poMessages->isHidden());
    poTriangle->click();
    EXPECT_TRUE(poMessages->isHidden());
}

// Vessels of the remote operator: inactive ones ("~") are not chosen, the edge connector may
// be missing, and the same list in another order changes nothing.
TEST(OperatorSounders, RemoteVessels)
{
    const vdsxtest::CScopedEdgeSettings oEdge;
    COperatorWindow oRun({QStringLiteral("-remote")});
    ASSERT_EQ(oRun.poWindow->mode(), 1);
    CDSXProxy *poProxy = CDSXProxy::instance();
    ASSERT_NE(poProxy, nullptr);
    auto pConnector = std::make_shared<CNimbaraConnector>();
    poProxy->setNimbaraConnectorInstance(pConnector);
    QComboBox *poCombo = oRun.poWindow->vesselCombo();
    ASSERT_NE(poCombo, nullptr);
    auto items = [&] {
        QStringList lst;
        for (int i = 0; i < poCombo->count(); ++i)
            lst << poCombo->itemText(i);
        return lst;
    };
    auto vesselNotes
        = [&] { return oRun.oFixture.runtimeNotes().filter(QStringLiteral("setCurrentVessel")); };

    oRun.poWindow->onSelectVessel(QStringLiteral("~X"));
    EXPECT_EQ(pConnector->currentVessel(), QStringLiteral("default"));
    oRun.poWindow->onSelectVessel(QStringLiteral("Y"));
    EXPECT_EQ(pConnector->currentVessel(), QStringLiteral("Y"));
    EXPECT_EQ(vesselNotes().mid(vesselNotes().size() - 1),
              QStringList{QStringLiteral("setCurrentVessel Y")});

    int nChanges = 0;
    QObject::connect(poCombo, &QComboBox::currentTextChanged, [&] { ++nChanges; });
    oRun.poWindow->updateRemoteVesselList({"b", "a", "~c"});
    EXPECT_EQ(items(), (QStringList{"a", "b", "~c"}));
    EXPECT_EQ(pConnector->currentVessel(), QStringLiteral("a"));
    const int nAfterFirst = nChanges;
    poCombo->setCurrentIndex(1);
    oRun.poWindow->updateRemoteVesselList({"~c", "a", "b"});
    EXPECT_EQ(poCombo->currentIndex(), 1) << "the same vessels in another order change nothing";
    EXPECT_EQ(nChanges, nAfterFirst + 1);

    oRun.poWindow->updateRemoteVesselList({"~B"});
    EXPECT_EQ(items(), QStringList{"~B"});
    EXPECT_EQ(pConnector->currentVessel(), QStringLiteral("B"));
    EXPECT_EQ(vesselNotes().last(), QStringLiteral("setCurrentVessel B"));
    QAction *poComboAction = nullptr;
    for (QAction *poAction : oRun.poWindow->mainToolBar()->actions())
        if (oRun.poWindow->mainToolBar()->widgetForAction(poAction) == poCombo)
            poComboAction = poAction;
    ASSERT_NE(poComboAction, nullptr);
    EXPECT_FALSE(poComboAction->isVisible());

    // Without an edge connector the runtime link still follows.
    poProxy->setNimbaraConnectorInstance(nullptr);
    oRun.poWindow->onSelectVessel(QStringLiteral("Z"));
    EXPECT_EQ(vesselNotes().last(), QStringLiteral("setCurrentVessel Z"));
    oRun.poWindow->updateRemoteVesselList({"P", "Q"});
    EXPECT_EQ(vesselNotes().last(), QStringLiteral("setCurrentVessel P"));
    EXPECT_TRUE(oRun.oFixture.lstBoxes.isEmpty());
    poProxy->setNimbaraConnectorInstance(std::make_shared<CNimbaraConnector>());
}

// Saving and loading the processing unit's parameters, on a vessel (file dialogs) and on a
// remote operator (the processing unit's folder and list, two steps).
TEST(OperatorParameterFiles, SaveAndLoadPerMode)
{
    struct SRow {
        const char *pszName;
        bool bRemote;
        bool bSave;
        const char *pszArgument; // of the slot
        const char *pszFile;     // the file dialog's answer
        SBoxAnswer oAnswer;      // of an input or item dialog
        const char *pszEntry;    // typed or chosen there
        bool bPinging;
        QStringList lstRequests;
        QStringList lstBoxes;
    };
    const SRow aRows[] = {
        {"vessel save",
         false,
         true,
         "",
         "/pu/a.xml",
         {QDialog::Accepted},
         nullptr,
         false,
         {"request 1472 [/pu/a.xml]"},
         {}},
        {"vessel save cancelled", false, true, "", "", {QDialog::Accepted}, nullptr, false, {}, {}},
        {"vessel load",
         false,
         false,
         "",
         "/pu/b.xml",
         {QDialog::Accepted},
         nullptr,
         false,
         {"request 1473 [/pu/b.xml]"},
         {}},
        {"vessel load cancelled",
         false,
         false,
         "",
         "",
         {QDialog::Accepted},
         nullptr,
         false,
         {},
         {}},
        {"vessel load while pinging",
         false,
         false,
         "",
         "/pu/b.xml",
         {QMessageBox::Ok},
         nullptr,
         true,
         {},
         {"Load PU Parameters|Cannot load new PU configuration while pinging.\nPlease turn off "
          "pinging and try again"}},
        {"remote save asks for the folder",
         true,
         true,
         "",
         "",
         {QDialog::Accepted},
         nullptr,
         false,
         {"request 474 []"},
         {}},
        {"remote save test",
         true,
         true,
         "D:/pu",
         "",
         {QDialog::Accepted},
         "test",
         false,
         {"request 1472 [D:/pu/test.pu]"},
         {"Save PU Parameters"}},
        {"remote save test.pu.bak",
         true,
         true,
         "D:/pu",
         "",
         {QDialog::Accepted},
         "test.pu.bak",
         false,
         {"request 1472 [D:/pu/test.pu.bak]"},
         {"Save PU Parameters"}},
        {"remote save cancelled",
         true,
         true,
         "D:/pu",
         "",
         {QDialog::Rejected},
         "test",
         false,
         {},
         {"Save PU Parameters"}},
        {"remote save empty name",
         true,
         true,
         "D:/pu",
         "",
         {QDialog::Accepted},
         "",
         false,
         {},
         {"Save PU Parameters"}},
        {"remote load asks for the list",
         true,
         false,
         "",
         "",
         {QDialog::Accepted},
         nullptr,
         false,
         {"request 475 []"},
         {}},
        {"remote load b",
         true,
         false,
         "a;;b",
         "",
         {QDialog::Accepted},
         "b",
         false,
         {"request 1473 [b]"},
         {"PU File to load"}},
        {"remote load the empty middle",
         true,
         false,
         "a;;b",
         "",
         {QDialog::Accepted},
         "",
         false,
         {},
         {"PU File to load"}},
        {"remote load cancelled",
         true,
         false,
         "a;;b",
         "",
         {QDialog::Rejected},
         "a",
         false,
         {},
         {"PU File to load"}},
    };
    const vdsxtest::CScopedEdgeSettings oEdge;
    // One window at a time: the neighbours it records are the process's.
    for (const bool bRemote : {false, true}) {
        COperatorWindow oRun(bRemote ? QStringList{QStringLiteral("-remote")} : QStringList());
        ASSERT_EQ(oRun.poWindow->mode(), bRemote ? 1 : 0);
        for (const SRow &oRow : aRows) {
            if (oRow.bRemote != bRemote)
                continue;
            SCOPED_TRACE(oRow.pszName);
            oRun.forget();
            oRun.oFixture.lstAsked.clear();
            oRun.oFixture.strFileAnswer = QString::fromLatin1(oRow.pszFile);
            oRun.oFixture.lstAnswers = {oRow.oAnswer};
            QStringList lstOffered;
            oRun.oFixture.fnFillDialog = [&](QDialog &oDialog) {
                auto *poInput = qobject_cast<QInputDialog *>(&oDialog);
                ASSERT_NE(poInput, nullptr);
                lstOffered = poInput->comboBoxItems();
                if (oRow.pszEntry)
                    poInput->setTextValue(QString::fromLatin1(oRow.pszEntry));
            };
            oRun.poWindow->onHandleMxMsg(453, QStringLiteral("b;%1;1").arg(oRow.bPinging ? 4 : 5));
            ASSERT_EQ(oRun.poWindow->isPinging(), oRow.bPinging);
            const QString strArgument = QString::fromLatin1(oRow.pszArgument);
            if (oRow.bSave)
                oRun.poWindow->onActionPUSave(strArgument);
            else
                oRun.poWindow->onActionPULoad(strArgument);
            EXPECT_EQ(oRun.settledRequests(), oRow.lstRequests);
            EXPECT_EQ(oRun.oFixture.lstBoxes, oRow.lstBoxes);
            if (!oRow.bRemote && !oRow.bPinging) {
                EXPECT_EQ(oRun.oFixture.lstAsked,
                          QStringList{oRow.bSave ? "Save PU Parameters" : "Load PU Parameters"});
            }
            if (strArgument == QLatin1String("a;;b")) {
                EXPECT_EQ(lstOffered, (QStringList{"a", "", "b"}));
            }
        }
    }
}

// The processing unit's replies continue the remote operator's save and load.
TEST(OperatorParameterFiles, RepliesContinueTheRemoteExchange)
{
    const vdsxtest::CScopedEdgeSettings oEdge;
    COperatorWindow oRun({QStringLiteral("-remote")});
    oRun.poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;5;1"));
    oRun.oFixture.lstAnswers = {{QDialog::Accepted}, {QDialog::Accepted}};
    oRun.oFixture.fnFillDialog = [](QDialog &oDialog) {
        auto *poInput = qobject_cast<QInputDialog *>(&oDialog);
        if (poInput && poInput->comboBoxItems().isEmpty())
            poInput->setTextValue(QStringLiteral("mine"));
    };
    oRun.poWindow->onHandleMxMsg(474, QStringLiteral("D:/pu"));
    oRun.poWindow->onHandleMxMsg(475, QStringLiteral("x.pu;y.pu"));
    EXPECT_EQ(oRun.settledRequests(),
              (QStringList{"request 1472 [D:/pu/mine.pu]", "request 1473 [x.pu]"}));
}
