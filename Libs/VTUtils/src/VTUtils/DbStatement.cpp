/*
 * Runs one SQL text on an ODBC statement handle and keeps the memory the driver reads from and
 * writes to. The calls go in order: allocate, bind, execute, then fetch until it returns false;
 * reset starts again on the same handle. ODBC results pass through check, which keeps the stage of
 * the first failure, and execution and fetching also pass through withBusyWait, which repeats a
 * busy call.
 */
#include "VTUtils/DbStatement.h"

#include "VTUtils/DbBusyWait.h"

#include <utility>

CDbStatement::CDbStatement(SQLHDBC hDbc, std::string strSql)
    : m_hDbc(hDbc), m_strSql(std::move(strSql))
{}

CDbStatement::CDbStatement(SQLHDBC hDbc, CDbBusyWait &oWait, std::string strSql)
    : m_hDbc(hDbc), m_strSql(std::move(strSql)), m_poWait(&oWait)
{
    // Outside a chain this clears an earlier give-up. reset does not do so, so a reused statement
    // goes on with the same deadline.
    m_poWait->beginStatement();
}

int CDbStatement::nativeErrorOf(SQLSMALLINT nType, SQLHANDLE hHandle)
{
    SQLCHAR acState[6] = {};
    SQLINTEGER nNative = 0;
    SQLCHAR acMessage[SQL_MAX_MESSAGE_LENGTH];
    SQLSMALLINT nLength = 0;
    if (hHandle == SQL_NULL_HANDLE
        || !SQL_SUCCEEDED(SQLGetDiagRec(nType, hHandle, 1, acState, &nNative, acMessage,
                                        sizeof acMessage, &nLength)))
        return 0;
    return int(nNative);
}

// SQLITE_BUSY and SQLITE_LOCKED, with or without an extended code.
bool CDbStatement::isBusyCode(int nNative)
{
    // An extended code keeps its primary code in the low byte: 517 & 0xff is 5, so it counts as
    // busy.
    return (nNative & 0xff) == 5 || (nNative & 0xff) == 6;
}

template <typename FnCall>
SQLRETURN CDbStatement::withBusyWait(FnCall fnCall, bool bClose)
{
    constexpr SQLRETURN nBusyAnswer = SQL_ERROR;
    if (m_poWait && m_poWait->hasGivenUp()) {
        // The chain has given up on the database: it is not asked again.
        m_nNativeError = 5;
        return nBusyAnswer;
    }
    for (;;) {
        const SQLRETURN nRc = fnCall();
        // The diagnostic is read before any other call on the handle, which would discard it.
        m_nNativeError = nRc == SQL_ERROR ? nativeErrorOf(SQL_HANDLE_STMT, m_hStmt) : 0;
        // again() stands last because it sleeps and starts the deadline: only a busy error may
        // reach it.
        if (nRc != SQL_ERROR || !isBusyCode(m_nNativeError) || !m_poWait || !m_poWait->again())
            return nRc;
        if (bClose)
            SQLFreeStmt(m_hStmt, SQL_CLOSE);
    }
}

CDbStatement::~CDbStatement()
{
    if (m_hStmt != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, m_hStmt);
}

bool CDbStatement::check(SQLRETURN nRc, int nStage, bool bNoDataOk)
{
    m_nLastResult = nRc;
    if (nRc == SQL_SUCCESS || nRc == SQL_SUCCESS_WITH_INFO || (bNoDataOk && nRc == SQL_NO_DATA))
        return true;
    // Later failures leave the first stage in place, while m_nLastResult follows each call. The
    // end of the rows also lands here, so failed() is true after a complete read.
    if (m_nStage == 0)
        m_nStage = nStage;
    return false;
}

bool CDbStatement::allocate()
{
    if (m_hDbc == SQL_NULL_HDBC)
        return check(SQL_INVALID_HANDLE, eStageAllocate);
    if (!check(SQLAllocHandle(SQL_HANDLE_STMT, m_hDbc, &m_hStmt), eStageAllocate)) {
        // The destructor frees any handle that is not null, so a failed allocation must leave
        // null.
        m_hStmt = SQL_NULL_HSTMT;
        return false;
    }
    return true;
}

