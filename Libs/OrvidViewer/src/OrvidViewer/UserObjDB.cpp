/*
 * Opens an existing SQLite file on a named Qt connection once the file has passed its checks. The
 * connection is registered before the file is looked at; refusal gives the reason as text, and
 * isFileRefused logs that text and reduces it to yes or no.
 */
#include "OrvidViewer/UserObjDB.h"

#include "Platform/ConfigFolder.h"
#include "Platform/RegularFile.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {
// Shared by all objects of the class, because adding a connection under a name already in use
// would replace the first one.
bool s_bAdded = false;
// Objects of a survey take a few megabytes; a file this big is none of the station's.
constexpr qint64 kMaxDatabaseBytes = qint64(256) * 1024 * 1024;
} // namespace

const char *const CUserObjDB::kConnection = "valty";

QString CUserObjDB::filePath()
{
    return platform::getProgramDataDir() + QStringLiteral("userobjects.sqlite");
}

bool CUserObjDB::open()
{
    if (s_bAdded)
        return true;
    QSqlDatabase oDb
        = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromLatin1(kConnection));
    s_bAdded = true;
    const QString strPath = filePath();
    // SQLite creates a missing file on opening it, so existence is tested first.
    if (!QFileInfo::exists(strPath) || isFileRefused())
        return false;
    // writer-checked: isFileRefused accepted the file above
    oDb.setDatabaseName(strPath);
    if (!oDb.open())
        return false;
    QSqlQuery oQuery(oDb);
    // SQLite keeps this setting per connection, so it has to follow the opening.
    oQuery.exec(QStringLiteral("PRAGMA foreign_keys = ON;"));
    return oDb.isOpen();
}

QString CUserObjDB::refusal()
{
    return CRegularFile::databaseRefusal(filePath(), kMaxDatabaseBytes);
}

bool CUserObjDB::isFileRefused()
{
    const QString strPath = filePath();
    // Fetched once, so that the logged reason and the result come from the same check.
    const QString strWhy = refusal();
    if (CRegularFile::firstRefusal(QStringLiteral("user objects database ") + strPath, strWhy))
        qWarning().noquote()
            << QStringLiteral("User objects database: %1 is not opened: %2").arg(strPath, strWhy);
    return !strWhy.isEmpty();
}
