#include "BadInputs.h"
#include "HeldDatabase.h"
#include "StderrCapture.h"
#include "Platform/RegularFile.h"
#include "TokenStoreFixture.h"
#include "VTUtils/TokenFileLock.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <memory>
#include <thread>
#include <vector>
#include <unistd.h>

using tokentest::readAll;
using tokentest::TokenStoreTest;
using tokentest::writeAll;

namespace {
// The cache the fixture database gives, with the save time blanked.
const char *const kExpectedJson = R"({
    "lastsave": "-",
    "tokens": [
        {
            "Descr": "Depth limit",
            "Name": "DEPTH_LIMIT",
            "Type": 1,
            "Value": "12.5"
        },
        {
            "Descr": "",
            "Name": "DUP",
            "Type": 2,
            "Value": "7"
        },
        {
            "Descr": "Host",
            "Name": "HOST_ADDR",
            "Type": 3,
            "Value": "Ålesund:4002"
        },
        {
            "Descr": "Beams",
            "Name": "MAX_BEAMS",
            "Type": 2,
            "Value": "512"
        },
        {
            "Descr": "Name with a quote",
            "Name": "O'HARA",
            "Type": 3,
            "Value": "quoted"
        },
        {
            "Descr": "",
            "Name": "RATE",
            "Type": 1,
            "Value": "0.1"
        }
    ],
    "version": "1"
}
)";

QString blankSaveTime(QString strJson)
{
    static const QRegularExpression kLastSave(QStringLiteral("\"lastsave\": \"(\\d{8}_\\d{6})\""));
    return strJson.replace(kLastSave, QStringLiteral("\"lastsave\": \"-\""));
}

QByteArray cacheWith(const QByteArray &oTokens)
{
    return "{\"lastsave\":\"x\",\"tokens\":[" + oTokens + "],\"version\":\"1\"}";
}

QByteArray intToken(const char *szName, int nValue)
{
    return QByteArray("{\"Descr\":\"\",\"Name\":\"") + szName + "\",\"Type\":2,\"Value\":\""
           + QByteArray::number(nValue) + "\"}";
}

// How long the probe may take to start and answer: a Qt program started beside a busy
// core can take seconds. Only a failing test waits this long.
constexpr int kProbeWaitMs = 30000;

QString runProbe(const QStringList &oArgs, QProcess &oProcess)
{
    oProcess.start(QStringLiteral(VDSX_TOKEN_STORE_PROBE), oArgs);
    return oProcess.waitForStarted(int(vdsxtest::scaledMs(kProbeWaitMs))) ? QString()
                                                                          : oProcess.errorString();
}
} // namespace

TEST_F(TokenStoreTest, BuildsTheCacheFromTheDatabaseInItsExactLayout)
{
    tokentest::makeTokenDatabase(dbPath());
    makeStore();
    const QString strJson = readAll(jsonPath());
    EXPECT_TRUE(
        strJson.contains(QRegularExpression(QStringLiteral("\"lastsave\": \"\\d{8}_\\d{6}\""))));
    EXPECT_EQ(blankSaveTime(strJson).toStdString(), kExpectedJson);
}

