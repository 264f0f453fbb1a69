/*
 * Checks the sentences a runtime sends to the processing unit and the controller, byte for byte,
 * including the cases where it must stay silent. Tests create a runtime through the fixture, give
 * it a vessel and sounders, drain the datagrams of that setup, make the call under test and
 * compare what then arrives before a marker. The combined pair is kept in the GUI ini and outlasts
 * a single runtime, so tests that set it clear it again.
 */
#include "RuntimeTestFixture.h"

#include <functional>

#include "Platform/GuiIni.h"

namespace {

class RequestTest : public RuntimeFixture
{
protected:
    // Vessel V1; sounders as given, the first one active.
    CMXRuntime &makeVessel(const QByteArray &baSounders = QByteArray())
    {
        // Setup order matters: the vessel name comes first, then the sounder list for that vessel.
        // An empty list skips the feed, which leaves no sounder active.
        CMXRuntime &oRuntime = make();
        oRuntime.setCurrentVessel(QStringLiteral("V1"));
        if (!baSounders.isEmpty())
            feed("$VTDSX,450,450,x,," + baSounders);
        // Choosing an active sounder sends a coverage request to the controller. It is read away
        // here so that a test sees its own traffic only.
        receivedUntilMarker(m_oController, "mark");
        return oRuntime;
    }
    void combine(const QStringList &lstPair)
    {
        // The setting is written before sendCombinedSounders(), which reads it to announce the
        // pair. The announcement is then drained, so it does not show up among the requests a case
        // expects.
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("CombineSounders"),
                                 lstPair);
        m_pRuntime->sendCombinedSounders();
        receivedUntilMarker(m_oPu, "mark");
    }
};

TEST_F(RequestTest, RequestsReachTheProcessingUnitByteForByte)
{
    struct SCase {
        const char *szName;
        QByteArray baSounders;
        QStringList lstPair;
        int nType;
        QString strArg;
        QList<QByteArray> lstSent;
    };
    // Some types name the active sounder and some do not: 453 with A sends "453,A", while 485
    // sends its text alone. Type 465 needs a sounder and sends nothing without one. MX7100C_40
    // goes out as MX7105_40 and MX7100P_7 as MX7101_7. Types 10 and 12 become "$VTR" sentences,
    // which end in "\r\n" where the others end in "\n\r". With a pair, 465 and 452 go out twice
    // with the partner first, but 455 only once.
    const QList<SCase> lstCases = {
        {"type only", {}, {}, 455, "", {"$VTDSX,450,V1,455\n\r"}},
        {"start", {}, {}, 452, "S1", {"$VTDSX,450,V1,452,S1\n\r"}},
        {"active sounder", "A", {}, 453, "", {"$VTDSX,450,V1,453,A\n\r"}},
        {"sounder and text", "A", {}, 465, "1", {"$VTDSX,450,V1,465,A,1\n\r"}},
        {"needs a sounder, none active", {}, {}, 465, "1", {}},
        {"text only", {}, {}, 485, "X", {"$VTDSX,450,V1,X\n\r"}},
        {"variant C", "MX7100C_40", {}, 453, "", {"$VTDSX,450,V1,453,MX7105_40\n\r"}},
        {"variant P", "MX7100P_7", {}, 1472, "f.pu", {"$VTDSX,450,V1,1472,MX7101_7,f.pu\n\r"}},
        {"logging off", {}, {}, 10, "", {"$VTR10,MXX=0,ROP=,SID=,PLN=,PLL=,COM=*00\r\n"}},
        {"logging on", {}, {}, 12, "", {"$VTR12,MXX=0,ROP=,SID=,PLN=,PLL=,COM=*00\r\n"}},
        {"coverage goes to the controller only", "A", {}, 13, "x", {}},
        {"pair repeats",
         "A:B",
         {"A", "B"},
         465,
         "1",
         {"$VTDSX,450,V1,465,A,B\n\r", "$VTDSX,450,V1,465,A,A\n\r"}},
        {"pair start",
         "A:B",
         {"A", "B"},
         452,
         "B",
         {"$VTDSX,450,V1,452,A\n\r", "$VTDSX,450,V1,452,B\n\r"}},
        {"pair exempt", "A:B", {"A", "B"}, 455, "", {"$VTDSX,450,V1,455,A\n\r"}},
        {"answer", {}, {}, 463, "ID=42,OK=1", {"$VTDSX,450,V1,463,ID=42,OK=1\n\r"}},
        {"other type with argument", "A", {}, 496, "60", {"$VTDSX,450,V1,496,60\n\r"}},
    };
    for (const SCase &oCase : lstCases) {
        SCOPED_TRACE(oCase.szName);
        makeVessel(oCase.baSounders);
        if (!oCase.lstPair.isEmpty())
            combine(oCase.lstPair);
        m_pRuntime->sendRequestToMxexec(oCase.nType, oCase.strArg);
        // The order of the sentences counts too. An empty list means that nothing at all may
        // arrive before the marker.
        EXPECT_EQ(receivedUntilMarker(m_oPu, "mark"), oCase.lstSent);
        // Without this reset the pair would still apply to the runtime of the next case.
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("CombineSounders"),
                                 QStringList());
    }
}

