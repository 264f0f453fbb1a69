#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

// One ODBC connection to a named data source. The handles are released by the destructor;
// after a failed connect neither is kept.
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

    // 0 connected, -1 failed.
    int connect();

    SQLHDBC connectionHandle() const { return m_hDbc; }
    int lastResult() const { return m_nLastResult; }

private:
    void release();

    SQLHENV m_hEnv = SQL_NULL_HENV;
    SQLHDBC m_hDbc = SQL_NULL_HDBC;
    bool m_bConnected = false;
    int m_nLastResult = SQL_SUCCESS;
    std::string m_strDataSource;
    std::string m_strUser;
    std::string m_strPassword;
};