TEST_F(TokenStoreTest, GettersReturnTypedValuesAndLogMissingNames)
{
    tokentest::makeTokenDatabase(dbPath());
    CGetToken *poStore = makeStore();
    EXPECT_DOUBLE_EQ(poStore->getTokValueDouble("DEPTH_LIMIT"), 12.5);
    EXPECT_EQ(poStore->getTokValueInt("MAX_BEAMS"), 512);
    EXPECT_EQ(poStore->getTokValueStr("HOST_ADDR"), "Ålesund:4002");
    // A name found in two value tables keeps the later table's type and value.
    EXPECT_EQ(poStore->getTokValueInt("DUP"), 7);
    STokenValue oRec;
    ASSERT_EQ(poStore->get_token_value("DEPTH_LIMIT", oRec), 0);
    EXPECT_EQ(oRec.type, STokenValue::Float);
    EXPECT_EQ(oRec.description, "Depth limit");

    // Wrong type, wrong case and unknown names are all missing.
    EXPECT_EQ(poStore->getTokValueInt("DEPTH_LIMIT"), 0);
    EXPECT_DOUBLE_EQ(poStore->getTokValueDouble("depth_limit"), 0.0);
    EXPECT_EQ(poStore->getTokValueStr("MAX_BEAMS"), "");
    EXPECT_EQ(poStore->get_token_value("NOPE", oRec), -1);
    EXPECT_EQ(poStore->setToken(std::string("HOST_ADDR"), 3), -1);
    EXPECT_EQ(poStore->setToken(std::string("MAX_BEAMS"), 2.0), -1);
    EXPECT_EQ(readAll(missingPath()).toStdString(), "getTokValueInt missing token DEPTH_LIMIT\n"
                                                    "getTokValueDouble missing token depth_limit\n"
                                                    "getTokValueStr missing token MAX_BEAMS\n"
                                                    "get_token_value missing token NOPE\n"
                                                    "setToken int missing token HOST_ADDR\n"
                                                    "setToken double missing token MAX_BEAMS\n");
}

TEST_F(TokenStoreTest, EveryGetterSeesTheFileAsItIsNow)
{
    writeAll(jsonPath(), cacheWith(intToken("A", 1)));
    CGetToken *poStore = makeStore();
    EXPECT_EQ(poStore->getTokValueInt("A"), 1);
    writeAll(jsonPath(), cacheWith(intToken("A", 2) + "," + intToken("B", 5)));
    EXPECT_EQ(poStore->getTokValueInt("A"), 2);
    EXPECT_EQ(poStore->getTokValueInt("B"), 5);
}

TEST_F(TokenStoreTest, SetTokenWritesTheValueAndKeepsOtherWritersEdits)
{
    writeAll(jsonPath(),
             cacheWith(intToken("A", 1) + "," + intToken("B", 1)
                       + ",{\"Descr\":\"d\",\"Name\":\"F\",\"Type\":1,\"Value\":\"1.5\"}"));
    CGetToken *poStore = makeStore();
    CGetToken oOther(jsonPath(), dbPath(), lockPath(), missingPath());
    ASSERT_EQ(oOther.setToken(std::string("B"), 9), 0);
    // The first store last read B as 1; its own change must not put that back.
    ASSERT_EQ(poStore->setToken(std::string("A"), 4), 0);
    ASSERT_EQ(poStore->setToken(std::string("F"), 3.25), 0);
    CGetToken oReader(jsonPath(), dbPath(), lockPath(), missingPath());
    EXPECT_EQ(oReader.getTokValueInt("A"), 4);
    EXPECT_EQ(oReader.getTokValueInt("B"), 9);
    EXPECT_DOUBLE_EQ(oReader.getTokValueDouble("F"), 3.25);
    EXPECT_TRUE(readAll(jsonPath()).contains(QStringLiteral("\"Value\": \"3.25\"")));
}

TEST_F(TokenStoreTest, SetTokenThatCannotBeSavedIsReportedAsNotSet)
{
    writeAll(jsonPath(), cacheWith(intToken("A", 1)));
    CGetToken *poStore = makeStore();
    // The cache's place is taken by a folder: nothing can be written there.
    ASSERT_TRUE(QFile::remove(jsonPath()));
    ASSERT_TRUE(QDir().mkpath(jsonPath()));
    EXPECT_EQ(poStore->setToken(std::string("A"), 4), -1);
    EXPECT_EQ(poStore->getTokValueInt("A"), 0);
}

TEST_F(TokenStoreTest, UnreadableCacheIsDeletedAndRebuiltFromTheDatabase)
{
    writeAll(jsonPath(), "[1, 2");
    EXPECT_EQ(makeStore()->getTokValueInt("MAX_BEAMS"), 0);
    EXPECT_FALSE(QFile::exists(jsonPath()));

    tokentest::makeTokenDatabase(dbPath());
    EXPECT_EQ(makeStore()->getTokValueInt("MAX_BEAMS"), 512);
    EXPECT_TRUE(QFile::exists(jsonPath()));
}