TEST_F(RequestTest, DisplaySlotsAskForTheirData)
{
    struct SCase {
        const char *szName;
        std::function<void(CMXRuntime &)> fnSlot;
        QList<QByteArray> lstSent;
    };
    // The visibility value is not a plain flag: 1 asks with "1", 2 asks with "0" and 0 sends
    // nothing. The picked depth 12.3456789 is shortened to 12.3457 in the sentence.
    const QList<SCase> lstCases = {
        {"water column shown",
         [](CMXRuntime &o) { o.wcolVisible(1); },
         {"$VTDSX,450,V1,465,A,1\n\r"}},
        {"water column hidden",
         [](CMXRuntime &o) { o.wcolVisible(2); },
         {"$VTDSX,450,V1,465,A,0\n\r"}},
        {"water column 0 asks nothing", [](CMXRuntime &o) { o.wcolVisible(0); }, {}},
        {"depth picked",
         [](CMXRuntime &o) { o.onWcolDepthPicked(12.3456789); },
         {"$VTDSX,450,V1,467,A,12.3457\n\r"}},
        {"beam picked",
         [](CMXRuntime &o) { o.onWcolBeamPicked(77); },
         {"$VTDSX,450,V1,468,A,77\n\r"}},
        {"stave hidden",
         [](CMXRuntime &o) { o.staveVisible(false); },
         {"$VTDSX,450,V1,466,A,0\n\r"}},
    };
    for (const SCase &oCase : lstCases) {
        SCOPED_TRACE(oCase.szName);
        // A new runtime for each case keeps the state one slot leaves behind out of the next.
        makeVessel("A");
        oCase.fnSlot(*m_pRuntime);
        EXPECT_EQ(receivedUntilMarker(m_oPu, "mark"), oCase.lstSent);
    }
}

TEST_F(RequestTest, ModelOfTheSetupGoesIntoTheLoggingSentence)
{
    CMXRuntime &oRuntime = make();
    oRuntime.setCurrentVessel(QStringLiteral("V1"));
    // The configuration names MX7100_41, and its 7100 becomes the MXX value; without such a setup
    // the logging sentence carries MXX=0.
    feed("$GUICONF,V1,,MX7100_41,MX7100_41,0,0,localhost:0,1,1,1,1,30,,");
    receivedUntilMarker(m_oPu, "mark");
    oRuntime.sendRequestToMxexec(10, QString());
    EXPECT_EQ(receivedUntilMarker(m_oPu, "mark"),
              QList<QByteArray>{"$VTR10,MXX=7100,ROP=,SID=,PLN=,PLL=,COM=*00\r\n"});
}

TEST_F(RequestTest, TildeVesselSilencesEveryRequest)
{
    CMXRuntime &oRuntime = makeVessel("A");
    // The vessel is renamed after sounder A became active, so a missing sounder cannot be the
    // reason for the silence.
    oRuntime.setCurrentVessel(QStringLiteral("~remote"));
    receivedUntilMarker(m_oController, "mark");
    // The types cover the different routes: 455 and 463 as "$VTDSX" sentences, 10 and 12 as
    // "$VTR", and 13 to the controller. That is why both sockets are checked.
    for (int nType : {455, 10, 12, 13, 463})
        oRuntime.sendRequestToMxexec(nType, QStringLiteral("x"));
    EXPECT_TRUE(receivedUntilMarker(m_oPu, "mark").isEmpty());
    EXPECT_TRUE(receivedUntilMarker(m_oController, "mark").isEmpty());
}

