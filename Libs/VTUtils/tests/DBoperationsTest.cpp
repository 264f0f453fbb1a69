// The settings database through the real driver manager and SQLite driver: each test
// writes its own driver and data-source files into the sandbox and a fresh database.
#include "VTUtils/DBconnection.h"
#include "VTUtils/DBoperations.h"
#include "VTUtils/GetToken.h"
#include "VTUtils/SettingsDbSource.h"

#include "Platform/GuiIni.h"
#include "Platform/RegularFile.h"
#include "TestEnvironment.h"
#include "BoundedChild.h"
#include "HeldDatabase.h"
#include "Platform/SignalPipe.h"
#include "StderrCapture.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <random>

namespace {
const char *const s_szSchema = R"SQL(
CREATE TABLE users(id INTEGER PRIMARY KEY, name TEXT);
CREATE TABLE process(pid INTEGER PRIMARY KEY, processname TEXT);
CREATE TABLE messages(number INTEGER, lang INTEGER);
CREATE TABLE ath_param(id INTEGER, logger INTEGER, logging_enabled INTEGER, logging_selected INTEGER,
  dir_value_enabled INTEGER, dir_value TEXT, file_value TEXT, browse_enabled INTEGER,
  browse_selected INTEGER, line_interval_value_enabled INTEGER, line_interval_value TEXT,
  apply_enabled INTEGER, apply_selected INTEGER);
CREATE TABLE grh_param AS SELECT * FROM ath_param WHERE 0;
CREATE TABLE terratec_param(id INTEGER, logging_enabled INTEGER, logging_selected INTEGER,
  dir_value_enabled INTEGER, dir_value TEXT, file_value TEXT, browse_enabled INTEGER,
  browse_selected INTEGER, line_interval_value_enabled INTEGER, line_interval_value TEXT,
  apply_enabled INTEGER, apply_selected INTEGER);
CREATE TABLE dalcom_parameters(id INTEGER PRIMARY KEY, soundertype INTEGER, serialnumber INTEGER);
CREATE TABLE sb_serie_line_status(user_id INTEGER, dalcom_id INTEGER, link_name TEXT,
  ser_line_enabled INTEGER, baud_enabled INTEGER, baud_value INTEGER, data_bits_enabled INTEGER,
  data_bits_value INTEGER, stop_bits_enabled INTEGER, stop_bits_value INTEGER,
  parity_enabled INTEGER, parity_value INTEGER);
CREATE TABLE sb_com_lines(link_name TEXT);
CREATE TABLE user_ser_lines(user_id INTEGER, model_id INTEGER, link_name TEXT, link_seq INTEGER);
CREATE TABLE ssv_parameters(ssv_pid INTEGER, ssv_path TEXT, ssv_argument_str TEXT,
  rs232_port INTEGER, comment TEXT, ComParams TEXT);
CREATE TABLE ship_parameters(DPComParams TEXT, APComParams TEXT, KeelComParams TEXT,
  TideComParams TEXT, LoggerComParams TEXT, BaroComParams TEXT, GeodiComParams TEXT);
INSERT INTO users VALUES(1, 'QS user');
INSERT INTO users VALUES(2, 'O''Brien');
INSERT INTO process VALUES(7, 'AthLogger');
INSERT INTO process VALUES(8, 'GrhLogger');
INSERT INTO process VALUES(59, 'SvProbe');
INSERT INTO messages VALUES(12, 3);
INSERT INTO messages VALUES(5, 3);
INSERT INTO messages VALUES(6, 1);
INSERT INTO dalcom_parameters VALUES(4, 999, 123);
)SQL";

// The ODBC driver manager loads and unloads the driver per connection and leaves a few
// blocks behind in a module that is gone by the time a leak report is written, so they can
// be neither named nor suppressed. Leak checking pauses while these tests run.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

class DBoperationsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (__lsan_enable)
            __lsan_enable();
    }

    void SetUp() override
    {
        if (__lsan_disable)
            __lsan_disable();
        const QString strDir = vdsxtest::sandboxDir() + QStringLiteral("/odbc");
        QDir().mkpath(strDir);
        m_strTmp = vdsxtest::sandboxDir() + QStringLiteral("/tmp");
        QDir(m_strTmp).removeRecursively();
        QDir().mkpath(m_strTmp);
        ::setenv("TMPDIR", m_strTmp.toUtf8().constData(), 1);
        writeFile(strDir + QStringLiteral("/odbcinst.ini"),
                  QStringLiteral("[SQLite3]\nDescription=SQLite3 ODBC Driver\n"
                                 "Driver=libsqlite3odbc.so\nSetup=libsqlite3odbc.so\n"));
        writeFile(strDir + QStringLiteral("/odbc.ini"), QString());
        ::setenv("ODBCSYSINI", strDir.toUtf8().constData(), 1);
        ::setenv("ODBCINI", (strDir + QStringLiteral("/odbc.ini")).toUtf8().constData(), 1);
        QDir().mkpath(QFileInfo(CSettingsDbSource::databaseFile()).absolutePath());
        QFile::remove(CSettingsDbSource::databaseFile());
        exec(s_szSchema);
    }

    static void writeFile(const QString &strPath, const QString &strText)
    {
        QFile file(strPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(strText.toUtf8());
    }

    // Direct SQL on the test database, for arranging rows and checking what was stored.
    static void exec(const std::string &strSql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(CSettingsDbSource::databaseFile().toUtf8().constData(), &db),
                  SQLITE_OK);
        char *szErr = nullptr;
        const int rc = sqlite3_exec(db, strSql.c_str(), nullptr, nullptr, &szErr);
        const std::string strErr = szErr ? szErr : "";
        sqlite3_free(szErr);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << strErr;
    }

    static std::string query(const std::string &strSql)
    {
        sqlite3 *db = nullptr;
        sqlite3_open(CSettingsDbSource::databaseFile().toUtf8().constData(), &db);
        sqlite3_stmt *st = nullptr;
        std::string strOut;
        if (sqlite3_prepare_v2(db, strSql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(st); ++i) {
                    const auto *t = sqlite3_column_text(st, i);
                    strOut += std::string(i ? "|" : "")
                              + (t ? reinterpret_cast<const char *>(t) : "NULL");
                }
                strOut += ";";
            }
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return strOut;
    }

    void connect(CDBoperations &oDb)
    {
        SSettingsDbSource oSource = CSettingsDbSource::fromConfiguration();
        ASSERT_TRUE(CSettingsDbSource::ensureDataSource(oSource));
        ASSERT_EQ(oDb.connect(oSource.strDataSource.c_str(), oSource.strUser.c_str(),
                              oSource.strPassword.c_str()),
                  0);
    }

    std::string logText(const CDBoperations &oDb) const
    {
        QFile file(QString::fromStdString(oDb.logPath()));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    QString m_strTmp;
};
} // namespace

TEST_F(DBoperationsTest, ConnectsThroughDataSourceAndOpensFileDirectly)
{
    CDBoperations oDb("DSX5Gui");
    connect(oDb);
    EXPECT_TRUE(oDb.isConnected());
    EXPECT_TRUE(oDb.hasSqliteHandle());
    ASSERT_EQ(oDb.messageTexts().size(), 2u);
    EXPECT_EQ(oDb.messageTexts().begin()->first, 5);
    EXPECT_EQ(oDb.messageTexts().at(12), " ");
    EXPECT_TRUE(oDb.logPath().empty()) << "nothing failed, so no log file";
}

TEST_F(DBoperationsTest, MissingDataSourceOrLoginFailsWithoutLog)
{
    CDBoperations oDb("DSX5Gui");
    EXPECT_EQ(oDb.connect("VDSXDB", "dsxuser", nullptr), -1);
    EXPECT_EQ(oDb.connect("NoSuchSource", "dsxuser", ""), -1);
    EXPECT_FALSE(oDb.isConnected());
    EXPECT_TRUE(QDir(m_strTmp).entryList(QDir::Files).isEmpty());
    // The caller carries on: operations on the unconnected accessor fail cleanly.
    int nCount = 7;
    EXPECT_EQ(oDb.countComLines(&nCount), -1);
    EXPECT_EQ(nCount, 7);
    EXPECT_EQ(oDb.errorText(), "506 (-2): ");
}

