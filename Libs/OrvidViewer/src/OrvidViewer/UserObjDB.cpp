#include "OrvidViewer/UserObjDB.h"

#include "Platform/ConfigFolder.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {
bool s_bAdded = false;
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
    if (!QFileInfo::exists(strPath))
        return false;
    oDb.setDatabaseName(strPath);
    if (!oDb.open())
        return false;
    QSqlQuery oQuery(oDb);
    oQuery.exec(QStringLiteral("PRAGMA foreign_keys = ON;"));
    return oDb.isOpen();
}
