/*
 * Feeds a runtime the control sentences that set up vessels and sounders, and checks what it
 * relays to the map view, keeps for each vessel and writes to gui.ini. A test builds the runtime
 * with make(), hands it text through feed() and reads m_lstRelays, which holds codes and texts in
 * the order they were emitted. make() does not empty that list, so tests clear it before the step
 * they want to look at. The projection tests go on to the survey work set off by a start reply; it
 * runs later in the event loop, so they wait for the fakes' call log.
 */
#include "RuntimeTestFixture.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"

#include <QDir>
#include <QMap>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

namespace {

class SetupTest : public RuntimeFixture
{};

// Counted from 0 at the tag, field 4 is the active sounder, 8 the ping state, 11 the counter and
// 14 the survey folder. The last two values are named after their places, 15 and 16, so a shifted
// field shows up in the expected 451 relay.
const QByteArray g_baAlpha
    = "$GUICONF,Alpha,MX7100_42,MX7100_41:MX7100_42,MX7100P_40:x,3,4,localhost:5,-5,7,9,7,25,"
      "S1:S2,/data/Alpha/S2,p15,p16";

TEST_F(SetupTest, CurrentVesselRelaysTheWholeStateInOrder)
{
    CMXRuntime &oRuntime = make();
    oRuntime.setCurrentVessel(QStringLiteral("Alpha"));
    m_lstRelays.clear();
    feed(g_baAlpha);
    // The sounder field MX7100P_40:x is cut at the colon, the ping state -5 goes out as 5;0, and
    // the counter 7 is padded to 0007.
    const QList<QPair<int, QString>> lstExpected = {
        {494, "Alpha;MX7100P_40;S2;1"},
        {450, "MX7100_41:MX7100_42;MX7100_42"},
        {451, "MX7100P_40;0;3;4;localhost:5;p15;p16"},
        {461, "MX7100P_40;S2;1"},
        {453, "MX7100P_40;5;0"},
        {454, "MX7100P_40;7;0"},
        {469, "MX7100P_40;9;0"},
        {457, "MX7100P_40;0007;1"},
        {459, "MX7100P_40;25;1"},
        {460, "MX7100P_40;S1:S2;1"},
    };
    EXPECT_EQ(m_lstRelays, lstExpected);
    EXPECT_EQ(oRuntime.model(), 7101);
    EXPECT_EQ(oRuntime.serial(), 40);
    EXPECT_EQ(oRuntime.activeSounder(), QStringLiteral("MX7100P_40"));
    EXPECT_EQ(oRuntime.vesselFolder(QStringLiteral("Alpha")), QStringLiteral("/data/Alpha/S2"));
    EXPECT_EQ(received(m_oService, 1), QList<QByteArray>{"$SETSOUNDER,Alpha,MX7100P_40"});
    // Field 2 lists the sounders that are not started. MX7100_42 is in it, so its flag is false,
    // while MX7100_41 has true.
    EXPECT_TRUE(oRuntime.esMapFlag(QStringLiteral("MX7100_41")));
    EXPECT_FALSE(oRuntime.esMapFlag(QStringLiteral("MX7100_42")));
}

TEST_F(SetupTest, SentencesThatStopEarly)
{
    struct SCase {
        const char *szName;
        QByteArray baSentence;
        QList<int> lstCodes;
    };
    // The complete sentences have 15 fields, of which the last may be empty; the short one stops
    // after field 12 and is dropped whole. A foreign vessel still gets its 494 relay, but the
    // default vessel's sentence relays nothing while Alpha is current. An unknown or empty sounder
    // name ends the relays after the 450 list.
    const QList<SCase> lstCases = {
        {"foreign vessel", "$GUICONF,Beta,,A,MX510_1,0,0,,1,1,1,0,30,,", {494}},
        {"foreign default", "$GUICONF,default,,,,0,0,,-5,-7,-7,0000,30,,", {}},
        {"unknown sounder", "$GUICONF,Alpha,,A,Unknown,0,0,,1,1,1,0,30,,", {450}},
        {"empty sounder", "$GUICONF,Alpha,,,,0,0,,-5,-7,-7,0000,30,,", {450}},
        {"too short", "$GUICONF,Alpha,,A,A,0,0,,1,1,1,0,30", {}},
    };
    for (const SCase &oCase : lstCases) {
        SCOPED_TRACE(oCase.szName);
        CMXRuntime &oRuntime = make();
        oRuntime.setCurrentVessel(QStringLiteral("Alpha"));
        m_lstRelays.clear();
        feed(oCase.baSentence);
        EXPECT_EQ(relayCodes(), oCase.lstCodes);
    }
    EXPECT_EQ(relayText(450), QStringLiteral("<none>"));
}

TEST_F(SetupTest, DefaultSentenceOfTheCurrentVesselRelaysOnlySeparator)
{
    // No vessel is set here, so the runtime still has its initial one. The list is not cleared
    // either: the single 450 is all that was relayed since make().
    make();
    feed("$GUICONF,default,,,,0,0,,-5,-7,-7,0000,30,,");
    EXPECT_EQ(m_lstRelays, (QList<QPair<int, QString>>{{450, ";"}}));
}

TEST_F(SetupTest, ModelAndSerialOfTheSounderName)
{
    // The letter before the underscore changes the model: 7100P gives 7101 and 7100C gives 7105,
    // while the plain 550 stays 550. A name without a number gives 0 for both values.
    struct SCase {
        QString strSounder;
        int nModel;
        int nSerial;
    };
    for (const SCase &oCase : QList<SCase>{{"MX7100P_40", 7101, 40},
                                           {"MX7100C_2", 7105, 2},
                                           {"MX550_7", 550, 7},
                                           {"MXabc", 0, 0}}) {
        SCOPED_TRACE(oCase.strSounder.toStdString());
        CMXRuntime &oRuntime = make();
        feed(QStringLiteral("$GUICONF,default,,%1,%1,0,0,,1,1,1,0,30,,")
                 .arg(oCase.strSounder)
                 .toUtf8());
        EXPECT_EQ(oRuntime.model(), oCase.nModel);
        EXPECT_EQ(oRuntime.serial(), oCase.nSerial);
    }
}

TEST_F(SetupTest, HelmGroupFollowsTheModelUnlessSetExplicitly)
{
    CMXRuntime &oRuntime = make();
    feed("$GUICONF,default,,MX530_1,MX530_1,0,0,,1,1,1,0,30,,");
    EXPECT_EQ(oRuntime.helmGroup(), QStringLiteral("225.1.13.53"));
    EXPECT_EQ(
        platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmMcastGrpActive"))
            .toString(),
        QStringLiteral("225.1.13.53"));
    const auto lstHelm = m_oFakes.pLog->callsOf(QStringLiteral("updateHelmAddr"));
    ASSERT_EQ(lstHelm.size(), 1);
    EXPECT_EQ(lstHelm[0].lstArgs, QStringList{QStringLiteral("225.1.13.53")});

    // The runtime is not rebuilt: the explicit group must win over the derived one with the next
    // sentence.
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmMcastGrp"),
                             QStringLiteral("239.9.9.9"));
    feed("$GUICONF,default,,MX530_1,MX530_1,0,0,,1,1,1,0,30,,");
    EXPECT_EQ(oRuntime.helmGroup(), QStringLiteral("239.9.9.9"));
}

