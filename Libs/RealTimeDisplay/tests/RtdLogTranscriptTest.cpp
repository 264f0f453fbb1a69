// Pins every line the buffers write (their own logger, the log4cplus loggers and Qt's debug
// output) for the builder's table of typical and damaged datagrams, stored into every buffer
// with every debug output on. A change of any log text or refusal shows here; set
// VDSX_RTD_TRANSCRIPT to a file name to write the transcript and compare two builds.
// The scope and sound-velocity records' sequential counts are process-wide and never reset,
// so the pinned transcript is the one of a process that stored no such datagram before: the
// case runs in a process of its own however the program is run.
#include "FreshProcess.h"
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdHeightBuffer.h"
#include "RealTimeDisplay/RtdInstallParamBuffer.h"
#include "RealTimeDisplay/RtdPositionBuffer.h"
#include "RealTimeDisplay/RtdRuntimeParamBuffer.h"
#include "RealTimeDisplay/RtdSVPBuffer.h"
#include "RealTimeDisplay/RtdScopeBuffer.h"
#include "RealTimeDisplay/RtdSingleDepthBuffer.h"
#include "RealTimeDisplay/RtdSonarImageBuffer.h"
#include "RealTimeDisplay/RtdStaveDoubleBuffer.h"
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"
#include "RtdCapturingLogger.h"
#include "RtdDgmBuilder.h"
#include "RtdTestUtil.h"
#include "TestLocale.h"

#include <QtGlobal>
#include <gtest/gtest.h>
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>
#include <log4cplus/spi/loggingevent.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace rtdtest;

namespace {

// One string takes the output of all three channels, because their relative order is part of what
// is pinned. It is global so that the plain function Qt calls can reach it.
std::string g_strTranscript;

// Keeps each message on one transcript line. Backslashes are doubled too, so that a message with a
// real line break and one with a backslash followed by n stay different.
std::string escaped(const std::string &s)
{
    std::string r;
    for (char c : s) {
        if (c == '\n')
            r += "\\n";
        else if (c == '\\')
            r += "\\\\";
        else
            r += c;
    }
    return r;
}

class CTranscriptAppender : public log4cplus::Appender
{
public:
    // log4cplus wants destructorImpl called from the most derived destructor, because it calls
    // close, which is virtual and no longer reaches this class once the base destructor runs.
    ~CTranscriptAppender() override { destructorImpl(); }
    void close() override {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent &e) override
    {
        g_strTranscript += "log4cplus " + std::string(e.getLoggerName()) + " "
                           + std::string(log4cplus::getLogLevelManager().toString(e.getLogLevel()))
                           + ": " + escaped(e.getMessage()) + "\n";
    }
};

// Only the text is recorded; the message type and the source position are dropped.
void onQtMessage(QtMsgType, const QMessageLogContext &, const QString &strText)
{
    g_strTranscript += "qt: " + escaped(strText.toStdString()) + "\n";
}

// What the transcript does with one buffer, whatever its kind.
struct SSubject {
    std::string strName;
    // Returns the buffer's answer: true leaves the datagram with the caller, who then has to
    // release it.
    std::function<bool(void *, long)> fStore;
    std::function<void()> fDump;
    std::function<void(bool)> fSetCheck; // null: no integrity switch
};

// The lambdas hold the shared pointer by value, so the buffer lives as long as its subject and
// needs no other owner.
template <typename B>
SSubject subject(const std::string &strName, std::shared_ptr<B> p)
{
    return {strName, [p](void *d, long n) { return p->store(d, n); }, [p] { p->dump(); },
            [p](bool b) { p->setCheckDgm(b); }};
}

// A double buffer is dumped as half A and then half B, and the null switch makes the test skip the
// checked pass.
template <typename B>
SSubject doubleSubject(const std::string &strName, std::shared_ptr<B> p)
{
    return {strName, [p](void *d, long n) { return p->store(d, n); },
            [p] {
                p->dump(B::eBufferA);
                p->dump(B::eBufferB);
            },
            nullptr};
}

// The order of this list is the order of the transcript, so adding, moving or renaming a subject
// changes the pinned hash even if no log text changed.
std::vector<SSubject> subjects(gcn::ILogger *poLog)
{
    const int f = 0x1F17; // logData, both dumps, refusals, the attitude range dumps
    std::vector<SSubject> a;
    for (int bNdf : {1, 0}) {
        const std::string s = bNdf ? " tagged" : " legacy";
        a.push_back(subject("attitude" + s, std::make_shared<CRtdAttitudeBuffer>(3, "PD0_ATT_BUF",
                                                                                 poLog, f, bNdf)));
        // The variable is set only while the depth buffer is built, so it works only if it is read
        // during construction. Unsetting it afterwards keeps it from the buffers that follow.
        qputenv("NPD_DEPTHBUF_LOG", "1");
        a.push_back(subject("depth" + s,
                            std::make_shared<CRtdDepthBuffer>(3, "PD0_DPT_BUF", poLog, f, bNdf)));
        qunsetenv("NPD_DEPTHBUF_LOG");
        a.push_back(subject("install" + s, std::make_shared<CRtdInstallParamBuffer>(
                                               3, "PD0_IP__BUF", poLog, f, bNdf)));
        a.push_back(
            subject("svp" + s, std::make_shared<CRtdSVPBuffer>(3, "PD0_SVP_BUF", poLog, f, bNdf)));
    }
    a.push_back(subject("height", std::make_shared<CRtdHeightBuffer>(3, "PD0_HGT_BUF", poLog, f)));
    a.push_back(
        subject("position", std::make_shared<CRtdPositionBuffer>(3, "PD0_POS_BUF", poLog, f)));
    a.push_back(
        subject("runtime", std::make_shared<CRtdRuntimeParamBuffer>(3, "PD0_RTP_BUF", poLog, f)));
    a.push_back(
        subject("ping info", std::make_shared<CRtdPingInfoBuffer>(3, "PD0_PIN_BUF", poLog, f)));
    a.push_back(subject("scope", std::make_shared<CRtdScopeBuffer>(2, "PD0_SCP_BUF", poLog, f)));
    a.push_back(subject("single depth",
                        std::make_shared<CRtdSingleDepthBuffer>(3, "PD0_SBD_BUF", poLog, f)));
    a.push_back(
        subject("sonar image", std::make_shared<CRtdSonarImageBuffer>(3, "SID0_BUF", poLog, f)));
    a.push_back(doubleSubject(
        "stave", std::make_shared<CRtdStaveDoubleBuffer>(3, "PD0_STV_BUF", poLog, unsigned(f))));
    a.push_back(doubleSubject("water column", std::make_shared<CRtdWaterColDoubleBuffer>(
                                                  3, "PD0_WCL_BUF", poLog, unsigned(f))));
    return a;
}

// Gives the part of a name before its first slash. Without a slash, find returns npos and the
// whole name is the kind.
std::string kindOf(const std::string &strName) { return strName.substr(0, strName.find('/')); }

// Moves the captured lines into the transcript and empties the logger, so the next flush does not
// repeat them.
void flushLogger(CRtdCapturingLogger &oLog)
{
    for (const std::string &s : oLog.lines())
        g_strTranscript += "log: " + escaped(s) + "\n";
    oLog.clear();
}

// Each byte is mixed in by XOR and then a multiplication modulo 2^64. Reading the characters as
// unsigned keeps bytes above 127 from being sign-extended, which would make the hash depend on the
// platform's char.
uint64_t fnv1a(const std::string &s)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

} // namespace