TEST_F(TokenStoreTest, AnEmptyStoreNeverEmptiesTheCache)
{
    const QByteArray oNoTokens = cacheWith("");
    writeAll(jsonPath(), oNoTokens);
    CGetToken *poStore = makeStore();
    EXPECT_FALSE(poStore->readJson());
    EXPECT_FALSE(poStore->saveJson());
    EXPECT_EQ(readAll(jsonPath()).toUtf8(), oNoTokens);
    EXPECT_EQ(poStore->setToken(std::string("A"), 1), -1);
}

TEST_F(TokenStoreTest, WithoutDatabaseOrCacheEverythingIsMissingAndNothingIsCreated)
{
    CGetToken *poStore = makeStore();
    EXPECT_EQ(poStore->init(), -1);
    EXPECT_EQ(poStore->getTokValueInt("A"), 0);
    EXPECT_EQ(poStore->getTokValueStr("A"), "");
    EXPECT_EQ(poStore->loadFromDatabase(), 0);
    EXPECT_FALSE(QFile::exists(dbPath()));
    EXPECT_FALSE(QFile::exists(jsonPath()));
}

TEST_F(TokenStoreTest, LockExcludesOtherThreadsOfTheSameProcess)
{
    const CTokenFileLock oHeld(lockPath());
    ASSERT_TRUE(oHeld.isLocked());
    std::atomic<int> nResult{-2};
    std::thread oThread([&] {
        const int nFd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CLOEXEC);
        if (nFd < 0)
            return;
        struct flock oLock {};
        oLock.l_type = F_WRLCK;
        oLock.l_whence = SEEK_SET;
        oLock.l_len = 256;
        nResult = ::fcntl(nFd, F_OFD_SETLK, &oLock);
        ::close(nFd);
    });
    oThread.join();
    EXPECT_EQ(nResult.load(), -1);
}

TEST_F(TokenStoreTest, LockFileIsOpenToEveryUserWhateverTheUmask)
{
    // The lock file sits in the shared temporary folder: whichever user creates it, every
    // other user must be able to open it for writing, or their tokens all read 0.
    const struct {
        const char *pszName;
        mode_t nUmask;
    } kCases[] = {{"usual umask", 022}, {"private umask", 077}, {"group umask", 027}};
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        QFile::remove(lockPath());
        const mode_t nOld = ::umask(oCase.nUmask);
        {
            const CTokenFileLock oLock(lockPath());
            EXPECT_TRUE(oLock.isLocked());
        }
        ::umask(nOld);
        struct stat oStat {};
        ASSERT_EQ(::stat(QFile::encodeName(lockPath()).constData(), &oStat), 0);
        EXPECT_EQ(oStat.st_mode & 0777, 0666u);
        // A second lock opens the existing file and leaves its mode alone.
        const CTokenFileLock oAgain(lockPath());
        EXPECT_TRUE(oAgain.isLocked());
    }
}

TEST_F(TokenStoreTest, ThreadsWithStoresOfTheirOwnLoseNoUpdate)
{
    writeAll(jsonPath(), cacheWith(intToken("T0", 0) + "," + intToken("T1", 0) + ","
                                   + intToken("T2", 0) + "," + intToken("T3", 0)));
    CGetToken *poShared = makeStore();
    constexpr int kCount = 40;
    std::atomic<int> nFailures{0};
    std::vector<std::thread> oThreads;
    for (int nThread = 0; nThread < 4; ++nThread) {
        oThreads.emplace_back([&, nThread] {
            // Two threads share one store; the other two each have their own, which only the
            // lock file orders against the rest.
            std::unique_ptr<CGetToken> poOwn;
            if (nThread >= 2)
                poOwn
                    = std::make_unique<CGetToken>(jsonPath(), dbPath(), lockPath(), missingPath());
            CGetToken *poStore = poOwn ? poOwn.get() : poShared;
            const std::string strName = "T" + std::to_string(nThread);
            for (int i = 1; i <= kCount; ++i) {
                if (poStore->setToken(strName, i) != 0
                    || poStore->getTokValueInt(strName.c_str()) < i)
                    ++nFailures;
            }
        });
    }
    for (std::thread &oThread : oThreads)
        oThread.join();
    EXPECT_EQ(nFailures.load(), 0);
    for (const char *szName : {"T0", "T1", "T2", "T3"})
        EXPECT_EQ(poShared->getTokValueInt(szName), kCount) << szName;
}