TEST_F(SetupTest, SwitchingVesselReplaysTheStoredRecord)
{
    CMXRuntime &oRuntime = make();
    oRuntime.setCurrentVessel(QStringLiteral("Alpha"));
    feed(g_baAlpha);
    // A second sentence for the same vessel replaces the stored record: the ping state goes from
    // -5 to 1 and the counter from 7 to 4, and the replay below must show the new values.
    feed("$GUICONF,Alpha,,MX7100_41,MX7100_41,0,0,localhost:0,1,2,3,4,5,,");
    m_lstRelays.clear();
    oRuntime.setCurrentVessel(QStringLiteral("X"));
    EXPECT_EQ(m_lstRelays, (QList<QPair<int, QString>>{{450, ";"}}));
    m_lstRelays.clear();
    oRuntime.setCurrentVessel(QStringLiteral("Alpha"));
    EXPECT_EQ(relayText(453), QStringLiteral("MX7100_41;1;1"));
    EXPECT_EQ(relayText(457), QStringLiteral("MX7100_41;0004;1"));
}

// The station's start: the unit's set-up and its answers to the acquisition requests are read
// before the window's call that makes the vessel current, which comes queued behind them.
TEST_F(SetupTest, SetUpReplayedAfterTheUnitsAnswersKeepsTheAnsweredStates)
{
    // The set-up gives 5, 7 and 9 for the three states and the answers give 4, 6 and 8, so a
    // relayed value tells which of the two it came from.
    const QByteArray baSetup = "$GUICONF,default,,MX7100_41:MX7100_42,MX7100_41,5001,5002,"
                               "localhost:5003,5,7,9,12,30,S1,/data/default/S1";
    const QList<QByteArray> lstAnswers
        = {"$VTDSX,450,453,default:MX7100_41,4,1", "$VTDSX,450,454,default:MX7100_41,6,1",
           "$VTDSX,450,469,default:MX7100_41,8,1"};
    // What the window's buttons show: the last relay of each state.
    auto fnShown = [this] {
        QMap<int, QString> mapShown;
        for (const auto &oRelay : m_lstRelays)
            if (oRelay.first == 453 || oRelay.first == 454 || oRelay.first == 469
                || oRelay.first == 451)
                mapShown[oRelay.first] = oRelay.second;
        return mapShown;
    };
    const QMap<int, QString> mapAnswered = {{453, "MX7100_41;4;1"},
                                            {454, "MX7100_41;6;1"},
                                            {469, "MX7100_41;8;1"},
                                            {451, "MX7100_41;0;5001;5002;localhost:5003;;"}};
    CMXRuntime &oRuntime = make();
    feed(baSetup);
    for (const QByteArray &baAnswer : lstAnswers)
        feed(baAnswer);
    // The list is not cleared before this call, so a replay of the older 5, 7 and 9 would come
    // last and fail the check.
    oRuntime.setCurrentVessel(QStringLiteral("default"));
    EXPECT_EQ(fnShown(), mapAnswered);
    // Another vessel and back: the replay relays what the unit answered last, and the
    // sounder's ports as the unit gave them.
    oRuntime.setCurrentVessel(QStringLiteral("X"));
    m_lstRelays.clear();
    oRuntime.setCurrentVessel(QStringLiteral("default"));
    EXPECT_EQ(fnShown(), mapAnswered);
    // An answer for another sounder leaves the stored states alone.
    feed("$VTDSX,450,451,default:MX7100_42,0,0,localhost:0");
    feed("$VTDSX,450,453,default:MX7100_42,5,1");
    oRuntime.setCurrentVessel(QStringLiteral("X"));
    m_lstRelays.clear();
    oRuntime.setCurrentVessel(QStringLiteral("default"));
    EXPECT_EQ(relayText(453), QStringLiteral("MX7100_41;4;1"));
}

