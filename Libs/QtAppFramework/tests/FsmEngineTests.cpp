/*
 * Drives a table-based state machine with signals on the calling thread and checks its states,
 * jobs and log lines. CEngineFsm supplies static tables whose job pointers are filled in when the
 * first machine is constructed, and its jobs note what ran and in which state. Each test calls
 * setup with a table, a name, an initial state, signal names, a logger and a trace mask, then
 * sends signals through run. The last test uses its own tables with faults in them and expects an
 * error line for each refusal.
 */
#include "CaptureLogger.h"
#include "QtAppFramework/AppFsm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Cuts or fills to exactly nWidth characters, as the trace columns do: at width 12
// "TwentyCharacterName!" becomes "TwentyCharac", and at 17 "SIG_GO" gets 11 spaces.
std::string pad(const std::string &strText, size_t nWidth)
{
    std::string strCut = strText.substr(0, nWidth);
    return strCut + std::string(nWidth - strCut.size(), ' ');
}

// A machine driven synchronously through processSignal: its jobs record what ran.
class CEngineFsm : public CAppFsm
{
public:
    // States count from 1, so state n is row n - 1 of s_aTable.
    enum { Idle = 1, Active, Empty };
    CEngineFsm() { buildTables(); }

    void jobA(CFsmSignal *poSignal) { record("A", poSignal); }
    void jobB(CFsmSignal *poSignal) { record("B", poSignal); }
    void jobDefault(CFsmSignal *poSignal) { record("D", poSignal); }

    std::vector<std::string> m_aRan;
    static SFsmStateDef s_aTable[3];
    // The first record of a block is its head: its id is the number of records after it, and its
    // state and job are the default for unmatched signals. The head of s_aIdle says 4, hence 5
    // elements. A wrong count would hide records or read past the array.
    static SFsmTransition s_aIdle[5], s_aActive[2], s_aEmpty[1];
    static const SFsmSignalName s_aNames[3];

private:
    void record(const char *szJob, CFsmSignal *poSignal)
    {
        // While a job runs, the machine must report the signal it is handling.
        EXPECT_EQ(getCurrentSignal(), poSignal);
        // Writes job, signal id and state, as in "A:10@1". The state is the one being left,
        // because the job runs before the change.
        m_aRan.push_back(std::string(szJob) + ":" + std::to_string(poSignal->getId()) + "@"
                         + std::to_string(getCurrentState()));
    }
    static void buildTables()
    {
        static auto &s_oFactory = CAppFunctorFactory<CEngineFsm>::shared();
        // The tables are static and shared by all machines, so filling them once is enough.
        static bool s_bBuilt = false;
        if (s_bBuilt)
            return;
        s_bBuilt = true;
        CFsmFunctor *poA = s_oFactory.getFunctor(&CEngineFsm::jobA);
        CFsmFunctor *poB = s_oFactory.getFunctor(&CEngineFsm::jobB);
        CFsmFunctor *poD = s_oFactory.getFunctor(&CEngineFsm::jobDefault);
        // Asking again for the same method gives the same functor, and a null method gives null.
        EXPECT_EQ(s_oFactory.getFunctor(&CEngineFsm::jobA), poA);
        EXPECT_EQ(s_oFactory.getFunctor(nullptr), nullptr);
        // Index 3, the record for signal 11, is skipped and keeps its null job, which a test below
        // relies on.
        s_aIdle[0].poJob = poD;
        s_aIdle[1].poJob = poA;
        s_aIdle[2].poJob = poB;
        s_aIdle[4].poJob = poB;
        s_aActive[0].poJob = poD;
        s_aActive[1].poJob = poA;
        s_aEmpty[0].poJob = poD;
    }
};

// Idle: 10 twice (the first decides), 11 with no job, 13 back to Idle; anything else stays.
SFsmTransition CEngineFsm::s_aIdle[5] = {{4, Idle, nullptr},
                                         {10, Active, nullptr},
                                         {10, Empty, nullptr},
                                         {11, Active, nullptr},
                                         {13, Idle, nullptr}};
SFsmTransition CEngineFsm::s_aActive[2] = {{1, Active, nullptr}, {12, Empty, nullptr}};
SFsmTransition CEngineFsm::s_aEmpty[1] = {{0, Idle, nullptr}};
SFsmStateDef CEngineFsm::s_aTable[3]
    = {{s_aIdle, "IDLE"}, {s_aActive, "ACTIVE"}, {s_aEmpty, "EMPTY"}};
// The entry with a null name ends the list. A signal that is not in it is traced by its number.
const SFsmSignalName CEngineFsm::s_aNames[3] = {{10, "SIG_GO"}, {12, "SIG_EMPTY"}, {0, nullptr}};

bool run(CEngineFsm &oFsm, int nId)
{
    // The signal can live on the stack because processSignal is done with it on return.
    CAppSignal oSignal(nId);
    return oFsm.processSignal(&oSignal);
}

} // namespace

