// The transport against the viewer stand-in, a child process with its own pipe name: what
// reaches the far end byte for byte, reply timing, and every way the far end can fail.
#include "OrvidClient/MessageDispatcher.h"
#include "OrvidClient/MessageTypes.h"
#include "OrvidClient/MessageWaitFor.h"
#include "OrvidClient/OrvidSchema.h"
#include "Platform/Fifo.h"
#include "StandInProcess.h"
#include "TestEnvironment.h"
#include "TransportFakes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

#include <signal.h>

using namespace Vorn::Orvid::QtClient;
using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

// How long something the stand-in must do may take: the suite's bound, stretched for the run.
milliseconds standInBound() { return milliseconds(vdsxtest::scaledMs(vdsxtest::kEventuallyMs)); }
SPipeTimings standInFastOpen()
{
    return orvidtest::standInOpen(vdsxtest::scaledMs(2000), milliseconds(300));
}

std::string uniquePipeName()
{
    static std::atomic<int> s_nNext{0};
    return "standin-test-" + std::to_string(::getpid()) + "-" + std::to_string(s_nNext++);
}

// One stand-in and the station's two ends of its pipes.
struct StandIn {
    QTemporaryDir oDir;
    QProcess oProcess;
    std::string strName = uniquePipeName();
    std::shared_ptr<PipeWriter> ptrWriter;
    std::shared_ptr<MessageReader> ptrReader;
    orvidtest::CRecordingReceiver oMessages;
    orvidtest::CRecordingReceiver oErrors;

    QString strLog = oDir.filePath("standin.log");

    // With strLogByEnv the log is named by the environment, not by --Log.
    explicit StandIn(const QString &strScript = QString(),
                     const QStringList &lstMore = {"--LogBytes"},
                     const QString &strLogByEnv = QString())
    {
        QStringList lstArgs{"--PipeName=" + QString::fromStdString(strName), "--PreferNvidia",
                            "--ClientConnectTimeoutMs=1000"};
        QProcessEnvironment oEnv = QProcessEnvironment::systemEnvironment();
        oEnv.remove("VDSX_VIEWER_STANDIN_OPTIONS");
        oEnv.remove("VDSX_VIEWER_STANDIN_LOG");
        if (strLogByEnv.isNull()) {
            lstArgs << "--Log=" + logPath();
        } else {
            strLog = strLogByEnv;
            oEnv.insert("VDSX_VIEWER_STANDIN_LOG", strLogByEnv);
        }
        oProcess.setProcessEnvironment(oEnv);
        lstArgs << lstMore;
        if (!strScript.isNull()) {
            QFile oFile(oDir.filePath("script.txt"));
            if (oFile.open(QIODevice::WriteOnly))
                oFile.write(strScript.toUtf8());
            lstArgs << "--Script=" + oFile.fileName();
        }
        oProcess.start(VDSX_VIEWER_STAND_IN, lstArgs);
        oProcess.waitForStarted(int(vdsxtest::scaledMs(4000)));
    }
    ~StandIn()
    {
        if (ptrReader) {
            ptrReader->removeMessageReceiver(&oMessages);
            ptrReader->removeErrorReceiver(&oErrors);
        }
        ptrReader.reset();
        ptrWriter.reset();
        oProcess.terminate();
        if (!oProcess.waitForFinished(int(vdsxtest::scaledMs(3000))))
            oProcess.kill();
        oProcess.waitForFinished(int(vdsxtest::scaledMs(3000)));
    }
    QString logPath() const { return strLog; }

    bool connect(const SPipeTimings &oTimings = standInFastOpen())
    {
        ptrWriter = std::make_shared<PipeWriter>(platform::fifoPath(strName), oTimings);
        if (!ptrWriter->isOpen())
            return false;
        auto ptrPipe = std::make_unique<PipeReader>(platform::fifoPath(strName + "Out"), oTimings);
        ptrReader = std::make_shared<MessageReader>(std::move(ptrPipe), 1);
        ptrReader->addMessageReceiver(&oMessages);
        ptrReader->addErrorReceiver(&oErrors);
        return true;
    }