TEST_F(SetupTest, BuiltSentenceReadsBackToTheSameRecord)
{
    // Fields left unset take the defaults seen in the second sentence: ports 0, localhost:0,
    // states -5, -7 and -7, counter 0, then 30. Two empty fields follow the folder, and the
    // sentence ends with CR LF.
    SVesselSetup oSetup;
    oSetup.strVessel = QStringLiteral("V");
    oSetup.lstNotStarted = QStringList{QStringLiteral("B")};
    oSetup.lstSounders = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    oSetup.strSounder = QStringLiteral("A:x");
    oSetup.nPingState = -3;
    oSetup.lstSurveys = QStringList{QStringLiteral("S")};
    oSetup.strSurveyFolder = QStringLiteral("/f/S");
    EXPECT_EQ(CMXRuntime::buildGuiConf(oSetup),
              QStringLiteral("$GUICONF,V,B,A:B,A:x,0,0,localhost:0,-3,-7,-7,0,30,S,/f/S,,\r\n"));
    EXPECT_EQ(CMXRuntime::buildGuiConf(SVesselSetup()),
              QStringLiteral("$GUICONF,default,,,,0,0,localhost:0,-5,-7,-7,0,30,,,,\r\n"));
    // A state wraps into eight bits, so 300 becomes 300 - 256 = 44 and -5 stays as it is. A
    // counter out of range becomes 0 and does not wrap, as 70000 would to 4464 in 16 bits.
    EXPECT_EQ(guiConfState(300), 44);
    EXPECT_EQ(guiConfState(-5), -5);
    EXPECT_EQ(guiConfCounter(70000), 0);
}

// A survey folder holding a projection file, and the vessel started on it.
class ProjectionTest : public RuntimeFixture
{
protected:
    // Makes V current, names sounder A and gives it the survey folder before the start reply with
    // code 0, because that reply sets off the projection work and the folder must be known by
    // then. The relays are cleared just before it, so the caller sees only those of the start. Set
    // up the fakes before calling this.
    void startOn(const QByteArray &baProjection)
    {
        ASSERT_TRUE(m_oDir.isValid());
        QFile oFile(m_oDir.filePath(QStringLiteral("dsx_projv6.txt")));
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
        oFile.write(baProjection);
        oFile.close();
        CMXRuntime &oRuntime = make();
        oRuntime.setCurrentVessel(QStringLiteral("V"));
        feed("$VTDSX,450,450,x,A,A");
        feed("$VTDSX,450,461,V:A,S," + m_oDir.path().toUtf8() + ",x");
        m_lstRelays.clear();
        feed("$VTDSX,450,452,V:A,0");
    }
    QString stationCopy() const
    {
        return platform::getProgramDataDir() + QStringLiteral("dsx_projv6.txt");
    }
    QTemporaryDir m_oDir;
};

