#include "VTUtils/SettingsDbSource.h"

#include "VTUtils/DBoperations.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/RegularFile.h"
#include "Platform/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDebug>
#include <QList>

#include <sql.h>
#include <sqlext.h>

#include <pwd.h>
#include <unistd.h>

namespace {

// How a data source this station added is told from one an administrator set up.
constexpr char kOwnDescription[] = "V-DSX settings database";
const char *const s_szGroup = "SettingsDatabase";
// Settings, messages and tokens take a few megabytes; a file this big is none of the station's.
constexpr qint64 kMaxDatabaseBytes = qint64(256) * 1024 * 1024;

std::string iniText(const char *szKey, const char *szDefault)
{
    const QVariant value
        = platform::getGuiIniValue(QString::fromLatin1(s_szGroup), QString::fromLatin1(szKey));
    return value.isValid() ? value.toString().toStdString() : std::string(szDefault);
}
bool isSectionHeader(const QByteArray &oLine)
{
    return oLine.startsWith('[') && oLine.endsWith(']');
}

// The lines of the section of that name, without its header; null when there is none.
QList<QByteArray> sectionLines(const QByteArray &oText, const QByteArray &oName, bool &bFound)
{
    QList<QByteArray> lstLines;
    bFound = false;
    bool bInside = false;
    for (const QByteArray &oRaw : oText.split('\n')) {
        const QByteArray oLine = oRaw.trimmed();
        if (isSectionHeader(oLine)) {
            bInside = oLine.mid(1, oLine.size() - 2).trimmed() == oName;
            bFound = bFound || bInside;
        } else if (bInside) {
            lstLines.append(oLine);
        }
    }
    return lstLines;
}

bool hasSection(const QByteArray &oText, const QByteArray &oName)
{
    bool bFound = false;
    sectionLines(oText, oName, bFound);
    return bFound;
}

// A section the driver manager can open: a driver and a database, neither empty.
bool sectionComplete(const QByteArray &oText, const QByteArray &oName)
{
    bool bFound = false;
    bool bDriver = false, bDatabase = false;
    for (const QByteArray &oLine : sectionLines(oText, oName, bFound)) {
        const int nEq = oLine.indexOf('=');
        if (nEq <= 0 || oLine.mid(nEq + 1).trimmed().isEmpty())
            continue;
        const QByteArray oKey = oLine.left(nEq).trimmed();
        bDriver = bDriver || oKey == "Driver";
        bDatabase = bDatabase || oKey == "Database";
    }
    return bFound && bDriver && bDatabase;
}

// The value of a key of that section; empty when either is missing.
QByteArray sectionValue(const QByteArray &oText, const QByteArray &oName, const QByteArray &oKey)
{
    bool bFound = false;
    for (const QByteArray &oLine : sectionLines(oText, oName, bFound)) {
        const int nEq = oLine.indexOf('=');
        if (nEq > 0 && oLine.left(nEq).trimmed() == oKey)
            return oLine.mid(nEq + 1).trimmed();
    }
    return QByteArray();
}

QByteArray withoutSection(const QByteArray &oText, const QByteArray &oName)
{
    QByteArray oOut;
    bool bInside = false;
    const QList<QByteArray> lstLines = oText.split('\n');
    for (int i = 0; i < lstLines.size(); ++i) {
        const QByteArray oLine = lstLines.at(i).trimmed();
        if (isSectionHeader(oLine))
            bInside = oLine.mid(1, oLine.size() - 2).trimmed() == oName;
        if (bInside)
            continue;
        oOut += lstLines.at(i);
        if (i + 1 < lstLines.size())
            oOut += '\n';
    }
    return oOut;
}
} // namespace

SSettingsDbSource CSettingsDbSource::fromConfiguration()
{
    SSettingsDbSource oSource;
    oSource.strDataSource = iniText("DataSource", "VDSXDB");
    oSource.strUser = iniText("User", "dsxuser");
    oSource.strPassword = iniText("Password", "");
    return oSource;
}

QString CSettingsDbSource::databaseFile()
{
    return platform::getProgramDataDir() + QStringLiteral("vdsx.db");
}

