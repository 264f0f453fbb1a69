/*
 * Serves named settings values from a JSON cache file that is filled from an SQLite database when
 * the file is absent. Construction runs init, which loads the database tables into the map, writes
 * the map as JSON and reads it back; from then on the getters and setters work on the file and use
 * the map as the copy of its last read. Two locks guard this: the mutex for the map and the
 * missing-token log, then the file lock for the cache. They are taken in that order, and the
 * methods ending in Locked expect the mutex to be held already. A value loaded from the database
 * therefore lasts only once saveJson has put it in the file.
 */
#include "VTUtils/GetToken.h"

#include "Platform/ConfigFolder.h"
#include "Platform/RegularFile.h"
#include "VTUtils/SettingsDbSource.h"
#include "Platform/SafeSave.h"
#include "VTUtils/TokenFileLock.h"
#include "Platform/TraceFile.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <vector>

namespace {
constexpr int kDescriptionLanguage = 3;

// A connection of its own for each use, so that threads never share one.
class CScopedConnection
{
public:
    // poWait: how long the queries wait for another connection's lock, in all; null: the
    // driver's own wait.
    CScopedConnection(const QString &strPath, CDbBusyWait *poWait)
        : m_strName(QStringLiteral("vdsx_tokens_%1").arg(s_nNext.fetch_add(1)))
    {
        // The unique name matters because addDatabase with a name already in use replaces that
        // older connection.
        QSqlDatabase oDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_strName);
        // writer-checked: opened only once isDatabaseFileRefused accepted the file
        oDb.setDatabaseName(strPath);
        // Read-only: a missing database must fail to open, not be created empty.
        oDb.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // The order counts: existence and the refusal check come first, and the short circuit
        // keeps open() from running on a file that failed either.
        m_bOpen = QFileInfo::exists(strPath) && !CSettingsDbSource::isDatabaseFileRefused(strPath)
                  && oDb.open();
        // Done after open(), since the driver has no SQLite handle before that. The handler keeps
        // the address of the wait object, which must outlive the connection.
        if (m_bOpen && poWait)
            installBusyWait(oDb, *poWait);
    }
    ~CScopedConnection()
    {
        {
            // The inner block destroys this handle before removeDatabase runs; Qt warns and leaves
            // queries unusable when a connection is removed while a QSqlDatabase copy still refers
            // to it.
            QSqlDatabase oDb = QSqlDatabase::database(m_strName, false);
            oDb.close();
        }
        QSqlDatabase::removeDatabase(m_strName);
    }
    CScopedConnection(const CScopedConnection &) = delete;
    CScopedConnection &operator=(const CScopedConnection &) = delete;

    bool isOpen() const { return m_bOpen; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_strName, false); }

private:
    // In place of the driver's fixed wait per query: the wait of the whole load, which ends
    // at once when a termination is pending.
    static void installBusyWait(const QSqlDatabase &oDb, CDbBusyWait &oWait)
    {
        // The driver hands out its native handle inside a QVariant. The type name is compared
        // first because the cast below reads raw memory; with another type the driver's own wait
        // stays in force.
        const QVariant oHandle = oDb.driver()->handle();
        if (!oHandle.isValid() || qstrcmp(oHandle.typeName(), "sqlite3*") != 0)
            return;
        sqlite3 *poHandle = *static_cast<sqlite3 *const *>(oHandle.data());
        if (poHandle)
            sqlite3_busy_handler(poHandle, CDbBusyWait::sqliteBusyHandler, &oWait);
    }

    // Atomic, so that two threads opening connections at the same moment still get different
    // numbers; the first connection is vdsx_tokens_0.
    static std::atomic<int> s_nNext;
    QString m_strName;
    bool m_bOpen = false;
};
std::atomic<int> CScopedConnection::s_nNext{0};

enum class EQuery { Ok, NoRow, Error };

