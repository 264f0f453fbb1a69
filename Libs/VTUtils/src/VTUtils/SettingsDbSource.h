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
};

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
    static bool ensureDataSource(const SSettingsDbSource &oSource);
    static bool isDataSourceKnown(const std::string &strName);
};
