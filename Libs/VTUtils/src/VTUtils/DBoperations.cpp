/*
 * Keeps the program's access to the settings database: an ODBC connection for the statements and,
 * beside it, a direct SQLite handle on the same file. Both ways of connecting end in connectWith,
 * which counts as successful once the messages could be read; the SQLite handle and the integrity
 * check that follow do not change its result. Failures leave a category in m_eFailure, which
 * failureText turns into a sentence, and statement and transaction errors also go to a log file in
 * the temporary folder. A null m_hDbc marks the unconnected state.
 */
#include "VTUtils/DBoperations.h"

#include "VTUtils/DBconnection.h"
#include "VTUtils/DbStatement.h"
#include "VTUtils/SettingsDbSource.h"
#include "VTUtils/TranslateChar.h"
#include "Platform/RegularFile.h"
#include "Platform/TraceFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
std::string logFileName(const std::string &strLabel, int n)
{
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("db_%1_%2.txt").arg(QString::fromStdString(strLabel)).arg(n))
        .toStdString();
}

// Anything at the name counts, a link that leads nowhere included: the temporary folder is
// shared, and a name taken by someone else's link is no free number of ours.
bool fileExists(const std::string &strPath)
{
    struct stat oStat {};
    return ::lstat(strPath.c_str(), &oStat) == 0;
}

std::FILE *createLogFile(const std::string &strPath)
{
    return platform::openTraceStream(QString::fromStdString(strPath), false);
}
void removeFile(const std::string &strPath) { QFile::remove(QString::fromStdString(strPath)); }
} // namespace

CDBoperations::CDBoperations(const char *szLabel)
    : m_poTranslator(std::make_unique<CTranslateChar>("translate.bin"))
{
    setLabel(szLabel);
}

CDBoperations::~CDBoperations()
{
    // Goes first, since the connection's own destructor may still have to commit an open
    // transaction.
    m_poConnection.reset();
    // Only this handle is closed: the library stays initialised for the other accessor and
    // the token store, which may still hold connections of their own.
    if (m_poSqlite)
        sqlite3_close(m_poSqlite);
    if (m_pLogFile)
        std::fclose(m_pLogFile);
    m_mapMessageFlags.clear();
    m_mapMessageTexts.clear();
}

void CDBoperations::setLabel(const char *szLabel)
{
    // A null label becomes an empty one. The cut comes before the replacement, which does not
    // change the length: "a/b" becomes "a_b".
    m_strLabel = szLabel ? std::string(szLabel).substr(0, nMaxLabel) : std::string();
    // The label becomes part of a file name; keep it inside the temporary folder.
    for (char &c : m_strLabel)
        if (c == '/' || c == '\\')
            c = '_';
}

int CDBoperations::connect(const char *szDataSource, const char *szUser, const char *szPassword,
                           const char *szLabel)
{
    // Null arguments are turned away before anything is dropped, so an existing connection
    // survives such a call.
    if (!szDataSource || !szUser || !szPassword)
        return -1;
    auto poConnection = std::make_unique<CDBconnection>();
    poConnection->setDataSource(szDataSource);
    poConnection->setUser(szUser);
    poConnection->setPassword(szPassword);
    return connectWith(std::move(poConnection), szLabel);
}

int CDBoperations::connectFile(const char *szDriver, const char *szDatabase, const char *szUser,
                               const char *szPassword)
{
    if (!szDriver || !szDatabase || !szUser || !szPassword)
        return -1;
    // Tested before any driver touches the file. Unlike a null argument, a refused file also ends
    // the existing connection, so later calls cannot go on working with the previous database.
    if (CSettingsDbSource::isDatabaseFileRefused(QFile::decodeName(szDatabase))) {
        refuseConnection(EDbFailure::Refused, szDatabase);
        return -1;
    }
    m_strDatabase = szDatabase;
    auto poConnection = std::make_unique<CDBconnection>();
    poConnection->setDatabaseFile(szDriver, szDatabase);
    poConnection->setUser(szUser);
    poConnection->setPassword(szPassword);
    return connectWith(std::move(poConnection), nullptr);
}