// Runs a one-parameter query and keeps the first column of its last row.
EQuery lastRowValue(const QSqlDatabase &oDb, const QString &strSql, const QVariant &oParam,
                    QVariant &oOut, const QVariant &oParam2 = QVariant())
{
    // A handle that already carries an error is not queried again. oOut is written only when a row
    // arrives, so it keeps its old value on Error and NoRow.
    if (!oDb.isOpen() || oDb.lastError().isValid())
        return EQuery::Error;
    QSqlQuery oQuery(oDb);
    oQuery.setForwardOnly(true);
    bool bOk = oQuery.prepare(strSql);
    if (bOk) {
        oQuery.addBindValue(oParam);
        // An invalid QVariant means there is no second parameter, so statements with one
        // placeholder and with two share this code.
        if (oParam2.isValid())
            oQuery.addBindValue(oParam2);
        bOk = oQuery.exec();
    }
    if (!bOk) {
        if (oQuery.lastError().isValid())
            qDebug().noquote().nospace() << oQuery.lastError().text();
        return EQuery::Error;
    }
    bool bRow = false;
    while (oQuery.next()) {
        oOut = oQuery.value(0);
        bRow = true;
    }
    return bRow ? EQuery::Ok : EQuery::NoRow;
}

// Follows three links: the token name gives a description id, that id with the language gives the
// id of the text, and that gives the text. A break at any step yields an empty description; the
// token itself is still loaded.
std::string lookupDescription(const QSqlDatabase &oDb, const std::string &strName)
{
    QVariant oId;
    if (lastRowValue(oDb,
                     QStringLiteral("select description_id from token_value where token=upper(?)"),
                     QString::fromStdString(strName), oId)
        != EQuery::Ok)
        return std::string();
    QVariant oDescrId;
    if (lastRowValue(
            oDb,
            QStringLiteral(
                "select description_id from descriptions_language where id=? and language=?"),
            oId.toInt(), oDescrId, kDescriptionLanguage)
        != EQuery::Ok)
        return std::string();
    QVariant oText;
    if (lastRowValue(oDb, QStringLiteral("select description from descriptions where id=?"),
                     oDescrId.toInt(), oText)
        != EQuery::Ok)
        return std::string();
    return oText.toString().toStdString();
}

// Fills only the field that belongs to the type. Text that is no number becomes 0, as Qt's
// conversions do. A float is narrowed to single precision first, so 0.1 is held as about
// 0.10000000149; valueText later rounds that back to 0.1.
STokenValue recordFromColumn(int nType, const QVariant &oValue)
{
    STokenValue oRec;
    oRec.type = nType;
    if (nType == STokenValue::Float)
        oRec.floatValue = static_cast<double>(oValue.toFloat());
    else if (nType == STokenValue::Integer)
        oRec.intValue = oValue.toInt();
    else
        oRec.stringValue = oValue.toString().toStdString();
    return oRec;
}

void loadTable(const QSqlDatabase &oDb, const char *szTable, int nType,
               std::map<std::string, STokenValue> &oTokens)
{
    if (!oDb.isOpen() || oDb.lastError().isValid())
        return;
    // A table name cannot be a bound parameter, so it is put into the text; arg() replaces all
    // three %1 markers. Callers pass literals. The value is column 2 and the name column 1, which
    // the reading loop below relies on.
    const QString strSql
        = QStringLiteral("select value_id, token, %1.value from token_value inner join %1 on "
                         "token_value.value_id = %1.id")
              .arg(QLatin1String(szTable));
    QSqlQuery oQuery(oDb);
    oQuery.setForwardOnly(true);
    // A failed query, for example on an absent table, ends this table alone without a result code;
    // the caller sees it only as fewer tokens.
    if (!oQuery.exec(strSql)) {
        if (oQuery.lastError().isValid())
            qDebug().noquote().nospace() << oQuery.lastError().text();
        return;
    }
    // Collect first: the description lookups run queries of their own.
    std::vector<std::pair<std::string, STokenValue>> oRows;
    while (oQuery.next())
        oRows.emplace_back(oQuery.value(1).toString().toStdString(),
                           recordFromColumn(nType, oQuery.value(2)));
    oQuery.finish();
    for (auto &oRow : oRows) {
        oRow.second.description = lookupDescription(oDb, oRow.first);
        // Overwrites an entry of the same name and leaves the other entries alone, so a load
        // merges into the map and does not replace it.
        oTokens[oRow.first] = std::move(oRow.second);
    }
}

