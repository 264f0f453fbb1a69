// The settings database through the real driver manager and SQLite driver: each test
// writes its own driver and data-source files into the sandbox and a fresh database.
#include "VTUtils/DBconnection.h"
#include "VTUtils/DBoperations.h"
#include "VTUtils/SettingsDbSource.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>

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

class DBoperationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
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
        ASSERT_EQ(sqlite3_open(CSettingsDbSource::databaseFile().toUtf8().constData(), &db), SQLITE_OK);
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
                    strOut += std::string(i ? "|" : "") + (t ? reinterpret_cast<const char *>(t) : "NULL");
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