    // The types the stand-in logged, in arrival order.
    QStringList loggedTypes() const
    {
        QFile oFile(logPath());
        QStringList lst;
        if (!oFile.open(QIODevice::ReadOnly))
            return lst;
        static const QRegularExpression re("\"type\":\"([^\"]*)\"");
        for (const QByteArray &line : oFile.readAll().split('\n')) {
            const auto oMatch = re.match(QString::fromUtf8(line));
            if (oMatch.hasMatch())
                lst << oMatch.captured(1);
        }
        return lst;
    }
    QString log() const
    {
        QFile oFile(logPath());
        return oFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(oFile.readAll()) : QString();
    }
    // True once the stand-in has logged at least nCount messages.
    bool waitForLogged(int nCount) const
    {
        const auto deadline = Clock::now() + standInBound();
        while (loggedTypes().size() < nCount && Clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(5)); // polls a file another process writes
        return loggedTypes().size() >= nCount;
    }
    std::string errorText() const
    {
        const auto vec = oErrors.messages();
        if (vec.size() != 1)
            return "<" + std::to_string(vec.size()) + " errors>";
        const auto *po = dynamic_cast<const ErrorMessage *>(vec[0].get());
        return po && po->Code == 999 ? po->Message : "<not a 999 ErrorMessage>";
    }
};

// Threads of this process; a joined thread is gone from the list when join() returns.
int threadCount()
{
    return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

constexpr SShutdownWaits kStandInShortWaits{milliseconds(50), milliseconds(50)};

template <class... T>
void sendEach(MessageDispatcher &oDispatcher)
{
    (oDispatcher.send(T{}), ...);
}

} // namespace

TEST(ViewerStandIn, VersionFirstThenEveryOutgoingTypeUnderItsNameThenTheShutdownPair)
{
    // This reader knows no grid-extension reports: the terrain goes unanswered.
    StandIn o(QStringLiteral("CreateGridEngineTerrain silent\n"));
    ASSERT_TRUE(o.connect());
    {
        MessageDispatcher oDispatcher(o.ptrWriter, o.ptrReader, 1, kStandInShortWaits);
        ASSERT_TRUE(o.waitForLogged(1)); // the version message went out in the constructor
        oDispatcher.startWriterThread();
        sendEach<
            CreateCubeMessage, CreateLineMessage, CreateMeshMessage, CreateModelMessage,
            DestroyObjectMessage, PositionUpdateMessage, RotationUpdateMessage, UpdateLineMessage,
            UpdateMaterialMessage, UpdateMeshMessage, UpdatePositionHistoryMessage,
            UpdatePropertiesMessage, UpdateScaleMessage, UpdateVisibilityMessage,
            LoadExtensionMessage, CreateViewerMessage, ResizeViewerMessage, DestroyViewerMessage,
            UpdateConfigurationMessage, CreateLayersMessage, UpdateLayersVisibilityMessage,
            SetCursorMessage, EnableDollyMessage, EnableDoubleClickMessage,
            SetInteractionModeMessage, SetInteractionActionsMessage, SetCameraDataMessage,
            SetNavigationPresetMessage, SetProjectionModeMessage, QueryNavigationStateMessage,
            QueryInteractionActionsMessage, CreateLabelMessage, CreateOverlayLabelMessage,
            UpdateOverlayLabelMessage, CreateRasterSource, CreateTerrainMessage,
            CreateTerrainFromJsonMessage, CreateOceanMessage, Quarn::CreateGridEngineTerrainMessage,
            Quarn::UpdateGridEngineTerrainMessage, Quarn::SetColorMapRangeMessage,
            Quarn::CreateLegendMessage, Quarn::UpdateLegendMessage, Quarn::CreateGraticuleMessage,
            Quarn::UpdateGraticuleMessage, Quarn::CreatePointBufferMessage,
            Quarn::UpdatePointBufferMessage, Quarn::AddToPointBufferMessage>(oDispatcher);
    }
    QStringList lstExpected;
    for (const auto *poType : Vorn::Orvid::Codec::outgoingMessageTypes())
        lstExpected << QString::fromStdString(poType->strQualifiedName);
    lstExpected.removeAll("Vantrel.Vorn.Orvid.TerminateMessage");
    lstExpected.removeAll("Vantrel.Vorn.Orvid.TerminatedMessage");
    lstExpected << "Vantrel.Vorn.Orvid.TerminateMessage"
                << "Vantrel.Vorn.Orvid.TerminatedMessage";
    ASSERT_EQ(lstExpected.size(), 51);
    ASSERT_TRUE(o.waitForLogged(51));
    EXPECT_EQ(o.loggedTypes(), lstExpected);
    EXPECT_TRUE(o.log().contains("\"hex\":\"0926"
                                 + QByteArray("Vantrel.Vorn.Orvid.OrvidVersionMessage").toHex()
                                 + "000100\""));
    EXPECT_FALSE(o.log().contains("first message is not"));
    // The stand-in's TerminatedMessage reached the reader and ended it.
    // The stand-in answered the extension and the liveness request; its TerminatedMessage
    // reached the reader after them and ended it.
    EXPECT_TRUE(o.oMessages.waitForCount(3, standInBound()));
    const std::vector<std::string> vecReplies = o.oMessages.typeNames();
    EXPECT_EQ(std::count(vecReplies.begin(), vecReplies.end(),
                         "Vantrel.Vorn.Orvid.QueryInteractionActionsResponseMessage"),
              1);
    EXPECT_EQ(vecReplies.back(), "Vantrel.Vorn.Orvid.TerminatedMessage");
}

