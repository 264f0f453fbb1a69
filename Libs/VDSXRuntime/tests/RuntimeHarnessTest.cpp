/*
 * Runs a CMXRuntime in a thread of its own through CRuntimeHarness and checks, from the test's
 * thread, that datagrams, calls, warnings and the helm server work across that boundary. A test
 * changes m_oConfig first, builds the harness, sends or calls, waits for a relay count and only
 * then reads the recorded relays and events. The instance test needs no harness and looks at
 * creation from two threads. With VDSX_TSAN defined, two more cases run in child processes and
 * show which hand-overs through call() the thread checker accepts and which it reports.
 */
#include "RuntimeHarness.h"
#include "RuntimeTestFixture.h"

#include "Platform/GuiIni.h"

#include <QThread>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

class HarnessTest : public RuntimeFixture
{
protected:
    // The socket lives for one datagram and nothing confirms delivery, so callers wait for the
    // relay the datagram causes.
    static void sendTo(quint16 nPort, const QByteArray &baData)
    {
        QUdpSocket oSocket;
        oSocket.writeDatagram(baData, QHostAddress(QHostAddress::LocalHost), nPort);
    }
};

TEST_F(HarnessTest, DatagramsAreHandledAndRelayedInTheRuntimeThread)
{
    CRuntimeHarness oHarness(CMXRuntime::ModeRemoteOperator, m_oConfig, m_oFakes.services());
    const quint16 nPort = oHarness.runtime()->ctrlPort();
    ASSERT_NE(nPort, 0);
    sendTo(nPort, "$VTDSX,19");
    sendTo(nPort, "$ACTVESS,Alpha");
    ASSERT_TRUE(oHarness.waitForRelayCount(2));
    // A bare number is relayed as its code with empty text. The $ACTVESS sentence goes out whole
    // under code 499, with "\n\r" added although it was sent without a line end.
    EXPECT_EQ(oHarness.relays(),
              (QList<QPair<int, QString>>{{19, ""}, {499, "$ACTVESS,Alpha\n\r"}}));
    for (const SRuntimeEvent &oEvent : oHarness.events())
        EXPECT_EQ(oEvent.pThread, oHarness.runtimeThread());
    EXPECT_TRUE(oHarness.stop(3000));
    // The harness gives out no runtime after stop(), so a pointer fetched earlier must not be used
    // past this point.
    EXPECT_EQ(oHarness.runtime(), nullptr);
}

TEST_F(HarnessTest, CallsFromTheGuiThreadRunInTheRuntimeThreadInOrder)
{
    CRuntimeHarness oHarness(CMXRuntime::ModeNone, m_oConfig, m_oFakes.services());
    CMXRuntime *pRuntime = oHarness.runtime();
    // Setters and requests alternate so that the order shows in the output: the two 453 requests
    // must carry A and then B. If a setter overtook a queued request, both would carry B.
    pRuntime->setCurrentVessel(QStringLiteral("V1"));
    pRuntime->sendRequestToMxexec(455, QString());
    pRuntime->setActiveSounder(QStringLiteral("A"));
    pRuntime->sendRequestToMxexec(453, QString());
    pRuntime->setActiveSounder(QStringLiteral("B"));
    pRuntime->sendRequestToMxexec(453, QString());
    const QList<QByteArray> lstExpected
        = {"$VTDSX,450,V1,455\n\r", "$VTDSX,450,V1,453,A\n\r", "$VTDSX,450,V1,453,B\n\r"};
    EXPECT_EQ(received(m_oPu, 3), lstExpected);
    // Read after the third datagram has arrived, by which time the setters queued before it have
    // run.
    EXPECT_EQ(pRuntime->currentVessel(), QStringLiteral("V1"));
    EXPECT_EQ(pRuntime->activeSounder(), QStringLiteral("B"));
    ASSERT_TRUE(oHarness.waitForRelayCount(1));
    EXPECT_EQ(oHarness.events().at(0).pThread, oHarness.runtimeThread());
    EXPECT_TRUE(oHarness.stop());
}

