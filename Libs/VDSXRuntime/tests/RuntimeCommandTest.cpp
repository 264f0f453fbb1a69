#include "RuntimeLogCapture.h"
#include "RuntimeTestFixture.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include "Platform/ConfigFolder.h"

#include <QCoreApplication>
#include <QDir>

#include <log4cplus/logger.h>

#include <sys/stat.h>

#include <atomic>

namespace {

// Command sentences with a helm-grid drive token the test sets.
class CommandTest : public RuntimeFixture
{
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        QDir().mkpath(platform::getProgramDataDir() + QStringLiteral("plans"));
        QFile::remove(projectionCopy());
        QFile::remove(remotePlan());
    }
    CMXRuntime &makeWithToken(const QString &strDrive, int nMode = CMXRuntime::ModeHelmDisplay)
    {
        SRuntimeServices oServices = m_oFakes.services();
        oServices.fnTokenText = [strDrive](const QString &strName) {
            return strName == QLatin1String("HELM_GRID_PATH") ? strDrive : QString();
        };
        m_oConfig.fnNowMs = [this] { return m_nNow.load(); };
        m_pRuntime = std::make_unique<CMXRuntime>(nMode, m_oConfig, oServices);
        return *m_pRuntime;
    }
    static QString projectionCopy()
    {
        return platform::getProgramDataDir() + QStringLiteral("tmpProj.txt");
    }
    void TearDown() override
    {
        if (m_oAppender)
            m_oLogger.removeAppender(m_oAppender);
    }
    // What the runtime logs from here on, until the test ends.
    const runtimetest::CRuntimeLog *captureLog()
    {
        auto *poLog = new runtimetest::CRuntimeLog;
        m_oAppender = log4cplus::SharedAppenderPtr(poLog);
        m_oLogger.addAppender(m_oAppender);
        return poLog;
    }
    // A write through the checked save puts a new file in the copy's place.
    static ino_t copyInode()
    {
        struct stat oStat {};
        return ::stat(projectionCopy().toLocal8Bit().constData(), &oStat) == 0 ? oStat.st_ino
                                                                               : ino_t(0);
    }
    // Helm projections are tried a second apart at most.
    std::atomic<qint64> m_nNow{1000000};
    log4cplus::Logger m_oLogger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CMXRuntime"));
    log4cplus::SharedAppenderPtr m_oAppender;
    static QString remotePlan()
    {
        return platform::getProgramDataDir() + QStringLiteral("plans/_remote.asciiplan");
    }
    static QByteArray contentOf(const QString &strPath)
    {
        QFile oFile(strPath);
        return oFile.open(QIODevice::ReadOnly) ? oFile.readAll() : QByteArray("<missing>");
    }
    // The calls of one name, after the ones posted to the application's thread have run.
    QList<QStringList> argsOf(const char *szName, int nExpected)
    {
        vdsxtest::waitFor(
            [&] { return m_oFakes.pLog->count(QString::fromLatin1(szName)) >= nExpected; },
            nExpected > 0 ? 3000 : 50);
        QList<QStringList> lstArgs;
        for (const SFakeCall &oCall : m_oFakes.pLog->callsOf(QString::fromLatin1(szName)))
            lstArgs.append(oCall.lstArgs);
        return lstArgs;
    }
};

