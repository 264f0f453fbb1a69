/*
 * Feeds datagrams to a runtime that works on fakes and checks what comes out: relayed codes and
 * texts, Qt signals, logged viewer calls, and the datagrams that reach the unit and service ends.
 * The table tests build a runtime for each row and clear the relay list, which belongs to the
 * fixture and would otherwise carry results from row to row. Configuration is changed before
 * make(), and spies and connections are set up before the feed whose signals they must catch. The
 * reply tests mostly begin with a vessel whose sounder list has already arrived.
 */
#include "RuntimeTestFixture.h"

#include "Platform/ConfigFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <functional>

namespace {

// The relay list and both counts are compared exactly, so an empty list or a zero asserts that the
// datagram had no such effect.
struct SDispatchCase {
    const char *szName;
    QByteArray baDatagram;
    QList<int> lstRelays;
    int nTiqon;
    int nDynObj;
};

class DispatchTest : public RuntimeFixture
{};

TEST_F(DispatchTest, EachDatagramGoesToTheFirstMatchingHandler)
{
    // This datagram also holds the text of an executive sentence that relays 19, and the letters
    // GGA, yet its row expects no relay: the two leading bytes decide first.
    const QByteArray baPosition = QByteArray("\x02Q", 2) + "$VTDSX,19,GGA";
    // The timing unit needs VTD at index 3, as in "$PPVTD"; "$VTDX" has it at 1 and "$XVTD" at 2,
    // so neither raises the signal. A target needs eleven fields and an A in the fourth: the
    // ten-field row lacks the last value, and the other refused row has V in place of A.
    const QList<SDispatchCase> lstCases = {
        {"position wins over everything", baPosition, {}, 0, 0},
        {"executive whatever follows", "$VTDSX19,abc", {}, 0, 0},
        {"executive runtime up", "$VTDSX,19", {19}, 0, 0},
        {"timing unit from index 3", "$PPVTD,1,A,1", {}, 1, 0},
        {"VTD at index 1 is not timing", "$VTDX,1,A,1", {}, 0, 0},
        {"VTD at index 2 is not timing", "$XVTD,1,A,1", {}, 0, 0},
        {"GGA as the NMEA id", "$GPGGA,1,2,3", {}, 0, 0},
        {"set-up with GGA in the vessel name",
         "$GUICONF,GGAboat,,,,0,0,,-5,-7,-7,0000,30,,",
         {},
         0,
         0},
        {"active vessel", "$ACTVESS,Alpha", {499}, 0, 0},
        {"target sentence", "$PVXNSSB,1,T1,A,0,R,0,0,0.1,0.2,5", {}, 0, 1},
        {"target with ten fields", "$PVXNSSB,1,T1,A,0,R,0,0,0.1,0.2", {}, 0, 0},
        {"target not valid", "$PVXNSSB,1,T1,V,0,R,0,0,0.1,0.2,5", {}, 0, 0},
        {"anything else", "hello", {}, 0, 0},
        {"empty", "", {}, 0, 0},
    };
    for (const SDispatchCase &oCase : lstCases) {
        SCOPED_TRACE(oCase.szName);
        m_lstRelays.clear();
        // The viewer writes to the log it is given, so both are replaced together. A fresh pair
        // for the row keeps calls logged by earlier rows out of the exact count below.
        m_oFakes.pLog = std::make_shared<CFakeCallLog>();
        m_oFakes.pViewer = std::make_shared<CFakeViewer>(m_oFakes.pLog);
        CMXRuntime &oRuntime = make();
        // A spy counts only from its construction, so it must exist before the datagram is fed.
        QSignalSpy oTiqon(&oRuntime, &CMXRuntime::sigUpdateTiqon);
        feed(oCase.baDatagram);
        EXPECT_EQ(relayCodes(), oCase.lstRelays);
        EXPECT_EQ(oTiqon.count(), oCase.nTiqon);
        EXPECT_EQ(m_oFakes.pLog->count(QStringLiteral("addDynObj")), oCase.nDynObj);
    }
}

// Only the talker word names the timing unit: the same letters in a sentence's text leave the
// sentence to its own handler and the timing panel as it was.
TEST_F(DispatchTest, VtdInTheTextIsNoTimingUnitStatus)
{
    const QString strPlan
        = platform::getProgramDataDir() + QStringLiteral("plans/_remote.asciiplan");
    // Opening a QFile for writing does not create missing folders, so the plans folder has to be
    // there first.
    QDir().mkpath(QFileInfo(strPlan).absolutePath());
    QFile oPlan(strPlan);
    ASSERT_TRUE(oPlan.open(QIODevice::WriteOnly));
    oPlan.write("plan");
    oPlan.close();
    // An nRelay of 0 or a null szViewerCall means that the row does not check that effect. nTiqon
    // is checked in each row, zero included.
    struct SCase {
        const char *szName;
        QByteArray baDatagram;
        int nRelay;
        const char *szViewerCall;
        int nTiqon;
    };
    const SCase aCases[] = {
        {"set-up of vessel VTDboat",
         "$GUICONF,VTDboat,,MX7100_41,MX7100_41,0,0,localhost:0,1,1,1,0007,30,S1,/d/VTDboat/S1",
         451, nullptr, 0},
        {"command naming VTD1", "$PQDSX,DYN_OBJ,VTD1,1,2,3,4", 0, "addDynObj", 0},
        {"active vessel VTDboat", "$ACTVESS,VTDboat", 499, nullptr, 0},
        {"plan file named VTD", "$DSXPLANFILE,VTD", 0, "openPlanJob", 0},
        {"timing unit by its talker word", "$PPVTD,1,A,1", 0, nullptr, 1},
        {"timing unit whose talker word is the whole line", "$PPVTD", 0, nullptr, 1},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        m_lstRelays.clear();
        m_oFakes.pLog = std::make_shared<CFakeCallLog>();
        m_oFakes.pViewer = std::make_shared<CFakeViewer>(m_oFakes.pLog);
        CMXRuntime &oRuntime = make();
        oRuntime.setCurrentVessel(QStringLiteral("VTDboat"));
        // Cleared a second time so that anything relayed by setCurrentVessel is not taken for an
        // effect of the datagram.
        m_lstRelays.clear();
        QSignalSpy oTiqon(&oRuntime, &CMXRuntime::sigUpdateTiqon);
        feed(oCase.baDatagram);
        EXPECT_EQ(oTiqon.count(), oCase.nTiqon);
        if (oCase.nRelay != 0) {
            // Asks only that the code is among the relays, so a sentence may relay other codes as
            // well; on failure the number of relays is printed.
            EXPECT_TRUE(relayCodes().contains(oCase.nRelay)) << relayCodes().size();
        }
        if (oCase.szViewerCall) {
            EXPECT_EQ(m_oFakes.pLog->count(QString::fromLatin1(oCase.szViewerCall)), 1);
        }
    }
    // The loop uses EXPECT and not ASSERT, so a failing row does not leave the function early and
    // the plan file is still removed.
    QFile::remove(strPlan);
}

TEST_F(DispatchTest, SetupSentenceWithGgaInItsNameIsHandledAsSetup)
{
    // Notes the length of the pause and returns at once, so the set-up sentence does not hold up
    // the test.
    m_oConfig.fnSetupPause = [this](int nMs) { m_lstPauses.append(nMs); };
    CMXRuntime &oRuntime = make();
    // The vessel named in the sentence is made current first. The sentence then has to relay 451
    // and make its sounder active, which it could not do if GGA in the name had sent it to the
    // position handling.
    oRuntime.setCurrentVessel(QStringLiteral("GGAboat"));
    m_lstRelays.clear();
    feed("$GUICONF,GGAboat,,MX7100_41,MX7100_41,0,0,localhost:0,1,1,1,0007,30,S1,/data/GGAboat/S1");
    EXPECT_TRUE(relayCodes().contains(451));
    EXPECT_EQ(oRuntime.activeSounder(), QStringLiteral("MX7100_41"));
}

TEST_F(DispatchTest, ActiveVesselRelaysTheWholeDatagramWithItsLineEnd)
{
    make();
    feed("$ACTVESS,Alpha");
    // The literal that is fed has no line end, but the relayed text must have one, and in the
    // order \n\r.
    EXPECT_EQ(relayText(499), QStringLiteral("$ACTVESS,Alpha\n\r"));
}

// The two angles arrive in radians and are shown in degrees with six decimals and in swapped
// order: 0.5 gives 28.647890 and comes first, 1.0 gives 57.295780. The depth loses its sign, so
// -12.5 is shown as 12.5.
TEST_F(DispatchTest, TargetSentenceShowsDegreesInTheViewer)
{
    make();
    feed("$PVXNSSB,1,T1,A,0,R,0,0,1.0,0.5,-12.5");
    const auto lstCalls = m_oFakes.pLog->callsOf(QStringLiteral("addDynObj"));
    // ASSERT stops here when the count is wrong, as the next check reads element 0.
    ASSERT_EQ(lstCalls.size(), 1);
    EXPECT_EQ(lstCalls[0].lstArgs,
              (QStringList{QStringLiteral("T1"), QStringLiteral("28.647890,57.295780,12.5")}));
}

TEST_F(DispatchTest, LiteModeMakesNoViewerCalls)
{
    // The datagram is the one that makes a viewer call in the test above, so the lite level is
    // what accounts for the zero count.
    m_oConfig.nLiteLevel = 1;
    make();
    feed("$PVXNSSB,1,T1,A,0,R,0,0,1.0,0.5,-12.5");
    EXPECT_EQ(m_oFakes.pLog->count(QStringLiteral("addDynObj")), 0);
}

TEST_F(DispatchTest, OnlyTheFirstSetupSentencePauses)
{
    CMXRuntime &oRuntime = make();
    oRuntime.setCurrentVessel(QStringLiteral("Alpha"));
    feed("$GUICONF,Alpha,,,,0,0,,-5,-7,-7,0000,30,,");
    feed("$GUICONF,Alpha,,,,0,0,,-5,-7,-7,0000,30,,");
    // Both sentences are the same, so a single entry of 2000 ms shows that the repeat did not
    // pause again.
    EXPECT_EQ(m_lstPauses, QList<int>{2000});
}

struct SExecCase {
    const char *szName;
    QByteArray baSentence;
    QList<QPair<int, QString>> lstRelays;
    // The request the station sent before, when the reply answers one only.
    int nRequest = 0;
};

TEST_F(DispatchTest, ExecutiveMessagesRelayTheirCodes)
{
    // The rate is the twelfth field, cut to six significant digits, so 12.345678 becomes 12.3457
    // and eleven fields relay nothing. The palette text keeps its inner comma and loses the space
    // at its end. Reply 476 turns a second value that is no number into 0, and reply 479 skips a
    // and b and relays the next five. A 470 message can relay twice, as 470 and then as 471, and
    // the order counts in the comparison.
    const QList<SExecCase> lstCases = {
        {"controller version", "$VTDSX,1,5.2.1", {{1000, "5.2.1"}}},
        {"runtime up", "$VTDSX,19", {{19, ""}}},
        {"rate", "$VTDSX,31,a,b,c,d,e,f,g,h,i,12.345678", {{31, "12.3457"}}},
        {"rate with eleven fields", "$VTDSX,31,a,b,c,d,e,f,g,h,i", {}},
        {"33", "$VTDSX,33", {{33, ""}}},
        {"615 whole sentence", "$VTDSX,615,x", {{615, "$VTDSX,615,x\n\r"}}},
        {"817 whole sentence", "$VTDSX,817,y,z", {{817, "$VTDSX,817,y,z\n\r"}}},
        {"palette", "$VTDSX,823,Night, dark ", {{823, "Night, dark"}}},
        {"12 has no effect", "$VTDSX,12,a", {}},
        {"message number not a number", "$VTDSX,,451,Unknown", {}},
        {"no comma after talker", "$VTDSXY,19", {}},
        {"450 with reply 451", "$VTDSX,450,451,Unknown", {}},
        {"reply 483", "$VTDSX,450,483,A:B", {{483, "A:B"}}, 483},
        {"reply 474", "$VTDSX,450,474,f1.pu;f2.pu", {{474, "f1.pu;f2.pu"}}, 474},
        {"reply 476", "$VTDSX,450,476,12,x", {{476, "12;0"}}},
        {"reply 478", "$VTDSX,450,478,7,text", {{478, "7;text"}}},
        {"reply 479", "$VTDSX,450,479,a,b,c,d,e,f,g", {{479, "c;d;e;f;g"}}},
        {"reply 486 empty", "$VTDSX,450,486", {{486, ""}}},
        {"reply 492", "$VTDSX,450,492,12.345678,3", {{492, ";12.3457;3"}}},
        {"reply 493", "$VTDSX,450,493,x,42", {{493, ";x;42"}}},
        {"type out of range", "$VTDSX,450,494,x", {}},
        // A reply comes as message 450 only: a unit message whose id reads as a reply type
        // is a unit message and nothing more.
        {"unit message with id 450",
         "$VTDSX,470,450,1700000000000,11,PU,Parameters checked",
         {{470, "11;PU;Parameters checked;450"}, {471, "11;Parameters checked"}}},
        {"unit message with id 451", "$VTDSX,470,451,0,2,PU,x", {{471, "2;x"}}},
        {"runtime up with 452 after it", "$VTDSX,19,452,A:B,0", {{19, ""}}},
    };
    for (const SExecCase &oCase : lstCases) {
        SCOPED_TRACE(oCase.szName);
        m_lstRelays.clear();
        make();
        // Requests go out before the reply is fed, because replies such as 483 are relayed only
        // while a request for them is waiting.
        if (oCase.nRequest) {
            // Some requests address the active sounder and are not sent without one.
            m_pRuntime->setActiveSounder(QStringLiteral("MX7100_41"));
            m_pRuntime->sendRequestToMxexec(oCase.nRequest, QString());
        }
        feed(oCase.baSentence);
        EXPECT_EQ(m_lstRelays, oCase.lstRelays);
    }
}

// A reply that only answers a request is taken once per request and while it waits, and
// any reply only from the link's own peers: the sounder-removal list that a stranger sends,
// or the processing unit repeats, opens nothing.
TEST_F(DispatchTest, RepliesComeFromPeersAndAnswerWaitingRequests)
{
    // The clock is captured by reference, so a row can move time on by adding to nNow, without any
    // real waiting.
    qint64 nNow = 1000000;
    m_oConfig.fnNowMs = [&nNow] { return nNow; };
    m_oConfig.nReplyWaitMs = 30000;
    // fnBefore prepares the row's runtime, then the same reply is fed nFeeds times from strSender;
    // nRelays is how many of those may come through.
    struct SRow {
        const char *szName;
        std::function<void(CMXRuntime &)> fnBefore;
        QString strSender;
        int nFeeds;
        int nRelays;
    };
    // Waiting requests are counted, not merged: three requests let exactly three of 5000 replies
    // through. That row also sends from the IPv6-mapped form of the loopback address, which must
    // pass as the same peer.
    const QList<SRow> lstRows = {
        {"unasked", [](CMXRuntime &) {}, QStringLiteral("127.0.0.1"), 1, 0},
        {"asked once, answered twice",
         [](CMXRuntime &oRuntime) { oRuntime.sendRequestToMxexec(483, QString()); },
         QStringLiteral("127.0.0.1"), 2, 1},
        {"asked from a stranger",
         [](CMXRuntime &oRuntime) { oRuntime.sendRequestToMxexec(483, QString()); },
         QStringLiteral("192.0.2.7"), 1, 0},
        {"answered after the wait",
         [&nNow](CMXRuntime &oRuntime) {
             oRuntime.sendRequestToMxexec(483, QString());
             // One millisecond past the 30000 ms wait set above, so the request has just lapsed
             // when the reply comes.
             nNow += 30001;
         },
         QStringLiteral("127.0.0.1"), 1, 0},
        {"a flood answers each request once",
         [](CMXRuntime &oRuntime) {
             for (int i = 0; i < 3; ++i)
                 oRuntime.sendRequestToMxexec(483, QString());
         },
         QStringLiteral("::ffff:127.0.0.1"), 5000, 3},
    };
    for (const SRow &oRow : lstRows) {
        SCOPED_TRACE(oRow.szName);
        m_lstRelays.clear();
        CMXRuntime &oRuntime = make();
        oRow.fnBefore(oRuntime);
        for (int i = 0; i < oRow.nFeeds; ++i)
            feed("$VTDSX,450,483,MX7100_41:MX7100C_40", oRow.strSender);
        EXPECT_EQ(relayCodes().count(483), oRow.nRelays);
    }
    // A status reply needs no request but a peer all the same.
    m_lstRelays.clear();
    make();
    feed("$VTDSX,450,479,a,b,c,d,e,f,g", QStringLiteral("192.0.2.7"));
    feed("$VTDSX,450,479,a,b,c,d,e,f,g");
    // Two replies were fed and one code is expected, so the one from the foreign sender left no
    // trace.
    EXPECT_EQ(relayCodes(), QList<int>{479});
}

TEST_F(DispatchTest, SenderAddressesAreKeptOnceWithoutPrefixAndCapped)
{
    CMXRuntime &oRuntime = make();
    // Message 12 has no effect of its own, which leaves the noted sender address as the thing to
    // look at. The mapped and the plain form of one address must end up as a single entry.
    feed("$VTDSX,12", QStringLiteral("::ffff:10.0.0.1"));
    feed("$VTDSX,12", QStringLiteral("10.0.0.1"));
    EXPECT_EQ(oRuntime.puAddresses(), QStringList{QStringLiteral("10.0.0.1")});
    // Together with the address above this makes 201 different senders. The size check below
    // compares for equality, so it holds only while the cap is 201 or less.
    for (int i = 0; i < 200; ++i)
        feed("$VTDSX,12", QStringLiteral("10.1.0.%1").arg(i));
    EXPECT_EQ(oRuntime.puAddresses().size(), CMXRuntime::maxPuAddresses());
}

TEST_F(DispatchTest, RuntimeParametersSetCoverageInArrayOrder)
{
    CMXRuntime &oRuntime = make();
    // Both signals append to one list, so the order between port and starboard can be checked as
    // well as the values.
    QList<QPair<QString, int>> lstSignals;
    QObject::connect(&oRuntime, &CMXRuntime::signalSetPortCoverage, [&](int n) {
        lstSignals.append({QStringLiteral("port"), n});
    });
    QObject::connect(&oRuntime, &CMXRuntime::signalSetStarbCoverage, [&](int n) {
        lstSignals.append({QStringLiteral("starb"), n});
    });
    // The adjoining literals form one datagram. The entry with the id OTHER raises no signal, and
    // the last value is a JSON number instead of a string and comes out as 0, not 5.
    feed(R"($VTDSX,401,S,[{"id":"RUNT_PARAM_PU_ANGLE_STARB_RX1","value":"70"},)"
         R"({"id":"OTHER","value":"1"},{"id":"RUNT_PARAM_PU_ANGLE_PORT_RX1","value":"-45"},)"
         R"({"id":"RUNT_PARAM_PU_ANGLE_PORT_RX1","value":5}])");
    const QList<QPair<QString, int>> lstExpected = {
        {QStringLiteral("starb"), 70}, {QStringLiteral("port"), -45}, {QStringLiteral("port"), 0}};
    EXPECT_EQ(lstSignals, lstExpected);
    lstSignals.clear();
    // Broken JSON and a missing array must both raise no signal at all, not a coverage of 0.
    feed("$VTDSX,401,S,{not json");
    feed("$VTDSX,401");
    EXPECT_TRUE(lstSignals.isEmpty());
}

// Vessel "V1" with sounders A and B, A active.
class ReplyTest : public RuntimeFixture
{
protected:
    // The vessel is set before the list arrives, because the reply does not name V1. The relays of
    // this preparation are cleared so that a test sees only those of its own datagrams.
    CMXRuntime &makeVessel()
    {
        CMXRuntime &oRuntime = make();
        oRuntime.setCurrentVessel(QStringLiteral("V1"));
        feed("$VTDSX,450,450,x,,A:B");
        m_lstRelays.clear();
        return oRuntime;
    }
};

TEST_F(ReplyTest, SounderListMergesAndRelaysTheNotStarted)
{
    struct SCase {
        const char *szName;
        QByteArray baReply;
        QString strRelay;
    };
    // The relay puts the sixth field before the fifth: "C,A:C" becomes "A:C;C". A fifth field of
    // colons alone passes unchanged, and when both fields are missing only the semicolon is left.
    const QList<SCase> lstCases = {
        {"stored B A, reported A C", "$VTDSX,450,450,x,C,A:C", "A:C;C"},
        {"not-started only colons", "$VTDSX,450,450,x,::,A:B", "A:B;::"},
        {"no field 4", "$VTDSX,450,450,x", ";"},
    };
    for (const SCase &oCase : lstCases) {
        SCOPED_TRACE(oCase.szName);
        makeVessel();
        feed(oCase.baReply);
        EXPECT_EQ(relayText(450), oCase.strRelay);
    }
}

TEST_F(ReplyTest, SounderSetRelaysIndexAndTellsTheSounderService)
{
    struct SCase {
        const char *szName;
        QByteArray baReply;
        QString strRelay;
        QByteArray baService;
        QString strActive;
    };
    const QList<SCase> lstCases = {
        {"own vessel", "$VTDSX,450,451,V1:B,f4,f5,f6", "B;1;f4;f5;f6", "$SETSOUNDER,B", "B"},
        {"other vessel", "$VTDSX,450,451,default:B,f4,f5,f6", "B;1;f4;f5;f6", "$SETSOUNDER,B", "A"},
        {"no entry", "$VTDSX,450,451,default:Z", "Z;0;;;", "$SETSOUNDER,Z", "A"},
        {"a sounder the vessel does not have", "$VTDSX,450,451,V1:Z", "<none>", QByteArray(), "A"},
        {"unknown", "$VTDSX,450,451,Unknown,a,b,c", "<none>", QByteArray(), "A"},
    };
    for (const SCase &oCase : lstCases) {
        SCOPED_TRACE(oCase.szName);
        CMXRuntime &oRuntime = makeVessel();
        // The result is dropped on purpose: this takes away what makeVessel may have sent, so that
        // the second call returns only what the reply caused.
        receivedUntilMarker(m_oService, "mark");
        feed(oCase.baReply);
        EXPECT_EQ(relayText(451), oCase.strRelay);
        const QList<QByteArray> lstSent = receivedUntilMarker(m_oService, "mark");
        // An empty baService means that no datagram is expected, not one datagram without content.
        EXPECT_EQ(lstSent, oCase.baService.isEmpty() ? QList<QByteArray>{}
                                                     : QList<QByteArray>{oCase.baService});
        EXPECT_EQ(oRuntime.activeSounder(), oCase.strActive);
    }
}

// Taken, such a selection would send every request to a sounder the window cannot show.
TEST_F(ReplyTest, SelectionOfASounderTheVesselDoesNotHaveIsRefusedAndTold)
{
    CMXRuntime &oRuntime = makeVessel();
    receivedUntilMarker(m_oPu, "mark");
    feed("$VTDSX,450,451,V1:MX7100_99,1,2,localhost:3");
    // The whole list is compared, so the refusal must be the only relay, with no 451 beside it.
    EXPECT_EQ(m_lstRelays,
              (QList<QPair<int, QString>>{{CRuntimeLink::kRelaySelectionRefused, "MX7100_99"}}));
    EXPECT_EQ(oRuntime.activeSounder(), QStringLiteral("A"));
    // The two requests show where commands go after the refusal: both must still carry sounder A
    // in their last field.
    oRuntime.sendRequestToMxexec(453, QString());
    oRuntime.sendRequestToMxexec(462, QString());
    EXPECT_EQ(receivedUntilMarker(m_oPu, "mark"),
              (QList<QByteArray>{"$VTDSX,450,V1,453,A\n\r", "$VTDSX,450,V1,462,A\n\r"}));
    // A sounder the vessel has is taken.
    feed("$VTDSX,450,451,V1:B,1,2,localhost:3");
    EXPECT_EQ(oRuntime.activeSounder(), QStringLiteral("B"));
    EXPECT_EQ(relayText(451), QStringLiteral("B;1;1;2;localhost:3"));
}

TEST_F(ReplyTest, StatusRepliesReformatForTheActiveSounderOnly)
{
    struct SCase {
        const char *szName;
        QByteArray baReply;
        int nCode;
        QString strRelay;
    };
    // The code in a reply picks the field that is relayed: for 454, code 1 gives "A;f6;1" and code
    // 0 gives "A;0;f5". A 453 with code 2 becomes a FAIL text with the error given twice. Reply
    // 461 keeps the vessel in front of the sounder and leaves out the folder.
    const QList<SCase> lstCases = {
        {"453 fail", "$VTDSX,450,453,V1:A,2,err", 453, "FAIL;A;err;err"},
        {"453 ok", "$VTDSX,450,453,V1:A,1,on", 453, "A;1;on"},
        {"453 other sounder", "$VTDSX,450,453,V1:B,1,on", 453, "<none>"},
        {"454 code 1", "$VTDSX,450,454,V1:A,1,f5,f6", 454, "A;f6;1"},
        {"454 code 0", "$VTDSX,450,454,V1:A,0,f5,f6", 454, "A;0;f5"},
        {"454 code not a number", "$VTDSX,450,454,V1:B,x,f5", 454, "<none>"},
        {"469 code 3", "$VTDSX,450,469,V1:A,3,f5,f6", 469, "A;f6;3"},
        {"457 line", "$VTDSX,450,457,V1:A,12,n", 457, "A;12;n"},
        {"459 time", "$VTDSX,450,459,V1:A,30,n", 459, "A;30;n"},
        {"460 surveys", "$VTDSX,450,460,V1:A,S1:S2,n", 460, "A;S1:S2;n"},
        {"461 survey", "$VTDSX,450,461,V1:A,S1,/d/S1,x", 461, "V1:A;S1;x"},
        {"other vessel", "$VTDSX,450,457,V2:A,12,n", 457, "<none>"},
    };
    for (const SCase &oCase : lstCases) {
        SCOPED_TRACE(oCase.szName);
        makeVessel();
        feed(oCase.baReply);
        EXPECT_EQ(relayText(oCase.nCode), oCase.strRelay);
    }
}

TEST_F(ReplyTest, PingReplyWithoutActiveSounderMakesItActive)
{
    // makeVessel is not used here because its sounder list would already make A active. The order
    // of the two replies matters too: 454 comes first to show that it is not relayed while no
    // sounder is active, and 453 then sets one.
    CMXRuntime &oRuntime = make();
    oRuntime.setCurrentVessel(QStringLiteral("V1"));
    feed("$VTDSX,450,454,V1:A,1,f5,f6");
    EXPECT_EQ(relayText(454), QStringLiteral("<none>"));
    feed("$VTDSX,450,453,V1:A,1,on");
    EXPECT_EQ(relayText(453), QStringLiteral("A;1;on"));
    EXPECT_EQ(oRuntime.activeSounder(), QStringLiteral("A"));
}

TEST_F(ReplyTest, DisplayRepliesConfigureTheDisplays)
{
    struct SCase {
        const char *szName;
        QByteArray baReply;
        QVariant expected;
    };
    // 470 compares text, so "4" switches the display on while "04" and "4.0" do not, although they
    // are equal as numbers. 471 reads a number, and a missing or negative one gives 0.
    const QList<SCase> lstCases = {
        {"470 on", "$VTDSX,450,470,4", true},     {"470 04", "$VTDSX,450,470,04", false},
        {"470 4.0", "$VTDSX,450,470,4.0", false}, {"471 none", "$VTDSX,450,471", 0u},
        {"471 two", "$VTDSX,450,471,2", 2u},      {"471 negative", "$VTDSX,450,471,-1", 0u},
    };
    for (const SCase &oCase : lstCases) {
        SCOPED_TRACE(oCase.szName);
        CMXRuntime &oRuntime = make();
        // Both signals write to this variable, as a bool for 470 and as a uint for 471; it stays
        // unset when neither is raised.
        QVariant seen;
        QObject::connect(&oRuntime, &CMXRuntime::configureWCDisp, [&](bool b) { seen = b; });
        QObject::connect(&oRuntime, &CMXRuntime::configureSonarDisp, [&](uint n) { seen = n; });
        feed(oCase.baReply);
        EXPECT_EQ(seen, oCase.expected);
    }
}

TEST_F(ReplyTest, SurveyFolderIsStoredOnceAndReRootedForTheRemoteOperator)
{
    CMXRuntime &oRuntime = makeVessel();
    // The spaces around the folder must be trimmed before it is stored.
    feed("$VTDSX,450,461,V1:A,S1, /d/S1 ,x");
    EXPECT_EQ(oRuntime.vesselFolder(QStringLiteral("V1")), QStringLiteral("/d/S1"));
    // The set-up sentence may replace the stored folder, but the repeated 461 after it may not:
    // /other has to remain.
    feed("$GUICONF,V1,,,,0,0,,-5,-7,-7,0000,30,,/other");
    feed("$VTDSX,450,461,V1:A,S1, /d/S1 ,x");
    EXPECT_EQ(oRuntime.vesselFolder(QStringLiteral("V1")), QStringLiteral("/other"));

    SRuntimeServices oServices = m_oFakes.services();
    // Answers E for any token, which is the drive letter in the path that is fed below.
    oServices.fnTokenText = [](const QString &) { return QStringLiteral("E"); };
    // Built directly because this part needs the remote operator mode. The assignment destroys the
    // runtime held until now, so oRuntime must not be used from here on, and the new one needs its
    // vessel and sounder list again.
    m_pRuntime = std::make_unique<CMXRuntime>(CMXRuntime::ModeRemoteOperator, m_oConfig, oServices);
    m_pRuntime->setCurrentVessel(QStringLiteral("V1"));
    feed("$VTDSX,450,450,x,,A:B");
    feed("$VTDSX,450,461,V1:A,S1,E:\\DsxData\\Grids\\S1,x");
    // The drive and the DsxData folder give way to the local data root, and the backslashes become
    // slashes, leaving Grids/S1 below that root.
    EXPECT_EQ(m_pRuntime->vesselFolder(QStringLiteral("V1")),
              platform::getDataRootDir() + QStringLiteral("Grids/S1"));
}

} // namespace
