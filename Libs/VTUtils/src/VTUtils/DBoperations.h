#pragma once

#include "VTUtils/DbBusyWait.h"

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Why the last operation failed, as the operator is told it.
enum class EDbFailure {
    None,
    NoRow,        // a read found no row stored: nothing failed
    NotConnected, // no connection (none made, or the last connect failed for another reason)
    Missing,      // the database file is not there
    Refused,      // the database file, or a journal beside it, is no regular file
    Busy,         // another program holds its lock (the wait gave up)
    ReadOnly,     // it may not be written
    Full,         // the disk has no room
    Corrupt,      // its file is damaged
    Other,
};

class CDBconnection;
class CDbStatement;
class CTranslateChar;
struct sqlite3;

// Settings of the attitude and real-heave loggers as the settings dialogs hold them.
struct SLoggerParam {
    int nReserved = 0; // kept for the callers' layout; never read or written here
    int nLogger = 0;
    int nLoggingEnabled = 0;
    int nLoggingSelected = 0;
    int nDirValueEnabled = 0;
    char szDirValue[300] = {};
    char szFileValue[300] = {};
    int nBrowseEnabled = 0;
    int nBrowseSelected = 0;
    int nLineIntervalValueEnabled = 0;
    char szLineIntervalValue[10] = {};
    int nApplyEnabled = 0;
    int nApplySelected = 0;
};

// The same settings of the terratec logger, which has no logger process of its own.
struct STerratecParam {
    int nReserved = 0;
    int nLoggingEnabled = 0;
    int nLoggingSelected = 0;
    int nDirValueEnabled = 0;
    char szDirValue[300] = {};
    char szFileValue[300] = {};
    int nBrowseEnabled = 0;
    int nBrowseSelected = 0;
    int nLineIntervalValueEnabled = 0;
    char szLineIntervalValue[10] = {};
    int nApplyEnabled = 0;
    int nApplySelected = 0;
};

struct SSerialLineStatus {
    char szLinkName[50] = {};
    int nSerLineEnabled = 0;
    int nBaudEnabled = 0;
    int nBaudValue = 0;
    int nDataBitsEnabled = 0;
    int nDataBitsValue = 0;
    int nStopBitsEnabled = 0;
    int nStopBitsValue = 0;
    int nParityEnabled = 0;
    int nParityValue = 0;
};

// The sound-velocity probe's process and communication settings.
struct SSsvParameters {
    int nPid = 0;
    char szProcessName[50] = {};
    char szPath[300] = {};
    char szArgumentStr[300] = {};
    int nRs232Port = 0;
    char szComment[300] = {};
    char szComParams[20] = {};
};

struct SSerialLineEntry {
    char szLinkName[50] = {};
    int nPosition = 0;
};

struct SSounderId {
    int nType = 0;
    int nSerial = 0;
};

// Accessor of the settings database, reached as an ODBC data source (or straight through the
// driver when the data source cannot be used). A chain of statements (each operation, or
// what a caller groups with a CDbChain on busyWait()) waits at most the busy timeout in all
// for another program's lock on the database; after that, or once a termination is pending,
// the rest of the chain fails at once as busy. failure() tells why the last operation failed. Every
// operation returns 0 or -1; each failure is written to a ring of log files in the temporary folder
// ("db_<label>_<n>.txt", n from 0 to 39). Values always travel as bound parameters, so
// quotes in them are stored as they are. Once connected, the same database file is also
// opened directly through SQLite with a busy timeout for callers that need it.
class CDBoperations
{
public:
    static constexpr int nLogRing = 40;
    static constexpr std::size_t nMaxLabel = 31;
    static constexpr int nBusyTimeoutMs = 10000;

    explicit CDBoperations(const char *szLabel);
    CDBoperations(const CDBoperations &) = delete;
    CDBoperations &operator=(const CDBoperations &) = delete;
    virtual ~CDBoperations();

    int connect(const char *szDataSource, const char *szUser, const char *szPassword,
                const char *szLabel = nullptr);
    // connect without a data source: the driver szDriver opens szDatabase itself, and the
    // user's data-source file is not read.
    int connectFile(const char *szDriver, const char *szDatabase, const char *szUser,
                    const char *szPassword);
    // How long a chain of statements, of the next connection on, waits for a lock (ms).
    void setBusyTimeout(int nMs)
    {
        m_nBusyTimeoutSetting = nMs;
        m_oWait.setBound(nMs);
    }
    int busyTimeout() const { return m_nBusyTimeoutSetting; }
    int writeLog(const char *szText);
    // Ends any connection and keeps eWhy as the reason of the failed connect: the caller
    // found the database file strDatabase missing or refused before connecting.
    void refuseConnection(EDbFailure eWhy, const std::string &strDatabase);
    // The driver's own wait for a lock, per call; the accessor's chain waits around it.
    static constexpr int nDriverSliceMs = 100;

    int getUserAndDalcomIds(const std::string &strUser, SSounderId oSounder, int *pnUserId,
                            int *pnDalcomId);
    int getAthParam(const std::string &strUser, const std::string &strProcess, SLoggerParam *pOut);
    int getGrhParam(const std::string &strUser, const std::string &strProcess, SLoggerParam *pOut);
    int getTerratecParam(const std::string &strUser, STerratecParam *pOut);
    int getSerialLineStatus(const std::string &strUser, SSounderId oSounder,
                            const std::string &strLinkName, SSerialLineStatus *pOut);
    int getUserSerialLines(const std::string &strUser, int nModelId,
                           std::vector<SSerialLineEntry> *pEntries);
    int countComLines(int *pnCount);
    int getSsvParameters(SSsvParameters *pOut);
    int getComParams(std::array<std::string, 8> *pastrOut);
    int getShipParameter(const std::string &strColumn, std::string *pstrValue);

