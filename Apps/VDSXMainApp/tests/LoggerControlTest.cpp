// The five external loggers: their sentences, and what the window sends them from a real
// settings database and gui.ini.
#include "HeldDatabase.h"
#include "LogRecorder.h"
#include "TestFiles.h"
#include "MainWindowFixture.h"

#include "VDSXRuntime/LoggerSentences.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "VTUtils/DBoperations.h"
#include "VTUtils/SettingsDbSource.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSettings>
#include <QStatusBar>
#include <QUdpSocket>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>

// Checks the sentences that loggerSentence() builds, then the datagrams the main window sends when
// startLoggers() runs. The window tests bind a CLoggerSink on loopback, give its port to the
// fixture before the window is built, arrange gui.ini and the settings database, and compare what
// take() returns as one joined string. The database accessor is shared by the whole process and is
// connected once, so rows outlive a test and each test has to arrange its own. The function
// declared here is weak, so the program also links without LeakSanitizer; its address is then null
// and must be tested before the call.
extern "C" void __lsan_disable() __attribute__((weak));

namespace {

// Expected unchanged in the VTB sentence when gui.ini sets nothing but "Started" for that logger.
const char *const kVtbPattern = "VTBinary_TOKY__TOKM__TOKD___TOKH__TOKN__TOKS_.vtb";

// A setting that cannot be sent must give the same logger's stop sentence together with an error
// text, never a damaged start sentence. The stop number is the start number plus one, for example
// 150 and 151 for ATH, or 178 and 179 for VTB.
TEST(LoggerSentences, FieldsThatWouldBreakTheSentenceStopTheLogger)
{
    // Exactly the longest field allowed: the row with this folder must start the logger, and the
    // row with one more character must stop it.
    const QString strLong(kMaxLoggerFieldLength, QLatin1Char('f'));
    // bError separates the two reasons for a stop sentence: "not logging" expects $VTDSX,151
    // without an error, while a comma in the folder expects the same bytes with one. The port rows
    // sit on the edges of the range: 65535 is sent, 0 and 65536 are refused. The placeholder row
    // has "%2" as folder and "%1" as pattern, so it fails if the fields are inserted one after
    // another and an inserted text is itself replaced.
    const struct {
        const char *pszName;
        ELogger eLogger;
        SLoggerSetting oSetting;
        QByteArray baSentence;
        bool bError;
    } aRows[] = {
        {"not logging", ELogger::Ath, {false, "d", "f", "30", ""}, "$VTDSX,151\n\r", false},
        {"ATH start",
         ELogger::Ath,
         {true, "D:/ath", "A.ath", "30", ""},
         "$VTDSX,150,D:/ath,A.ath,30\n\r",
         false},
        {"PPP start", ELogger::Ppp, {true, "d", "p", "5", ""}, "$VTDSX,155,d,p,5\n\r", false},
        {"GRH start with port",
         ELogger::Grh,
         {true, "d", "g", "60", "31102"},
         "$VTDSX,170,d,g,60,31102\n\r",
         false},
        {"SPO start",
         ELogger::Spo,
         {true, "s", "p", "30", "3041"},
         "$VTDSX,180,s,p,30,3041\n\r",
         false},
        {"longest folder",
         ELogger::Ath,
         {true, strLong, "f", "1", ""},
         "$VTDSX,150," + strLong.toLatin1() + ",f,1\n\r",
         false},
        {"a placeholder in a field stays text",
         ELogger::Ath,
         {true, "%2", "%1", "1", ""},
         "$VTDSX,150,%2,%1,1\n\r",
         false},
        {"comma in folder", ELogger::Ath, {true, "a,b", "f", "30", ""}, "$VTDSX,151\n\r", true},
        {"line feed in pattern",
         ELogger::Ppp,
         {true, "d", "f\nx", "30", ""},
         "$VTDSX,156\n\r",
         true},
        {"carriage return in folder",
         ELogger::Grh,
         {true, "d\r", "f", "30", "1"},
         "$VTDSX,171\n\r",
         true},
        {"checksum mark", ELogger::Vtb, {true, "d*", "f", "30", "3021"}, "$VTDSX,179\n\r", true},
        {"sentence mark", ELogger::Spo, {true, "d", "$f", "30", "3041"}, "$VTDSX,181\n\r", true},
        {"folder too long",
         ELogger::Ath,
         {true, strLong + "f", "f", "30", ""},
         "$VTDSX,151\n\r",
         true},
        {"interval not digits", ELogger::Ath, {true, "d", "f", "3a", ""}, "$VTDSX,151\n\r", true},
        {"interval empty", ELogger::Ath, {true, "d", "f", "", ""}, "$VTDSX,151\n\r", true},
        {"port zero", ELogger::Vtb, {true, "d", "f", "30", "0"}, "$VTDSX,179\n\r", true},
        {"port too large", ELogger::Vtb, {true, "d", "f", "30", "65536"}, "$VTDSX,179\n\r", true},
        {"port with a sign", ELogger::Grh, {true, "d", "f", "30", "-1"}, "$VTDSX,171\n\r", true},
        {"highest port",
         ELogger::Spo,
         {true, "d", "f", "30", "65535"},
         "$VTDSX,180,d,f,30,65535\n\r",
         false},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // Fresh for each row, so an error text from an earlier row cannot count for this one.
        QString strError;
        EXPECT_EQ(loggerSentence(oRow.eLogger, oRow.oSetting, &strError), oRow.baSentence);
        EXPECT_EQ(!strError.isEmpty(), oRow.bError) << strError.toStdString();
    }
}

// The logger-control service: every datagram that reaches it.
class CLoggerSink
{
public:
    // Port 0 lets the system pick a free port. The socket stays bound as long as the sink lives,
    // so the port cannot go to another program during the test.
    CLoggerSink() { m_oSocket.bind(QHostAddress(QHostAddress::LocalHost), 0); }
    quint16 port() const { return m_oSocket.localPort(); }
    // The sentences until nCount arrived (or a wait ran out), then nothing more for a moment.
    QList<QByteArray> take(int nCount)
    {
        // The result of the wait is dropped on purpose: when too few sentences arrive, the shorter
        // list is returned and the caller's comparison shows what is missing.
        vdsxtest::waitFor(
            [&] {
                drain();
                return m_lstSentences.size() >= nCount;
            },
            3000);
        // Picks up what was queued since the last poll, so the list can be longer than nCount and
        // a surplus sentence fails the comparison as well.
        drain();
        QList<QByteArray> lst = m_lstSentences;
        // The next take() then reports only what arrives after this one.
        m_lstSentences.clear();
        return lst;
    }
    // Reads the socket directly instead of waiting for a readyRead signal, and appends in the
    // order of arrival, which the tests compare.
    void drain()
    {
        while (m_oSocket.hasPendingDatagrams())
            m_lstSentences << m_oSocket.receiveDatagram().data();
    }

private:
    QUdpSocket m_oSocket;
    QList<QByteArray> m_lstSentences;
};

// The demo installation's settings database through the real driver manager and SQLite
// driver, connected as the window's accessor.
void connectDemoDatabase()
{
    // A second call leaves the open connection and its database file alone. The rows are then
    // those of the previous test, not those of the demo script.
    if (dbGuiAccessor().isConnected())
        return;
    // The driver manager leaves blocks behind in a module that is unloaded before any leak
    // report could name them.
    if (__lsan_disable)
        __lsan_disable();
    // The driver manager finds its configuration through the two environment variables set below,
    // so they must be in place before the accessor connects. They point into the sandbox, which
    // keeps the machine's own ODBC setup out of the test.
    const QString strDir = vdsxtest::sandboxDir() + QStringLiteral("/odbc");
    QDir().mkpath(strDir);
    vdsxtest::writeBytes(strDir + QStringLiteral("/odbcinst.ini"),
                         "[SQLite3]\nDescription=SQLite3 ODBC Driver\n"
                         "Driver=libsqlite3odbc.so\nSetup=libsqlite3odbc.so\n");
    vdsxtest::writeBytes(strDir + QStringLiteral("/odbc.ini"), QByteArray());
    ::setenv("ODBCSYSINI", strDir.toUtf8().constData(), 1);
    ::setenv("ODBCINI", (strDir + QStringLiteral("/odbc.ini")).toUtf8().constData(), 1);
    const QString strDb = CSettingsDbSource::databaseFile();
    // sqlite3_open() creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(strDb).absolutePath());
    // The script has to run on a new database, not on tables left by an earlier run.
    QFile::remove(strDb);
    QFile oSql(QStringLiteral(VDSX_SOURCE_ROOT "/scripts/demo/vdsx-demo.sql"));
    ASSERT_TRUE(oSql.open(QIODevice::ReadOnly));
    sqlite3 *poDb = nullptr;
    ASSERT_EQ(sqlite3_open(strDb.toUtf8().constData(), &poDb), SQLITE_OK);
    char *pszError = nullptr;
    // The result is kept and checked only after the message is freed and the handle closed,
    // because a failing ASSERT returns at once and would skip both.
    const int nResult = sqlite3_exec(poDb, oSql.readAll().constData(), nullptr, nullptr, &pszError);
    sqlite3_free(pszError);
    sqlite3_close(poDb);
    ASSERT_EQ(nResult, SQLITE_OK);
    const SSettingsDbSource oSource = CSettingsDbSource::fromConfiguration();
    // The data source must exist before connect(), which refers to it by name.
    ASSERT_TRUE(CSettingsDbSource::ensureDataSource(oSource));
    ASSERT_EQ(dbGuiAccessor().connect(oSource.strDataSource.c_str(), oSource.strUser.c_str(),
                                      oSource.strPassword.c_str()),
              0);
}

// Builds a row as the database stores it, with text cut to one character less than its field. No
// port is filled in, yet the GRH sentences are expected to carry 31102.
SLoggerParam loggerRow(bool bSelected, const char *pszDir, const char *pszFile,
                       const char *pszInterval)
{
    SLoggerParam oParam;
    oParam.nLoggingSelected = bSelected ? 1 : 0;
    std::strncpy(oParam.szDirValue, pszDir, sizeof(oParam.szDirValue) - 1);
    std::strncpy(oParam.szFileValue, pszFile, sizeof(oParam.szFileValue) - 1);
    std::strncpy(oParam.szLineIntervalValue, pszInterval, sizeof(oParam.szLineIntervalValue) - 1);
    return oParam;
}

// Replaces all three rows, so a test does not depend on what an earlier one stored. The results of
// the deletions are ignored, as a row may not exist yet, while each insertion must succeed. ATH
// and PPP use the same functions and differ only in the section name. A failing ASSERT leaves this
// function, not the calling test.
void setRows(const SLoggerParam &oAth, const SLoggerParam &oPpp, const SLoggerParam &oGrh)
{
    CDBoperations &oDb = dbGuiAccessor();
    oDb.deleteAthParam("QS user", "ATH_LOGGER");
    oDb.deleteAthParam("QS user", "PPP_LOGGER");
    oDb.deleteGrhParam("QS user", "GRHLOGGER");
    ASSERT_EQ(oDb.insertAthParam("QS user", "ATH_LOGGER", oAth), 0);
    ASSERT_EQ(oDb.insertAthParam("QS user", "PPP_LOGGER", oPpp), 0);
    ASSERT_EQ(oDb.insertGrhParam("QS user", "GRHLOGGER", oGrh), 0);
}

// One string makes a comparison cover the number, the order and the bytes of the sentences at
// once. An empty list gives an empty string.
QString join(const QList<QByteArray> &lst)
{
    QStringList lstText;
    for (const QByteArray &ba : lst)
        lstText << QString::fromLocal8Bit(ba);
    return lstText.join(QLatin1Char('|'));
}

TEST(LoggerControl, WindowTellsEachLoggerInOrderFromDatabaseAndGuiIni)
{
    CLoggerSink oSink;
    CMainWindowFixture oFixture;
    // Must be set before build(), because building the window already sends sentences.
    oFixture.services().nLoggerPort = oSink.port();
    QFile::remove(platform::getGuiIniPath());
    ASSERT_NE(oFixture.build(), nullptr);
    // Dropped here, or they would be counted among the sentences of the first row.
    oSink.take(2); // the first view's
    const QString strRoot = platform::getDataRootDir();
    // Folder, pattern, interval and port are what the window must fill in by itself, since the
    // test stores only "Started". The two-argument arg() replaces both places in one pass, so a
    // percent sign in the path stays as it is.
    const QString strVtb = QStringLiteral("$VTDSX,178,%1,%2,30,3021\n\r")
                               .arg(QDir(strRoot).filePath(QStringLiteral("common/vtbinary")),
                                    QLatin1String(kVtbPattern));
    // VTB and SPO come last in the order ATH, PPP, GRH, VTB, SPO, so this text can end the
    // expected string of a row.
    const QString strStops = QStringLiteral("$VTDSX,179\n\r|$VTDSX,181\n\r");

    struct SRow {
        const char *pszName;
        bool bDatabase;
        std::function<void()> fnArrange;
        // Two when only the loggers of gui.ini are told, five when the three database loggers are
        // told too.
        int nCount;
        QString strExpected;
        const char *pszLog; // a text the log must hold, or null
    };
    // The order of the rows matters, as gui.ini and the database keep what earlier rows stored.
    // The third row removes the VTB start of the second. The last row sets only SPO and still
    // expects $VTDSX,151 for ATH, because the folder "/data/a,b" of the row before is still
    // stored. Its own folder holds a line break followed by a complete sentence, which must not go
    // out: SPO gets its stop sentence 181 instead.
    const SRow aRows[] = {
        {"empty gui.ini, no database", false, [] {}, 2, strStops, nullptr},
        {"VTB started alone", false,
         [] {
             platform::setGuiIniValue(QStringLiteral("VTBLOGGER"), QStringLiteral("Started"), true);
         },
         2, strVtb + QStringLiteral("|$VTDSX,181\n\r"), nullptr},
        {"database rows, GRH without a source port token", true,
         [] {
             QSettings oIni(platform::getGuiIniPath(), QSettings::IniFormat);
             oIni.remove(QStringLiteral("VTBLOGGER"));
             oIni.sync();
             setRows(loggerRow(true, "/data/ath", "ATH_x.ath", "60"),
                     loggerRow(false, "/data/ppp", "P.ppp", "30"),
                     loggerRow(true, "/data/grh", "G.grh", "15"));
         },
         5,
         QStringLiteral("$VTDSX,150,/data/ath,ATH_x.ath,60\n\r|$VTDSX,156\n\r|"
                        "$VTDSX,170,/data/grh,G.grh,15,31102\n\r|")
             + strStops,
         "GRH: $VTDSX,170,/data/grh,G.grh,15,31102"},
        {"comma in a folder", true,
         [] {
             setRows(loggerRow(true, "/data/a,b", "A.ath", "60"), loggerRow(false, "", "", "30"),
                     loggerRow(false, "", "", "30"));
         },
         5, QStringLiteral("$VTDSX,151\n\r|$VTDSX,156\n\r|$VTDSX,171\n\r|") + strStops,
         "ATH logger: folder not usable in its sentence"},
        {"SPO folder with a line break from gui.ini", true,
         [] {
             platform::setGuiIniValue(QStringLiteral("SPOLOGGER"), QStringLiteral("Started"), true);
             platform::setGuiIniValue(QStringLiteral("SPOLOGGER"), QStringLiteral("Folder"),
                                      QStringLiteral("/spo\r\n$VTDSX,151"));
         },
         5,
         QStringLiteral(
             "$VTDSX,151\n\r|$VTDSX,156\n\r|$VTDSX,171\n\r|$VTDSX,179\n\r|$VTDSX,181\n\r"),
         "SPO logger: folder not usable in its sentence"},
    };
    bool bConnected = false;
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // Connecting waits for the first row that needs the database, so the rows without one must
        // stand before it.
        if (oRow.bDatabase && !bConnected) {
            connectDemoDatabase();
            bConnected = true;
        }
        // The accessor stays logged in for the process: an earlier run in this process left
        // it so, and then no rows stand for no database.
        if (!oRow.bDatabase && dbGuiAccessor().isConnected()) {
            dbGuiAccessor().deleteAthParam("QS user", "ATH_LOGGER");
            dbGuiAccessor().deleteAthParam("QS user", "PPP_LOGGER");
            dbGuiAccessor().deleteGrhParam("QS user", "GRHLOGGER");
        }
        oRow.fnArrange();
        // Created after the row is arranged and anew for each row, so the text looked for can only
        // come from this startLoggers() call.
        vdsxtest::CLogRecorder oLog;
        oFixture.poWindow->startLoggers();
        EXPECT_EQ(join(oSink.take(oRow.nCount)).toStdString(), oRow.strExpected.toStdString());
        if (oRow.pszLog) {
            EXPECT_TRUE(oLog.text().contains(QLatin1String(oRow.pszLog)))
                << oLog.text().toStdString();
        }
    }
}

