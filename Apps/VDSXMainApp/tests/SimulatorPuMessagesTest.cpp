// The processing unit's messages on the real runtime link, sent by the simulator: every box
// is answered with request 463 as the processing unit reads it, byte for byte, and only then
// does the link hand over the message queued behind it.

#include "SimulatorWindow.h"

#include <algorithm>

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QInputDialog>

#include <gtest/gtest.h>

namespace {

// The simulator's window with the check box of every box recorded.
class CPuMessageRun : public CSimulatorWindow
{
public:
    CPuMessageRun()
    {
        const auto fnAnswer = oFixture.services().runDialog;
        oFixture.services().runDialog = [this, fnAnswer](QDialog &oDialog) {
            auto *poBox = qobject_cast<QMessageBox *>(&oDialog);
            lstCheckBoxes << (poBox && poBox->checkBox() ? QStringLiteral("check box")
                                                         : QStringLiteral("none"));
            return fnAnswer(oDialog);
        };
    }

    QList<QByteArray> requestsOf(int nType) const
    {
        QList<QByteArray> lst;
        for (const QByteArray &ba : requests())
            if (ba.startsWith("$VTDSX,450,") && ba.split(',').value(3) == QByteArray::number(nType))
                lst << ba;
        return lst;
    }

    // The simulator's set-up, shown in the sounder box and taken whole: the link writes the
    // active sounder and the helm group to gui.ini after it fills the box, and the surveys'
    // relay (460) is the set-up's last.
    bool setUpSounders()
    {
        oSimulator.sendGuiConf();
        return vdsxtest::waitFor([&] {
            return comboText(poWindow, kSounders) == QLatin1String("#MX7100C_40,*#MX7100_41")
                   && std::any_of(lstRelays.cbegin(), lstRelays.cend(), [](const QString &str) {
                          return str.startsWith(QLatin1String("460:"));
                      });
        });
    }

    QStringList lstCheckBoxes;
};

} // namespace

TEST(SimulatorPuMessages, EveryBoxIsAnsweredAndTheNextFollows)
{
    struct SRow {
        const char *pszName;
        const char *pszId;
        const char *pszCode;
        SBoxAnswer oAnswer;
        const char *pszCheckBox; // null: no box
        const char *pszReply;    // null: no answer (the link never relays the message)
    };
    const SRow aRows[] = {
        {"11 OK", "201", "11", {QMessageBox::Ok}, "none", "ID=201,OK=1,Checked=0"},
        {"11 closed", "202", "11", {QMessageBox::Cancel}, "none", "ID=202,OK=0,Checked=0"},
        {"21 OK ticked",
         "203",
         "21",
         {QMessageBox::Ok, true},
         "check box",
         "ID=203,OK=1,Checked=1"},
        {"21 OK unticked",
         "204",
         "21",
         {QMessageBox::Ok, false},
         "check box",
         "ID=204,OK=1,Checked=0"},
        {"21 closed ticked",
         "205",
         "21",
         {QMessageBox::Cancel, true},
         "check box",
         "ID=205,OK=0,Checked=0"},
        {"121 OK ticked",
         "206",
         "121",
         {QMessageBox::Ok, true},
         "check box",
         "ID=206,OK=1,Checked=1"},
        {"121 closed", "207", "121", {QMessageBox::Cancel}, "check box", "ID=207,OK=0,Checked=0"},
        {"1113 OK, no check box",
         "208",
         "1113",
         {QMessageBox::Ok, true},
         "none",
         "ID=208,OK=1,Checked=0"},
        {"1113 closed", "209", "1113", {QMessageBox::Cancel}, "none", "ID=209,OK=0,Checked=0"},
        {"5 acknowledged unseen", "210", "5", {}, nullptr, "ID=210,OK=0,Checked=0"},
        {"x never relayed", "211", "x", {}, nullptr, nullptr},
        {"11 after them all", "212", "11", {QMessageBox::Ok}, "none", "ID=212,OK=1,Checked=0"},
    };
    CPuMessageRun oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    ASSERT_TRUE(oRun.open({}));
    QStringList lstExpectedBoxes;
    QList<QByteArray> lstExpectedReplies;
    for (const SRow &oRow : aRows) {
        if (oRow.pszCheckBox) {
            oRun.oFixture.lstAnswers.push_back(oRow.oAnswer);
            lstExpectedBoxes << QLatin1String(oRow.pszCheckBox);
        }
        if (oRow.pszReply)
            lstExpectedReplies << "$VTDSX,450,Alpha,463," + QByteArray(oRow.pszReply) + "\n\r";
        // All at once: the link queues them and relays each after the one before is answered.
        oRun.oSimulator.sendSentence(QByteArray("$VTDSX,470,") + oRow.pszId + ",0," + oRow.pszCode
                                     + ",Title " + oRow.pszName + ",Text " + oRow.pszId);
    }
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return oRun.requestsOf(463).size() >= lstExpectedReplies.size();
    })) << oRun.relays();
    QCoreApplication::processEvents();
    EXPECT_EQ(oRun.requestsOf(463), lstExpectedReplies);
    EXPECT_EQ(oRun.lstCheckBoxes, lstExpectedBoxes);
    EXPECT_TRUE(oRun.oFixture.lstAnswers.empty());
    EXPECT_EQ(oRun.oFixture.lstBoxes.value(2), QStringLiteral("Title 21 OK ticked|Text 203"));
    oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
    oRun.poWindow->close();
    oRun.oFixture.settle();
}