TEST_F(CommandTest, CommandsReachTheirService)
{
    const QString strRoot = platform::getDataRootDir();
    struct SCase {
        const char *szName;
        QByteArray baSentence;
        QString strDrive;
        const char *szCall; // nullptr: nothing is called
        QStringList lstArgs;
    };
    const SCase aCases[] = {
        {"grid moved below the data root",
         "$PQDSX,HLM_OPEN_GRID,D:\\dsxdata\\Grids\\S1\\g.xyz",
         "E",
         "surveyLoadGrid",
         {strRoot + "Grids/S1/g.xyz", "0"}},
        {"grid with two-letter token",
         "$PQDSX,HLM_OPEN_GRID,D:/dsxdata/Grids/S1/g.xyz",
         "EF",
         "surveyLoadGrid",
         {strRoot + "Grids/S1/g.xyz", "0"}},
        {"grid leaving the root",
         "$PQDSX,HLM_OPEN_GRID,D:/dsxdata/../../etc/passwd",
         "E",
         nullptr,
         {}},
        {"plan shown",
         "$PQDSX,HLM_SHOW_PLAN,C:/dsxdata/Plans/p.asciiplan",
         "",
         "openPlanJob",
         {strRoot + "Plans/p.asciiplan"}},
        {"plan hidden", "$PQDSX,HLM_HIDE_PLAN", "", "openPlanJob", {QString()}},
        {"line activated", "$PQDSX,HLM_ACT_LINE,3", "", "selectPlanObject", {"3"}},
        {"line -1 ignored", "$PQDSX,HLM_ACT_LINE,-1", "", nullptr, {}},
        {"line not a number", "$PQDSX,HLM_ACT_LINE,x", "", nullptr, {}},
        {"line deactivated", "$PQDSX,HLM_DEACT_LINE", "", "selectPlanObject", {"-1"}},
        {"logging on with 2", "$PQDSX,HLM_LOGSTATE,2", "", "setLoggingState", {"1"}},
        {"dynamic object", "$PQDSX,DYN_OBJ,buoy,1,2,3,4", "", "addDynObj", {"buoy", "1,2,3,4"}},
        {"corridor width", "$PQDSX,CORR_WIDTH,12.5", "", "setCorridorWidth", {"12.5"}},
        {"new line", "$PQDSX,VALTY_TGM,GET_NEW_LINE", "", "addValtyObject", {"LINE"}},
        {"grids closed", "$PQDSX,HLM_CLOSE_GRID", "", "closeAllSurveys", {}},
        {"wrong checksum still runs", "$PQDSX,HLM_DEACT_LINE*00", "", "selectPlanObject", {"-1"}},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        m_oFakes = SFakeServices();
        makeWithToken(oCase.strDrive);
        feed(oCase.baSentence);
        for (const char *szCall :
             {"surveyLoadGrid", "openPlanJob", "selectPlanObject", "setLoggingState", "addDynObj",
              "setCorridorWidth", "addValtyObject", "closeAllSurveys"}) {
            const bool bExpected = oCase.szCall && qstrcmp(szCall, oCase.szCall) == 0;
            const QList<QStringList> lstCalls = argsOf(szCall, bExpected ? 1 : 0);
            SCOPED_TRACE(szCall);
            ASSERT_EQ(lstCalls.size(), bExpected ? 1 : 0);
            if (bExpected) {
                EXPECT_EQ(lstCalls.front(), oCase.lstArgs);
            }
        }
        // Only the projection sentence writes the projection copy.
        EXPECT_FALSE(QFile::exists(projectionCopy()));
    }
}

TEST_F(CommandTest, ProjectionSentenceKeepsTheLastGoodProjection)
{
    makeWithToken(QString());
    feed("$PQDSX,HLM_PROJECTION,PROJ A");
    EXPECT_EQ(contentOf(projectionCopy()), QByteArray("PROJ A\n\r"));
    EXPECT_EQ(argsOf("updateProj", 1), QList<QStringList>({{projectionCopy()}}));

    m_nNow += 1000;
    feed("$PQDSX,HLM_PROJECTION,FAIL");
    EXPECT_EQ(contentOf(projectionCopy()), QByteArray("PROJ A\n\r"));
    EXPECT_EQ(argsOf("updateProj", 1).size(), 1);
    // The refused one was only tried: the projection in force still projects.
    EXPECT_EQ(m_oFakes.pLog->count(QStringLiteral("adoptFile")), 2);
    double dNorthing = 0.0;
    double dEasting = 0.0;
    EXPECT_EQ(m_oFakes.pProjection->forward(59.5, 10.25, dNorthing, dEasting), 0);

    feed("$PQDSX,MAP_ROTATION,HLM_PROJECTION");
    EXPECT_EQ(contentOf(projectionCopy()), QByteArray("PROJ A\n\r"));
}