TEST_F(DBoperationsTest, FailedReconnectLeavesNoHandleOfTheOldConnection)
{
    CDBoperations oDb("DSX5Gui");
    connect(oDb);
    ASSERT_TRUE(oDb.isConnected());
    EXPECT_EQ(oDb.connect("NoSuchSource", "dsxuser", ""), -1);
    EXPECT_FALSE(oDb.isConnected());
    EXPECT_FALSE(oDb.hasSqliteHandle());
    int nCount = 7;
    EXPECT_EQ(oDb.countComLines(&nCount), -1);
    EXPECT_EQ(nCount, 7);
    EXPECT_EQ(oDb.errorText(), "506 (-2): ");
}

TEST_F(DBoperationsTest, MissingMessagesTableLogsExecutionFailure)
{
    exec("DROP TABLE messages;");
    CDBoperations oDb("DSX5Gui");
    const SSettingsDbSource oSource = CSettingsDbSource::fromConfiguration();
    ASSERT_TRUE(CSettingsDbSource::ensureDataSource(oSource));
    EXPECT_EQ(oDb.connect(oSource.strDataSource.c_str(), oSource.strUser.c_str(),
                          oSource.strPassword.c_str()),
              -1);
    EXPECT_EQ(logText(oDb), "505 (-1): SELECT number FROM messages WHERE lang=3 ORDER BY number\n");
    EXPECT_EQ(QFileInfo(QString::fromStdString(oDb.logPath())).fileName(), "db_DSX5Gui_0.txt");
}

TEST_F(DBoperationsTest, LogRingTakesFirstFreeNumberAndClearsTheNext)
{
    const auto name = [this](const char *szLabel, int n) {
        return m_strTmp + QStringLiteral("/db_%1_%2.txt").arg(QLatin1String(szLabel)).arg(n);
    };
    for (int n : {0, 1, 2, 3, 5})
        writeFile(name("Ring", n), QStringLiteral("old"));
    {
        CDBoperations oDb("Ring");
        oDb.writeLog("first\n");
        oDb.writeLog("second %s\n"); // written verbatim, not as a format
        EXPECT_EQ(oDb.logPath(), name("Ring", 4).toStdString());
        EXPECT_EQ(logText(oDb), "first\nsecond %s\n");
    }
    EXPECT_FALSE(QFile::exists(name("Ring", 5)));
    for (int n = 0; n < CDBoperations::nLogRing; ++n)
        writeFile(name("Full", n), QStringLiteral("old"));
    CDBoperations oFull("Full");
    oFull.writeLog("new\n");
    EXPECT_EQ(oFull.logPath(), name("Full", 0).toStdString());
    EXPECT_EQ(logText(oFull), "new\n");
    EXPECT_FALSE(QFile::exists(name("Full", 1)));
    EXPECT_TRUE(QFile::exists(name("Full", 2)));

    CDBoperations oLong("0123456789012345678901234567890123456789");
    oLong.writeLog("x");
    EXPECT_EQ(QFileInfo(QString::fromStdString(oLong.logPath())).fileName(),
              "db_0123456789012345678901234567890_0.txt");
}

TEST_F(DBoperationsTest, LogRingSkipsLinksPlantedInTheSharedFolder)
{
    // Another user may leave links at the names of the ring; the log never writes through one.
    const QString strVictim = m_strTmp + QStringLiteral("/victim.txt");
    const struct {
        const char *pszName;
        const char *pszLabel;
        bool bDangling;
    } kCases[] = {{"link to a file", "LinkFile", false}, {"link to nowhere", "LinkNowhere", true}};
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        writeFile(strVictim, QStringLiteral("precious"));
        const QString strTarget = oCase.bDangling ? m_strTmp + QStringLiteral("/gone") : strVictim;
        const QString strFirst
            = m_strTmp + QStringLiteral("/db_%1_0.txt").arg(QLatin1String(oCase.pszLabel));
        ASSERT_TRUE(QFile::link(strTarget, strFirst));
        CDBoperations oDb(oCase.pszLabel);
        oDb.writeLog("entry\n");
        EXPECT_EQ(QFileInfo(QString::fromStdString(oDb.logPath())).fileName().toStdString(),
                  "db_" + std::string(oCase.pszLabel) + "_1.txt");
        EXPECT_EQ(logText(oDb), "entry\n");
        QFile oVictim(strVictim);
        ASSERT_TRUE(oVictim.open(QIODevice::ReadOnly));
        EXPECT_EQ(oVictim.readAll(), QByteArray("precious"));
        EXPECT_FALSE(QFile::exists(m_strTmp + QStringLiteral("/gone")));
    }
}

TEST_F(DBoperationsTest, LoggerSettingsRoundTripWithQuotesAndPathClean)
{
    CDBoperations oDb("DSX5Gui");
    connect(oDb);
    SLoggerParam oIn;
    oIn.nLoggingEnabled = 1;
    oIn.nLoggingSelected = 2;
    oIn.nDirValueEnabled = 3;
    std::strcpy(oIn.szDirValue, "C://data\\\\\\logs");
    std::strcpy(oIn.szFileValue, "it's ' OR '1'='1");
    oIn.nBrowseEnabled = 4;
    oIn.nBrowseSelected = 5;
    oIn.nLineIntervalValueEnabled = 6;
    std::strcpy(oIn.szLineIntervalValue, "30'");
    oIn.nApplyEnabled = 7;
    oIn.nApplySelected = 8;
    ASSERT_EQ(oDb.insertAthParam("QS user", "AthLogger", oIn), 0);
    ASSERT_EQ(oDb.insertGrhParam("O'Brien", "GrhLogger", oIn), 0);

    SLoggerParam oOut;
    oOut.nReserved = 99;
    ASSERT_EQ(oDb.getAthParam("QS user", "AthLogger", &oOut), 0);
    EXPECT_EQ(oOut.nReserved, 99);
    EXPECT_EQ(oOut.nLogger, 7);
    EXPECT_STREQ(oOut.szDirValue, "C:/data\\logs");
    EXPECT_STREQ(oOut.szFileValue, "it's ' OR '1'='1");
    EXPECT_STREQ(oOut.szLineIntervalValue, "30'");
    const int anGot[]
        = {oOut.nLoggingEnabled, oOut.nLoggingSelected, oOut.nDirValueEnabled,
           oOut.nBrowseEnabled,  oOut.nBrowseSelected,  oOut.nLineIntervalValueEnabled,
           oOut.nApplyEnabled,   oOut.nApplySelected};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(anGot[i], i + 1);
    SLoggerParam oGrh;
    ASSERT_EQ(oDb.getGrhParam("O'Brien", "GrhLogger", &oGrh), 0);
    EXPECT_EQ(oGrh.nLogger, 8);
    EXPECT_STREQ(oGrh.szFileValue, "it's ' OR '1'='1");
    EXPECT_EQ(query("SELECT count(*) FROM users"), "2;") << "nothing was injected";

    // A process without a row leaves the logger empty (NULL), not the insert failing.
    ASSERT_EQ(oDb.insertAthParam("QS user", "Nobody", oIn), 0);
    EXPECT_EQ(query("SELECT count(*) FROM ath_param WHERE logger IS NULL"), "1;");

    ASSERT_EQ(oDb.deleteAthParam("QS user", "AthLogger"), 0);
    ASSERT_EQ(oDb.deleteAthParam("QS user", "AthLogger"), 0) << "deleting nothing succeeds";
    ASSERT_EQ(oDb.deleteGrhParam("O'Brien", "GrhLogger"), 0);
    EXPECT_EQ(query("SELECT count(*) FROM grh_param"), "0;");
}

