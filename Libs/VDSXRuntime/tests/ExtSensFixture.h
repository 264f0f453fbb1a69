/*
 * Builds a disposable world for dialog tests and provides the helpers that inspect it afterwards.
 * SetUp of the fixture redirects the ODBC and temp variables into the sandbox, rebuilds the
 * database from the demo script, writes baseline tokens and port names, then replaces entries of
 * the shared SDialogServices object. Tests act on the dialog and check the results through query,
 * tokenInt, guiValue, the recorded boxes and the two listeners. Environment and services are
 * process-wide, so TearDown has to put both back.
 */
#pragma once

// The external-sensors dialog on a real settings database: the demo database through the
// SQLite ODBC driver under the data source "VDSXDB" of the test's own odbc.ini, the token
// file, serial devices and folder choices injected, and two UDP listeners standing in for
// the sensor-input and logger-control receivers.
#include "VDSXRuntime/DialogServices.h"
#include "VDSXRuntime/ExtSensDlg.h"
#include "VDSXRuntime/ExtSensForm.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "TestEnvironment.h"
#include "VTUtils/SettingsDbSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QSettings>
#include <QUdpSocket>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <string>

// Weak references resolve to null when LeakSanitizer is not linked in, so callers must test the
// address before calling.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace exttest {

// Flattens a result set into one string for comparison: columns are joined by "|" and each row
// ends in ";", so rows (1, NULL) and (2, 'a') give "1|NULL;2|a;". SQL that does not prepare yields
// an empty string, the same as a query without rows.
inline std::string query(const std::string &strSql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(CSettingsDbSource::databaseFile().toUtf8().constData(), &db);
    sqlite3_stmt *st = nullptr;
    std::string strOut;
    if (sqlite3_prepare_v2(db, strSql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto *t = sqlite3_column_text(st, i);
                strOut
                    += std::string(i ? "|" : "") + (t ? reinterpret_cast<const char *>(t) : "NULL");
            }
            strOut += ";";
        }
    }
    // The statement goes first, since sqlite3_close refuses a connection with open statements.
    // Finalizing null after a failed prepare does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return strOut;
}

// Runs one or more statements on a connection of its own. The ASSERT macros need a void function
// and leave only this one: a failure is recorded, but the caller carries on.
inline void exec(const std::string &strSql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(CSettingsDbSource::databaseFile().toUtf8().constData(), &db), SQLITE_OK);
    char *szErr = nullptr;
    const int rc = sqlite3_exec(db, strSql.c_str(), nullptr, nullptr, &szErr);
    // Copied before the buffer is freed, and asserted only after the close, so a failing statement
    // still releases the connection.
    const std::string strErr = szErr ? szErr : "";
    sqlite3_free(szErr);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << strErr;
}

// Creates missing parent folders and replaces earlier content. The data is on disk on return,
// because the QFile destructor closes and flushes.
inline void writeFile(const QString &strPath, const QByteArray &baText)
{
    QDir().mkpath(QFileInfo(strPath).absolutePath());
    QFile oFile(strPath);
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    oFile.write(baText);
}

// The integer and text tokens the dialog reads and writes.
inline void writeTokens(const std::map<std::string, QString> &mapInts,
                        const std::map<std::string, QString> &mapTexts)
{
    // The whole token file is replaced, so tokens not passed in disappear. Integer values are
    // stored as JSON strings too, which is the form tokenInt reads back.
    QJsonArray oArray;
    for (const auto &oEntry : mapInts)
        oArray.append(QJsonObject{{"Name", QString::fromStdString(oEntry.first)},
                                  {"Type", 2},
                                  {"Value", oEntry.second},
                                  {"Descr", ""}});
    for (const auto &oEntry : mapTexts)
        oArray.append(QJsonObject{{"Name", QString::fromStdString(oEntry.first)},
                                  {"Type", 3},
                                  {"Value", oEntry.second},
                                  {"Descr", ""}});
    writeFile(platform::getProgramDataDir() + QStringLiteral("DSXTokens.json"),
              QJsonDocument(QJsonObject{{"tokens", oArray}}).toJson());
}

