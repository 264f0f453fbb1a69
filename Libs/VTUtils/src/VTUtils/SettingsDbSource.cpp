#include "VTUtils/SettingsDbSource.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sql.h>
#include <sqlext.h>

namespace {
const char *const s_szGroup = "SettingsDatabase";

std::string iniText(const char *szKey, const char *szDefault)
{
    const QVariant value
        = platform::getGuiIniValue(QString::fromLatin1(s_szGroup), QString::fromLatin1(szKey));
    return value.isValid() ? value.toString().toStdString() : std::string(szDefault);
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
    return strIni.isEmpty() ? QDir::homePath() + QStringLiteral("/.odbc.ini") : strIni;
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
    while (!bFound
           && SQL_SUCCEEDED(SQLDataSources(hEnv, nDirection, acName, sizeof acName, &nNameLen,
                                           acDescription, sizeof acDescription, &nDescLen))) {
        bFound = strName == reinterpret_cast<const char *>(acName);
        nDirection = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, hEnv);
    return bFound;
}

bool CSettingsDbSource::ensureDataSource(const SSettingsDbSource &oSource)
{
    if (isDataSourceKnown(oSource.strDataSource))
        return true;
    const QString strIni = userOdbcIni();
    QDir().mkpath(QFileInfo(strIni).absolutePath());
    QFile file(strIni);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return false;
    const QString strSection
        = QStringLiteral("\n[%1]\nDescription=V-DSX settings database\n"
                         "Driver=SQLite3\nDatabase=%2\n")
              .arg(QString::fromStdString(oSource.strDataSource), databaseFile());
    file.write(strSection.toUtf8());
    file.close();
    return isDataSourceKnown(oSource.strDataSource);
}