TEST_F(DBoperationsTest, ReadsWithoutRowFailAtFetchAndKeepOutputs)
{
    CDBoperations oDb("DSX5Gui");
    connect(oDb);
    SLoggerParam oOut;
    oOut.nLogger = 42;
    EXPECT_EQ(oDb.getAthParam("QS user", "AthLogger", &oOut), -1);
    EXPECT_EQ(oOut.nLogger, 42);
    EXPECT_EQ(oDb.errorText(), "505: (SQL_NO_DATA): ");
    STerratecParam oTerra;
    EXPECT_EQ(oDb.getTerratecParam("QS user", &oTerra), -1);
    SLoggerParam oIn;
    EXPECT_EQ(oDb.insertAthParam("Ghost", "AthLogger", oIn), -1) << "unknown user";
    int nUser = -5, nDalcom = -5;
    EXPECT_EQ(oDb.getUserAndDalcomIds("QS user", {999, 1}, &nUser, &nDalcom), -1);
    EXPECT_EQ(nUser, -5);
    // Texts of any length go in as parameters; nothing is formatted into a fixed buffer.
    EXPECT_EQ(oDb.getTerratecParam(std::string(20000, 'q'), &oTerra), -1);
    const std::string strLog = logText(oDb);
    EXPECT_NE(strLog.find("505: (SQL_NO_DATA): SELECT logger,"), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("505: (SQL_NO_DATA): select id from dalcom_parameters"),
              std::string::npos);
    EXPECT_EQ(std::count(strLog.begin(), strLog.end(), '\n'), 5) << "one line per failure";
}

TEST_F(DBoperationsTest, FailureLogShowsTheBoundValues)
{
    // The log line carries the statement with its values in place, as the operator reads it.
    CDBoperations oDb("DSX5Gui");
    connect(oDb);
    SLoggerParam oLogger;
    STerratecParam oTerra;
    int nUser = 0, nDalcom = 0;
    const struct {
        const char *pszName;
        std::function<int()> fnRun;
        std::string strLine;
    } kCases[] = {
        {"texts quoted", [&] { return oDb.getAthParam("QS user", "AthLogger", &oLogger); },
         "505: (SQL_NO_DATA): SELECT logger, logging_enabled, logging_selected, "
         "dir_value_enabled, dir_value, file_value, browse_enabled, browse_selected, "
         "line_interval_value_enabled, line_interval_value, apply_enabled, apply_selected FROM "
         "ath_param, users, process WHERE users.name = 'QS user' AND users.id = ath_param.id AND "
         "ath_param.logger = process.pid AND process.processname = 'AthLogger' \n"},
        {"integers in decimal, second statement of the handle",
         [&] {
             return oDb.getUserAndDalcomIds("QS user", {999, -7}, &nUser, &nDalcom);
         },
         "505: (SQL_NO_DATA): select id from dalcom_parameters where soundertype = 999 and "
         "serialnumber = -7\n"},
        {"a quote inside a value", [&] { return oDb.getTerratecParam("O'Bri?n", &oTerra); },
         "505: (SQL_NO_DATA): SELECT logging_enabled, logging_selected, dir_value_enabled, "
         "dir_value, file_value, browse_enabled, browse_selected, line_interval_value_enabled, "
         "line_interval_value, apply_enabled, apply_selected FROM terratec_param, users WHERE "
         "users.name = 'O'Bri?n' AND users.id = terratec_param.id \n"},
    };
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        const std::size_t nBefore = logText(oDb).size();
        EXPECT_EQ(oCase.fnRun(), -1);
        EXPECT_EQ(logText(oDb).substr(nBefore), oCase.strLine);
    }
}

TEST_F(DBoperationsTest, TerratecSettingsRoundTrip)
{
    CDBoperations oDb("DSXExt");
    connect(oDb);
    STerratecParam oIn;
    oIn.nLoggingEnabled = 1;
    oIn.nApplySelected = 1;
    std::strcpy(oIn.szDirValue, "//srv//share");
    std::strcpy(oIn.szFileValue, "terra");
    ASSERT_EQ(oDb.insertTerratecParam("QS user", oIn), 0);
    STerratecParam oOut;
    ASSERT_EQ(oDb.getTerratecParam("QS user", &oOut), 0);
    EXPECT_EQ(oOut.nLoggingEnabled, 1);
    EXPECT_EQ(oOut.nApplySelected, 1);
    EXPECT_STREQ(oOut.szDirValue, "/srv/share");
    EXPECT_STREQ(oOut.szFileValue, "terra");
    ASSERT_EQ(oDb.deleteTerratecParam("QS user"), 0);
    EXPECT_EQ(oDb.getTerratecParam("QS user", &oOut), -1);
}

TEST_F(DBoperationsTest, SerialLinesAndTheirStatus)
{
    CDBoperations oDb("DSXExt");
    connect(oDb);
    int nUser = 0, nDalcom = 0;
    ASSERT_EQ(oDb.getUserAndDalcomIds("QS user", {999, 123}, &nUser, &nDalcom), 0);
    EXPECT_EQ(nUser, 1);
    EXPECT_EQ(nDalcom, 4);

    std::vector<SSerialLineEntry> aLines(3);
    ASSERT_EQ(oDb.getUserSerialLines("QS user", 999, &aLines), 0);
    EXPECT_TRUE(aLines.empty());
    for (const char *szLink : {"COM10", "COM2", "COM1"})
        ASSERT_EQ(oDb.insertUserSerialLine("QS user", {999, 123}, szLink, 1), 0);
    EXPECT_EQ(oDb.insertUserSerialLine("QS user", {999, 5}, "COM3", 1), -1) << "unknown sounder";
    ASSERT_EQ(oDb.getUserSerialLines("QS user", 999, &aLines), 0);
    ASSERT_EQ(aLines.size(), 3u);
    const char *aszExpected[] = {"COM1", "COM2", "COM10"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(aLines[i].szLinkName, aszExpected[i]);
        EXPECT_EQ(aLines[i].nPosition, i);
    }

    SSerialLineStatus oIn;
    const int anValues[9] = {1, 1, 9600, 1, 8, 1, 1, 0, 2};
    int *apnFields[9] = {&oIn.nSerLineEnabled,  &oIn.nBaudEnabled,   &oIn.nBaudValue,
                         &oIn.nDataBitsEnabled, &oIn.nDataBitsValue, &oIn.nStopBitsEnabled,
                         &oIn.nStopBitsValue,   &oIn.nParityEnabled, &oIn.nParityValue};
    for (int i = 0; i < 9; ++i)
        *apnFields[i] = anValues[i];
    ASSERT_EQ(oDb.insertSerialLineStatus("QS user", {999, 123}, "COM'1", oIn), 0);
    ASSERT_EQ(oDb.insertSerialLineStatus("QS user", {1000, 77}, "COM2", oIn), 0);
    EXPECT_EQ(oDb.insertSerialLineStatus("QS user", {999, 77}, "COM2", oIn), -1);
    EXPECT_EQ(
        query("SELECT user_id, dalcom_id, link_name FROM sb_serie_line_status ORDER BY dalcom_id"),
        "1|4|COM'1;1|1000|COM2;");

    SSerialLineStatus oOut;
    ASSERT_EQ(oDb.getSerialLineStatus("QS user", {999, 123}, "COM'1", &oOut), 0);
    EXPECT_STREQ(oOut.szLinkName, "COM'1");
    const int anGot[9] = {oOut.nSerLineEnabled,  oOut.nBaudEnabled,   oOut.nBaudValue,
                          oOut.nDataBitsEnabled, oOut.nDataBitsValue, oOut.nStopBitsEnabled,
                          oOut.nStopBitsValue,   oOut.nParityEnabled, oOut.nParityValue};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(anGot[i], anValues[i]) << i;
    ASSERT_EQ(oDb.deleteSerialLineStatus("QS user", {999, 123}), 0);
    EXPECT_EQ(oDb.getSerialLineStatus("QS user", {999, 123}, "COM'1", &oOut), -1);
    EXPECT_EQ(query("SELECT count(*) FROM sb_serie_line_status"), "1;");
}

