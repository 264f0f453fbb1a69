#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

// One ODBC connection to a named data source, or straight to a database file through a named
// driver (the user's data-source file is then not read). Every statement on it waits at most
// the timeout for another program's lock on the database: the SQLite driver's own wait is
// 100 s per statement. The handles are released by the destructor; after a failed connect
// neither is kept.
class CDBconnection
{
public:
    CDBconnection() = default;
    CDBconnection(const CDBconnection &) = delete;
    CDBconnection &operator=(const CDBconnection &) = delete;
    virtual ~CDBconnection();

    // Replace the stored text; -1 for a null text, else 0.
    int setDataSource(const char *szText);
    int setUser(const char *szText);
    int setPassword(const char *szText);
    // Connect without a data source: szDriver (a driver of the driver manager's set-up) opens
    // szDatabase itself. -1 for a null text.
    int setDatabaseFile(const char *szDriver, const char *szDatabase);
    // How long a statement waits for a lock, and the login and connection timeouts (rounded
    // up to whole seconds).
    void setTimeoutMs(int nMs) { m_nTimeoutMs = nMs; }
    int timeoutMs() const { return m_nTimeoutMs; }
    // The connection string connect hands to the driver manager; empty when a text cannot
    // travel in one (the SQLite driver takes a ';' or a brace as part of the syntax).
    std::string connectionString() const;

    // 0 connected, -1 failed.
    int connect();

    SQLHDBC connectionHandle() const { return m_hDbc; }
    int lastResult() const { return m_nLastResult; }
    // The SQLite result code the driver gave with a failed connect; 0 when none.
    int nativeError() const { return m_nNativeError; }

private:
    void release();

    SQLHENV m_hEnv = SQL_NULL_HENV;
    SQLHDBC m_hDbc = SQL_NULL_HDBC;
    bool m_bConnected = false;
    int m_nLastResult = SQL_SUCCESS;
    int m_nNativeError = 0;
    std::string m_strDataSource;
    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strDriver;
    std::string m_strDatabase;
    int m_nTimeoutMs = 10000;
};