void CDBoperations::dropConnection()
{
    // None of the old connection's handles may outlive it.
    m_hDbc = nullptr;
    if (m_poSqlite) {
        sqlite3_close(m_poSqlite);
        m_poSqlite = nullptr;
    }
    m_poConnection.reset();
}

void CDBoperations::refuseConnection(EDbFailure eWhy, const std::string &strDatabase)
{
    dropConnection();
    m_strDatabase = strDatabase;
    // Stored twice: m_eFailure describes the latest call, while m_eConnectFailure is what later
    // calls report as long as there is no connection.
    m_eFailure = m_eConnectFailure = eWhy;
}

namespace {
// SQLite's extended codes carry the primary code in the low byte, so 776
// (SQLITE_READONLY_ROLLBACK) & 0xff is 8, SQLITE_READONLY. The busy test comes first and gets the
// full code.
EDbFailure failureOfCode(int nNative)
{
    if (CDbStatement::isBusyCode(nNative))
        return EDbFailure::Busy;
    switch (nNative & 0xff) {
    case SQLITE_READONLY:
        return EDbFailure::ReadOnly;
    case SQLITE_FULL:
        return EDbFailure::Full;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return EDbFailure::Corrupt;
    case SQLITE_CANTOPEN:
        return EDbFailure::Missing;
    default:
        return EDbFailure::Other;
    }
}
} // namespace

void CDBoperations::noteNativeFailure(int nNative)
{
    // Without a connection the code of a single call says little, so the reason the connect failed
    // is repeated instead.
    m_eFailure = m_hDbc ? failureOfCode(nNative) : m_eConnectFailure;
}

// Replaces the connection in a fixed order: drop the old one, connect, read the messages, and only
// then set the state of success and open the SQLite handle. A null szLabel keeps the current
// label.
int CDBoperations::connectWith(std::unique_ptr<CDBconnection> poConnection, const char *szLabel)
{
    // The old connection goes now, even when the new connect fails.
    dropConnection();
    m_poConnection = std::move(poConnection);
    // The login's statements are one chain: a busy database costs the bound once.
    const CDbChain oChain(m_oWait);
    // The driver waits one short slice per call; the chain waits the rest around it, so that
    // the bound holds in all and a termination is not kept waiting.
    m_poConnection->setTimeoutMs(std::max(1, std::min(m_nBusyTimeoutSetting, nDriverSliceMs)));
    const int nRc = m_poConnection->connect();
    m_nLastResult = m_poConnection->lastResult();
    if (nRc != 0 || !m_poConnection->connectionHandle()) {
        // Fetched before dropConnection destroys the object that holds it. A code of 0 means
        // SQLite named no cause, and the failure is then reported as NotConnected.
        const int nNative = m_poConnection->nativeError();
        dropConnection();
        m_eFailure = m_eConnectFailure
            = nNative ? failureOfCode(nNative) : EDbFailure::NotConnected;
        if (m_eFailure == EDbFailure::Corrupt)
            tellDamage(sqlite3_errstr(nNative));
        return -1;
    }
    m_hDbc = m_poConnection->connectionHandle();
    if (szLabel)
        setLabel(szLabel);
    if (loadMessages() != 0) {
        // Nothing of a connect that failed half-way reports itself connected.
        const EDbFailure eWhy = m_eFailure;
        if (eWhy == EDbFailure::Corrupt)
            tellDamage("the login's read of its messages fails");
        dropConnection();
        m_eFailure = m_eConnectFailure = eWhy;
        return -1;
    }
    // Must precede openSqlite, which hands this value to the SQLite handle.
    m_nBusyTimeout = m_nBusyTimeoutSetting;
    m_eFailure = EDbFailure::None;
    // The reason for an earlier failed connect no longer holds; should the connection go later,
    // plain NotConnected is the answer.
    m_eConnectFailure = EDbFailure::NotConnected;
    openSqlite();
    checkIntegrity();
    return 0;
}