// A helm repeats its projection as often as it likes: the one in force, or the one refused
// last, sent again writes no file, reloads nothing and adds no line to the log.
TEST_F(CommandTest, ProjectionSentAgainWritesNothing)
{
    const runtimetest::CRuntimeLog *poLog = captureLog();
    makeWithToken(QString());
    feed("$PQDSX,HLM_PROJECTION,PROJ A");
    const ino_t nFirst = copyInode();
    ASSERT_NE(nFirst, ino_t(0));
    for (int i = 0; i < 50; ++i)
        feed("$PQDSX,HLM_PROJECTION,PROJ A");
    EXPECT_EQ(copyInode(), nFirst);
    EXPECT_EQ(m_oFakes.pLog->count(QStringLiteral("adoptFile")), 1);

    m_nNow += 1000;
    for (int i = 0; i < 50; ++i) {
        feed("$PQDSX,HLM_PROJECTION,FAIL");
        // No text at all is not even tried.
        feed(QByteArray("$PQDSX,HLM_PROJECTION,PROJ\0\x1b", 28) + QByteArray::number(i));
    }
    EXPECT_EQ(contentOf(projectionCopy()), QByteArray("PROJ A\n\r"));
    // Tried once.
    EXPECT_EQ(m_oFakes.pLog->count(QStringLiteral("adoptFile")), 2);
    const QStringList lstRefused = poLog->lines().filter(QStringLiteral(" refused"));
    EXPECT_EQ(lstRefused.size(), 1) << lstRefused.join(QLatin1Char('\n')).toStdString();

    // Another projection is in force once it came, the first one too when it comes back.
    m_nNow += 1000;
    feed("$PQDSX,HLM_PROJECTION,PROJ B");
    EXPECT_EQ(contentOf(projectionCopy()), QByteArray("PROJ B\n\r"));
    m_nNow += 1000;
    feed("$PQDSX,HLM_PROJECTION,PROJ A");
    EXPECT_EQ(contentOf(projectionCopy()), QByteArray("PROJ A\n\r"));
    EXPECT_EQ(argsOf("updateProj", 3).size(), 3);
}

// Each projection tried writes a file and builds a transform: a flood of distinct ones
// from any sender gets one trial a second, the rest wait or are dropped, the copy left
// alone. One sent within the gap waits for its turn, behind the senders that came before it
// (as many as wait at most), and is tried then.
TEST_F(CommandTest, DistinctProjectionsInAFloodAreTriedOnceASecond)
{
    const runtimetest::CRuntimeLog *poLog = captureLog();
    makeWithToken(QString());
    feed("$PQDSX,HLM_PROJECTION,PROJ A");
    const ino_t nFirst = copyInode();
    ASSERT_NE(nFirst, ino_t(0));

    m_nNow += 1000;
    for (int i = 0; i < 2000; ++i)
        feed("$PQDSX,HLM_PROJECTION,FAIL " + QByteArray::number(i),
             QStringLiteral("10.9.%1.%2").arg(i / 256).arg(i % 256));
    EXPECT_EQ(m_oFakes.pLog->count(QStringLiteral("adoptFile")), 2);
    EXPECT_EQ(contentOf(projectionCopy()), QByteArray("PROJ A\n\r"));
    // The one trial put the copy back, once: no write for the others.
    const ino_t nAfterFlood = copyInode();
    m_nNow += 999;
    feed("$PQDSX,HLM_PROJECTION,PROJ B");
    EXPECT_EQ(copyInode(), nAfterFlood);
    EXPECT_EQ(contentOf(projectionCopy()), QByteArray("PROJ A\n\r"));
    const QStringList lstRefused = poLog->lines().filter(QStringLiteral(" refused"));
    EXPECT_EQ(lstRefused.size(), 1) << lstRefused.join(QLatin1Char('\n')).toStdString();

    m_nNow += 1;
    const int nWaiting = CMXRuntime::maxProjectionSenders();
    for (int nTurn = 0; nTurn < nWaiting && contentOf(projectionCopy()) != "PROJ B\n\r"; ++nTurn) {
        feed("$PQDSX,HLM_PROJECTION,PROJ B");
        EXPECT_EQ(m_oFakes.pLog->count(QStringLiteral("adoptFile")), 3 + nTurn);
        m_nNow += 1000;
    }
    EXPECT_EQ(contentOf(projectionCopy()), QByteArray("PROJ B\n\r"));
    EXPECT_EQ(m_oFakes.pLog->count(QStringLiteral("adoptFile")), 2 + nWaiting);
    EXPECT_EQ(argsOf("updateProj", 2).size(), 2);
}