TEST_F(DBoperationsTest, ComLinesCountAndDelete)
{
    CDBoperations oDb("DSXExt");
    connect(oDb);
    int nCount = -1;
    ASSERT_EQ(oDb.countComLines(&nCount), 0);
    EXPECT_EQ(nCount, 0);
    ASSERT_EQ(oDb.insertComLine("COM1"), 0);
    ASSERT_EQ(oDb.insertComLine("x'); DROP TABLE users; --"), 0);
    ASSERT_EQ(oDb.countComLines(&nCount), 0);
    EXPECT_EQ(nCount, 2);
    exec("INSERT INTO sb_serie_line_status(link_name) VALUES('COM1');");
    ASSERT_EQ(oDb.deleteComLine("COM1"), 0);
    ASSERT_EQ(oDb.countComLines(&nCount), 0);
    EXPECT_EQ(nCount, 1);
    EXPECT_EQ(query("SELECT link_name FROM sb_com_lines"), "x'); DROP TABLE users; --;");
    EXPECT_EQ(query("SELECT count(*) FROM sb_serie_line_status"), "0;");
    exec("DROP TABLE sb_serie_line_status;");
    EXPECT_EQ(oDb.deleteComLine("x'); DROP TABLE users; --"), -1);
    EXPECT_EQ(query("SELECT count(*) FROM sb_com_lines"), "1;") << "second delete must not run";
}

TEST_F(DBoperationsTest, ProbeAndShipCommunicationParameters)
{
    exec(
        "INSERT INTO ssv_parameters VALUES(59, '/opt/probe', '-x ''y''', 3, 'probe', '9600,8,N,1');"
        "INSERT INTO ship_parameters VALUES('9600', '4800,8,N,1', 'k', 't', 'l', 'b', 'g');");
    CDBoperations oDb("DSXExt");
    connect(oDb);
    SSsvParameters oProbe;
    ASSERT_EQ(oDb.getSsvParameters(&oProbe), 0);
    EXPECT_EQ(oProbe.nPid, 59);
    EXPECT_STREQ(oProbe.szProcessName, "SvProbe");
    EXPECT_STREQ(oProbe.szArgumentStr, "-x 'y'");
    EXPECT_EQ(oProbe.nRs232Port, 3);
    EXPECT_STREQ(oProbe.szComParams, "9600,8,N,1");

    std::array<std::string, 8> astr;
    ASSERT_EQ(oDb.getComParams(&astr), 0);
    const std::array<std::string, 8> astrExpected
        = {"9600,8,N,1", "", "4800,8,N,1", "k", "t", "l", "b", "g"};
    EXPECT_EQ(astr, astrExpected);

    ASSERT_EQ(oDb.updateSsvComParams(4, "19200,'8',N,1"), 0);
    ASSERT_EQ(oDb.getSsvParameters(&oProbe), 0);
    EXPECT_EQ(oProbe.nRs232Port, 4);
    EXPECT_STREQ(oProbe.szComParams, "19200,'8',N,1");

    ASSERT_EQ(oDb.updateShipParameter("TideComParams", "it's"), 0);
    std::string strValue;
    ASSERT_EQ(oDb.getShipParameter("TideComParams", &strValue), 0);
    EXPECT_EQ(strValue, "it's");
}

TEST_F(DBoperationsTest, CallerColumnNamesAreCheckedAndEmptyUpdatesFail)
{
    CDBoperations oDb("DSXExt");
    connect(oDb);
    std::string strValue = "kept";
    EXPECT_EQ(oDb.getShipParameter("DPComParams FROM users; --", &strValue), -1);
    EXPECT_EQ(oDb.updateShipParameter("id = 1, DPComParams", "x"), -1);
    EXPECT_EQ(strValue, "kept");
    EXPECT_NE(logText(oDb).find("Unknown ship parameter column"), std::string::npos);
    // No row to change: the driver reports no data and the update fails.
    EXPECT_EQ(oDb.updateShipParameter("DPComParams", "1"), -1);
    EXPECT_EQ(oDb.updateSsvComParams(1, "x"), -1);
    EXPECT_EQ(oDb.errorText(), "505: (SQL_NO_DATA): ");
    EXPECT_EQ(oDb.getShipParameter("DPComParams", &strValue), -1);
}

TEST_F(DBoperationsTest, DataSourceComesFromConfiguration)
{
    SSettingsDbSource oSource = CSettingsDbSource::fromConfiguration();
    EXPECT_EQ(oSource.strDataSource, "VDSXDB");
    EXPECT_EQ(oSource.strUser, "dsxuser");
    EXPECT_EQ(oSource.strPassword, "") << "no password is built in";
    platform::setGuiIniValue(QStringLiteral("SettingsDatabase"), QStringLiteral("User"),
                             QStringLiteral("op"));
    platform::setGuiIniValue(QStringLiteral("SettingsDatabase"), QStringLiteral("Password"),
                             QStringLiteral("pw"));
    oSource = CSettingsDbSource::fromConfiguration();
    EXPECT_EQ(oSource.strUser, "op");
    EXPECT_EQ(oSource.strPassword, "pw");
    EXPECT_TRUE(CSettingsDbSource::databaseFile().endsWith(QStringLiteral("/vdsx/vdsx.db")));
    EXPECT_FALSE(CSettingsDbSource::isDataSourceKnown("VDSXDB"));
    ASSERT_TRUE(CSettingsDbSource::ensureDataSource(oSource));
    ASSERT_TRUE(CSettingsDbSource::ensureDataSource(oSource)) << "a second call adds nothing";
    QFile file(CSettingsDbSource::userOdbcIni());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("[VDSXDB]"), 1);
    CDBoperations oDb("DSX5Gui");
    EXPECT_EQ(oDb.connect(oSource.strDataSource.c_str(), oSource.strUser.c_str(),
                          oSource.strPassword.c_str()),
              0);
}

// A start with another home folder once pointed the account's data source at a database that
// has gone since: the station's own section is written again for its database, so it
// connects; an administrator's section, or one whose database is there, is left alone.
TEST_F(DBoperationsTest, OwnDataSourceOfAGoneDatabaseIsWrittenAgain)
{
    const QString strGone = vdsxtest::sandboxDir() + QStringLiteral("/gone-home/vdsx.db");
    const QString strOther = vdsxtest::sandboxDir() + QStringLiteral("/other.db");
    {
        QFile oOther(strOther);
        ASSERT_TRUE(oOther.open(QIODevice::WriteOnly));
    }
    const struct {
        const char *pszName;
        QString strDescription, strDatabase;
        bool bRewritten;
    } kRows[] = {
        {"own section, database gone", QStringLiteral("V-DSX settings database"), strGone, true},
        {"administrator's section", QStringLiteral("Ship database"), strGone, false},
        {"own section, database there", QStringLiteral("V-DSX settings database"), strOther, false},
    };
    const SSettingsDbSource oSource = CSettingsDbSource::fromConfiguration();
    for (const auto &oRow : kRows) {
        SCOPED_TRACE(oRow.pszName);
        {
            QFile oIni(CSettingsDbSource::userOdbcIni());
            ASSERT_TRUE(oIni.open(QIODevice::WriteOnly | QIODevice::Truncate));
            oIni.write(QStringLiteral("[VDSXDB]\nDescription=%1\nDriver=SQLite3\nDatabase=%2\n")
                           .arg(oRow.strDescription, oRow.strDatabase)
                           .toUtf8());
        }
        ASSERT_TRUE(CSettingsDbSource::ensureDataSource(oSource));
        QFile oIni(CSettingsDbSource::userOdbcIni());
        ASSERT_TRUE(oIni.open(QIODevice::ReadOnly));
        const QByteArray baText = oIni.readAll();
        EXPECT_EQ(baText.count("[VDSXDB]"), 1);
        const QString strWanted
            = oRow.bRewritten ? CSettingsDbSource::databaseFile() : oRow.strDatabase;
        EXPECT_TRUE(baText.contains(("Database=" + strWanted + "\n").toUtf8())) << baText.data();
        if (oRow.bRewritten) {
            CDBoperations oDb("DSX5Gui");
            EXPECT_EQ(oDb.connect(oSource.strDataSource.c_str(), oSource.strUser.c_str(),
                                  oSource.strPassword.c_str()),
                      0);
        }
    }
}