// The database held by another program when the loggers were started (a start held from the
// login on): each of the three reads waited 20 s on the GUI thread, and the loggers whose
// rows could not be read were skipped without a word. Now the first busy read ends the others
// at once, the operator is told, and the loggers are started once the database answers.
TEST(LoggerControl, LoggersOfAHeldDatabaseAreToldAndStartedOnceItAnswers)
{
    CLoggerSink oSink;
    CMainWindowFixture oFixture;
    oFixture.services().nLoggerPort = oSink.port();
    // A short retry interval lets the delayed start fall within the time take() waits.
    oFixture.services().nLoggerRetryMs = 50;
    QFile::remove(platform::getGuiIniPath());
    ASSERT_NE(oFixture.build(), nullptr);
    oSink.take(2); // the first view's
    connectDemoDatabase();
    // Written before the database is held, since these writes go to the same database.
    setRows(loggerRow(true, "/data/ath", "ATH_x.ath", "60"),
            loggerRow(false, "/data/ppp", "P.ppp", "30"),
            loggerRow(true, "/data/grh", "G.grh", "15"));
    // The accessor outlives the test, so the destructor restores the normal timeout even when an
    // ASSERT leaves the test early.
    struct SShortBusyTimeout {
        SShortBusyTimeout() { dbGuiAccessor().setBusyTimeout(300); }
        ~SShortBusyTimeout() { dbGuiAccessor().setBusyTimeout(CDBoperations::nBusyTimeoutMs); }
    } oShort;
    // Lives outside the inner block, because it must record both the message about the busy
    // database and the later one about the start.
    vdsxtest::CLogRecorder oLog;
    {
        // The inner block limits the hold: everything inside it runs against a busy database, and
        // the database can answer again once the block ends.
        vdsxtest::CHeldDatabase oHeld(CSettingsDbSource::databaseFile());
        ASSERT_TRUE(oHeld.isHeld());
        oFixture.poWindow->startLoggers();
        EXPECT_FALSE(oHeld.wasWaitedOut());
        EXPECT_EQ(join(oSink.take(2)).toStdString(), "$VTDSX,179\n\r|$VTDSX,181\n\r")
            << "only the loggers of gui.ini";
        const QString strTold
            = QStringLiteral("Loggers ATH, PPP, GRH not started yet: the settings database %1 is "
                             "busy: another program holds it; they are started when it answers")
                  .arg(CSettingsDbSource::databaseFile());
        EXPECT_EQ(oFixture.poWindow->statusBar()->currentMessage(), strTold);
        // Retries may have found the database busy in the meantime, but the operator's message
        // must still be logged just once.
        EXPECT_EQ(oLog.text().count(strTold), 1) << oLog.text().toStdString();
    }
    // PPP is stored with logging switched off, so it gets its stop sentence 156. It still counts
    // among the loggers told as started, because its settings could be read and sent.
    EXPECT_EQ(join(oSink.take(3)).toStdString(),
              "$VTDSX,150,/data/ath,ATH_x.ath,60\n\r|$VTDSX,156\n\r|"
              "$VTDSX,170,/data/grh,G.grh,15,31102\n\r");
    EXPECT_TRUE(oLog.text().contains(
        QStringLiteral("Loggers ATH, PPP, GRH started: the settings database answers again")))
        << oLog.text().toStdString();
}