TEST(RtdLogTranscript, EveryLineOfTheTableIsAsPinned)
{
    // The buffers' sequence counts are the process's, counted from its first record.
    vdsxtest::runInFreshProcess([] {
        // The dumps print floats; the transcript is the one of the C locale.
        vdsxtest::CScopedNumericLocale oLocale("C");
        g_strTranscript.clear();
        log4cplus::Logger oRoot = log4cplus::Logger::getRoot();
        const log4cplus::LogLevel nRootLevel = oRoot.getLogLevel();
        // Loggers without a level of their own inherit the root's, so TRACE lets their lowest
        // messages through to the appender.
        oRoot.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
        log4cplus::SharedAppenderPtr pAppender(new CTranscriptAppender);
        oRoot.addAppender(pAppender);
        const QtMessageHandler pfnPrevious = qInstallMessageHandler(onQtMessage);

        CRtdCapturingLogger oLog;
        const std::vector<SNamedDgm> aDgms = typicalAndDamagedDgms();
        // The temporary vector lives until the loop ends, so the buffers are destroyed while the
        // logger, the appender and the Qt handler are still in place.
        for (SSubject &s : subjects(&oLog)) {
            // Both passes use the same buffer without clearing it, so the checked pass starts with
            // the records the unchecked one left.
            for (bool bCheck : {false, true}) {
                if (bCheck && !s.fSetCheck)
                    continue;
                if (s.fSetCheck)
                    s.fSetCheck(bCheck);
                for (size_t i = 0; i < aDgms.size(); ++i) {
                    const SNamedDgm &d = aDgms[i];
                    g_strTranscript += "### " + s.strName + (bCheck ? " checked " : " ") + d.strName
                                       + " (" + std::to_string(d.aBytes.size()) + " bytes)\n";
                    // Each store gets its own pool copy, because the buffer may keep it. It is
                    // released here only when the buffer hands it back.
                    void *p = poolCopy(d.aBytes);
                    const bool bCallerOwns = s.fStore(p, long(d.aBytes.size()));
                    if (bCallerOwns)
                        CRtdDatagramPool::release(p);
                    // log4cplus and Qt lines were appended during the store and stand before this
                    // line; the lines of the buffers' own logger follow it with the flush.
                    g_strTranscript
                        += std::string("store: ") + (bCallerOwns ? "true" : "false") + "\n";
                    flushLogger(oLog);
                    // Dumps after the last datagram of each kind: for a/1, a/2, b/1 that is after
                    // a/2 and after b/1. The test for the end of the table comes first, as it
                    // guards the access to the next entry.
                    if (i + 1 == aDgms.size()
                        || kindOf(aDgms[i + 1].strName) != kindOf(d.strName)) {
                        g_strTranscript += "### dump\n";
                        s.fDump();
                        flushLogger(oLog);
                    }
                }
            }
        }

        qInstallMessageHandler(pfnPrevious);
        oRoot.removeAppender(pAppender);
        oRoot.setLogLevel(nRootLevel);

        // Written before the comparison, so a failing run leaves its transcript too. Binary mode
        // keeps the file's bytes the same as the hashed ones.
        if (const char *szFile = std::getenv("VDSX_RTD_TRANSCRIPT"))
            std::ofstream(szFile, std::ios::binary) << g_strTranscript;
        // The hash of the whole transcript. After an intended change of log text it has to be
        // replaced by the new value.
        const uint64_t nExpected = 1700218354621730241ull;
        EXPECT_EQ(fnv1a(g_strTranscript), nExpected)
            << "the buffers' log lines changed; write both transcripts with VDSX_RTD_TRANSCRIPT "
               "and "
               "compare them ("
            << g_strTranscript.size() << " bytes)";
    });
}