// The master station sends each projection once: one sent within the gap after another
// trial is not lost but waits, the newest of its sender, and is tried at its turn once the
// gap is over, without any further sentence, even after a burst of junk from many senders.
TEST_F(CommandTest, AProjectionSentWithinTheGapIsTriedOnceItIsOver)
{
    struct SCase {
        const char *szName;
        int nJunk;
        qint64 nAfterMs;
    };
    const SCase aCases[] = {
        {"a flood of distinct junk from many senders, then a sound one", 2000, 0},
        {"two sound ones, the second a tenth of a second after", 0, 100},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        QFile::remove(projectionCopy());
        const int nTriedBefore = m_oFakes.pLog->count(QStringLiteral("adoptFile"));
        const int nTakenBefore = m_oFakes.pLog->count(QStringLiteral("updateProj"));
        const runtimetest::CRuntimeLog *poLog = captureLog();
        // Short, so that the wait for the timer is short.
        m_oConfig.nProjectionTrialGapMs = 200;
        makeWithToken(QString());
        feed("$PQDSX,HLM_PROJECTION,PROJ A");
        ASSERT_EQ(contentOf(projectionCopy()), QByteArray("PROJ A\n\r"));

        m_nNow += oCase.nJunk > 0 ? 200 : oCase.nAfterMs;
        for (int i = 0; i < oCase.nJunk; ++i)
            feed("$PQDSX,HLM_PROJECTION,FAIL " + QByteArray::number(i),
                 QStringLiteral("10.9.%1.%2").arg(i / 256).arg(i % 256));
        feed("$PQDSX,HLM_PROJECTION,PROJ B");
        EXPECT_EQ(contentOf(projectionCopy()), QByteArray("PROJ A\n\r"));

        // The senders that came before it have their turns, one a gap.
        const int nTurns = oCase.nJunk > 0 ? CMXRuntime::maxProjectionSenders() : 1;
        for (int nTurn = 0; nTurn < nTurns && contentOf(projectionCopy()) != "PROJ B\n\r";
             ++nTurn) {
            const int nTried = m_oFakes.pLog->count(QStringLiteral("adoptFile"));
            m_nNow += 200;
            EXPECT_TRUE(vdsxtest::waitFor(
                [&] { return m_oFakes.pLog->count(QStringLiteral("adoptFile")) > nTried; }));
        }
        EXPECT_EQ(contentOf(projectionCopy()), QByteArray("PROJ B\n\r"));
        EXPECT_EQ(argsOf("updateProj", nTakenBefore + 2).size(), nTakenBefore + 2);
        EXPECT_LE(m_oFakes.pLog->count(QStringLiteral("adoptFile")) - nTriedBefore, nTurns + 2);
        if (oCase.nJunk > 0) {
            const QStringList lstReplaced = poLog->lines().filter(QStringLiteral("not tried"));
            EXPECT_EQ(lstReplaced.size(), 1) << lstReplaced.join(QLatin1Char('\n')).toStdString();
        }
        m_pRuntime.reset();
        m_oLogger.removeAppender(m_oAppender);
        m_oAppender = log4cplus::SharedAppenderPtr();
        m_nNow += 10000;
    }
}

