#include "VTUtils/DBconnection.h"

namespace {
bool succeeded(SQLRETURN nRc) { return nRc == SQL_SUCCESS || nRc == SQL_SUCCESS_WITH_INFO; }

int storeText(std::string &strTarget, const char *szText)
{
    if (!szText)
        return -1;
    strTarget = szText;
    return 0;
}

SQLCHAR *sqlText(std::string &str) { return reinterpret_cast<SQLCHAR *>(&str[0]); }
} // namespace

CDBconnection::~CDBconnection()
{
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
    constexpr std::size_t nMaxText = 32767; // the lengths travel as SQLSMALLINT
    if (m_strDataSource.size() > nMaxText || m_strUser.size() > nMaxText
        || m_strPassword.size() > nMaxText)
        return -1;
    m_nLastResult = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_hEnv);
    if (!succeeded(m_nLastResult)) {
        m_hEnv = SQL_NULL_HENV;
        return -1;
    }
    m_nLastResult = SQLSetEnvAttr(m_hEnv, SQL_ATTR_ODBC_VERSION,
                                  reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (succeeded(m_nLastResult))
        m_nLastResult = SQLAllocHandle(SQL_HANDLE_DBC, m_hEnv, &m_hDbc);
    if (!succeeded(m_nLastResult)) {
        m_hDbc = SQL_NULL_HDBC;
        release();
        return -1;
    }
    SQLSetConnectAttr(m_hDbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(10), 0);
    SQLSetConnectAttr(m_hDbc, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(10), 0);
    m_nLastResult = SQLConnect(
        m_hDbc, sqlText(m_strDataSource), SQLSMALLINT(m_strDataSource.size()), sqlText(m_strUser),
        SQLSMALLINT(m_strUser.size()), sqlText(m_strPassword), SQLSMALLINT(m_strPassword.size()));
    if (!succeeded(m_nLastResult)) {
        release();
        return -1;
    }
    m_bConnected = true;
    return 0;
}