// The data source goes where the driver manager looks for it. That is not always $HOME: the
// driver manager takes the home folder from the user's account, so a station started with
// another $HOME must still write its data source there.
TEST(SettingsDbSourceTest, UserOdbcIniIsTheFileTheDriverManagerReads)
{
    const QString strOdbcinst = QStandardPaths::findExecutable(QStringLiteral("odbcinst"));
    if (strOdbcinst.isEmpty())
        GTEST_SKIP() << "odbcinst is not installed (scripts/install-deps.sh)";
    const QString strHome = vdsxtest::sandboxDir() + QStringLiteral("/elsewhere-home");
    QDir().mkpath(strHome);
    for (const QString &strIni : {QString(), strHome + QStringLiteral("/own.ini")}) {
        SCOPED_TRACE(strIni.isEmpty() ? "ODBCINI unset" : "ODBCINI set");
        const vdsxtest::CScopedEnv oHome("HOME", strHome);
        const vdsxtest::CScopedEnv oIni("ODBCINI", strIni);
        QProcessEnvironment oEnv = QProcessEnvironment::systemEnvironment();
        if (strIni.isEmpty())
            oEnv.remove(QStringLiteral("ODBCINI"));
        QProcess oProcess;
        oProcess.setProcessEnvironment(oEnv);
        oProcess.start(strOdbcinst, {QStringLiteral("-j")});
        ASSERT_TRUE(oProcess.waitForFinished(int(vdsxtest::scaledMs(5000))));
        // "USER DATA SOURCES..: <file>"
        QString strReads;
        for (const QString &strLine :
             QString::fromLocal8Bit(oProcess.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (strLine.startsWith(QLatin1String("USER DATA SOURCES")))
                strReads = strLine.section(QLatin1Char(':'), 1).trimmed();
        ASSERT_FALSE(strReads.isEmpty());
        EXPECT_EQ(CSettingsDbSource::userOdbcIni().toStdString(), strReads.toStdString());
    }
}

// The demo installation's database (scripts/demo/vdsx-demo.sql) answers what the station asks
// at start: the login's message query, the loggers' rows of "QS user", the simulator's
// sounder, the probe and ship parameters, and the token tables with their descriptions.
TEST_F(DBoperationsTest, DemoDatabaseAnswersTheStartUpStatements)
{
    QFile oSql(QStringLiteral(VDSX_DEMO_SQL));
    ASSERT_TRUE(oSql.open(QIODevice::ReadOnly)) << VDSX_DEMO_SQL;
    ASSERT_TRUE(QFile::remove(CSettingsDbSource::databaseFile()));
    exec(oSql.readAll().toStdString());
    CDBoperations oDb("DSX5Gui");
    connect(oDb);
    struct SLoggerRow {
        const char *szProcess;
        bool bGrh;
    };
    for (const SLoggerRow &oRow :
         {SLoggerRow{"ATH_LOGGER", false}, {"PPP_LOGGER", false}, {"GRHLOGGER", true}}) {
        SCOPED_TRACE(oRow.szProcess);
        SLoggerParam oParam;
        EXPECT_EQ(oRow.bGrh ? oDb.getGrhParam("QS user", oRow.szProcess, &oParam)
                            : oDb.getAthParam("QS user", oRow.szProcess, &oParam),
                  0);
        EXPECT_EQ(oParam.nLoggingSelected, 0) << "the demo's loggers start stopped";
        EXPECT_GT(oParam.nLogger, 0);
    }
    STerratecParam oTerratec;
    EXPECT_EQ(oDb.getTerratecParam("QS user", &oTerratec), 0);
    int nUser = 0, nDalcom = 0;
    EXPECT_EQ(oDb.getUserAndDalcomIds("QS user", SSounderId{7100, 41}, &nUser, &nDalcom), 0);
    SSsvParameters oProbe;
    EXPECT_EQ(oDb.getSsvParameters(&oProbe), 0);
    EXPECT_EQ(oProbe.nPid, 59);
    std::array<std::string, 8> astrCom;
    EXPECT_EQ(oDb.getComParams(&astrCom), 0);
    EXPECT_EQ(oDb.updateShipParameter("DPComParams", "9600,8,N,1"), 0);

    const QString strJson = vdsxtest::sandboxDir() + QStringLiteral("/demo-tokens.json");
    QFile::remove(strJson);
    CGetToken oTokens(strJson, CSettingsDbSource::databaseFile(),
                      m_strTmp + QStringLiteral("/token.lck"),
                      m_strTmp + QStringLiteral("/missingtokens.txt"));
    struct SToken {
        const char *szName;
        int nType;
    };
    for (const SToken &oToken : {SToken{"MAKEXYZ_DEPTH_MIN_THRESHOLD", STokenValue::Float},
                                 {"DISK_SWAP_MANAGEMENT", STokenValue::Integer},
                                 {"RUNT_PARAM_GRH_LOG_SOURCE_PORT", STokenValue::Integer},
                                 {"STORAGE_DIR", STokenValue::String}}) {
        SCOPED_TRACE(oToken.szName);
        STokenValue oValue;
        ASSERT_EQ(oTokens.get_token_value(oToken.szName, oValue), 0);
        EXPECT_EQ(oValue.type, oToken.nType) << "one value table per token";
        EXPECT_FALSE(oValue.description.empty());
    }
    EXPECT_EQ(oTokens.getTokValueInt("RUNT_PARAM_GRH_LOG_SOURCE_PORT"), 31102);
    EXPECT_EQ(oTokens.setToken("DISK_SWAP_MANAGEMENT", 1), 0);
    EXPECT_EQ(QFileInfo(m_strTmp + QStringLiteral("/missingtokens.txt")).size(), 0);
}

TEST_F(DBoperationsTest, TransactionsCommitOrRollBackTheirWrites)
{
    CDBoperations oDb("DSXExt");
    EXPECT_EQ(oDb.beginTransaction(), -1) << "not connected";
    connect(oDb);
    ASSERT_EQ(oDb.beginTransaction(), 0);
    ASSERT_EQ(oDb.insertComLine("COM8"), 0);
    ASSERT_EQ(oDb.rollback(), 0);
    EXPECT_EQ(query("SELECT link_name FROM sb_com_lines"), "");
    ASSERT_EQ(oDb.beginTransaction(), 0);
    ASSERT_EQ(oDb.insertComLine("COM9"), 0);
    ASSERT_EQ(oDb.commit(), 0);
    EXPECT_EQ(query("SELECT link_name FROM sb_com_lines"), "COM9;");
    // After the end autocommit is back: a single write stays without a commit.
    ASSERT_EQ(oDb.insertComLine("COM10"), 0);
    EXPECT_EQ(query("SELECT link_name FROM sb_com_lines ORDER BY link_name"), "COM10;COM9;");
}

namespace {
// The settings database as the station and its external-sensors dialog reach it.
int connectAsTheStation(CDBoperations &oDb) { return CSettingsDbSource::connect(oDb); }

// Every way the station reaches the settings database at strDb in turn: its own connection,
// one straight to the file, and the token store loaded from it, with strFifo fed whenever one
// of them waits on it. What each reached, whether all returned within the bound, and what was
// told on standard error meanwhile.
struct SEveryOpen {
    bool bReturned = false;
    int nStation = -2;
    int nFile = -2;
    bool bTokens = true;
    std::string strLog;
};

SEveryOpen openEveryWay(const QString &strDb, const QString &strTmp, const QString &strFifo)
{
    SEveryOpen oOpen;
    const QString strJson = strTmp + QStringLiteral("/tokens.json");
    vdsxtest::CStderrCapture oCapture;
    oOpen.bReturned = vdsxtest::returnsWithinBound(
        [&] {
            CDBoperations oStation("DSX5Gui"), oDirect("ExtSens");
            oOpen.nStation = connectAsTheStation(oStation);
            oOpen.nFile = oDirect.connectFile(CSettingsDbSource::driverName(),
                                              QFile::encodeName(strDb).constData(), "dsxuser", "");
            QFile::remove(strJson);
            CGetToken oTokens(strJson, strDb, strTmp + QStringLiteral("/token.lck"),
                              strTmp + QStringLiteral("/missingtokens.txt"));
            oOpen.bTokens = QFileInfo::exists(strJson);
        },
        [&](const std::function<bool()> &fnWaiting) { vdsxtest::feedFifo(strFifo, fnWaiting); });
    oOpen.strLog = oCapture.text();
    return oOpen;
}

// A wait short enough for a test in place of the station's 10 s.
void shortBusyTimeout(CDBoperations &oDb) { oDb.setBusyTimeout(300); }

// What a test compares of a file before and after: its kind, a link's target and the bytes.
QByteArray fileState(const QString &strPath)
{
    struct stat oStat {};
    if (::lstat(QFile::encodeName(strPath).constData(), &oStat) != 0)
        return "missing";
    if (S_ISFIFO(oStat.st_mode))
        return "fifo";
    if (S_ISCHR(oStat.st_mode))
        return "device";
    QByteArray baState = S_ISLNK(oStat.st_mode)
                             ? "link to " + QFile::encodeName(QFile::symLinkTarget(strPath))
                             : QByteArray("file");
    QFile oFile(strPath);
    if (oFile.open(QIODevice::ReadOnly))
        baState
            += " " + QCryptographicHash::hash(oFile.readAll(), QCryptographicHash::Sha1).toHex();
    return baState;
}
} // namespace

// An odbc.ini the station refuses to read ($ODBCINI naming a FIFO or a device, a link out of
// its folder, a file far too big for one) went to the driver manager all the same, which
// hung on the FIFO and the device; and the station then put a file holding its section alone
// in its place. Now the file is left as it is and never handed on: the station reaches its own
// database without the data source.
TEST_F(DBoperationsTest, RefusedOdbcIniIsNeitherReadByTheDriverManagerNorWrittenOver)
{
    const QString strDir = vdsxtest::newFolder(QStringLiteral("refused-odbc"));
    const QString strIni = strDir + QStringLiteral("/odbc.ini");
    const QByteArray baOther = "[Other]\nDescription=the user's own\nDriver=SQLite3\n"
                               "Database=/srv/other.db\n";
    const struct {
        const char *pszName;
        std::function<QString()> fnMake; // the path ODBCINI names
    } aRows[] = {
        {"FIFO",
         [&] {
             ::mkfifo(QFile::encodeName(strIni).constData(), 0600);
             return strIni;
         }},
        {"link out of its folder",
         [&] {
             const QString strTarget
                 = vdsxtest::newFolder(QStringLiteral("elsewhere")) + QStringLiteral("/odbc.ini");
             vdsxtest::writeBytes(strTarget, baOther);
             QFile::link(strTarget, strIni);
             return strIni;
         }},
        {"oversized",
         [&] {
             vdsxtest::writeBytes(strIni,
                                  baOther + QByteArray(int(CRegularFile::kMaxSettingsBytes), ';'));
             return strIni;
         }},
        {"device", [] { return QStringLiteral("/dev/zero"); }},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        QFile::remove(strIni);
        const QString strOdbcIni = oRow.fnMake();
        const QByteArray baBefore = fileState(strOdbcIni);
        const vdsxtest::CScopedEnv oEnv("ODBCINI", strOdbcIni);
        CDBoperations oDb("DSX5Gui");
        int nRc = -2;
        EXPECT_TRUE(vdsxtest::returnsWithinBound([&] { nRc = connectAsTheStation(oDb); },
                                                 [&](const std::function<bool()> &fnWaiting) {
                                                     vdsxtest::feedFifo(strOdbcIni, fnWaiting);
                                                 }))
            << "the connection waited on " << strOdbcIni.toStdString();
        EXPECT_EQ(nRc, 0);
        EXPECT_EQ(oDb.insertComLine(oRow.pszName), 0);
        EXPECT_EQ(fileState(strOdbcIni).toStdString(), baBefore.toStdString());
    }
    EXPECT_EQ(query("SELECT link_name FROM sb_com_lines ORDER BY link_name"),
              "FIFO;device;link out of its folder;oversized;")
        << "each reached the station's own database";
}

// One account, two configuration folders: the data source the station added for the first
// one's database was used by the second as it was, so that its tokens came from its own
// database and its external sensors from the other. Now the second reaches its own database
// and leaves the data source to the first.
TEST_F(DBoperationsTest, OwnDataSourceOfAnotherFoldersDatabaseIsLeftToIt)
{
    const QString strOther
        = vdsxtest::newFolder(QStringLiteral("other-config")) + QStringLiteral("/vdsx.db");
    ASSERT_TRUE(QFile::copy(CSettingsDbSource::databaseFile(), strOther));
    const QByteArray baIni = "[Other]\nDriver=SQLite3\nDatabase=/srv/other.db\n\n[VDSXDB]\n"
                             "Description=V-DSX settings database\nDriver=SQLite3\nDatabase="
                             + QFile::encodeName(strOther) + "\n";
    vdsxtest::writeBytes(CSettingsDbSource::userOdbcIni(), baIni);
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n == 0 ? "the station" : "the external-sensors dialog");
        CDBoperations oDb(n == 0 ? "DSX5Gui" : "DSXExt");
        ASSERT_EQ(connectAsTheStation(oDb), 0);
        EXPECT_EQ(oDb.insertComLine(n == 0 ? "COM5" : "COM6"), 0);
    }
    EXPECT_EQ(query("SELECT link_name FROM sb_com_lines ORDER BY link_name"), "COM5;COM6;");
    sqlite3 *poOther = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(strOther).constData(), &poOther), SQLITE_OK);
    int nRows = -1;
    sqlite3_exec(
        poOther, "SELECT COUNT(*) FROM sb_com_lines",
        [](void *pv, int, char **aszValues, char **) {
            *static_cast<int *>(pv) = std::atoi(aszValues[0]);
            return 0;
        },
        &nRows, nullptr);
    sqlite3_close(poOther);
    EXPECT_EQ(nRows, 0) << "nothing went to the other folder's database";
    QFile oIni(CSettingsDbSource::userOdbcIni());
    ASSERT_TRUE(oIni.open(QIODevice::ReadOnly));
    EXPECT_EQ(oIni.readAll().toStdString(), baIni.toStdString());
}