// Needs the handle from openSqlite and does nothing without it. The argument 1 ends the check at
// the first problem. Other errors than damage, such as a lock that outlasts the wait, leave the
// reason empty and are not treated as damage.
void CDBoperations::checkIntegrity()
{
    if (!m_poSqlite)
        return;
    // The library's quick check reads every page once: a few milliseconds for the settings,
    // and within the login's wait for a lock.
    sqlite3_busy_handler(m_poSqlite, CDbBusyWait::sqliteBusyHandler, &m_oWait);
    sqlite3_stmt *poStmt = nullptr;
    std::string strWhy;
    int nRc = sqlite3_prepare_v2(m_poSqlite, "PRAGMA quick_check(1)", -1, &poStmt, nullptr);
    if (nRc == SQLITE_OK)
        nRc = sqlite3_step(poStmt);
    if (nRc == SQLITE_ROW) {
        const auto *szResult = reinterpret_cast<const char *>(sqlite3_column_text(poStmt, 0));
        // Copied into a string here, because the column text becomes invalid once the statement is
        // finalized.
        if (szResult && std::strcmp(szResult, "ok") != 0)
            strWhy = szResult;
    } else if (failureOfCode(nRc) == EDbFailure::Corrupt) {
        strWhy = sqlite3_errmsg(m_poSqlite);
    }
    sqlite3_finalize(poStmt);
    tellDamage(strWhy);
}

void CDBoperations::tellDamage(const std::string &strWhy)
{
    const QString strFile = QFile::decodeName(m_strDatabase.c_str());
    const QString strText = QString::fromStdString(strWhy).trimmed();
    if (CRegularFile::firstRefusal(QStringLiteral("settings database damage ") + strFile, strText))
        qWarning().noquote()
            << QStringLiteral("Settings database: %1 is damaged: %2").arg(strFile, strText);
}

int CDBoperations::loadMessages()
{
    // The same 3 stands in the query text below; the two must change together.
    m_nMessageLanguage = 3;
    CDbStatement oStmt(m_hDbc, m_oWait, "SELECT number FROM messages WHERE lang=3 ORDER BY number");
    const uint32_t *pnNumber = nullptr;
    // The column is bound once and every fetch refills the same place, so pnNumber is read anew
    // for each row. An empty table is no failure.
    if (!oStmt.allocate() || !(pnNumber = oStmt.bindColInt()) || !oStmt.execute(false))
        return fail(oStmt);
    while (oStmt.fetch()) {
        m_mapMessageFlags[int(*pnNumber)] = 0;
        // A placeholder: only the numbers are read here, not the texts.
        m_mapMessageTexts[int(*pnNumber)] = " ";
    }
    m_nLastResult = oStmt.lastResult();
    return 0;
}

