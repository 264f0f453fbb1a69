#pragma once

#include <QString>

#include <string>

// Where the settings database is, in one place: the ODBC data source name, the login and
// the database file ("vdsx.db" in the configuration folder). Name, user and password come
// from the "SettingsDatabase" group of gui.ini ("DataSource", "User", "Password"); only the
// data source name and the user have defaults.
struct SSettingsDbSource {
    std::string strDataSource;
    std::string strUser;
    std::string strPassword;
    // Set by ensureDataSource when the station connects without the data source, straight to
    // this database file through the SQLite driver: the user's odbc.ini was refused, its data
    // source of that name is another configuration folder's, or it is the station's own for
    // this folder's database. The user's odbc.ini is shared by every configuration folder of
    // the account, and another folder's station may write its own database into that data
    // source between this station's look and the driver manager's: what the station wrote
    // itself is therefore never read back from there.
    std::string strDatabase;
    // Set by ensureDataSource: the database file the data source names in the user's odbc.ini
    // (empty when it names none there, as a system data source).
    std::string strDataSourceDatabase;
};

class CDBoperations;

class CSettingsDbSource
{
public:
    static SSettingsDbSource fromConfiguration();
    static QString databaseFile();
    // The odbc.ini the driver manager reads for this user: $ODBCINI, else ".odbc.ini" in the
    // home folder of the user's account.
    static QString userOdbcIni();
    // Makes the data source known to the driver manager: when no user or system data source
    // of that name exists, one is added to the user's odbc.ini with the SQLite driver and
    // the database file above. False when it is missing and cannot be added.
    // An odbc.ini that is no regular file of a sane size (a FIFO, a device, a link out of its
    // folder, an oversized file) is neither read by the driver manager nor written over; a
    // data source the station added for another configuration folder's existing database is
    // left to that folder. In both cases oSource.strDatabase is set to this folder's database,
    // to be reached without the data source, and the log says so once.
    static bool ensureDataSource(SSettingsDbSource &oSource);
    static bool ensureDataSource(const SSettingsDbSource &oSource);
    static bool isDataSourceKnown(const std::string &strName);
    // Connects oDb to the settings database of the configuration (the station's accessor and
    // the external-sensors dialog's): 0 connected, -1 failed.
    static int connect(CDBoperations &oDb);
    // Connects oDb to the database oSource leads to, as ensureDataSource left it.
    static int connect(CDBoperations &oDb, const SSettingsDbSource &oSource);
    // Whether strPath may be handed to the SQLite driver or library: a regular file of sane
    // size reached through no link out of its folder, or nothing yet, and so are the journal
    // files the library opens beside it. A FIFO would hold the thread that opens it, a device
    // would be read for ever. A refusal is logged once.
    static bool isDatabaseFileRefused(const QString &strPath);
    // The driver the station's data source names.
    static const char *driverName();
};