// Each message is one short line of its type, unless its bytes and their decode are asked
// for; a log the environment names may have blanks in its path, as the configuration folder
// has.
TEST(ViewerStandIn, LogsTypesOnlyUnlessTheBytesAreAskedFor)
{
    QTemporaryDir oFolder;
    ASSERT_TRUE(oFolder.isValid());
    struct SRow {
        const char *pszName;
        QStringList lstArgs;
        QString strLogByEnv;
        bool bBytes;
    };
    const SRow aRows[] = {
        {"default", {}, QString(), false},
        {"--LogBytes", {"--LogBytes"}, QString(), true},
        {"log named by the environment", {}, oFolder.filePath("with blank/viewer.log"), false},
    };
    QDir(oFolder.path()).mkpath("with blank");
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        StandIn o(QString(), oRow.lstArgs, oRow.strLogByEnv);
        ASSERT_TRUE(o.connect());
        {
            MessageDispatcher oDispatcher(o.ptrWriter, o.ptrReader, 1, kStandInShortWaits);
            ASSERT_TRUE(o.waitForLogged(1)); // the version message went out in the constructor
        }
        EXPECT_EQ(o.loggedTypes().value(0), "Vantrel.Vorn.Orvid.OrvidVersionMessage");
        EXPECT_EQ(o.log().contains("\"hex\":"), oRow.bBytes) << o.log().toStdString();
        EXPECT_EQ(o.log().contains("\"decode\":"), oRow.bBytes);
    }
}