QString valueText(const STokenValue &oRec)
{
    switch (oRec.type) {
    case STokenValue::Float:
        return QString::asprintf("%g", oRec.floatValue);
    case STokenValue::Integer:
        return QString::number(oRec.intValue);
    case STokenValue::String:
        return QString::fromStdString(oRec.stringValue);
    default:
        return QString();
    }
}

// Values of all types are written as strings, 42 as "42", and Type tells the reader how to convert
// them. The map is sorted, so tokens appear in name order. lastsave and version are not looked at
// when the file is read back.
QByteArray buildJson(const std::map<std::string, STokenValue> &oTokens)
{
    QJsonArray oArray;
    for (const auto &oEntry : oTokens) {
        QJsonObject oToken;
        oToken.insert(QStringLiteral("Descr"), QString::fromStdString(oEntry.second.description));
        oToken.insert(QStringLiteral("Name"), QString::fromStdString(oEntry.first));
        oToken.insert(QStringLiteral("Type"), oEntry.second.type);
        oToken.insert(QStringLiteral("Value"), valueText(oEntry.second));
        oArray.append(oToken);
    }
    QJsonObject oRoot;
    oRoot.insert(QStringLiteral("lastsave"),
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")));
    oRoot.insert(QStringLiteral("tokens"), oArray);
    oRoot.insert(QStringLiteral("version"), QStringLiteral("1"));
    return QJsonDocument(oRoot).toJson(QJsonDocument::Indented);
}

// The counterpart of buildJson. Absent members become empty or 0; a Type of 0 matches none of the
// typed getters. Base 10 is fixed, so "010" reads as 10 and "0x1F" as 0.
STokenValue recordFromJson(const QJsonObject &oToken)
{
    STokenValue oRec;
    oRec.description = oToken.value(QStringLiteral("Descr")).toString().toStdString();
    oRec.type = oToken.value(QStringLiteral("Type")).toInt();
    const QString strValue = oToken.value(QStringLiteral("Value")).toString();
    if (oRec.type == STokenValue::Float)
        oRec.floatValue = strValue.toDouble();
    else if (oRec.type == STokenValue::Integer)
        oRec.intValue = strValue.toInt(nullptr, 10);
    else if (oRec.type == STokenValue::String)
        oRec.stringValue = strValue.toStdString();
    return oRec;
}
} // namespace

// The constexpr constructor lets this be initialised at compile time, so code in other static
// initialisers can use it without depending on initialisation order.
const CGlobalTokenStore g_oGetToken{};

CGetToken &CGlobalTokenStore::instance()
{
    // The language makes this initialisation thread-safe: threads arriving during the first call
    // wait until the constructor, with its possible database load, is done.
    static CGetToken s_oStore;
    return s_oStore;
}

QString CGetToken::defaultJsonPath()
{
    // No separator is added, so the folder string has to end with one; the same holds for the
    // database path below.
    return platform::getProgramDataDir() + QStringLiteral("DSXTokens.json");
}

QString CGetToken::defaultDatabasePath()
{
    return platform::getProgramDataDir() + QStringLiteral("vdsx.db");
}

QString CGetToken::defaultMissingLogPath()
{
    return QDir::tempPath() + QStringLiteral("/missingtokens.txt");
}

CGetToken::CGetToken()
    : CGetToken(defaultJsonPath(), defaultDatabasePath(), CTokenFileLock::defaultPath(),
                defaultMissingLogPath())
{}