namespace {
// The rows of sb_com_lines of the SQLite database at strPath, or "unreadable".
std::string comLinesOf(const QString &strPath)
{
    sqlite3 *poDb = nullptr;
    std::string strOut = "unreadable";
    if (sqlite3_open_v2(QFile::encodeName(strPath).constData(), &poDb, SQLITE_OPEN_READONLY,
                        nullptr)
        == SQLITE_OK) {
        strOut.clear();
        sqlite3_exec(
            poDb, "SELECT link_name FROM sb_com_lines ORDER BY link_name",
            [](void *pv, int, char **aszValues, char **) {
                *static_cast<std::string *>(pv) += std::string(aszValues[0]) + ";";
                return 0;
            },
            &strOut, nullptr);
    }
    sqlite3_close(poDb);
    return strOut;
}
} // namespace

// Every configuration folder of the account shares the user's odbc.ini. A station that wrote
// its data source there connected through it, and another folder's station starting at the
// same moment wrote its own database into that data source in between: the first then found a
// database it could not see (and told the operator its own was missing) or worked on the
// other's. Now the data source the station wrote for its own database is not read back: the
// station reaches its own database whatever the file says by then.
TEST_F(DBoperationsTest, DataSourceRewrittenByAnotherFoldersStationLeavesTheConnectionAlone)
{
    const QString strDir = vdsxtest::newFolder(QStringLiteral("shared-odbc"));
    const QString strOther = strDir + QStringLiteral("/other-vdsx.db");
    ASSERT_TRUE(QFile::copy(CSettingsDbSource::databaseFile(), strOther));
    const struct {
        const char *pszName;
        QString strDatabase; // what the other station writes into the data source
    } aRows[] = {
        {"COM-unseen", strDir + QStringLiteral("/home-of-another-namespace/vdsx.db")},
        {"COM-seen", strOther},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // A file of its own each: nothing the driver manager keeps of the last one counts.
        const QString strIni = strDir + QStringLiteral("/%1.odbc.ini").arg(oRow.pszName);
        const vdsxtest::CScopedEnv oEnv("ODBCINI", strIni);
        SSettingsDbSource oSource = CSettingsDbSource::fromConfiguration();
        ASSERT_TRUE(CSettingsDbSource::ensureDataSource(oSource));
        vdsxtest::writeBytes(strIni, "[VDSXDB]\nDescription=V-DSX settings database\n"
                                     "Driver=SQLite3\nDatabase="
                                         + QFile::encodeName(oRow.strDatabase) + "\n");
        CDBoperations oDb("DSX5Gui");
        EXPECT_EQ(CSettingsDbSource::connect(oDb, oSource), 0) << oDb.failureText();
        EXPECT_EQ(oDb.insertComLine(oRow.pszName), 0) << oDb.failureText();
    }
    EXPECT_EQ(comLinesOf(CSettingsDbSource::databaseFile()), "COM-seen;COM-unseen;");
    EXPECT_EQ(comLinesOf(strOther), "") << "nothing went to the other folder's database";
}