TEST_F(HarnessTest, SetupPauseHoldsOnlyTheRuntimeThread)
{
    m_oConfig.fnSetupPause = nullptr;
    m_oConfig.nSetupPauseMs = 50;
    CRuntimeHarness oHarness(CMXRuntime::ModeRemoteOperator, m_oConfig, m_oFakes.services());
    const quint16 nPort = oHarness.runtime()->ctrlPort();
    // The same sentence goes out twice without waiting, so the second can arrive during the pause
    // of the first; each must still give its own relay.
    sendTo(nPort, "$GUICONF,default,,,,0,0,,-5,-7,-7,0000,30,,");
    sendTo(nPort, "$GUICONF,default,,,,0,0,,-5,-7,-7,0000,30,,");
    ASSERT_TRUE(oHarness.waitForRelayCount(2));
    EXPECT_EQ(oHarness.relays(), (QList<QPair<int, QString>>{{450, ";"}, {450, ";"}}));
    EXPECT_TRUE(oHarness.stop());
}

TEST_F(HarnessTest, OneNoticeWhenThePortIsTakenAndControlStillWorks)
{
    QUdpSocket oTaken;
    // Port 0 lets the system choose a free port, and the socket holds it until the test ends, so
    // the runtime finds its depth port taken.
    ASSERT_TRUE(oTaken.bind(QHostAddress(QHostAddress::LocalHost), 0));
    m_oConfig.nDepthPort = oTaken.localPort();
    CRuntimeHarness oHarness(CMXRuntime::ModeVessel, m_oConfig, m_oFakes.services());
    ASSERT_TRUE(
        vdsxtest::waitFor([&] { return m_oFakes.pLog->count(QStringLiteral("warning")) >= 1; }));
    const auto lstWarnings = m_oFakes.pLog->callsOf(QStringLiteral("warning"));
    ASSERT_EQ(lstWarnings.size(), 1);
    EXPECT_EQ(lstWarnings[0].lstArgs.at(0), QStringLiteral("Error opening socket"));
    // The space after %1 ends the number: a text about port 50001 does not pass for port 5000.
    EXPECT_TRUE(lstWarnings[0].lstArgs.at(1).startsWith(
        QStringLiteral("Failed to open RT Depth socket %1 ").arg(oTaken.localPort())));
    // The warning has to reach the test's thread, although the runtime lives in another.
    EXPECT_EQ(lstWarnings[0].pThread, QThread::currentThread());
    sendTo(oHarness.runtime()->ctrlPort(), "$VTDSX,33");
    EXPECT_TRUE(oHarness.waitForRelayCount(1));
    EXPECT_TRUE(oHarness.stop());
}

TEST_F(HarnessTest, VesselModeRunsTheHelmServerAndStopsIt)
{
    m_oConfig.bHelmServer = true;
    m_oConfig.nHelmTcpPort = 0;
    CRuntimeHarness oHarness(CMXRuntime::ModeVessel, m_oConfig, m_oFakes.services());
    EXPECT_TRUE(vdsxtest::waitFor([&] { return oHarness.runtime()->helmServerPort() != 0; }));
    EXPECT_TRUE(oHarness.stop(3000));
}

TEST(RuntimeInstanceTest, CreatedOnceInTheApplicationThread)
{
    SRuntimeConfig oConfig;
    oConfig.bHelmServer = false;
    CMXRuntime::setInstanceDefaults(oConfig, SRuntimeServices());
    // A marker that is never dereferenced: the null checked below can then only have come from
    // instance().
    CMXRuntime *pFromWorker = reinterpret_cast<CMXRuntime *>(1);
    std::thread([&] { pFromWorker = CMXRuntime::instance(0); }).join();
    EXPECT_EQ(pFromWorker, nullptr);
    CMXRuntime *pRuntime = CMXRuntime::instance(CMXRuntime::ModeNone);
    ASSERT_NE(pRuntime, nullptr);
    // The mode counts only when the instance is created; a later call with another mode returns
    // the same object, still in ModeNone.
    EXPECT_EQ(CMXRuntime::instance(CMXRuntime::ModeHelmDisplay), pRuntime);
    EXPECT_EQ(pRuntime->mode(), CMXRuntime::ModeNone);
    EXPECT_EQ(pRuntime->shipPort(), 0);
    std::thread([&] { pFromWorker = CMXRuntime::instance(0); }).join();
    EXPECT_EQ(pFromWorker, pRuntime);
    delete pRuntime;
}