bool CDbStatement::bindParam(const std::string &strValue)
{
    m_astrParams.push_back(strValue);
    m_astrShownParams.push_back("'" + strValue + "'");
    // The driver reads the value at execution, not here, so it is given the stored copy and not
    // the caller's string.
    std::string &strStored = m_astrParams.back();
    m_anIndicators.push_back(SQLLEN(strStored.size()));
    // An empty text declares a column size of 1, but its indicator still gives the length 0.
    const SQLULEN nColumnSize = strStored.empty() ? 1 : strStored.size();
    return check(SQLBindParameter(m_hStmt, ++m_nParams, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                  nColumnSize, 0, &strStored[0], SQLLEN(strStored.size()),
                                  &m_anIndicators.back()),
                 eStageBind);
}

bool CDbStatement::bindParam(int nValue)
{
    m_anParams.push_back(nValue);
    m_astrShownParams.push_back(std::to_string(nValue));
    m_anIndicators.push_back(0);
    return check(SQLBindParameter(m_hStmt, ++m_nParams, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER,
                                  0, 0, &m_anParams.back(), 0, &m_anIndicators.back()),
                 eStageBind);
}

const uint32_t *CDbStatement::bindColInt()
{
    m_anCols.push_back(0);
    m_anIndicators.push_back(0);
    if (!check(SQLBindCol(m_hStmt, ++m_nCols, SQL_C_ULONG, &m_anCols.back(), sizeof(uint32_t),
                          &m_anIndicators.back()),
               eStageBind))
        return nullptr;
    return &m_anCols.back();
}

const char *CDbStatement::bindColText(int nWidth)
{
    // The width includes the terminating zero: 32 leaves room for 31 characters.
    m_aTextCols.emplace_back(std::size_t(nWidth), '\0');
    m_anIndicators.push_back(0);
    std::vector<char> &buffer = m_aTextCols.back();
    if (!check(SQLBindCol(m_hStmt, ++m_nCols, SQL_C_CHAR, buffer.data(), SQLLEN(nWidth),
                          &m_anIndicators.back()),
               eStageBind))
        return nullptr;
    return buffer.data();
}

bool CDbStatement::execute(bool bNoDataOk)
{
    auto *szSql = reinterpret_cast<SQLCHAR *>(&m_strSql[0]);
    return check(
        withBusyWait([&] { return SQLExecDirect(m_hStmt, szSql, SQLINTEGER(m_strSql.size())); },
                     true),
        eStageExecute, bNoDataOk);
}

bool CDbStatement::fetch()
{
    // A NULL column leaves its buffer as it was: clear them so no earlier row shows through.
    for (auto &n : m_anCols)
        n = 0;
    for (auto &buffer : m_aTextCols)
        buffer.assign(buffer.size(), '\0');
    return check(withBusyWait([&] { return SQLFetch(m_hStmt); }, false), eStageExecute);
}

bool CDbStatement::reset(std::string strSql)
{
    // SQLCloseCursor reports an error when no cursor is open, so reset belongs after an execution
    // that opened one.
    if (!check(SQLCloseCursor(m_hStmt), eStageExecute)
        || !check(SQLFreeStmt(m_hStmt, SQL_RESET_PARAMS), eStageExecute)
        || !check(SQLFreeStmt(m_hStmt, SQL_UNBIND), eStageExecute))
        return false;
    m_strSql = std::move(strSql);
    // The counters restart at 0 so that markers and columns number from 1 again. The old buffers
    // stay in their deques, which keeps pointers returned earlier valid.
    m_nParams = 0;
    m_nCols = 0;
    m_astrShownParams.clear();
    return true;
}

std::string CDbStatement::loggedSql() const
{
    std::string strOut;
    strOut.reserve(m_strSql.size());
    std::size_t nNext = 0;
    bool bInLiteral = false;
    for (const char c : m_strSql) {
        // A doubled quote inside a literal flips the flag twice and so leaves it inside. In "a = ?
        // AND b = '?'" only the first marker is replaced.
        if (c == '\'')
            bInLiteral = !bInLiteral;
        if (c == '?' && !bInLiteral && nNext < m_astrShownParams.size())
            strOut += m_astrShownParams[nNext++];
        else
            strOut += c;
    }
    return strOut;
}