TEST_F(TokenStoreTest, ReadWaitsForAnotherProcessHoldingTheLock)
{
    writeAll(jsonPath(), cacheWith(intToken("A", 3)));
    CGetToken *poStore = makeStore();
    QProcess oProbe;
    ASSERT_EQ(runProbe({QStringLiteral("hold"), lockPath(), QStringLiteral("700")}, oProbe),
              QString());
    ASSERT_TRUE(oProbe.waitForReadyRead(int(vdsxtest::scaledMs(kProbeWaitMs))));
    ASSERT_EQ(oProbe.readAll(), QByteArray("locked\n"));
    EXPECT_EQ(poStore->getTokValueInt("A"), 3);
    EXPECT_TRUE(oProbe.state() == QProcess::NotRunning
                || oProbe.waitForFinished(int(vdsxtest::scaledMs(kProbeWaitMs))));
    EXPECT_EQ(oProbe.exitCode(), 0);
}

TEST_F(TokenStoreTest, ReadGivesUpWhenTheLockStaysTaken)
{
    writeAll(jsonPath(), cacheWith(intToken("A", 3)));
    CGetToken *poStore = makeStore();
    STokenLockTiming oShort;
    oShort.nMaxTries = 5;
    oShort.nRetryIntervalMs = 20;
    poStore->setLockTiming(oShort);
    QProcess oProbe;
    ASSERT_EQ(runProbe({QStringLiteral("hold"), lockPath(), QStringLiteral("60000")}, oProbe),
              QString());
    ASSERT_TRUE(oProbe.waitForReadyRead(int(vdsxtest::scaledMs(kProbeWaitMs))));
    // A few short retries (the station's are a hundred, ten seconds), then the getter gives
    // up with 0.
    EXPECT_EQ(poStore->getTokValueInt("A"), 0);
    oProbe.kill();
    oProbe.waitForFinished(int(vdsxtest::scaledMs(kProbeWaitMs)));
    EXPECT_EQ(poStore->getTokValueInt("A"), 3);
}

TEST_F(TokenStoreTest, ConcurrentSettersInTwoProcessesLoseNoUpdate)
{
    writeAll(jsonPath(), cacheWith(intToken("A", 0) + "," + intToken("B", 0)));
    CGetToken *poStore = makeStore();
    constexpr int kCount = 150;
    QProcess oProbe;
    ASSERT_EQ(runProbe({QStringLiteral("set"), jsonPath(), dbPath(), lockPath(), missingPath(),
                        QStringLiteral("B"), QString::number(kCount)},
                       oProbe),
              QString());
    // From here on the probe holds a copy of the cache from before all of our writes.
    ASSERT_TRUE(oProbe.waitForReadyRead(int(vdsxtest::scaledMs(kProbeWaitMs))));
    ASSERT_EQ(oProbe.readLine(), QByteArray("ready\n"));
    for (int i = 1; i <= kCount; ++i)
        ASSERT_EQ(poStore->setToken(std::string("A"), i), 0);
    ASSERT_TRUE(oProbe.waitForFinished(int(vdsxtest::scaledMs(60000))));
    EXPECT_EQ(oProbe.exitCode(), 0);
    EXPECT_EQ(poStore->getTokValueInt("A"), kCount);
    EXPECT_EQ(poStore->getTokValueInt("B"), kCount);
}