// A database held by another program (a browser with an unsaved edit): each statement waited
// 100 s, the SQLite driver's own wait, as the data source named none. Now each one, the
// login's own included, fails after the busy timeout; once the database is free again the
// same connection works.
TEST_F(DBoperationsTest, HeldDatabaseFailsEachStatementAfterTheBusyTimeout)
{
    CDBoperations oDb("DSXExt");
    shortBusyTimeout(oDb);
    ASSERT_EQ(connectAsTheStation(oDb), 0);
    vdsxtest::CHeldDatabase oHeld(CSettingsDbSource::databaseFile());
    ASSERT_TRUE(oHeld.isHeld());
    int nCount = 7;
    oDb.countComLines(&nCount);
    const int nWrite = oDb.insertComLine("COM3");
    CDBoperations oLater("DSX5Gui");
    shortBusyTimeout(oLater);
    const int nLogin = connectAsTheStation(oLater);
    EXPECT_FALSE(oHeld.wasWaitedOut()) << "a statement waited for the database";
    EXPECT_EQ(nCount, 7);
    EXPECT_EQ(nWrite, -1);
    EXPECT_EQ(nLogin, -1);
    oHeld.release();
    EXPECT_EQ(oDb.insertComLine("COM3"), 0);
    EXPECT_EQ(query("SELECT link_name FROM sb_com_lines"), "COM3;");
}

// The settings database file itself went to the SQLite driver, to the SQLite library and to
// the token store whatever stood at its name: a FIFO held the connecting thread (the GUI
// thread at start) until a writer came, a link to a device was read as a database, and a link
// out of the configuration folder or a file far too big for a database was used as one. Now
// each of them is refused without being opened, the log says why, and the station goes on as
// it does without a database.
TEST_F(DBoperationsTest, DatabaseFileThatIsNoRegularFileIsNeverOpened)
{
    const QString strDb = CSettingsDbSource::databaseFile();
    // A token, so that a store that reads the database writes its JSON cache.
    exec("CREATE TABLE token_value(value_id INTEGER, token TEXT);"
         "CREATE TABLE integer_values(id INTEGER, value INTEGER);"
         "INSERT INTO token_value VALUES(1, 'PORT'); INSERT INTO integer_values VALUES(1, 7);");
    const QString strElsewhere
        = vdsxtest::newFolder(QStringLiteral("database-elsewhere")) + QStringLiteral("/vdsx.db");
    QFile::remove(strElsewhere);
    ASSERT_TRUE(QFile::copy(strDb, strElsewhere));
    const QByteArray baElsewhere = fileState(strElsewhere);
    const struct {
        const char *pszName;
        std::function<void()> fnMake; // puts it at the database's name
        bool bReadable;               // whether the test may read it to compare
    } aRows[] = {
        {"FIFO", [&] { ::mkfifo(QFile::encodeName(strDb).constData(), 0600); }, false},
        {"link to /dev/zero", [&] { QFile::link(QStringLiteral("/dev/zero"), strDb); }, false},
        {"oversized",
         [&] {
             QFile::copy(strElsewhere, strDb);
             QFile oFile(strDb);
             oFile.resize(qint64(300) * 1024 * 1024); // sparse: no disk is spent
         },
         true},
        {"link out of its folder", [&] { QFile::link(strElsewhere, strDb); }, true},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        QFile::remove(strDb);
        oRow.fnMake();
        const QByteArray baBefore = oRow.bReadable ? fileState(strDb) : QByteArray();
        const SEveryOpen oOpen = openEveryWay(strDb, m_strTmp, strDb);
        EXPECT_TRUE(oOpen.bReturned) << "a connection waited on the database file";
        const std::string &strLog = oOpen.strLog;
        EXPECT_NE(oOpen.nStation, 0) << "the station's connection";
        EXPECT_NE(oOpen.nFile, 0) << "the connection straight to the file";
        EXPECT_FALSE(oOpen.bTokens) << "the token store loaded from it";
        EXPECT_NE(strLog.find("Settings database: " + strDb.toStdString() + " is not opened"),
                  std::string::npos)
            << strLog;
        if (oRow.bReadable) {
            EXPECT_EQ(fileState(strDb).toStdString(), baBefore.toStdString());
        }
    }
    QFile::remove(strDb);
    EXPECT_EQ(fileState(strElsewhere).toStdString(), baElsewhere.toStdString())
        << "the database out of the folder is as it was";
}

// A connect whose login statement failed (the database held by another program) kept its
// handle: the accessor reported itself connected, and the dialog's reads then failed one by
// one, unchecked. A database file that was gone was created empty by the driver. Now a failed
// connect leaves nothing connected, and the accessor tells the real reason.
TEST_F(DBoperationsTest, FailedConnectLeavesNothingConnectedAndTellsWhy)
{
    const QString strDb = CSettingsDbSource::databaseFile();
    const struct {
        const char *pszName;
        std::function<void()> fnMake;
        EDbFailure eWhy;
        const char *pszTold;
    } aRows[] = {
        {"held by another program", [] {}, EDbFailure::Busy, "is busy: another program holds it"},
        {"gone", [&] { QFile::remove(strDb); }, EDbFailure::Missing, "is missing"},
        {"journal is a FIFO",
         [&] { ::mkfifo(QFile::encodeName(strDb + QStringLiteral("-journal")).constData(), 0600); },
         EDbFailure::Refused, "is not opened"},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        QFile::remove(strDb + QStringLiteral("-journal"));
        QFile::remove(strDb);
        exec(s_szSchema);
        CDBoperations oDb("DSXExt");
        shortBusyTimeout(oDb);
        ASSERT_EQ(connectAsTheStation(oDb), 0);
        oRow.fnMake();
        const bool bHold = oRow.eWhy == EDbFailure::Busy;
        std::unique_ptr<vdsxtest::CHeldDatabase> poHeld;
        if (bHold)
            poHeld = std::make_unique<vdsxtest::CHeldDatabase>(strDb);
        int nRc = 0;
        EXPECT_TRUE(vdsxtest::returnsWithinBound(
            [&] { nRc = connectAsTheStation(oDb); },
            [&](const std::function<bool()> &fnWaiting) {
                vdsxtest::feedFifo(strDb + QStringLiteral("-journal"), fnWaiting);
            }));
        EXPECT_EQ(nRc, -1);
        EXPECT_FALSE(oDb.isConnected());
        EXPECT_FALSE(oDb.hasSqliteHandle());
        int nCount = 7;
        EXPECT_EQ(oDb.countComLines(&nCount), -1);
        EXPECT_EQ(nCount, 7);
        EXPECT_EQ(oDb.failure(), oRow.eWhy);
        EXPECT_NE(oDb.failureText().find(oRow.pszTold), std::string::npos) << oDb.failureText();
        EXPECT_NE(oDb.failureText().find(strDb.toStdString()), std::string::npos)
            << oDb.failureText();
        if (poHeld) {
            EXPECT_FALSE(poHeld->wasWaitedOut());
            poHeld->release();
        }
        if (oRow.eWhy == EDbFailure::Missing) {
            EXPECT_FALSE(QFileInfo::exists(strDb)) << "the driver created an empty database";
        }
    }
    QFile::remove(strDb + QStringLiteral("-journal"));
}