CGetToken::CGetToken(const QString &strJsonPath, const QString &strDatabasePath,
                     const QString &strLockPath, const QString &strMissingLogPath)
    : m_strJsonPath(strJsonPath), m_strDatabasePath(strDatabasePath), m_strLockPath(strLockPath),
      m_oMissingLog(strMissingLogPath)
{
    const CDbChain oChain(m_oInitWait);
    // A database held by another program is not waited for twice.
    if (init() != 0 && !m_bDatabaseBusy)
        init();
}

CGetToken::~CGetToken() = default;

int CGetToken::init()
{
    // Within the construction, its two tries share the one bound.
    const CDbChain oChain(m_oInitWait);
    {
        // The log is shared with logMissing, which writes under the same mutex. Each block here
        // releases it early because loadWithWait, saveJson and readJson lock it themselves and
        // std::mutex is not recursive.
        std::lock_guard<std::mutex> oGuard(m_oMutex);
        if (!m_oMissingLog.isOpen()) {
            // A log of tokens asked for and not found, appended: a full disk costs only its
            // lines, never a file the station keeps.
            platform::openTraceFile(m_oMissingLog, true);
        }
    }
    // The database is consulted only if the file is absent and the map is empty. An existing file
    // wins, even when the database holds newer values.
    if (!QFileInfo::exists(m_strJsonPath)) {
        bool bEmpty = false;
        {
            std::lock_guard<std::mutex> oGuard(m_oMutex);
            bEmpty = m_oTokens.empty();
        }
        if (bEmpty) {
            qDebug().noquote().nospace() << "Init tokens. Empty list";
            const int nLoaded = loadWithWait(m_oInitWait);
            if (nLoaded < 0)
                return -1;
            if (nLoaded == 0) {
                qWarning().noquote().nospace() << "No tokens in database";
                return -1;
            }
            // The result needs no check here: if nothing was saved, the read below finds no file
            // and init returns -1.
            saveJson();
        }
    }
    return readJson() ? 0 : -1;
}

// Merges the database into the map without touching the file. The next getter reads the file and
// replaces the map, so call saveJson straight after to keep what was loaded. On failure the size
// of the unchanged map is returned; wasDatabaseBusy tells whether a held database was the reason.
int CGetToken::loadFromDatabase()
{
    CDbBusyWait oWait(m_nBusyTimeoutMs);
    const CDbChain oChain(oWait);
    const int nLoaded = loadWithWait(oWait);
    if (nLoaded >= 0)
        return nLoaded;
    std::lock_guard<std::mutex> oGuard(m_oMutex);
    return static_cast<int>(m_oTokens.size());
}

// The number of tokens in the map; -1 (map as it was) when the database could not be opened
// or was held by another program for longer than the wait.
int CGetToken::loadWithWait(CDbBusyWait &oWait)
{
    // Cleared before anything can fail, so that the flag speaks of this load and not of an earlier
    // one.
    m_bDatabaseBusy = false;
    oWait.setBound(m_nBusyTimeoutMs);
    const CScopedConnection oConn(m_strDatabasePath, m_nBusyTimeoutMs >= 0 ? &oWait : nullptr);
    if (!oConn.isOpen())
        return -1;
    // Copied because loadTables writes straight into the shared map and may have finished one
    // table when the wait runs out on the next.
    std::map<std::string, STokenValue> oBefore;
    {
        std::lock_guard<std::mutex> oGuard(m_oMutex);
        oBefore = m_oTokens;
    }
    const int nLoaded = loadTables(oConn.db());
    // A query that fails on a held database looks like an empty table to loadTable, so the wait
    // object is asked and not the count.
    if (!oWait.hasGivenUp())
        return nLoaded;
    // Part of the tables is no store: the map stays as it was, and the reason is told.
    m_bDatabaseBusy = true;
    {
        std::lock_guard<std::mutex> oGuard(m_oMutex);
        m_oTokens = std::move(oBefore);
    }
    qWarning().noquote().nospace()
        << "Settings database " << m_strDatabasePath
        << " is busy: another program holds it; the tokens were not loaded from it"
        << (oWait.gaveUpForTermination() ? " (the station is ending)" : "");
    return -1;
}