TEST_F(RequestTest, ControllerSentencesCarryTheActiveSounder)
{
    CMXRuntime &oRuntime = makeVessel("S");
    // Type 261 asks for the two angle parameters and 262 sets them. Request 13 also leaves as a
    // 262 sentence, with its argument passed on unchanged: "90" gives "262,S,90".
    oRuntime.requestDefaultCoverage();
    oRuntime.userSetCoverage(-65, 70);
    oRuntime.onDropSounder();
    oRuntime.sendRequestToMxexec(13, QStringLiteral("90"));
    const QList<QByteArray> lstExpected = {
        "$VTDSX,261,S,RUNT_PARAM_PU_ANGLE_PORT_RX1,RUNT_PARAM_PU_ANGLE_STARB_RX1",
        "$VTDSX,262,S,RUNT_PARAM_PU_ANGLE_PORT_RX1=-65,RUNT_PARAM_PU_ANGLE_STARB_RX1=70",
        "$VTDSX,99992,S",
        "$VTDSX,262,S,90",
    };
    EXPECT_EQ(receivedUntilMarker(m_oController, "mark"), lstExpected);
}

TEST_F(RequestTest, SettingTheActiveSounderAsksForCoverageAndStoresIt)
{
    // No sounders are given, so the coverage request below can come only from setActiveSounder().
    CMXRuntime &oRuntime = makeVessel();
    oRuntime.setActiveSounder(QStringLiteral("MX510_3"));
    EXPECT_EQ(receivedUntilMarker(m_oController, "mark"),
              QList<QByteArray>{
                  "$VTDSX,261,MX510_3,RUNT_PARAM_PU_ANGLE_PORT_RX1,RUNT_PARAM_PU_ANGLE_STARB_RX1"});
    EXPECT_EQ(platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("ActiveSounder"))
                  .toString(),
              QStringLiteral("MX510_3"));
}

TEST_F(RequestTest, CombinedSoundersAnnounceThePair)
{
    CMXRuntime &oRuntime = makeVessel("A:B");
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("CombineSounders"),
                             QStringList{QStringLiteral("A"), QStringLiteral("B")});
    // With a pair in the setting the call returns true and sends "A;B". With the setting cleared
    // it returns false but still sends "empty", so the unit hears that the pair has ended.
    EXPECT_TRUE(oRuntime.sendCombinedSounders());
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("CombineSounders"),
                             QStringList());
    EXPECT_FALSE(oRuntime.sendCombinedSounders());
    EXPECT_EQ(receivedUntilMarker(m_oPu, "mark"),
              (QList<QByteArray>{"$VTDSX,450,V1,464,A,A;B\n\r", "$VTDSX,450,V1,464,A,empty\n\r"}));
}