// Senders 10.66.0.1 onwards, one per address.
QStringList flooders(int nCount)
{
    QStringList lstFlooders;
    for (int i = 0; i < nCount; ++i)
        lstFlooders.append(QStringLiteral("10.66.%1.%2").arg(i / 250).arg(i % 250 + 1));
    return lstFlooders;
}

// Senders that flood the link with bad projections, distinct ones or one again and again,
// keep no other sender's sound one out, however many addresses they send from and however
// few places there are to wait: the trials stay one a second for all together, a text
// refused once costs no trial again, and what a sender's newer text dropped is counted under
// that sender's address.
TEST_F(CommandTest, ASoundProjectionIsTakenThroughAFloodOfBadOnes)
{
    struct SCase {
        const char *szName;
        QStringList lstFlooders;
        bool bDistinct;
    };
    const SCase aCases[] = {
        {"distinct bad ones", {QStringLiteral("127.0.0.66")}, true},
        {"one bad one again and again", {QStringLiteral("127.0.0.66")}, false},
        {"distinct bad ones from two senders",
         {QStringLiteral("127.0.0.66"), QStringLiteral("127.0.0.67")},
         true},
        {"distinct bad ones from as many senders as may wait",
         flooders(CMXRuntime::maxProjectionSenders()), true},
        {"distinct bad ones from 16 senders", flooders(16), true},
        {"distinct bad ones from 256 senders", flooders(256), true},
    };
    const QString strSound = QStringLiteral("127.0.0.55");
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        QFile::remove(projectionCopy());
        m_oFakes = SFakeServices();
        const runtimetest::CRuntimeLog *poLog = captureLog();
        makeWithToken(QString());
        // 40 s of flood at 20 sentences a second from each flooder; ten sound projections, a
        // new one every 3.5 s from the other sender, each checked before the next one is sent.
        const qint64 nStart = m_nNow += 100000;
        int nSent = 0;
        int nTaken = 0;
        QByteArray baSound;
        auto fnCountTaken = [&] {
            if (!baSound.isEmpty() && contentOf(projectionCopy()) == baSound + "\n\r")
                ++nTaken;
        };
        for (int nStep = 0; nStep < 800; ++nStep) {
            m_nNow = nStart + 50 * nStep;
            for (const QString &strFlooder : oCase.lstFlooders)
                feed("$PQDSX,HLM_PROJECTION,FAIL "
                         + (oCase.bDistinct ? strFlooder.toLatin1() + QByteArray::number(nStep)
                                            : QByteArray()),
                     strFlooder);
            if (nStep % 70 != 1 || nSent == 10)
                continue;
            m_nNow += 25;
            fnCountTaken();
            baSound = "PROJ " + QByteArray::number(nSent++);
            feed("$PQDSX,HLM_PROJECTION," + baSound, strSound);
        }
        fnCountTaken();
        EXPECT_GE(nTaken, 8) << nTaken << " of " << nSent << " taken";
        EXPECT_LE(m_oFakes.pLog->count(QStringLiteral("adoptFile")), 41);
        const QStringList lstDropped = poLog->lines().filter(QStringLiteral(" not tried"));
        EXPECT_TRUE(lstDropped.filter(strSound).isEmpty())
            << lstDropped.join(QLatin1Char('\n')).toStdString();
        // With fewer flooders than places each one's drops are its own; beyond, one count
        // holds all senders' places lost.
        if (oCase.bDistinct && oCase.lstFlooders.size() < CMXRuntime::maxProjectionSenders()) {
            for (const QString &strFlooder : oCase.lstFlooders)
                EXPECT_EQ(lstDropped
                              .filter(QStringLiteral("HLM_PROJECTION from ") + strFlooder
                                      + QStringLiteral(" not tried"))
                              .size(),
                          1)
                    << lstDropped.join(QLatin1Char('\n')).toStdString();
        }
        m_pRuntime.reset();
        m_oLogger.removeAppender(m_oAppender);
        m_oAppender = log4cplus::SharedAppenderPtr();
    }
}