TEST_F(TokenStoreTest, GlobalStoreReadsTheConfigurationFolderCache)
{
    const QString strDir = CGetToken::defaultJsonPath().section(QLatin1Char('/'), 0, -2);
    QDir().mkpath(strDir);
    writeAll(CGetToken::defaultJsonPath(), cacheWith(intToken("GLOBAL_A", 42)));
    EXPECT_EQ(g_oGetToken.getTokValueInt("GLOBAL_A"), 42);
    EXPECT_EQ(g_oGetToken.setToken(std::string("GLOBAL_A"), 43), 0);
    EXPECT_EQ(g_oGetToken.getTokValueInt("GLOBAL_A"), 43);
    EXPECT_EQ(CGetToken::defaultDatabasePath(), strDir + QStringLiteral("/vdsx.db"));
    EXPECT_TRUE(CTokenFileLock::defaultPath().startsWith(vdsxtest::sandboxDir()));
}

// A cache that cannot be read is set aside under a name of its own before the store is built
// again from the database: values edited only in it are kept to be taken back. A FIFO or a
// device in its place is set aside without being opened, and one too big without being read.
TEST_F(TokenStoreTest, ABadCacheIsKeptAsideAndTheStoreIsRebuilt)
{
    const QByteArray oGood = cacheWith(intToken("MAX_BEAMS", 640));
    tokentest::makeTokenDatabase(dbPath());
    for (const vdsxtest::SBadInput &oInput :
         vdsxtest::badInputs(CRegularFile::kMaxSettingsBytes + 1)) {
        SCOPED_TRACE(oInput.pszName);
        const QDir oDir(QFileInfo(jsonPath()).absolutePath());
        for (const QString &strOld :
             oDir.entryList({QStringLiteral("*.bad-*")}, QDir::System | QDir::Files))
            QFile::remove(oDir.filePath(strOld));
        QFile::remove(jsonPath());
        ASSERT_TRUE(oInput.fnMake(jsonPath(), oGood));
        int nBeams = -1;
        EXPECT_TRUE(vdsxtest::finishesWithoutBlocking(
            jsonPath(), [&] { nBeams = makeStore()->getTokValueInt("MAX_BEAMS"); }));
        EXPECT_EQ(nBeams, 512);
        const QStringList lstAside
            = oDir.entryList({QFileInfo(jsonPath()).fileName() + QStringLiteral(".bad-*")},
                             QDir::System | QDir::Files);
        ASSERT_EQ(lstAside.size(), 1);
        if (std::string(oInput.pszName) == "truncated") {
            EXPECT_EQ(readAll(oDir.filePath(lstAside.first())).toUtf8(),
                      oGood.left(oGood.size() / 2));
        }
        EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/zero")).isFile());
    }
}

// The database held by another program while the cache was missing: each of the
// construction's two loads waited the driver's own 5 s and then logged "No tokens in database"
// (they were there, locked), and the station ran on without its tokens as if it had none.
// Now the loads wait the settings database's bound, a held database is told as busy, and the
// next load once it is free builds the cache.
TEST_F(TokenStoreTest, HeldDatabaseIsToldAsBusyNotAsOneWithoutTokens)
{
    CGetToken *poStore = makeStore();
    tokentest::makeTokenDatabase(dbPath());
    poStore->setDatabaseBusyTimeoutMs(300);
    {
        vdsxtest::CHeldDatabase oHeld(dbPath());
        ASSERT_TRUE(oHeld.isHeld());
        vdsxtest::CStderrCapture oCapture;
        EXPECT_EQ(poStore->init(), -1);
        const std::string strLog = oCapture.text();
        EXPECT_FALSE(oHeld.wasWaitedOut());
        EXPECT_NE(strLog.find("is busy: another program holds it"), std::string::npos) << strLog;
        EXPECT_EQ(strLog.find("No tokens in database"), std::string::npos) << strLog;
        EXPECT_FALSE(QFile::exists(jsonPath()));
    }
    EXPECT_EQ(poStore->init(), 0);
    EXPECT_EQ(poStore->getTokValueInt("MAX_BEAMS"), 512);
}