QString CSettingsDbSource::userOdbcIni()
{
    const QString strIni = qEnvironmentVariable("ODBCINI");
    if (!strIni.isEmpty())
        return strIni;
    // The driver manager takes the home folder from the user's account, not from $HOME; a
    // data source written below a $HOME that differs would never be found.
    const struct passwd *poUser = ::getpwuid(::geteuid());
    const QString strHome = poUser && poUser->pw_dir && *poUser->pw_dir
                                ? QFile::decodeName(poUser->pw_dir)
                                : QDir::homePath();
    return strHome + QStringLiteral("/.odbc.ini");
}

bool CSettingsDbSource::isDataSourceKnown(const std::string &strName)
{
    SQLHENV hEnv = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &hEnv)))
        return false;
    SQLSetEnvAttr(hEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    bool bFound = false;
    SQLCHAR acName[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR acDescription[256];
    SQLSMALLINT nNameLen = 0, nDescLen = 0;
    SQLUSMALLINT nDirection = SQL_FETCH_FIRST;
    // writer-checked: odbc.ini read through CRegularFile::readKept first
    while (!bFound
           && SQL_SUCCEEDED(SQLDataSources(hEnv, nDirection, acName, sizeof acName, &nNameLen,
                                           acDescription, sizeof acDescription, &nDescLen))) {
        bFound = strName == reinterpret_cast<const char *>(acName);
        nDirection = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, hEnv);
    return bFound;
}

const char *CSettingsDbSource::driverName() { return "SQLite3"; }

namespace {
// Told once for each reason, as the dialog connects at each opening.
void tellOnce(const QString &strKey, const QString &strText)
{
    if (CRegularFile::firstRefusal(strKey, strText))
        qWarning().noquote() << strText;
}

void useOwnDatabase(SSettingsDbSource &oSource, const QString &strWhy)
{
    oSource.strDatabase = QFile::encodeName(CSettingsDbSource::databaseFile()).toStdString();
    tellOnce(QStringLiteral("settings database connection"),
             QStringLiteral("Settings database: %1; the station connects to its own database %2 "
                            "without the data source %3")
                 .arg(strWhy, CSettingsDbSource::databaseFile(),
                      QString::fromStdString(oSource.strDataSource)));
}
} // namespace

bool CSettingsDbSource::isDatabaseFileRefused(const QString &strPath)
{
    const QString strWhy = CRegularFile::databaseRefusal(strPath, kMaxDatabaseBytes);
    if (strWhy.isEmpty()) {
        // Taken: a later refusal is news again.
        CRegularFile::firstRefusal(QStringLiteral("settings database ") + strPath, QString());
        return false;
    }
    tellOnce(QStringLiteral("settings database ") + strPath,
             QStringLiteral("Settings database: %1 is not opened: %2").arg(strPath, strWhy));
    return true;
}

bool CSettingsDbSource::ensureDataSource(SSettingsDbSource &oSource)
{
    oSource.strDatabase.clear();
    oSource.strDataSourceDatabase.clear();
    const QString strIni = userOdbcIni();
    const QByteArray oName = QByteArray::fromStdString(oSource.strDataSource);
    QByteArray oText;
    // Refused, the file goes neither to the driver manager, which would open it as it is, nor
    // to a save, which would put the station's section alone in place of the user's.
    const QFileInfo oIniInfo(strIni);
    if (!CRegularFile::readKept(strIni, CRegularFile::kMaxSettingsBytes, oText)
        && (oIniInfo.exists() || oIniInfo.isSymLink()
            || !CRegularFile::refusal(strIni, CRegularFile::kMaxSettingsBytes).isEmpty())) {
        useOwnDatabase(oSource, QStringLiteral("%1 is not read").arg(strIni));
        return true;
    }
    // A section cut short (a full disk in the middle of an earlier append) still lists the
    // data source but cannot open it: it is replaced, not taken as known.
    const bool bTorn = hasSection(oText, oName) && !sectionComplete(oText, oName);
    // A section this station wrote for a database that is gone (a run with another home
    // folder, whose data folder was removed) would connect to nothing: it is written again for
    // this station's database. One for a database that is there belongs to another
    // configuration folder of the account, whose station uses it: it stays, and this station
    // reaches its own database without it. A section of the administrator's is used as it is.
    const QByteArray oDatabase = sectionValue(oText, oName, "Database");
    oSource.strDataSourceDatabase = oDatabase.toStdString();
    const bool bOwn = sectionValue(oText, oName, "Description") == kOwnDescription
                      && !oDatabase.isEmpty() && QFile::decodeName(oDatabase) != databaseFile();
    const bool bDangling = bOwn && !QFileInfo::exists(QFile::decodeName(oDatabase));
    if (bOwn && !bDangling && !bTorn) {
        useOwnDatabase(oSource, QStringLiteral("the data source in %1 is that of the database %2 "
                                               "of another configuration folder")
                                    .arg(strIni, QFile::decodeName(oDatabase)));
        return true;
    }
    if (!bOwn && !bTorn && !oDatabase.isEmpty() && QFile::decodeName(oDatabase) != databaseFile())
        tellOnce(QStringLiteral("settings database connection"),
                 QStringLiteral("Settings database: the data source %1 set up in %2, not by the "
                                "station, is used as it is: database %3")
                     .arg(QString::fromStdString(oSource.strDataSource), strIni,
                          QFile::decodeName(oDatabase)));
    // The account's other configuration folders write the same file: the station's own data
    // source for this folder's database tells nothing the station does not know, and may name
    // another folder's database by the time the driver manager reads it.
    const QByteArray oOwnDatabase = QFile::encodeName(databaseFile());
    if (!bTorn && sectionValue(oText, oName, "Description") == kOwnDescription
        && oDatabase == oOwnDatabase) {
        oSource.strDatabase = oOwnDatabase.toStdString();
        return true;
    }
    if (!bTorn && !bDangling && isDataSourceKnown(oSource.strDataSource))
        return true;
    QDir().mkpath(QFileInfo(strIni).absolutePath());
    QByteArray oNew = withoutSection(oText, oName);
    if (!oNew.isEmpty() && !oNew.endsWith('\n'))
        oNew += '\n';
    oNew += QStringLiteral("\n[%1]\nDescription=%2\nDriver=%3\nDatabase=%4\n")
                .arg(QString::fromStdString(oSource.strDataSource),
                     QString::fromLatin1(kOwnDescription), QString::fromLatin1(driverName()),
                     databaseFile())
                .toUtf8();
    // The whole file is replaced at once: either the old one or the new one, never a part.
    if (!CSafeSave::writeFile(strIni, oNew))
        return false;
    oSource.strDataSourceDatabase = oOwnDatabase.toStdString();
    oSource.strDatabase = oOwnDatabase.toStdString();
    return isDataSourceKnown(oSource.strDataSource);
}

bool CSettingsDbSource::ensureDataSource(const SSettingsDbSource &oSource)
{
    SSettingsDbSource oCopy = oSource;
    return ensureDataSource(oCopy);
}

int CSettingsDbSource::connect(CDBoperations &oDb)
{
    SSettingsDbSource oSource = fromConfiguration();
    ensureDataSource(oSource);
    return connect(oDb, oSource);
}

int CSettingsDbSource::connect(CDBoperations &oDb, const SSettingsDbSource &oSource)
{
    const std::string &strFile
        = oSource.strDatabase.empty() ? oSource.strDataSourceDatabase : oSource.strDatabase;
    // A missing file would be created empty by the driver and found without its tables;
    // either is told to the operator by its real reason, and the old connection is gone.
    const QString strPath = QFile::decodeName(strFile.c_str());
    if (!strFile.empty() && isDatabaseFileRefused(strPath)) {
        oDb.refuseConnection(EDbFailure::Refused, strFile);
        return -1;
    }
    if (!strFile.empty() && !QFileInfo::exists(strPath)) {
        oDb.refuseConnection(EDbFailure::Missing, strFile);
        return -1;
    }
    oDb.setDatabaseFile(strFile);
    if (!oSource.strDatabase.empty())
        return oDb.connectFile(driverName(), oSource.strDatabase.c_str(), oSource.strUser.c_str(),
                               oSource.strPassword.c_str());
    return oDb.connect(oSource.strDataSource.c_str(), oSource.strUser.c_str(),
                       oSource.strPassword.c_str());
}