// A message whose body cannot be walked (a field of a type the encoding does not have) is
// logged with its bytes and the reason, and the messages after it are still logged.
TEST(ViewerStandIn, LogsAMessageItCannotWalkAndEveryMessageAfterIt)
{
    StandIn o;
    ASSERT_TRUE(o.connect());
    const auto message = [](const std::string &strType, std::vector<uint8_t> vecBody) {
        std::vector<uint8_t> vec{0x09, static_cast<uint8_t>(strType.size())};
        vec.insert(vec.end(), strType.begin(), strType.end());
        vec.push_back(0x00);
        vec.insert(vec.end(), vecBody.begin(), vecBody.end());
        return vec;
    };
    std::vector<uint8_t> vecAll = message("Vantrel.Vorn.Orvid.OrvidVersionMessage", {0x01, 0x00});
    for (const auto &vec :
         {message("Test.Unwalkable", {0x13, 0x00}), message("Test.After", {0x00})})
        vecAll.insert(vecAll.end(), vec.begin(), vec.end());
    ASSERT_TRUE(o.ptrWriter->write(vecAll.data(), static_cast<int32_t>(vecAll.size())));
    ASSERT_TRUE(o.waitForLogged(3)) << o.log().toStdString();
    EXPECT_EQ(o.loggedTypes(), QStringList({"Vantrel.Vorn.Orvid.OrvidVersionMessage",
                                            "Test.Unwalkable", "Test.After"}));
    EXPECT_TRUE(o.log().contains("\"hex\":\""
                                 + QByteArray("\x09\x0f"
                                              "Test.Unwalkable")
                                       .toHex()
                                 + "001300\",\"flag\":\"cannot walk the message: "))
        << o.log().toStdString();
}

// The shutdown ends on the viewer's reply, in its first wait or in its second, and goes on
// without one once both have run out. The stand-in answers no sooner than its delay after it
// read the request, so a reply delayed past a short first wait can only come in the second;
// a wait that could still run out is the suite's bound, so no row times the machine.
TEST(ViewerStandIn, ShutdownWaitsForTheReplyWithinItsTwoWaits)
{
    const milliseconds kLong = standInBound();
    const milliseconds kShort(100);
    struct Row {
        const char *pszName;
        const char *pszScript;
        SShutdownWaits oWaits;
        milliseconds atLeast; // the stand-in's delay, or both waits
        bool bReply;
    } aRows[] = {
        {"reply in the first wait",
         "Terminate delay 300\n",
         {kLong, kLong},
         milliseconds(300),
         true},
        {"reply in the second wait",
         "Terminate delay 300\n",
         {kShort, kLong},
         milliseconds(300),
         true},
        {"silence lasts both waits", "Terminate silent\n", {kShort, kShort}, 2 * kShort, false},
    };
    for (const Row &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        StandIn o(oRow.pszScript);
        ASSERT_TRUE(o.connect());
        Clock::time_point start;
        {
            MessageDispatcher oDispatcher(o.ptrWriter, o.ptrReader, 1, oRow.oWaits);
            oDispatcher.startWriterThread();
            start = Clock::now();
        }
        const auto elapsed = Clock::now() - start;
        EXPECT_GE(elapsed, oRow.atLeast);
        // A reply ends the shutdown before its waits have run out.
        if (oRow.bReply) {
            EXPECT_LT(elapsed, oRow.oWaits.first + oRow.oWaits.second);
        }
        EXPECT_EQ(o.oMessages.typeNames().size(), oRow.bReply ? 1u : 0u);
        ASSERT_TRUE(o.waitForLogged(3));
        EXPECT_EQ(o.loggedTypes().back(), "Vantrel.Vorn.Orvid.TerminatedMessage");
    }
}

TEST(ViewerStandIn, FailuresOfTheFarEndGiveOneErrorAndNoMessage)
{
    struct Row {
        const char *pszScript;
        std::string strExpected;
    } aRows[] = {
        {"version unknown\n",
         orvidtest::kFatalReadPrefix
             + "Serialization failure. Does not handle message: Vantrel.Vorn.Orvid.NoSuchMessage"},
        {"version raw 09 00 00 01 00\n",
         orvidtest::kFatalReadPrefix + "Serialization failure. Does not handle message: "},
        {"version truncated\nversion close-out\n",
         orvidtest::kFatalReadPrefix + "Viewer pipe closed"},
        {"version raw ff ff ff\n",
         orvidtest::kFatalReadPrefix + "Message holds an invalid data type 31"},
        {"version kill\n", orvidtest::kFatalReadPrefix + "Viewer pipe closed"},
    };
    for (const Row &oRow : aRows) {
        SCOPED_TRACE(oRow.pszScript);
        StandIn o(oRow.pszScript);
        ASSERT_TRUE(o.connect());
        MessageDispatcher oDispatcher(o.ptrWriter, o.ptrReader, 1, kStandInShortWaits);
        ASSERT_TRUE(o.oErrors.waitForCount(1, standInBound()));
        EXPECT_EQ(o.errorText(), oRow.strExpected);
        EXPECT_TRUE(o.oMessages.messages().empty());
    }
}