#ifdef VDSX_TSAN
// Only with ThreadSanitizer: call() marks its own hand-over for the checker and nothing more.
// Each case runs in a child (a death test) that ends at the first report, with the caller's
// checker options (suppressions) kept.
struct SPayload {
    int nValue = 0;
};

// Kept out of line so that the function has its own frame in the checker's report, where the
// racing case looks for its name.
__attribute__((noinline)) void plantedWriteInTheRuntimeThread(SPayload &oPayload)
{
    oPayload.nValue = 1;
}

__attribute__((noinline)) void plantedWriteInAnotherThread(SPayload &oPayload)
{
    oPayload.nValue = 2;
}

class HarnessRaceTest : public HarnessTest
{
protected:
    void SetUp() override
    {
        HarnessTest::SetUp();
        // This style starts the test program afresh for the child, so the checker reads the
        // TSAN_OPTIONS set below as the child starts.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const char *pszOptions = std::getenv("TSAN_OPTIONS");
        m_bHadOptions = pszOptions != nullptr;
        // Copied before setenv(), which may invalidate the pointer getenv() returned.
        m_strOptions = pszOptions ? pszOptions : "";
        ::setenv("TSAN_OPTIONS", (m_strOptions + " halt_on_error=1 exitcode=66").c_str(), 1);
    }
    void TearDown() override
    {
        // An unset variable and an empty one are kept apart, so later tests find the environment
        // as it was.
        if (m_bHadOptions)
            ::setenv("TSAN_OPTIONS", m_strOptions.c_str(), 1);
        else
            ::unsetenv("TSAN_OPTIONS");
        HarnessTest::TearDown();
    }

private:
    bool m_bHadOptions = false;
    std::string m_strOptions;
};

TEST_F(HarnessRaceTest, PayloadHandedOverBothWaysIsNotReported)
{
    // The child exits with 0 only if the runtime thread saw 5 and the caller then saw 1; a report
    // would end it with 66 instead.
    EXPECT_EXIT(
        {
            CRuntimeHarness oHarness(CMXRuntime::ModeNone, m_oConfig, m_oFakes.services());
            SPayload oPayload;
            oPayload.nValue = 5;
            int nSeen = 0;
            oHarness.call([&](CMXRuntime &) {
                nSeen = oPayload.nValue;
                plantedWriteInTheRuntimeThread(oPayload);
            });
            const bool bSeen = nSeen == 5 && oPayload.nValue == 1;
            oHarness.stop();
            std::exit(bSeen ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(HarnessRaceTest, PayloadRacedByAThirdThreadIsReported)
{
    // The other thread starts before call() and is joined after it, so nothing orders the two
    // writes. The report may name either function, hence the alternatives in the pattern; exit
    // code 0 would mean that no race was found.
    EXPECT_EXIT(
        {
            CRuntimeHarness oHarness(CMXRuntime::ModeNone, m_oConfig, m_oFakes.services());
            SPayload oPayload;
            // Neither write is ordered before the other, whichever runs first.
            std::thread oOther([&] { plantedWriteInAnotherThread(oPayload); });
            oHarness.call([&](CMXRuntime &) { plantedWriteInTheRuntimeThread(oPayload); });
            oOther.join();
            oHarness.stop();
            std::exit(0);
        },
        ::testing::ExitedWithCode(66),
        "ThreadSanitizer: data race.*plantedWriteIn(TheRuntime|Another)Thread");
}
#endif

} // namespace