int CGetToken::loadTables(const QSqlDatabase &oDb)
{
    // Held through all three tables, so getters in other threads wait for the whole load. A later
    // table wins: if value_id 7 exists in both float_values and integer_values, the token ends up
    // as an Integer.
    std::lock_guard<std::mutex> oGuard(m_oMutex);
    loadTable(oDb, "float_values", STokenValue::Float, m_oTokens);
    loadTable(oDb, "integer_values", STokenValue::Integer, m_oTokens);
    loadTable(oDb, "varchar_values", STokenValue::String, m_oTokens);
    return static_cast<int>(m_oTokens.size());
}

// Replaces the map with the content of the file. The callers hold both the mutex and the file
// lock. Returns true only if at least one token was read. A refused, unreadable or non-object file
// leaves the previous map in place, which setTokenOfType builds on; an object without tokens
// leaves it empty.
bool CGetToken::readJsonLocked()
{
    qDebug().noquote().nospace() << "Read json file";
    const QString strRefused
        = CRegularFile::refusal(m_strJsonPath, CRegularFile::kMaxSettingsBytes);
    if (!strRefused.isEmpty()) {
        qWarning().noquote().nospace() << "Couldn't open file.";
        // A folder in its place is left alone: it is no cache, and saves fail on it.
        const QFileInfo oInfo(m_strJsonPath);
        // isDir follows links, so a link to a folder passes both tests; rename then moves the link
        // and leaves the folder where it is.
        if (!oInfo.isDir() || oInfo.isSymLink())
            setCacheAside(strRefused);
        return false;
    }
    QByteArray oBytes;
    if (!CRegularFile::read(m_strJsonPath, CRegularFile::kMaxSettingsBytes, oBytes)) {
        qWarning().noquote().nospace() << "Couldn't open file.";
        return false;
    }
    try {
        const QJsonDocument oDoc = QJsonDocument::fromJson(oBytes);
        if (!oDoc.isObject()) {
            qWarning().noquote().nospace() << "CGetToken - isObject is false";
            setCacheAside(QStringLiteral("not a JSON object"));
            return false;
        }
        // Cleared, not merged, so that a token removed from the file by another process disappears
        // here too.
        m_oTokens.clear();
        const QJsonArray oArray = oDoc.object().value(QStringLiteral("tokens")).toArray();
        for (const QJsonValue &oValue : oArray) {
            const QJsonObject oToken = oValue.toObject();
            // An array element that is not an object converts to an empty one and is skipped. Of
            // two entries with the same Name, the later one stays.
            if (oToken.isEmpty())
                continue;
            m_oTokens[oToken.value(QStringLiteral("Name")).toString().toStdString()]
                = recordFromJson(oToken);
        }
    } catch (const std::exception &oEx) {
        qDebug().noquote().nospace() << oEx.what();
        return false;
    } catch (...) {
        qDebug().noquote().nospace() << "Unknown exception";
        return false;
    }
    // The file is left in place in this case, unlike one that is not a JSON object.
    if (m_oTokens.empty()) {
        qDebug().noquote().nospace() << "token size is 0";
        return false;
    }
    qDebug().noquote().nospace() << "CGetToken - read OK";
    return true;
}

void CGetToken::setCacheAside(const QString &strReason)
{
    // Kept, not deleted: values edited only in the cache are still there to be taken back.
    const QString strBase
        = m_strJsonPath + QStringLiteral(".bad-")
          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    QString strAside = strBase;
    // rename would replace an existing target on POSIX systems, so a free name is sought: a second
    // file within the same second gets the ending -2. The link test catches a dangling link, for
    // which exists() returns false.
    for (int i = 2; QFileInfo::exists(strAside) || QFileInfo(strAside).isSymLink(); ++i)
        strAside = strBase + QStringLiteral("-%1").arg(i);
    // Source and target share a folder, so this is one step within one file system and no copy is
    // made.
    if (::rename(QFile::encodeName(m_strJsonPath).constData(),
                 QFile::encodeName(strAside).constData())
        == 0)
        qWarning().noquote().nospace()
            << "Token cache " << m_strJsonPath << " (" << strReason << ") kept as " << strAside
            << "; it is built again from the database";
    else
        qWarning().noquote().nospace()
            << "Token cache " << m_strJsonPath << " (" << strReason << ") could not be set aside";
}