TEST(ViewerStandIn, AFarEndThatStopsReadingFailsOneWriteAndNothingMoreIsWritten)
{
    // Counts the writes that reach the pipe.
    class CountingWriter : public IWriter
    {
    public:
        explicit CountingWriter(std::shared_ptr<IWriter> ptrPipe) : m_ptrPipe(std::move(ptrPipe)) {}
        bool write(const void *pData, int32_t nCount) override
        {
            ++m_nWrites;
            return m_ptrPipe->write(pData, nCount);
        }
        bool isOpen() const override { return m_ptrPipe->isOpen(); }
        int writes() const { return m_nWrites; }

    private:
        std::shared_ptr<IWriter> m_ptrPipe;
        std::atomic<int> m_nWrites{0};
    };

    StandIn o("version stop-reading\n");
    ASSERT_TRUE(o.connect());
    auto ptrCounting = std::make_shared<CountingWriter>(o.ptrWriter);
    orvidtest::CRecordingReceiver oWriteErrors;
    int nWritesAtFailure = 0;
    {
        MessageDispatcher oDispatcher(ptrCounting, o.ptrReader, 1, kStandInShortWaits);
        oDispatcher.addErrorReceiver(&oWriteErrors);
        oDispatcher.startWriterThread();
        Quarn::AddToPointBufferMessage oPoints;
        oPoints.Positions.assign(30000, 1.0); // 240 KB: more than the pipe holds
        for (int i = 0; i < 4; ++i)
            oDispatcher.send(oPoints);
        ASSERT_TRUE(oWriteErrors.waitForCount(1, standInBound()));
        nWritesAtFailure = ptrCounting->writes();
        oDispatcher.send(EnableDollyMessage{});
    }
    EXPECT_EQ(ptrCounting->writes(), nWritesAtFailure);
    const auto vec = oWriteErrors.messages();
    ASSERT_EQ(vec.size(), 1u);
    EXPECT_EQ(dynamic_cast<const ErrorMessage &>(*vec[0]).Message,
              "Fatal: Failed to write message to server - timeout.");
}