TEST_F(ProjectionTest, GoodProjectionIsCopiedAndHandedToTheRuntimeProjection)
{
    m_oFakes.pSurvey->nStoredHash = 1234;
    startOn("proj A");
    EXPECT_EQ(m_lstRelays, (QList<QPair<int, QString>>{{452, "A;0"}}));
    EXPECT_TRUE(m_pRuntime->esMapFlag(QStringLiteral("A")));
    // The survey manager is GUI-side: nothing of it runs before the GUI loop turns.
    ASSERT_TRUE(
        vdsxtest::waitFor([&] { return m_oFakes.pLog->count(QStringLiteral("setFile")) == 1; }));
    // Each fake call notes the thread that made it, and all of them must come from this one, the
    // GUI thread.
    for (const SFakeCall &oCall : m_oFakes.pLog->calls())
        EXPECT_EQ(oCall.pThread, QThread::currentThread()) << oCall.strName.toStdString();
    EXPECT_EQ(m_oFakes.pLog->count(QStringLiteral("closeAllSurveys")), 1);
    EXPECT_EQ(m_oFakes.pLog->count(QStringLiteral("initTransform")), 1);
    QFile oCopy(stationCopy());
    ASSERT_TRUE(oCopy.open(QIODevice::ReadOnly));
    EXPECT_EQ(oCopy.readAll(), QByteArray("proj A"));
}

TEST_F(ProjectionTest, InvalidProjectionWarnsWithoutTouchingTheStationCopy)
{
    QDir().mkpath(platform::getProgramDataDir());
    QFile oOld(stationCopy());
    ASSERT_TRUE(oOld.open(QIODevice::WriteOnly));
    oOld.write("old");
    oOld.close();
    m_oFakes.pSurvey->nInitResult = 1;
    startOn("proj B");
    // The start itself succeeded, so 452 is relayed as usual; the projection is turned down later,
    // in the event loop.
    EXPECT_EQ(relayText(452), QStringLiteral("A;0"));
    ASSERT_TRUE(
        vdsxtest::waitFor([&] { return m_oFakes.pLog->count(QStringLiteral("warning")) == 1; }));
    const auto lstWarning = m_oFakes.pLog->callsOf(QStringLiteral("warning"));
    EXPECT_EQ(lstWarning[0].lstArgs.at(0), QStringLiteral("Invalid projection"));
    EXPECT_EQ(lstWarning[0].lstArgs.at(1), QStringLiteral("Survey ") + m_oDir.path()
                                               + QStringLiteral(" has an invalid projection!"));
    EXPECT_EQ(m_oFakes.pLog->count(QStringLiteral("closeAllSurveys")), 0);
    EXPECT_EQ(m_oFakes.pLog->count(QStringLiteral("setFile")), 0);
    ASSERT_TRUE(oOld.open(QIODevice::ReadOnly));
    EXPECT_EQ(oOld.readAll(), QByteArray("old"));
}

// On a full disk the station's copy cannot be replaced: it keeps the projection it had.
TEST_F(ProjectionTest, FullDiskKeepsTheStationCopy)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    // This must come before the first use of stationCopy(), or the old file would be put on the
    // normal disk. Declared after oDisk, it is undone first, while the small disk still exists.
    const vdsxtest::CScopedEnv oOnTheSmallDisk("ProgramData", oDisk.path());
    QDir().mkpath(platform::getProgramDataDir());
    QFile oOld(stationCopy());
    ASSERT_TRUE(oOld.open(QIODevice::WriteOnly));
    oOld.write("old");
    oOld.close();
    ASSERT_TRUE(oDisk.leaveFreePages(0));
    startOn("proj B");
    ASSERT_TRUE(
        vdsxtest::waitFor([&] { return m_oFakes.pLog->count(QStringLiteral("setFile")) == 1; }));
    oDisk.releaseFill();
    ASSERT_TRUE(oOld.open(QIODevice::ReadOnly));
    EXPECT_EQ(oOld.readAll(), QByteArray("old"));
}

TEST_F(ProjectionTest, StartFailureRelaysTheErrorAndChangesNothing)
{
    CMXRuntime &oRuntime = make();
    oRuntime.setCurrentVessel(QStringLiteral("V"));
    feed("$VTDSX,450,450,x,A,A");
    m_lstRelays.clear();
    // The first reply carries error 3 and its text, which are relayed joined by semicolons. The
    // second has x in place of the number and relays nothing, so one entry remains.
    feed("$VTDSX,450,452,V:A,3,no transducer");
    feed("$VTDSX,450,452,V:A,x");
    EXPECT_EQ(m_lstRelays, (QList<QPair<int, QString>>{{452, "A;3;no transducer"}}));
    EXPECT_FALSE(oRuntime.esMapFlag(QStringLiteral("A")));
}

} // namespace