// Asks the ODBC driver which file it opened, so that the second handle works on the same database
// even when a data source named it. When any step fails m_poSqlite stays null and the connect
// still succeeds.
void CDBoperations::openSqlite()
{
    std::vector<char> acName(1000, '\0');
    SQLSMALLINT nLength = 0;
    const SQLRETURN nRc = SQLGetInfo(m_hDbc, SQL_DATABASE_NAME, acName.data(),
                                     SQLSMALLINT(acName.size()), &nLength);
    // SQL_SUCCESS_WITH_INFO is turned down too, since it can mean the name was cut to the buffer
    // and is no longer the real path.
    if (nRc != SQL_SUCCESS || acName[0] == '\0')
        return;
    const char *szName = acName.data();
    m_strDatabase = szName;
    if (CSettingsDbSource::isDatabaseFileRefused(QFile::decodeName(szName)))
        return;
    // writer-checked: isDatabaseFileRefused accepted the file above
    const int nOpen = sqlite3_open_v2(szName, &m_poSqlite,
                                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (nOpen != SQLITE_OK) {
        std::fprintf(stderr, "SQLite specific, %s: Can't open database %s: %s\n",
                     m_strLabel.c_str(), szName,
                     m_poSqlite ? sqlite3_errmsg(m_poSqlite) : sqlite3_errstr(nOpen));
        // SQLite usually returns a handle even when the open fails, and it has to be closed as
        // well; closing a null one does nothing.
        sqlite3_close(m_poSqlite);
        m_poSqlite = nullptr;
        return;
    }
    std::fprintf(stderr, "SQLite specific, %s: Opened database %s successfully\n",
                 m_strLabel.c_str(), szName);
    if (sqlite3_busy_timeout(m_poSqlite, m_nBusyTimeout) != SQLITE_OK)
        std::fprintf(stderr, "SQLite specific, %s: Can't set timeout for database %s: %s\n",
                     m_strLabel.c_str(), szName, sqlite3_errmsg(m_poSqlite));
    else
        std::fprintf(stderr, "SQLite specific, %s: Setting timeout %dms for database %s\n",
                     m_strLabel.c_str(), m_nBusyTimeout, szName);
}

// Uses the first free number of the ring and leaves a gap behind it for the next opening. With 0
// and 1 taken and 2 free, it writes 2 and removes 3; after the last number the modulo removes 0.
// Should all numbers be taken, 0 is reused.
bool CDBoperations::openLogFile()
{
    int nFree = -1;
    for (int n = 0; n < nLogRing && nFree < 0; ++n)
        if (!fileExists(logFileName(m_strLabel, n)))
            nFree = n;
    if (nFree < 0) {
        nFree = 0;
        removeFile(logFileName(m_strLabel, 0));
    }
    m_strLogPath = logFileName(m_strLabel, nFree);
    m_pLogFile = createLogFile(m_strLogPath);
    // The next number is cleared so that the oldest file of the ring is always found free.
    removeFile(logFileName(m_strLabel, (nFree + 1) % nLogRing));
    return m_pLogFile != nullptr;
}

int CDBoperations::writeLog(const char *szText)
{
    // The file is created with the first entry, so a run without errors leaves none. After a
    // failed open the next entry tries again.
    if (!m_pLogFile)
        openLogFile();
    if (m_pLogFile && szText) {
        std::fputs(szText, m_pLogFile);
        // Flushed at once, so the entry survives a crash that follows.
        std::fflush(m_pLogFile);
    }
    return 0;
}

int CDBoperations::failText(const std::string &strText)
{
    // With a connection, m_eFailure is left alone here; endTransaction sets it after this call.
    if (!m_hDbc)
        m_eFailure = m_eConnectFailure;
    m_strErrorText = strText;
    writeLog(strText.c_str());
    return -1;
}

int CDBoperations::fail(const CDbStatement &oStmt)
{
    m_nLastResult = oStmt.lastResult();
    noteNativeFailure(oStmt.nativeError());
    // An empty result is not an error of the database, so it overrides the category just derived
    // from the native code.
    if (m_hDbc && oStmt.lastResult() == SQL_NO_DATA)
        m_eFailure = EDbFailure::NoRow;
    char szPrefix[64];
    if (oStmt.lastResult() == SQL_NO_DATA)
        std::snprintf(szPrefix, sizeof szPrefix, "%d: (SQL_NO_DATA): ", oStmt.stage());
    else
        std::snprintf(szPrefix, sizeof szPrefix, "%d (%d): ", oStmt.stage(), oStmt.lastResult());
    // The kept error text has the stage and result alone, while the log entry adds the statement.
    // Stage 3 with SQL_ERROR reads "3 (-1): ".
    m_strErrorText = szPrefix;
    std::string strEntry = szPrefix;
    strEntry += oStmt.loggedSql();
    strEntry += "\n";
    writeLog(strEntry.c_str());
    return -1;
}

CDBoperations &dbGuiAccessor()
{
    // Built at the first call and shared from then on. Its label differs from that of the other
    // accessor, so their log files do not mix.
    static CDBoperations s_oAccessor("DSX5Gui");
    return s_oAccessor;
}

CDBoperations &dbExtAccessor()
{
    static CDBoperations s_oAccessor("DSXExt");
    return s_oAccessor;
}

// ODBC has no explicit begin: with autocommit off, the next statement opens the transaction. Each
// successful call must be followed by commit or rollback, which switch autocommit on again.
int CDBoperations::beginTransaction()
{
    if (!m_hDbc)
        return failText("beginTransaction: not connected\n");
    const SQLRETURN nRc = SQLSetConnectAttr(m_hDbc, SQL_ATTR_AUTOCOMMIT,
                                            reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    m_nLastResult = nRc;
    if (!SQL_SUCCEEDED(nRc))
        return failText("beginTransaction: autocommit stays on\n");
    return 0;
}

int CDBoperations::commit() { return endTransaction(SQL_COMMIT); }

int CDBoperations::rollback() { return endTransaction(SQL_ROLLBACK); }

int CDBoperations::endTransaction(int nCompletion)
{
    if (!m_hDbc)
        return failText("endTransaction: not connected\n");
    m_oWait.beginStatement();
    SQLRETURN nRc = SQL_ERROR;
    int nNative = 0;
    // A commit may meet another program's lock too; a chain that gave up on the database does
    // not ask it again. A rollback is always tried: it ends what this connection began.
    if (nCompletion == SQL_COMMIT && m_oWait.hasGivenUp())
        nNative = SQLITE_BUSY;
    else
        for (;;) {
            nRc = SQLEndTran(SQL_HANDLE_DBC, m_hDbc, SQLSMALLINT(nCompletion));
            nNative = nRc == SQL_ERROR ? CDbStatement::nativeErrorOf(SQL_HANDLE_DBC, m_hDbc) : 0;
            // Only a lock is worth another try, and m_oWait decides how long; success or any other
            // error ends the loop.
            if (nRc != SQL_ERROR || !CDbStatement::isBusyCode(nNative) || !m_oWait.again())
                break;
        }
    m_nLastResult = nRc;
    // Autocommit comes back whatever the end gave, so that later single writes are not held
    // in a transaction nobody ends.
    SQLSetConnectAttr(m_hDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      0);
    if (!SQL_SUCCEEDED(nRc)) {
        failText(nCompletion == SQL_COMMIT ? "commit failed\n" : "rollback failed\n");
        // After failText, so that the category belongs to this failure. A rollback or commit that
        // failed without a native code ends up as Other.
        noteNativeFailure(nNative);
        return -1;
    }
    return 0;
}

// Gives the end of a sentence whose beginning comes from failureText, so each text starts with a
// verb. There is no default branch, which lets the compiler warn when a new category has no text.
const char *CDBoperations::failureReason(EDbFailure eFailure)
{
    switch (eFailure) {
    case EDbFailure::None:
        return "answers";
    case EDbFailure::NoRow:
        return "holds no such row";
    case EDbFailure::NotConnected:
        return "is not connected";
    case EDbFailure::Missing:
        return "is missing";
    case EDbFailure::Refused:
        return "is not opened: it, or a journal file beside it, is no regular file";
    case EDbFailure::Busy:
        return "is busy: another program holds it";
    case EDbFailure::ReadOnly:
        return "is read-only";
    case EDbFailure::Full:
        return "cannot be written: the disk is full";
    case EDbFailure::Corrupt:
        return "is damaged";
    case EDbFailure::Other:
        break;
    }
    return "gave an error";
}

// Joins the parts to, for example, "the settings database /tmp/a.db is read-only"; the name is
// left out while none is known.
std::string CDBoperations::failureText() const
{
    std::string strOut = "the settings database";
    if (!m_strDatabase.empty())
        strOut += " " + m_strDatabase;
    strOut += " ";
    strOut += failureReason(m_eFailure);
    return strOut;
}