// Returns -999 when the file or the name is missing, which keeps an absent token apart from a
// stored 0. Text that is no number, or a value that is not a JSON string, reads as 0. The first
// entry with the name wins.
inline int tokenInt(const char *pszName)
{
    const QFile::OpenMode eMode = QIODevice::ReadOnly;
    QFile oFile(platform::getProgramDataDir() + QStringLiteral("DSXTokens.json"));
    if (!oFile.open(eMode))
        return -999;
    for (const QJsonValue &oValue :
         QJsonDocument::fromJson(oFile.readAll()).object().value("tokens").toArray())
        if (oValue.toObject().value("Name").toString() == QLatin1String(pszName))
            return oValue.toObject().value("Value").toString().toInt();
    return -999;
}

// A loopback listener on a port of its own.
class CListener
{
public:
    // Port 0 lets the system pick a free port, so the real number is known only through port().
    CListener() { m_oSocket.bind(QHostAddress(QHostAddress::LocalHost), 0); }
    quint16 port() const { return m_oSocket.localPort(); }
    // Everything that arrived before a marker sent now: loopback delivers in order.
    QList<QByteArray> take()
    {
        QUdpSocket oMarker;
        oMarker.writeDatagram(QByteArray("#marker"), QHostAddress(QHostAddress::LocalHost), port());
        QList<QByteArray> lstAll;
        // The lambda runs repeatedly and keeps adding to the same list until the marker turns up;
        // returning false on an empty queue asks for another round. Datagrams are consumed, so the
        // next call sees only newer ones.
        vdsxtest::waitFor([&] {
            while (m_oSocket.hasPendingDatagrams()) {
                const QByteArray ba = m_oSocket.receiveDatagram().data();
                if (ba == "#marker")
                    return true;
                lstAll << ba;
            }
            return false;
        });
        return lstAll;
    }

private:
    QUdpSocket m_oSocket;
};

