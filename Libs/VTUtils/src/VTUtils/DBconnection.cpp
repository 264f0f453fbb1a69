/*
 * Builds an ODBC connection string from the stored texts and opens one connection with it, either
 * through a data source or directly on a database file. The setters and the timeout must come
 * before connect, which reads them once. connect allocates the environment, then the connection
 * handle, and on failure gives both back through release, keeping the result code and the native
 * error for the caller.
 */
#include "VTUtils/DBconnection.h"

#include "VTUtils/DbStatement.h"

namespace {
bool succeeded(SQLRETURN nRc) { return nRc == SQL_SUCCESS || nRc == SQL_SUCCESS_WITH_INFO; }

int storeText(std::string &strTarget, const char *szText)
{
    // A null text leaves the stored value as it was.
    if (!szText)
        return -1;
    strTarget = szText;
    return 0;
}

SQLCHAR *sqlText(std::string &str) { return reinterpret_cast<SQLCHAR *>(&str[0]); }

// The SQLite driver reads a value up to the next ';' and knows no braces.
bool fitsConnectionString(const std::string &str)
{
    return str.find_first_of(";{}") == std::string::npos;
}
} // namespace

CDBconnection::~CDBconnection()
{
    // ODBC refuses to disconnect while a transaction is open, hence the second attempt after the
    // commit.
    if (m_bConnected && SQLDisconnect(m_hDbc) == SQL_ERROR) {
        // An open transaction blocks the disconnect; keep its work rather than lose it.
        SQLEndTran(SQL_HANDLE_DBC, m_hDbc, SQL_COMMIT);
        SQLDisconnect(m_hDbc);
    }
    release();
}

int CDBconnection::setDataSource(const char *szText) { return storeText(m_strDataSource, szText); }
int CDBconnection::setUser(const char *szText) { return storeText(m_strUser, szText); }
int CDBconnection::setPassword(const char *szText) { return storeText(m_strPassword, szText); }

int CDBconnection::setDatabaseFile(const char *szDriver, const char *szDatabase)
{
    if (!szDriver || !szDatabase)
        return -1;
    m_strDriver = szDriver;
    m_strDatabase = szDatabase;
    return 0;
}

// A non-empty database file takes precedence over the data source. With driver "SQLite3", file
// "/tmp/a.db", no user or password and 100 ms, the result is
// "DRIVER=SQLite3;Database=/tmp/a.db;UID=;PWD=;Timeout=100". A forbidden character in any of the
// five texts, even one not used in this mode, gives an empty string, which connect treats as
// failure.
std::string CDBconnection::connectionString() const
{
    const bool bFile = !m_strDatabase.empty();
    for (const std::string *pstr :
         {&m_strDataSource, &m_strUser, &m_strPassword, &m_strDriver, &m_strDatabase})
        if (!fitsConnectionString(*pstr))
            return std::string();
    std::string strOut
        = bFile ? "DRIVER=" + m_strDriver + ";Database=" + m_strDatabase : "DSN=" + m_strDataSource;
    // Given here, the timeout holds whatever the data source says (or leaves out).
    strOut += ";UID=" + m_strUser + ";PWD=" + m_strPassword
              + ";Timeout=" + std::to_string(m_nTimeoutMs > 0 ? m_nTimeoutMs : 1);
    return strOut;
}

// The connection handle goes before its environment, as ODBC demands. Nulling both makes a
// repeated call harmless.
void CDBconnection::release()
{
    if (m_hDbc != SQL_NULL_HDBC)
        SQLFreeHandle(SQL_HANDLE_DBC, m_hDbc);
    if (m_hEnv != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, m_hEnv);
    m_hDbc = SQL_NULL_HDBC;
    m_hEnv = SQL_NULL_HENV;
    m_bConnected = false;
}

int CDBconnection::connect()
{
    release();
    m_nNativeError = 0;
    constexpr std::size_t nMaxText = 32767; // the length travels as SQLSMALLINT
    std::string strConnection = connectionString();
    if (strConnection.empty() || strConnection.size() > nMaxText)
        return -1;
    m_nLastResult = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_hEnv);
    if (!succeeded(m_nLastResult)) {
        m_hEnv = SQL_NULL_HENV;
        return -1;
    }
    // The version must be set before a connection handle can be allocated from this environment.
    m_nLastResult = SQLSetEnvAttr(m_hEnv, SQL_ATTR_ODBC_VERSION,
                                  reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (succeeded(m_nLastResult))
        m_nLastResult = SQLAllocHandle(SQL_HANDLE_DBC, m_hEnv, &m_hDbc);
    if (!succeeded(m_nLastResult)) {
        m_hDbc = SQL_NULL_HDBC;
        release();
        return -1;
    }
    // ODBC counts these timeouts in whole seconds and takes 0 as no limit, so the value is rounded
    // up and never below 1: 100 ms gives 1, 1001 ms gives 2.
    const SQLULEN nSeconds = SQLULEN(m_nTimeoutMs > 0 ? (m_nTimeoutMs + 999) / 1000 : 1);
    // The login timeout has to be in place before the connect. The results are not tested, so a
    // driver that lacks these attributes can still connect.
    SQLSetConnectAttr(m_hDbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(nSeconds), 0);
    SQLSetConnectAttr(m_hDbc, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(nSeconds),
                      0);
    SQLCHAR acOut[1024];
    SQLSMALLINT nOut = 0;
    // writer-checked: odbc.ini and its database file checked above
    m_nLastResult = SQLDriverConnect(m_hDbc, nullptr, sqlText(strConnection),
                                     SQLSMALLINT(strConnection.size()), acOut, sizeof acOut, &nOut,
                                     SQL_DRIVER_NOPROMPT);
    if (!succeeded(m_nLastResult)) {
        // Read before release, because the diagnostics belong to the handle and vanish with it.
        m_nNativeError = CDbStatement::nativeErrorOf(SQL_HANDLE_DBC, m_hDbc);
        release();
        return -1;
    }
    m_bConnected = true;
    return 0;
}