// A status that comes while a box waits shows at once; the box is answered once.
TEST(SimulatorPuMessages, StatusDuringAnOpenBox)
{
    CPuMessageRun oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    ASSERT_TRUE(oRun.open({}));
    ASSERT_TRUE(oRun.setUpSounders()) << oRun.relays();
    QToolButton *poStatus = vdsxtest::statusButtons(oRun.poWindow).value(0);
    ASSERT_NE(poStatus, nullptr);
    bool bGreenInBox = false;
    oRun.oFixture.fnInsideBox = [&] {
        oRun.oSimulator.sendSentence("$VTDSX,616,MX7100_41,MX status=PINGING;G,Disk=12%;G");
        bGreenInBox = vdsxtest::waitFor([&] {
            return poStatus->property("iconSource").toString()
                   == QLatin1String(":/images/gewaiting.ico");
        });
    };
    oRun.oFixture.lstAnswers.push_back({QMessageBox::Ok});
    oRun.oSimulator.sendSentence("$VTDSX,470,301,0,21,PU,Look at this");
    ASSERT_TRUE(vdsxtest::waitFor([&] { return !oRun.requestsOf(463).isEmpty(); }))
        << oRun.relays();
    EXPECT_TRUE(bGreenInBox);
    EXPECT_EQ(poStatus->toolTip(),
              QStringLiteral("O Disk : 12%\nO MX status : PINGING\n  Sounder : MX7100_41"));
    QCoreApplication::processEvents();
    EXPECT_EQ(oRun.requestsOf(463),
              QList<QByteArray>{"$VTDSX,450,Alpha,463,ID=301,OK=1,Checked=0\n\r"});
    oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
    oRun.poWindow->close();
    oRun.oFixture.settle();
}

// A unit message whose id happens to read as a reply type is shown and answered, and is no
// reply: the sounder box and the sounder kept in gui.ini stay as the set-up left them.
TEST(SimulatorPuMessages, UnitMessageWithAReplyNumberAsIdLeavesTheSetUp)
{
    CPuMessageRun oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    ASSERT_TRUE(oRun.open({}));
    ASSERT_TRUE(oRun.setUpSounders()) << oRun.relays();
    QCoreApplication::processEvents();
    QFile oIni(platform::getGuiIniPath());
    const QByteArray baIniBefore = oIni.open(QIODevice::ReadOnly) ? oIni.readAll() : QByteArray();
    oIni.close();
    oRun.oFixture.lstAnswers.push_back({QMessageBox::Ok});
    oRun.oSimulator.sendSentence(QByteArray("$VTDSX,470,450,")
                                 + QByteArray::number(QDateTime::currentMSecsSinceEpoch())
                                 + ",11,PU,Parameters checked");
    ASSERT_TRUE(vdsxtest::waitFor([&] { return !oRun.requestsOf(463).isEmpty(); }))
        << oRun.relays();
    QCoreApplication::processEvents();
    EXPECT_EQ(oRun.requestsOf(463),
              QList<QByteArray>{"$VTDSX,450,Alpha,463,ID=450,OK=1,Checked=0\n\r"});
    EXPECT_TRUE(oRun.oFixture.lstBoxes.contains(QStringLiteral("PU|Parameters checked")))
        << oRun.oFixture.lstBoxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(comboText(oRun.poWindow, kSounders), QStringLiteral("#MX7100C_40,*#MX7100_41"));
    const QByteArray baIniAfter = oIni.open(QIODevice::ReadOnly) ? oIni.readAll() : QByteArray();
    EXPECT_EQ(baIniAfter.toStdString(), baIniBefore.toStdString());
    oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
    oRun.poWindow->close();
    oRun.oFixture.settle();
}