// The unit answers every station's start. Only the answer to a start this station asked for
// moves its requests (here the ping request) to the started sounder; after another station's
// start they stay with the sounder this station shows.
TEST_F(RequestTest, OnlyAStartThisStationAskedMovesItsRequests)
{
    struct SCase {
        const char *szName;
        QStringList lstPair;
        QString strAsked; // empty: nothing asked
        QList<QByteArray> lstReplies;
        QByteArray baPingSent;
    };
    // A reply names vessel and sounder and then a result, where 0 is success: "V1:B,0" moves the
    // requests to B, "V1:B,3" leaves them at A. One question accepts one answer, so the later
    // reply for A does not move them back. A sounder asked for as MX7100C_40 also matches the
    // answer MX7105_40.
    const QList<SCase> lstCases = {
        {"another station's start", {}, "", {"$VTDSX,450,452,V1:B,0"}, "$VTDSX,450,V1,453,A\n\r"},
        {"this station's start", {}, "B,0", {"$VTDSX,450,452,V1:B,0"}, "$VTDSX,450,V1,453,B\n\r"},
        {"a start that failed",
         {},
         "B,0",
         {"$VTDSX,450,452,V1:B,3,no transducer"},
         "$VTDSX,450,V1,453,A\n\r"},
        {"answered twice",
         {},
         "B,0",
         {"$VTDSX,450,452,V1:B,0", "$VTDSX,450,452,V1:A,0"},
         "$VTDSX,450,V1,453,B\n\r"},
        {"the unit's spelling",
         {},
         "MX7100C_40,0",
         {"$VTDSX,450,452,V1:MX7105_40,0"},
         "$VTDSX,450,V1,453,MX7105_40\n\r"},
        {"a pair's partner answered last",
         {"A", "B"},
         "B,0",
         {"$VTDSX,450,452,V1:B,0", "$VTDSX,450,452,V1:A,0"},
         "$VTDSX,450,V1,453,B\n\r"},
    };
    for (const SCase &oCase : lstCases) {
        SCOPED_TRACE(oCase.szName);
        makeVessel("A:B");
        if (!oCase.lstPair.isEmpty())
            combine(oCase.lstPair);
        // An empty text leaves out the request, so the reply that follows looks like the answer to
        // another station.
        if (!oCase.strAsked.isEmpty())
            m_pRuntime->sendRequestToMxexec(452, oCase.strAsked);
        // The start request itself is drained, which leaves only the ping request to compare.
        receivedUntilMarker(m_oPu, "mark");
        for (const QByteArray &baReply : oCase.lstReplies)
            feed(baReply);
        // Type 453 names the sounder the requests currently belong to, which makes it a probe for
        // the move. Its argument does not appear in the sentence.
        m_pRuntime->sendRequestToMxexec(453, QStringLiteral("host"));
        // A pair's requests go to the partner first; the last one names this station's own.
        const QList<QByteArray> lstSent = receivedUntilMarker(m_oPu, "mark");
        // An empty list would make last() invalid, so the test stops here if nothing was sent.
        ASSERT_FALSE(lstSent.isEmpty());
        EXPECT_EQ(lstSent.last(), oCase.baPingSent);
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("CombineSounders"),
                                 QStringList());
    }
}

TEST_F(RequestTest, StartRequestArmsTheDisplayTimers)
{
    // Both times must be set before makeVessel() creates the runtime. They are short so that
    // several ticks fit into the wait.
    m_oConfig.nStartShotMs = 10;
    m_oConfig.nAliveMs = 20;
    CMXRuntime &oRuntime = makeVessel("A");
    int nConfigures = 0;
    QObject::connect(&oRuntime, &CMXRuntime::configureSonarDisp, [&](uint n) {
        EXPECT_EQ(n, 0u);
        ++nConfigures;
    });
    oRuntime.sendRequestToMxexec(452, QStringLiteral("A"));
    // Three signals are more than a single shot could give, so this also proves that the display
    // is configured repeatedly.
    EXPECT_TRUE(vdsxtest::waitFor([&] { return nConfigures >= 3; }, 3000));
}

TEST_F(RequestTest, ModelAndSerialComeFromTheActiveSounderName)
{
    struct SCase {
        QString strName;
        uint nModel;
        uint nSerial;
        QString strActiveAfter;
    };
    // Model and serial are read from either side of the underscore, with the C and P variants
    // mapped to 7105 and 7101. "M_5" has no digits in its model part and gives 0. "_12" is not
    // taken as a sounder, so the active name stays empty.
    const QList<SCase> lstCases = {
        {"MX7100C_40", 7105, 40, "MX7100C_40"},
        {"MX7100P_7", 7101, 7, "MX7100P_7"},
        {"MX510_3", 510, 3, "MX510_3"},
        {"M_5", 0, 5, "M_5"},
        {"_12", 99, 99, ""},
    };
    for (const SCase &oCase : lstCases) {
        SCOPED_TRACE(oCase.strName.toStdString());
        CMXRuntime &oRuntime = make();
        oRuntime.setActiveSounder(oCase.strName);
        // The starting value 99 makes an untouched output visible: for "_12" both must still be 99
        // after the call.
        uint nModel = 99;
        uint nSerial = 99;
        oRuntime.getSounderModelSerial(nModel, nSerial);
        EXPECT_EQ(nModel, oCase.nModel);
        EXPECT_EQ(nSerial, oCase.nSerial);
        EXPECT_EQ(oRuntime.activeSounder(), oCase.strActiveAfter);
    }
}