TEST(FsmEngine, TablesDecideTransitionsAndJobs)
{
    CEngineFsm oFsm;
    oFsm.setup(CEngineFsm::s_aTable, "engine", CEngineFsm::Idle, CEngineFsm::s_aNames, nullptr, 0);
    // bChanged tells whether the state number changed, not whether a job ran: 99 and 13 both run a
    // job and still give false.
    struct {
        int nId;
        bool bChanged;
        int nState;
    } const aSteps[] = {
        {99, false, CEngineFsm::Idle},  // default job, default state (same): false
        {13, false, CEngineFsm::Idle},  // matched record to the same state
        {10, true, CEngineFsm::Active}, // first of two records with id 10
        {10, false, CEngineFsm::Active}, {12, true, CEngineFsm::Empty},
        {10, true, CEngineFsm::Idle},   // a block with count 0: default for everything
        {11, true, CEngineFsm::Active}, // null job, state still changes
    };
    for (const auto &oStep : aSteps) {
        EXPECT_EQ(run(oFsm, oStep.nId), oStep.bChanged) << oStep.nId;
        EXPECT_EQ(oFsm.getCurrentState(), oStep.nState) << oStep.nId;
    }
    // Seven signals leave six entries, as 11 has no job to record.
    EXPECT_EQ(oFsm.m_aRan, std::vector<std::string>(
                               {"D:99@1", "B:13@1", "A:10@1", "D:10@2", "A:12@2", "D:10@3"}));
    EXPECT_EQ(oFsm.getCurrentSignal(), nullptr);
}

TEST(FsmEngine, TraceLinesFollowTheirFormats)
{
    CCaptureLogger oLogger;
    CEngineFsm oFsm;
    const std::string strLongName = "TwentyCharacterName!";
    oFsm.setup(CEngineFsm::s_aTable, strLongName.c_str(), CEngineFsm::Idle, CEngineFsm::s_aNames,
               &oLogger, 0x03);
    run(oFsm, 99);
    run(oFsm, 10);
    const std::string strHead = "\n\n*F: " + pad(strLongName, 12) + " ";
    // "ASt" marks a transition taken from the default record, "Sta" one from a matching record.
    // Signal 99 has no name and appears as a number.
    EXPECT_EQ(oLogger.lines(),
              std::vector<std::string>({strHead + "S: " + pad("99", 17) + " ASt: " + pad("IDLE", 15)
                                            + " --> " + pad("IDLE", 15),
                                        strHead + "S: " + pad("SIG_GO", 17) + " Sta: "
                                            + pad("IDLE", 15) + " --> " + pad("ACTIVE", 15)}));

    // Job lines only: the transition line keeps just the name part.
    oLogger.clear();
    // A second setup puts the machine back in Idle, so signal 10 matches again.
    oFsm.setup(CEngineFsm::s_aTable, "PD0_FSM", CEngineFsm::Idle, nullptr, &oLogger,
               CFsm::TraceJob);
    run(oFsm, 10);
    oFsm.traceJob("InitJob %d", 1);
    oFsm.traceData("not traced");
    const std::string strIndent = "\n*F: " + pad("PD0_FSM", 12) + std::string(22, ' ');
    EXPECT_EQ(oLogger.lines(), std::vector<std::string>({"\n\n*F: " + pad("PD0_FSM", 12) + " ",
                                                         strIndent + "Job: InitJob 1"}));

    oLogger.clear();
    oFsm.setup(CEngineFsm::s_aTable, "PD0_FSM", CEngineFsm::Idle, CEngineFsm::s_aNames, &oLogger,
               CFsm::TraceData | CFsm::TraceTimer);
    oFsm.traceData("%s", std::string(3000, 'x').c_str());
    CFsmTimeSignal oTimer(CFsmSignal::PendingTimer, 12, 250, nullptr, 0);
    oFsm.traceTimer(&oTimer, "%s", "");
    const std::vector<std::string> aLines = oLogger.lines();
    ASSERT_EQ(aLines.size(), 2u);
    // A line is cut at 1999 characters including its prefix: 39 for the indent and 5 for "Dat: "
    // leave room for 1955 of the 3000.
    EXPECT_EQ(aLines[0].size(), 1999u);
    EXPECT_EQ(aLines[0].substr(0, strIndent.size() + 8), strIndent + "Dat: xxx");
    EXPECT_EQ(aLines[1], strIndent + "Tm+: " + pad("SIG_EMPTY", 17) + "   Delay: 250");
}

TEST(FsmEngine, FaultyTablesAreRefusedAndTheMachineStays)
{
    // Signal 20 leads to a state without a row, and the head has no job for unmatched signals.
    static SFsmTransition s_aFirst[] = {{1, 1, nullptr}, {20, 7, nullptr}};
    static SFsmTransition s_aSecond[] = {{0, 1, nullptr}};
    static SFsmStateDef s_aTable[] = {{s_aFirst, "FIRST"}, {s_aSecond, "SECOND"}};
    CCaptureLogger oLogger;
    CEngineFsm oFsm;
    oFsm.setup(s_aTable, "faulty", 1, nullptr, &oLogger, 0);
    EXPECT_FALSE(run(oFsm, 20)); // next state 7 of a two-row table
    EXPECT_EQ(oFsm.getCurrentState(), 1);
    // A missing job is an error only in the default record; in a matching record, as for signal 11
    // above, it is allowed.
    EXPECT_FALSE(run(oFsm, 21)); // no default job
    EXPECT_EQ(oFsm.getCurrentState(), 1);
    // Setup itself reports nothing about the bad initial state; the first signal is what fails.
    oFsm.setup(s_aTable, "faulty", 5, nullptr, &oLogger, 0);
    EXPECT_FALSE(run(oFsm, 1)); // initial state outside the table
    // Each refusal logs one line of type 4, even though the trace mask is 0.
    EXPECT_EQ(oLogger.types(), std::vector<unsigned>({4, 4, 4}));
    const std::vector<std::string> aLines = oLogger.lines();
    EXPECT_NE(aLines[0].find("next state 7"), std::string::npos) << aLines[0];
    EXPECT_NE(aLines[1].find("no default job"), std::string::npos) << aLines[1];
}