bool CGetToken::writeJsonLocked()
{
    // Checked before the file is touched: an empty map must never replace a good cache.
    if (m_oTokens.empty())
        return false;
    // Written beside the cache and renamed over it only when whole and flushed, so that a
    // crash or a full disk leaves the old file as it was.
    if (CSafeSave::writeFile(m_strJsonPath, buildJson(m_oTokens)))
        return true;
    qWarning().noquote().nospace() << "Couldn't open save file.";
    return false;
}

bool CGetToken::readJson()
{
    // The mutex comes first, as in the other methods that take both. Threads of this process thus
    // queue here, and just one of them at a time tries for the lock file. Without the file lock
    // the cache is not touched and false is returned.
    std::lock_guard<std::mutex> oGuard(m_oMutex);
    const CTokenFileLock oLock(m_strLockPath, m_oLockTiming);
    return oLock.isLocked() && readJsonLocked();
}

bool CGetToken::saveJson()
{
    qDebug().noquote().nospace() << "saveJson";
    std::lock_guard<std::mutex> oGuard(m_oMutex);
    const CTokenFileLock oLock(m_strLockPath, m_oLockTiming);
    return oLock.isLocked() && writeJsonLocked();
}

void CGetToken::logMissing(const char *szPrefix, const char *szName)
{
    if (!m_oMissingLog.isOpen())
        return;
    // Needs the mutex, so that the three writes of one line are not mixed with another thread's.
    // The flush puts the line in the file at once, where a later crash of the process cannot lose
    // it.
    m_oMissingLog.write(szPrefix);
    m_oMissingLog.write(szName);
    m_oMissingLog.write("\n");
    m_oMissingLog.flush();
}

// Re-reads the cache and copies the record of the name when it has the type (any type for
// 0). Returns false without a message when the read fails.
bool CGetToken::lookupLocked(const char *szName, int nType, STokenValue &oOut)
{
    const CTokenFileLock oLock(m_strLockPath, m_oLockTiming);
    if (!oLock.isLocked() || !readJsonLocked())
        return false;
    // Building the key from a null pointer is undefined, which is why the public methods test the
    // name first.
    const auto it = m_oTokens.find(szName);
    if (it == m_oTokens.end() || (nType != 0 && it->second.type != nType)) {
        // Type -1 marks a file that was read but had no match, while the return value speaks only
        // of the read. A token of another type counts as no match: a Float token asked for as
        // Integer ends here and is logged as missing.
        oOut.type = -1;
        return true;
    }
    oOut = it->second;
    return true;
}

// Reads and parses the whole cache file on each call, so a caller in a tight loop should keep the
// value. 0.0 also stands for a null name, a failed read and a missing token; get_token_value tells
// these apart from a stored zero.
double CGetToken::getTokValueDouble(const char *szName)
{
    if (!szName)
        return 0.0;
    qDebug().noquote().nospace() << "Get token " << szName;
    std::lock_guard<std::mutex> oGuard(m_oMutex);
    STokenValue oRec;
    if (!lookupLocked(szName, STokenValue::Float, oRec))
        return 0.0;
    if (oRec.type == STokenValue::Float)
        return oRec.floatValue;
    qWarning().noquote().nospace() << "CGetToken - Not found " << szName;
    logMissing("getTokValueDouble missing token ", szName);
    return 0.0;
}