// A number field that holds no number refuses its command with a warning that quotes it, cut
// and made printable; a flood of them is one line, never an exception.
TEST_F(CommandTest, CommandWithoutItsNumberIsRefusedInOneLine)
{
    auto *poLog = new runtimetest::CRuntimeLog;
    const log4cplus::SharedAppenderPtr oAppender(poLog);
    log4cplus::Logger oLogger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CMXRuntime"));
    oLogger.addAppender(oAppender);
    makeWithToken(QString());
    for (int i = 0; i < 100; ++i) {
        feed("$PQDSX,HLM_ACT_LINE,x\\n" + QByteArray(300, 'y'));
        feed("$PQDSX,HLM_LOGSTATE,on");
        feed("$PQDSX,CORR_WIDTH,wide");
    }
    EXPECT_TRUE(argsOf("selectPlanObject", 0).isEmpty());
    EXPECT_TRUE(argsOf("setLoggingState", 0).isEmpty());
    EXPECT_TRUE(argsOf("setCorridorWidth", 0).isEmpty());
    const QStringList lstLines = poLog->lines().filter(QStringLiteral(" refused"));
    EXPECT_EQ(lstLines,
              (QStringList{
                  QStringLiteral("HLM_ACT_LINE from 127.0.0.1 refused: field 2 \"x\\\\n")
                      + QString(77, QLatin1Char('y'))
                      + QStringLiteral(" [... 223 characters more]\" is not a number"),
                  QStringLiteral("HLM_LOGSTATE from 127.0.0.1 refused: field 2 \"on\" is not a "
                                 "number"),
                  QStringLiteral("CORR_WIDTH from 127.0.0.1 refused: field 2 \"wide\" is not a "
                                 "number"),
              }))
        << lstLines.join(QLatin1Char('\n')).toStdString();
    oLogger.removeAppender(oAppender);
}

// On a full disk the new projection cannot be stored: the copy the station has keeps its
// text, and the viewer is not pointed at a file cut short.
TEST_F(CommandTest, ProjectionOnAFullDiskKeepsTheStoredOne)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const vdsxtest::CScopedEnv oOnTheSmallDisk("ProgramData", oDisk.path());
    QDir().mkpath(platform::getProgramDataDir());
    makeWithToken(QString());
    feed("$PQDSX,HLM_PROJECTION,PROJ A");
    ASSERT_EQ(contentOf(projectionCopy()), QByteArray("PROJ A\n\r"));
    ASSERT_EQ(argsOf("updateProj", 1).size(), 1);

    ASSERT_TRUE(oDisk.leaveFreePages(0));
    feed("$PQDSX,HLM_PROJECTION,PROJ B");
    oDisk.releaseFill();
    EXPECT_EQ(contentOf(projectionCopy()), QByteArray("PROJ A\n\r"));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_oFakes.pLog->count(QStringLiteral("updateProj")), 1);
}

TEST_F(CommandTest, PlanAnnouncementOpensTheRemotePlanWhenPresent)
{
    makeWithToken(QString());
    feed("$DSXPLANFILE,x");
    EXPECT_TRUE(argsOf("openPlanJob", 0).isEmpty());
    QFile oPlan(remotePlan());
    ASSERT_TRUE(oPlan.open(QIODevice::WriteOnly));
    oPlan.write("plan");
    oPlan.close();
    feed("$DSXPLANFILE,x");
    EXPECT_EQ(argsOf("openPlanJob", 1), QList<QStringList>({{remotePlan()}}));
}

} // namespace
