#pragma once

#include "VTUtils/DbBusyWait.h"
#include "VTUtils/TokenFileLock.h"

#include <QFile>
#include <QString>

#include <map>
#include <mutex>
#include <string>

class QSqlDatabase;

// One settings token; the map key is its name.
struct STokenValue {
    enum Type { Float = 1, Integer = 2, String = 3 };

    std::string description; // UTF-8
    int type = 0;
    int intValue = 0;        // type 2
    double floatValue = 0.0; // type 1
    std::string stringValue; // type 3
};

// The settings-token store: a JSON cache ("DSXTokens.json" in the configuration folder) of
// the token tables of the SQLite database "vdsx.db", built from the database when missing.
// Every getter re-reads the file under the token lock file, so that a value changed by
// another process is seen by the next getter. Names looked up but not found are appended to
// "missingtokens.txt" in the temporary folder.
class CGetToken
{
public:
    // Paths default to the station's files; tests and tools may pass their own.
    CGetToken();
    CGetToken(const QString &strJsonPath, const QString &strDatabasePath,
              const QString &strLockPath, const QString &strMissingLogPath);
    ~CGetToken();
    CGetToken(const CGetToken &) = delete;
    CGetToken &operator=(const CGetToken &) = delete;

    // How long every read and write tries for the token lock; before the first call.
    void setLockTiming(const STokenLockTiming &oTiming) { m_oLockTiming = oTiming; }
    // How long a load from the database waits in all while another connection holds it, in
    // ms (the settings database's bound unless set); negative: the database driver's own
    // wait. Takes effect with the next load. A load that gave up is told as a busy database,
    // not as one without tokens, and a termination of the station ends the wait.
    void setDatabaseBusyTimeoutMs(int nMs) { m_nBusyTimeoutMs = nMs; }
    // Whether the last load gave up on a database another program held.
    bool wasDatabaseBusy() const { return m_bDatabaseBusy; }

    int init();
    int loadFromDatabase();
    bool readJson();
    bool saveJson();

    double getTokValueDouble(const char *szName);
    int getTokValueInt(const char *szName);
    std::string getTokValueStr(const char *szName);
    int get_token_value(const char *szName, STokenValue &oOut);
    int setToken(const std::string &strName, int nValue);
    int setToken(const std::string &strName, double dValue);

    static QString defaultJsonPath();
    static QString defaultDatabasePath();
    static QString defaultMissingLogPath();

private:
    int loadTables(const QSqlDatabase &oDb);
    int loadWithWait(CDbBusyWait &oWait);
    bool readJsonLocked();
    void setCacheAside(const QString &strReason);
    bool writeJsonLocked();
    bool lookupLocked(const char *szName, int nType, STokenValue &oOut);
    void logMissing(const char *szPrefix, const char *szName);
    template <typename Apply>
    int setTokenOfType(const std::string &strName, int nType, const char *szMissing, Apply fnApply);

    QString m_strJsonPath;
    QString m_strDatabasePath;
    QString m_strLockPath;
    STokenLockTiming m_oLockTiming;
    int m_nBusyTimeoutMs = CDbBusyWait::kDefaultBoundMs;
    // The construction's two tries of init share one bound.
    CDbBusyWait m_oInitWait;
    bool m_bDatabaseBusy = false;
    QFile m_oMissingLog;
    std::map<std::string, STokenValue> m_oTokens;
    // Orders the threads of this process on the map; the lock file orders the file.
    std::mutex m_oMutex;
};

// The process-wide store, created on first use (not during static initialisation, so that
// the configuration folder and the application object exist when it first reads). Called
// like the store itself: g_oGetToken.getTokValueInt("NAME").
class CGlobalTokenStore
{
public:
    constexpr CGlobalTokenStore() = default;
    static CGetToken &instance();

    double getTokValueDouble(const char *szName) const
    {
        return instance().getTokValueDouble(szName);
    }
    int getTokValueInt(const char *szName) const { return instance().getTokValueInt(szName); }
    std::string getTokValueStr(const char *szName) const
    {
        return instance().getTokValueStr(szName);
    }
    int get_token_value(const char *szName, STokenValue &oOut) const
    {
        return instance().get_token_value(szName, oOut);
    }
    int setToken(const std::string &strName, int nValue) const
    {
        return instance().setToken(strName, nValue);
    }
    int setToken(const std::string &strName, double dValue) const
    {
        return instance().setToken(strName, dValue);
    }
    bool readJson() const { return instance().readJson(); }
    bool saveJson() const { return instance().saveJson(); }
};

extern const CGlobalTokenStore g_oGetToken;