int CGetToken::getTokValueInt(const char *szName)
{
    if (!szName)
        return 0;
    qDebug().noquote().nospace() << "Get token " << szName;
    std::lock_guard<std::mutex> oGuard(m_oMutex);
    STokenValue oRec;
    if (!lookupLocked(szName, STokenValue::Integer, oRec))
        return 0;
    // There is no conversion between types: a Float token holding 5 gives 0 here, not 5.
    if (oRec.type == STokenValue::Integer)
        return oRec.intValue;
    qWarning().noquote().nospace() << "CGetToken - Not found " << szName;
    logMissing("getTokValueInt missing token ", szName);
    return 0;
}

std::string CGetToken::getTokValueStr(const char *szName)
{
    if (!szName)
        return std::string();
    qDebug().noquote().nospace() << "Get token " << szName;
    std::lock_guard<std::mutex> oGuard(m_oMutex);
    STokenValue oRec;
    // An empty result can also be a stored empty string; the warning marks the failed read in the
    // trace.
    if (!lookupLocked(szName, STokenValue::String, oRec)) {
        qWarning().noquote().nospace() << "CGetToken - read failed";
        return std::string();
    }
    if (oRec.type == STokenValue::String)
        return oRec.stringValue;
    qWarning().noquote().nospace() << "CGetToken - Not found " << szName;
    logMissing("getTokValueStr missing token ", szName);
    return std::string();
}

int CGetToken::get_token_value(const char *szName, STokenValue &oOut)
{
    if (!szName)
        return -1;
    std::lock_guard<std::mutex> oGuard(m_oMutex);
    // A local record takes the result, so that oOut stays as the caller had it whenever -1 is
    // returned. Type 0 in the lookup accepts a token of any type.
    STokenValue oRec;
    if (!lookupLocked(szName, 0, oRec))
        return -1;
    if (oRec.type != -1) {
        oOut = oRec;
        return 0;
    }
    qWarning().noquote().nospace() << "get_token_value - Not found " << szName;
    logMissing("get_token_value missing token ", szName);
    return -1;
}

// Re-reads, changes and writes under one lock, so that another process's edit made since
// our last read is kept.
template <typename Apply>
int CGetToken::setTokenOfType(const std::string &strName, int nType, const char *szMissing,
                              Apply fnApply)
{
    qDebug().noquote().nospace() << "set token " << strName.c_str();
    std::lock_guard<std::mutex> oGuard(m_oMutex);
    const CTokenFileLock oLock(m_strLockPath, m_oLockTiming);
    // The result is ignored on purpose of the flow below: if the file was set aside as damaged,
    // the map of the last good read remains, and the write below creates the file again from it.
    if (oLock.isLocked())
        readJsonLocked();
    const auto it = m_oTokens.find(strName);
    // Changes existing tokens only; it neither adds a name nor alters a type, so a mistyped name
    // cannot create a stray entry.
    if (it == m_oTokens.end() || it->second.type != nType) {
        qWarning().noquote().nospace() << "setToken - Not found  " << strName.c_str();
        logMissing(szMissing, strName.c_str());
        return -1;
    }
    // The map changes before the file does. If the save then fails, the new value stays in memory
    // until the next successful read puts the file's value back.
    fnApply(it->second);
    // Every getter reads the file, so a value that did not reach it was not set.
    if (!oLock.isLocked() || !writeJsonLocked()) {
        qWarning().noquote().nospace() << "setToken - could not save " << strName.c_str();
        return -1;
    }
    return 0;
}

int CGetToken::setToken(const std::string &strName, int nValue)
{
    // The argument's C++ type picks the overload: 5 looks for an Integer token and 5.0 for a Float
    // one, and the wrong choice returns -1 with a line in the log.
    return setTokenOfType(strName, STokenValue::Integer, "setToken int missing token ",
                          [nValue](STokenValue &oRec) { oRec.intValue = nValue; });
}

int CGetToken::setToken(const std::string &strName, double dValue)
{
    return setTokenOfType(strName, STokenValue::Float, "setToken double missing token ",
                          [dValue](STokenValue &oRec) { oRec.floatValue = dValue; });
}