// A logger the database holds no settings for has nothing to start. Once a held database
// answered again, every logger that had waited was told as started, those without stored
// settings too, of which nothing had been sent.
TEST(LoggerControl, LoggerWithoutStoredSettingsIsNotToldAsStartedWhenTheDatabaseAnswers)
{
    CLoggerSink oSink;
    CMainWindowFixture oFixture;
    oFixture.services().nLoggerPort = oSink.port();
    oFixture.services().nLoggerRetryMs = 50;
    QFile::remove(platform::getGuiIniPath());
    ASSERT_NE(oFixture.build(), nullptr);
    oSink.take(2); // the first view's
    connectDemoDatabase();
    // Stores all three rows first, so that the two deletions below have a row to remove and can be
    // required to succeed. Only ATH is left. A missing row differs from one with logging switched
    // off: the latter sends a stop sentence, the former sends nothing.
    setRows(loggerRow(true, "/data/ath", "ATH_x.ath", "60"), loggerRow(false, "", "", "30"),
            loggerRow(false, "", "", "30"));
    ASSERT_EQ(dbGuiAccessor().deleteAthParam("QS user", "PPP_LOGGER"), 0);
    ASSERT_EQ(dbGuiAccessor().deleteGrhParam("QS user", "GRHLOGGER"), 0);
    struct SShortBusyTimeout {
        SShortBusyTimeout() { dbGuiAccessor().setBusyTimeout(300); }
        ~SShortBusyTimeout() { dbGuiAccessor().setBusyTimeout(CDBoperations::nBusyTimeoutMs); }
    } oShort;
    vdsxtest::CLogRecorder oLog;
    {
        vdsxtest::CHeldDatabase oHeld(CSettingsDbSource::databaseFile());
        ASSERT_TRUE(oHeld.isHeld());
        oFixture.poWindow->startLoggers();
        EXPECT_EQ(join(oSink.take(2)).toStdString(), "$VTDSX,179\n\r|$VTDSX,181\n\r")
            << "only the loggers of gui.ini";
    }
    // A single message names both groups, so the same text can be looked for in the log and on the
    // status bar.
    const QString strTold = QStringLiteral(
        "Loggers ATH started: the settings database answers again; Loggers PPP, GRH not "
        "started: the settings database holds no settings for them");
    // Waiting for the message first means the retry has been dealt with before the sentences are
    // taken.
    EXPECT_TRUE(vdsxtest::waitFor([&] { return oLog.text().contains(strTold); }))
        << oLog.text().toStdString();
    // A stop sentence for PPP or GRH that had already arrived would be in this list too and fail
    // the comparison.
    EXPECT_EQ(join(oSink.take(1)).toStdString(), "$VTDSX,150,/data/ath,ATH_x.ath,60\n\r");
    EXPECT_EQ(oFixture.poWindow->statusBar()->currentMessage(), strTold);
}

} // namespace