// A viewer held still past the write time-out (stopped, as a debugger or an overloaded
// machine would): one failure is told, and once it reads again later messages reach it whole
// and the resumption is told once.
TEST(ViewerStandIn, AFarEndStoppedPastTheTimeOutGetsLaterMessagesOnceItReadsAgain)
{
    StandIn o;
    ASSERT_TRUE(o.connect());
    const QString strLater
        = QString::fromStdString(EnableDoubleClickMessage::s_oMetadata.strQualifiedName);
    orvidtest::CRecordingReceiver oWriteErrors;
    bool bLaterArrived = false;
    std::vector<std::shared_ptr<const IMessage>> vecTold;
    {
        MessageDispatcher oDispatcher(o.ptrWriter, o.ptrReader, 1, kStandInShortWaits);
        oDispatcher.addErrorReceiver(&oWriteErrors);
        oDispatcher.startWriterThread();
        ASSERT_TRUE(o.waitForLogged(1));
        ASSERT_EQ(::kill(pid_t(o.oProcess.processId()), SIGSTOP), 0);
        Quarn::AddToPointBufferMessage oPoints;
        oPoints.Positions.assign(30000, 1.0); // 240 KB: more than the pipe holds
        for (int i = 0; i < 4; ++i)
            oDispatcher.send(oPoints);
        ASSERT_TRUE(oWriteErrors.waitForCount(1, standInBound()));
        ASSERT_EQ(::kill(pid_t(o.oProcess.processId()), SIGCONT), 0);
        // Each round sends one more: the first the pipe takes shows the far end reads again.
        const auto deadline = Clock::now() + standInBound();
        while (!bLaterArrived && Clock::now() < deadline) {
            oDispatcher.send(EnableDoubleClickMessage{});
            std::this_thread::sleep_for(milliseconds(20)); // polls a file another process writes
            bLaterArrived = o.loggedTypes().contains(strLater);
        }
        // The write that arrived was told as the resumption.
        EXPECT_TRUE(oWriteErrors.waitForCount(2, standInBound()));
        // Ending the dispatcher ends the stand-in, which may fail a last write of its own.
        vecTold = oWriteErrors.messages();
    }
    EXPECT_TRUE(bLaterArrived) << o.log().toStdString();
    // The message cut by the time-out arrived whole, and nothing reached the far end that it
    // could not read.
    EXPECT_GE(o.loggedTypes().count(QString::fromStdString(
                  Quarn::AddToPointBufferMessage::s_oMetadata.strQualifiedName)),
              1);
    EXPECT_FALSE(o.log().contains("\"flag\":")) << o.log().left(2000).toStdString();
    // A far end that reads slowly once it goes on (a loaded machine) may let a later write
    // time out again: that one is told too, but no failure twice in a row and no resumption
    // without a failure before it.
    ASSERT_GE(vecTold.size(), 2u);
    for (size_t n = 0; n < vecTold.size(); ++n)
        EXPECT_EQ(dynamic_cast<const ErrorMessage &>(*vecTold[n]).Message,
                  n % 2 == 0 ? MessageWriter::kWriteFailedText : MessageWriter::kWriteResumedText)
            << "message " << n << " of " << vecTold.size();
}

TEST(ViewerStandIn, NoPipeCostsTheTenOpenAttempts)
{
    const auto start = Clock::now();
    PipeWriter oWriter(platform::fifoPath(uniquePipeName()));
    const auto elapsed = Clock::now() - start;
    EXPECT_FALSE(oWriter.isOpen());
    EXPECT_GE(elapsed, milliseconds(2000));
    EXPECT_LT(elapsed, milliseconds(4000));
}

TEST(ViewerStandIn, AReaderBlockedOnThePipeIsDestroyedAtOnceAndLeavesNoThread)
{
    StandIn o;
    const int nThreadsBefore = threadCount();
    ASSERT_TRUE(o.connect());
    EXPECT_EQ(threadCount(), nThreadsBefore + 1);
    const auto start = Clock::now();
    o.ptrReader->removeMessageReceiver(&o.oMessages);
    o.ptrReader->removeErrorReceiver(&o.oErrors);
    o.ptrReader.reset();
    EXPECT_LT(Clock::now() - start, milliseconds(1000));
    EXPECT_EQ(threadCount(), nThreadsBefore);
    EXPECT_TRUE(o.oErrors.messages().empty());
}

TEST(ViewerStandIn, TheExampleScriptOfItsHelpRuns)
{
    QProcess oHelp;
    oHelp.start(VDSX_VIEWER_STAND_IN, {"--help"});
    ASSERT_TRUE(oHelp.waitForFinished(int(vdsxtest::scaledMs(4000))));
    const QString strHelp = QString::fromUtf8(oHelp.readAllStandardOutput());
    const int nExample = strHelp.indexOf("Example:\n");
    ASSERT_GE(nExample, 0);
    const QString strScript = strHelp.mid(nExample + 9);
    StandIn o(strScript);
    ASSERT_TRUE(o.connect());
    MessageDispatcher oDispatcher(o.ptrWriter, o.ptrReader, 1, kStandInShortWaits);
    ASSERT_TRUE(o.oMessages.waitForCount(1, standInBound()));
    EXPECT_EQ(o.oMessages.typeNames()[0], "Vantrel.Vorn.Orvid.HandshakeMessage");
}