TEST_F(RequestTest, RegisteringKeepsExistingEntries)
{
    CMXRuntime &oRuntime = make();
    oRuntime.setCurrentVessel(QStringLiteral("V"));
    // The first name of a list becomes the active sounder, so "A:B" selects A and the later "B:C"
    // selects B, although B was already registered.
    oRuntime.registerEchoSounders(QStringLiteral("A:B"), QStringLiteral("V"));
    EXPECT_EQ(oRuntime.activeSounder(), QStringLiteral("A"));
    oRuntime.registerEchoSounders(QStringLiteral("B:C"), QStringLiteral("V"));
    EXPECT_EQ(oRuntime.activeSounder(), QStringLiteral("B"));
    // Relays from the registration are dropped, so that the list below holds just the two replies.
    // B and C are answered alike, whether registered twice or once.
    m_lstRelays.clear();
    feed("$VTDSX,450,451,V:B");
    feed("$VTDSX,450,451,V:C");
    EXPECT_EQ(m_lstRelays, (QList<QPair<int, QString>>{{451, "B;1;;;"}, {451, "C;1;;;"}}));
}

TEST_F(RequestTest, ClosingSendsTwelveBytesToEachPort)
{
    CMXRuntime &oRuntime = make();
    oRuntime.sendClosing();
    // The same sentence must reach two sockets, the closing port and the controller. Ten
    // characters of text and the two line-end bytes make up the 12.
    EXPECT_EQ(received(m_oClosing, 1), QList<QByteArray>{QByteArray("$VTDSX,24,\n\r")});
    EXPECT_EQ(received(m_oController, 1), QList<QByteArray>{QByteArray("$VTDSX,24,\n\r")});
    EXPECT_EQ(QByteArray("$VTDSX,24,\n\r").size(), 12);
}

// Text that would end the sentence, mark a checksum, start another sentence or add fields to
// a one-field request never reaches the processing unit, whoever asks.
TEST_F(RequestTest, TextThatWouldBreakTheSentenceIsNotSent)
{
    struct SCase {
        const char *szName;
        int nType;
        QString strArg;
        QList<QByteArray> lstSent;
    };
    // Type 457 takes one to four digits: "0012" passes with its zeros kept, while "12345", "12a"
    // and an empty text are refused. Types with one field refuse a comma, but 452 and 463 carry
    // several fields and keep theirs. Refused text is dropped whole and not shortened to its valid
    // part.
    const QList<SCase> lstCases = {
        {"line number", 457, "0012", {"$VTDSX,450,V1,457,A,0012\n\r"}},
        {"line number with a second sentence", 457, "12,ABORT*00$VTDSX,452,X", {}},
        {"line number with a comma", 457, "1,2", {}},
        {"line number with letters", 457, "12a", {}},
        {"line number too long", 457, "12345", {}},
        {"empty line number", 457, "", {}},
        {"survey with a comma", 461, "S1,S2", {}},
        {"file with a line end", 1473, "a.pu\n\r$VTDSX,452,X", {}},
        {"serial with a checksum mark", 476, "7100,1*00", {}},
        {"start with two fields", 452, "A,0", {"$VTDSX,450,V1,452,A,0\n\r"}},
        {"answer with its fields",
         463,
         "ID=4,OK=1,Checked=0",
         {"$VTDSX,450,V1,463,ID=4,OK=1,Checked=0\n\r"}},
    };
    for (const SCase &oCase : lstCases) {
        SCOPED_TRACE(oCase.szName);
        // Sounder A is active in every case, so an empty result comes from the text and not from a
        // missing sounder.
        makeVessel("A");
        m_pRuntime->sendRequestToMxexec(oCase.nType, oCase.strArg);
        EXPECT_EQ(receivedUntilMarker(m_oPu, "mark"), oCase.lstSent);
    }
}

} // namespace