    int insertAthParam(const std::string &strUser, const std::string &strProcess,
                       const SLoggerParam &oParam);
    int insertGrhParam(const std::string &strUser, const std::string &strProcess,
                       const SLoggerParam &oParam);
    int insertTerratecParam(const std::string &strUser, const STerratecParam &oParam);
    int deleteAthParam(const std::string &strUser, const std::string &strProcess);
    int deleteGrhParam(const std::string &strUser, const std::string &strProcess);
    int deleteTerratecParam(const std::string &strUser);
    int insertComLine(const std::string &strLinkName);
    int deleteComLine(const std::string &strLinkName);
    int insertUserSerialLine(const std::string &strUser, SSounderId oSounder,
                             const std::string &strLinkName, int nSequence);
    int insertSerialLineStatus(const std::string &strUser, SSounderId oSounder,
                               const std::string &strLinkName, const SSerialLineStatus &oStatus);
    int deleteSerialLineStatus(const std::string &strUser, SSounderId oSounder);
    int updateSsvComParams(int nRs232Port, const std::string &strComParams);
    int updateShipParameter(const std::string &strColumn, const std::string &strValue);

    // Groups the following writes: autocommit goes off until commit or rollback ends the
    // transaction (SQLEndTran) and turns it on again. -1 when not connected or refused.
    int beginTransaction();
    int commit();
    int rollback();

    // Groups statements into one chain: CDbChain oChain(oDb.busyWait());
    CDbBusyWait &busyWait() { return m_oWait; }
    EDbFailure failure() const { return m_eFailure; }
    // The database and the reason of the last failure, for the operator: "the settings
    // database /x/vdsx.db is busy: another program holds it".
    std::string failureText() const;
    static const char *failureReason(EDbFailure eFailure);
    // The database file of the connection (or of the connect that failed); may be empty.
    const std::string &databaseFile() const { return m_strDatabase; }
    // Names the file before a connect through a data source, for failureText.
    void setDatabaseFile(const std::string &strFile) { m_strDatabase = strFile; }

    // State for callers and tests.
    bool isConnected() const { return m_hDbc != nullptr; }
    bool hasSqliteHandle() const { return m_poSqlite != nullptr; }
    const std::string &label() const { return m_strLabel; }
    const std::string &logPath() const { return m_strLogPath; }
    const std::string &errorText() const { return m_strErrorText; }
    int lastResult() const { return m_nLastResult; }
    const std::map<int, std::string> &messageTexts() const { return m_mapMessageTexts; }

    // The ship-parameter columns a caller may name.
    static bool isShipParameterColumn(const std::string &strColumn);

private:
    int fail(const CDbStatement &oStmt);
    void dropConnection();
    void noteNativeFailure(int nNative);
    int failText(const std::string &strText);
    int runWrite(CDbStatement &oStmt, bool bNoDataOk);
    int lookupUserId(const std::string &strUser, int *pnUserId);
    int loadMessages();
    void openSqlite();
    // Tells once per file and reason (the log) a database file the library finds damaged.
    void checkIntegrity();
    void tellDamage(const std::string &strWhy);
    void setLabel(const char *szLabel);
    bool openLogFile();
    int getLoggerParam(const char *szTable, const std::string &strUser,
                       const std::string &strProcess, SLoggerParam *pOut);
    int insertLoggerParam(const char *szTable, const std::string &strUser,
                          const std::string &strProcess, const SLoggerParam &oParam);
    int deleteLoggerParam(const char *szTable, const std::string &strUser,
                          const std::string &strProcess);
    int collectSerialLines(CDbStatement &oStmt, std::vector<SSerialLineEntry> *pEntries);
    int endTransaction(int nCompletion);
    int connectWith(std::unique_ptr<CDBconnection> poConnection, const char *szLabel);

    std::unique_ptr<CDBconnection> m_poConnection;
    void *m_hDbc = nullptr;
    int m_nLastResult = 0;
    std::string m_strErrorText;
    int m_nMessageLanguage = 3;
    std::map<int, int> m_mapMessageFlags;
    std::map<int, std::string> m_mapMessageTexts;
    int m_nBusyTimeout = 0;
    int m_nBusyTimeoutSetting = nBusyTimeoutMs;
    CDbBusyWait m_oWait{nBusyTimeoutMs};
    EDbFailure m_eFailure = EDbFailure::None;
    EDbFailure m_eConnectFailure = EDbFailure::NotConnected;
    std::string m_strDatabase;
    std::unique_ptr<CTranslateChar> m_poTranslator;
    std::string m_strLabel;
    std::string m_strLogPath;
    std::FILE *m_pLogFile = nullptr;
    sqlite3 *m_poSqlite = nullptr;
};

// The two process-wide accessors: the main window's ("DSX5Gui") and the external-sensors
// dialog's ("DSXExt"), created on first use and destroyed at process exit.
CDBoperations &dbGuiAccessor();
CDBoperations &dbExtAccessor();