// The dialogs of the processing unit's questions and the remote operator's parameter files,
// each answered, and the request that carries the answer.
TEST(SimulatorPuMessages, DialogsAndParameterFiles)
{
    CPuMessageRun oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    ASSERT_TRUE(oRun.open({QStringLiteral("-remote")}));
    ASSERT_EQ(oRun.poWindow->mode(), 1);
    ASSERT_TRUE(oRun.setUpSounders()) << oRun.relays();
    const QByteArray baSounder = oRun.poLink->activeSounder().toLatin1();
    ASSERT_FALSE(baSounder.isEmpty());
    QString strEntry;
    oRun.oFixture.fnFillDialog = [&](QDialog &oDialog) {
        if (auto *poInput = qobject_cast<QInputDialog *>(&oDialog))
            poInput->setTextValue(strEntry);
    };
    struct SRow {
        const char *pszName;
        std::function<void()> fnAct;
        const char *pszEntry;
        SBoxAnswer oAnswer;
        int nRequest;
        QList<QByteArray> lstSent;
    };
    const SRow aRows[] = {
        {"476 entry",
         [&] { oRun.oSimulator.sendSentence("$VTDSX,450,476,7100,41"); },
         "77",
         {QDialog::Accepted},
         476,
         {"$VTDSX,450,Alpha,476,7100,77\n\r"}},
        {"476 cancel",
         [&] { oRun.oSimulator.sendSentence("$VTDSX,450,476,7100,41"); },
         "78",
         {QDialog::Rejected},
         476,
         {}},
        {"483 list",
         [&] {
             // The list answers the operator's request only.
             const int nAsked = oRun.requestsOf(483).size();
             oRun.poWindow->onActionRemSounder();
             ASSERT_TRUE(vdsxtest::waitFor([&] { return oRun.requestsOf(483).size() > nAsked; }));
             oRun.oSimulator.sendSentence("$VTDSX,450,483,A:B");
         },
         "B",
         {QDialog::Accepted},
         484,
         {"$VTDSX,450,Alpha,484,B\n\r"}},
        {"save: the folder, then the name",
         [&] { oRun.poWindow->onActionPUSave(); },
         "test",
         {QDialog::Accepted},
         1472,
         {"$VTDSX,450,Alpha,1472," + baSounder + ",D:/pu/test.pu\n\r"}},
        {"load: the list, then the choice",
         [&] { oRun.poWindow->onActionPULoad(); },
         "b",
         {QDialog::Accepted},
         1473,
         {"$VTDSX,450,Alpha,1473," + baSounder + ",b\n\r"}},
        {"load: the empty middle",
         [&] { oRun.poWindow->onActionPULoad(); },
         "",
         {QDialog::Accepted},
         1473,
         {}},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        strEntry = QString::fromLatin1(oRow.pszEntry);
        oRun.oFixture.lstAnswers = {oRow.oAnswer};
        const int nBoxes = oRun.oFixture.lstBoxes.size();
        const int nBefore = oRun.requestsOf(oRow.nRequest).size();
        oRow.fnAct();
        ASSERT_TRUE(vdsxtest::waitFor([&] { return oRun.oFixture.lstBoxes.size() > nBoxes; }))
            << oRun.relays();
        // What is sent, is sent at once; a marker request shows that nothing else followed.
        // The survey already chosen: its request changes nothing, and comes after all else.
        const QByteArray baMarker = "$VTDSX,450,Alpha,461," + baSounder + ",S1\n\r";
        const int nMarkers = oRun.requestsOf(461).size();
        oRun.poWindow->onSelectCurrentSurvey(QStringLiteral("S1"));
        ASSERT_TRUE(vdsxtest::waitFor([&] { return oRun.requestsOf(461).size() > nMarkers; }));
        EXPECT_EQ(oRun.requests().last(), baMarker);
        EXPECT_EQ(oRun.requestsOf(oRow.nRequest).mid(nBefore), oRow.lstSent);
    }
    EXPECT_EQ(oRun.requestsOf(474),
              QList<QByteArray>{"$VTDSX,450,Alpha,474," + baSounder + ",\n\r"});
    oRun.oFixture.lstAnswers = {{QMessageBox::Yes}};
    oRun.poWindow->close();
    oRun.oFixture.settle();
}

// A flood of sounder-removal lists nobody asked for opens no box and removes nothing; the
// station still follows the processing unit afterwards.
TEST(SimulatorPuMessages, UnaskedRemovalListsOpenNothing)
{
    CPuMessageRun oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    ASSERT_TRUE(oRun.open({}));
    ASSERT_TRUE(oRun.setUpSounders()) << oRun.relays();
    QToolButton *poStatus = vdsxtest::statusButtons(oRun.poWindow).value(0);
    ASSERT_NE(poStatus, nullptr);
    oRun.oFixture.lstAnswers.assign(50, {QDialog::Accepted});
    const int nBoxes = oRun.oFixture.lstBoxes.size();
    for (int i = 0; i < 1000; ++i)
        oRun.oSimulator.sendSentence("$VTDSX,450,483,MX7100_41:MX7100C_40");
    // The flood may fill the socket's buffer: the status is sent until it shows.
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        oRun.oSimulator.sendSentence("$VTDSX,616,MX7100_41,MX status=PINGING;G");
        return poStatus->property("iconSource").toString()
               == QLatin1String(":/images/gewaiting.ico");
    })) << oRun.relays();
    EXPECT_EQ(oRun.oFixture.lstBoxes.size(), nBoxes);
    EXPECT_TRUE(oRun.requestsOf(484).isEmpty());
    oRun.oFixture.lstAnswers = {{QMessageBox::Yes}};
    oRun.poWindow->close();
    oRun.oFixture.settle();
}
