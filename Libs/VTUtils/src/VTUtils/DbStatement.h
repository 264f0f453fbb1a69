#pragma once

#include <sql.h>
#include <sqlext.h>

class CDbBusyWait;

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// One ODBC statement of the settings database: values go in as bound parameters, results
// come out through bound column buffers this object owns. The first failing step records
// its stage code and ODBC result for the accessor's log; the handle is released on
// destruction. With a busy wait, a statement the database answers busy (another program
// holds its lock) is tried again for as long as the wait allows, and one of a chain that has
// given up fails at once.
class CDbStatement
{
public:
    enum EStage { eStageExecute = 505, eStageAllocate = 506, eStageBind = 508 };

    CDbStatement(SQLHDBC hDbc, std::string strSql);
    CDbStatement(SQLHDBC hDbc, CDbBusyWait &oWait, std::string strSql);
    CDbStatement(const CDbStatement &) = delete;
    CDbStatement &operator=(const CDbStatement &) = delete;
    ~CDbStatement();

    bool allocate();
    bool bindParam(const std::string &strValue);
    bool bindParam(int nValue);
    // Column buffers: the returned pointer stays valid for the life of this object.
    const uint32_t *bindColInt();
    const char *bindColText(int nWidth);
    // bNoDataOk: a statement that touches no row counts as success.
    bool execute(bool bNoDataOk);
    // True for a row; false at the end of the rows (stage 505, SQL_NO_DATA) or on failure.
    bool fetch();
    // Close the cursor, forget parameters and columns and take a new statement text.
    bool reset(std::string strSql);

    const std::string &sql() const { return m_strSql; }
    // The statement as the failure log shows it: each parameter marker outside a quoted
    // literal replaced by its bound value, texts between single quotes as they are.
    std::string loggedSql() const;
    int stage() const { return m_nStage; }
    int lastResult() const { return m_nLastResult; }
    bool failed() const { return m_nStage != 0; }
    // The SQLite result code the driver gave with the failure (5 busy, 8 read-only, 13 full,
    // ...); 0 when it gave none.
    int nativeError() const { return m_nNativeError; }

    // The SQLite result code of the first diagnostic record of the handle; 0 when none.
    static int nativeErrorOf(SQLSMALLINT nType, SQLHANDLE hHandle);
    static bool isBusyCode(int nNative);

private:
    bool check(SQLRETURN nRc, int nStage, bool bNoDataOk = false);
    // Runs fnCall until it is not answered busy or the wait gives up.
    // bClose: the cursor a busy try left is closed before the next (an execution).
    template <typename FnCall>
    SQLRETURN withBusyWait(FnCall fnCall, bool bClose);

    SQLHDBC m_hDbc;
    SQLHSTMT m_hStmt = SQL_NULL_HSTMT;
    std::string m_strSql;
    int m_nStage = 0;
    int m_nLastResult = SQL_SUCCESS;
    int m_nNativeError = 0;
    CDbBusyWait *m_poWait = nullptr;
    SQLUSMALLINT m_nParams = 0;
    SQLUSMALLINT m_nCols = 0;
    // deques keep the addresses handed to the driver stable while they grow
    std::deque<std::string> m_astrParams;
    std::vector<std::string> m_astrShownParams;
    std::deque<SQLINTEGER> m_anParams;
    std::deque<SQLLEN> m_anIndicators;
    std::deque<uint32_t> m_anCols;
    std::deque<std::vector<char>> m_aTextCols;
};