// Each test gets a fresh object, while SetUp may also be called again within a test to reset the
// files and services. m_bSaved makes sure such a repeat does not store the redirected state as the
// original.
class ExtSensTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (__lsan_disable)
            __lsan_disable();
        // The environment is the process's: what the test points elsewhere is restored.
        if (!m_bSaved)
            for (const char *pszName : {"ODBCSYSINI", "ODBCINI", "TMPDIR"})
                m_mapEnv[pszName] = qgetenv(pszName);
        const QString strDir = vdsxtest::sandboxDir() + QStringLiteral("/odbc");
        QDir().mkpath(strDir);
        writeFile(strDir + QStringLiteral("/odbcinst.ini"),
                  "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=libsqlite3odbc.so\n"
                  "Setup=libsqlite3odbc.so\nDontDLClose=1\n");
        // Starts empty, so no data source from an earlier run remains when ensureDataSource is
        // called below.
        writeFile(strDir + QStringLiteral("/odbc.ini"), QByteArray());
        ::setenv("ODBCSYSINI", strDir.toUtf8().constData(), 1);
        ::setenv("ODBCINI", (strDir + QStringLiteral("/odbc.ini")).toUtf8().constData(), 1);
        const QString strTmp = vdsxtest::sandboxDir() + QStringLiteral("/tmp");
        QDir().mkpath(strTmp);
        ::setenv("TMPDIR", strTmp.toUtf8().constData(), 1);
        // The folder must exist before the first exec, because SQLite creates a missing database
        // file but not its directory.
        QDir().mkpath(platform::getProgramDataDir());
        QFile::remove(CSettingsDbSource::databaseFile());
        for (const char *pszFile : {"gui.ini", "planparams.ini", "comports.ini"})
            QFile::remove(platform::getProgramDataDir() + QLatin1String(pszFile));
        QFile oSql(QStringLiteral(VDSX_SOURCE_ROOT "/scripts/demo/vdsx-demo.sql"));
        ASSERT_TRUE(oSql.open(QIODevice::ReadOnly));
        exec(oSql.readAll().toStdString());
        // No probe until a test sets one.
        exec("UPDATE ssv_parameters SET rs232_port=0, ComParams='';");
        SSettingsDbSource oSource{"VDSXDB", "dsxuser", "corvel7", {}, {}};
        ASSERT_TRUE(CSettingsDbSource::ensureDataSource(oSource));
        writeTokens({{"SSV_RAWDATA", "0"},
                     {"SSV_PROBE_TYPE", "0"},
                     {"SSV_COM_PORT", "0"},
                     {"RUNT_PARAM_ATH_LOG_SOURCE_PORT", "0"},
                     {"RTCM_DATAPORT", "0"},
                     {"RUNT_PARAM_RTCM_INIT_START_DISABLE", "1"},
                     {"RUNT_PARAM_GRH_LOG_SOURCE_PORT", "0"}},
                    {{"ADD_SIL_SSV_PROBE_TYPE",
                      "AML SV (C);Micro SV (C);Ext. datagrams (C+T);Mini SVS (C);"}});
        // ttyS6 is COM7, ttyUSB0 the next free number, COM1.
        writeFile(platform::getProgramDataDir() + QStringLiteral("comports.ini"),
                  "[Ports]\nttyS6=7\n");
        // Taken before the overrides below, and only once. The replacements capture this, so they
        // must not outlive the fixture.
        if (!m_bSaved)
            m_oSaved = SDialogServices::current();
        m_bSaved = true;
        m_lstBoxes.clear();
        m_lstAsked.clear();
        SDialogServices &oServices = SDialogServices::current();
        // Reads the member at call time, so a test can change the device list after SetUp.
        oServices.fnSerialDevices = [this] { return m_lstDevices; };
        oServices.fnChooseFolder = [this](QWidget *, const QString &strTitle, const QString &) {
            m_lstAsked << strTitle;
            return m_strChosen;
        };
        // No box is shown: title and text are recorded as "title|text" and the preset answer is
        // returned at once.
        oServices.fnRunBox = [this](QMessageBox &oBox) {
            m_lstBoxes << oBox.windowTitle() + QLatin1Char('|') + oBox.text();
            return m_nBoxAnswer;
        };
        oServices.fnLocalAddresses = [] {
            return QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("192.168.1.7")};
        };
        oServices.oSentenceHost = QHostAddress(QHostAddress::LocalHost);
        oServices.nSensorPort = m_oSensor.port();
        oServices.nLoggerPort = m_oLogger.port();
    }

    void TearDown() override
    {
        SDialogServices::current() = m_oSaved;
        // A null value means the variable was not set before, so it is removed instead of being
        // left behind as an empty one.
        for (const auto &oEntry : m_mapEnv) {
            if (oEntry.second.isNull())
                qunsetenv(oEntry.first);
            else
                qputenv(oEntry.first, oEntry.second);
        }
        if (__lsan_enable)
            __lsan_enable();
    }

    // A missing key gives an empty string, just like a stored empty value.
    static QString guiValue(const QString &strKey)
    {
        return QSettings(platform::getGuiIniPath(), QSettings::IniFormat).value(strKey).toString();
    }

    SDialogServices m_oSaved;
    bool m_bSaved = false;
    // Keyed by the address of the name literals, so it is suited to being walked, not to lookup by
    // name.
    std::map<const char *, QByteArray> m_mapEnv;
    QStringList m_lstDevices{QStringLiteral("ttyS6"), QStringLiteral("ttyUSB0")};
    QString m_strChosen;
    QStringList m_lstAsked;
    QStringList m_lstBoxes;
    int m_nBoxAnswer = QMessageBox::No;
    CListener m_oSensor;
    CListener m_oLogger;
};

} // namespace exttest