// A chain of statements on a held database (the dialog's load, its apply) waited the busy
// timeout for each statement in turn: minutes on the GUI thread. Now, once a statement of the
// chain has given up, the rest of the chain fails at once as busy without asking the
// database, even when it would answer by then; the next chain asks again.
TEST_F(DBoperationsTest, ChainFailsAtOnceAfterItsFirstBusyAnswer)
{
    CDBoperations oDb("DSXExt");
    shortBusyTimeout(oDb);
    ASSERT_EQ(connectAsTheStation(oDb), 0);
    {
        const CDbChain oChain(oDb.busyWait());
        {
            vdsxtest::CHeldDatabase oHeld(CSettingsDbSource::databaseFile());
            ASSERT_TRUE(oHeld.isHeld());
            int nCount = 7;
            EXPECT_EQ(oDb.countComLines(&nCount), -1);
            EXPECT_EQ(oDb.failure(), EDbFailure::Busy);
            EXPECT_FALSE(oHeld.wasWaitedOut());
        }
        // Free again, but the chain has given up: neither write reaches the database.
        EXPECT_EQ(oDb.insertComLine("COM3"), -1);
        EXPECT_EQ(oDb.failure(), EDbFailure::Busy);
        EXPECT_EQ(oDb.updateShipParameter("TideComParams", "3,9600,8,0,1"), -1);
        EXPECT_EQ(query("SELECT link_name FROM sb_com_lines"), "");
    }
    EXPECT_EQ(oDb.insertComLine("COM4"), 0);
    EXPECT_EQ(query("SELECT link_name FROM sb_com_lines"), "COM4;");
}

// A termination request (SIGTERM) while a statement waited for a held database was served
// only once the wait was over: with the station's bound that was 10 s and more per statement.
// Now the wait gives up once a termination is pending. The statement runs in a child with a
// bound of ten minutes, so that only the termination can end its wait within the test's bound;
// the request comes from this process once the child serves it, before or during the wait.
TEST_F(DBoperationsTest, PendingTerminationEndsTheWaitForAHeldDatabase)
{
    CDBoperations oDb("DSXExt");
    oDb.setBusyTimeout(600000);
    ASSERT_EQ(connectAsTheStation(oDb), 0);
    vdsxtest::CHeldDatabase oHeld(CSettingsDbSource::databaseFile());
    ASSERT_TRUE(oHeld.isHeld());
    bool bRequested = false;
    const vdsxtest::SChildEnd oEnd = vdsxtest::runBoundedChild(
        [&] {
            CSignalPipe::installHandlers();
            int nCount = 7;
            const int nRc = oDb.insertComLine("COM3") + oDb.countComLines(&nCount);
            return nRc == -2 && nCount == 7 && oDb.failure() == EDbFailure::Busy ? 0 : 1;
        },
        vdsxtest::kEventuallyMs,
        [&](const vdsxtest::CRunningChild &oChild) {
            bRequested
                = vdsxtest::waitFor([&] { return oChild.catches(SIGTERM) || !oChild.running(); })
                  && oChild.running() && ::kill(oChild.pid(), SIGTERM) == 0;
        });
    EXPECT_TRUE(bRequested) << "the child never took termination requests";
    EXPECT_TRUE(oEnd.bEnded) << "the wait went on after the termination request";
    EXPECT_EQ(oEnd.nResult, 0);
    EXPECT_FALSE(oHeld.wasWaitedOut());
}

// The files SQLite opens beside the database were never checked: a FIFO at "vdsx.db-journal"
// held the connecting thread in the library's check for an unfinished transaction (the GUI
// thread at start or when a dialog connected), and the token store's the same. Now each of
// them is checked with the database and the database is left unopened.
TEST_F(DBoperationsTest, JournalFilesThatAreNoRegularFilesKeepTheDatabaseUnopened)
{
    const QString strDb = CSettingsDbSource::databaseFile();
    exec("CREATE TABLE token_value(value_id INTEGER, token TEXT);"
         "CREATE TABLE integer_values(id INTEGER, value INTEGER);"
         "INSERT INTO token_value VALUES(1, 'PORT'); INSERT INTO integer_values VALUES(1, 7);");
    for (const char *pszSuffix : {"-journal", "-wal", "-shm"}) {
        SCOPED_TRACE(pszSuffix);
        const QString strBeside = strDb + QLatin1String(pszSuffix);
        QFile::remove(strBeside);
        // Taken once as it is, so that the refusal below is news to the log.
        ASSERT_FALSE(CSettingsDbSource::isDatabaseFileRefused(strDb));
        ASSERT_EQ(::mkfifo(QFile::encodeName(strBeside).constData(), 0600), 0);
        const SEveryOpen oOpen = openEveryWay(strDb, m_strTmp, strBeside);
        EXPECT_TRUE(oOpen.bReturned) << "a connection waited on " << strBeside.toStdString();
        const std::string &strLog = oOpen.strLog;
        EXPECT_NE(oOpen.nStation, 0);
        EXPECT_NE(oOpen.nFile, 0);
        EXPECT_FALSE(oOpen.bTokens) << "the token store loaded from it";
        EXPECT_NE(strLog.find(strBeside.toStdString() + " is a FIFO"), std::string::npos) << strLog;
        struct stat oStat {};
        EXPECT_TRUE(::lstat(QFile::encodeName(strBeside).constData(), &oStat) == 0
                    && S_ISFIFO(oStat.st_mode))
            << "the FIFO is left as it was";
        QFile::remove(strBeside);
    }
}

// A damaged database (noise over pages of a table) was never told: the station read and
// wrote it as if it were sound. Now the login checks it and the log says so once, whichever
// accessor connects and however often.
TEST_F(DBoperationsTest, DamagedDatabaseIsToldOnceAtTheLogin)
{
    exec("CREATE TABLE filler(x); WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
         "WHERE n < 2000) INSERT INTO filler SELECT randomblob(100) FROM c;");
    const QString strDb = CSettingsDbSource::databaseFile();
    {
        QFile oFile(strDb);
        ASSERT_TRUE(oFile.open(QIODevice::ReadWrite));
        const qint64 nSize = oFile.size();
        ASSERT_GT(nSize, 64 * 1024);
        std::mt19937 oNoise(7);
        QByteArray baNoise(8 * 1024, '\0');
        for (char &c : baNoise)
            c = char(oNoise() & 0xff);
        ASSERT_TRUE(oFile.seek(nSize - 24 * 1024));
        ASSERT_EQ(oFile.write(baNoise), baNoise.size());
    }
    vdsxtest::CStderrCapture oCapture;
    for (const char *pszLabel : {"DSX5Gui", "DSXExt", "DSXExt"}) {
        CDBoperations oDb(pszLabel);
        connectAsTheStation(oDb);
    }
    const QString strLog = QString::fromStdString(oCapture.text());
    EXPECT_EQ(strLog.count(QStringLiteral("Settings database: %1 is damaged").arg(strDb)), 1)
        << strLog.toStdString();
}
