/*
 * Turns a helper's name into a program, arguments and a working folder, reading an INI table anew
 * at each call. Both public lookups go through resolveHelper, which tries the table's group first
 * and falls back to a search on PATH. Nothing is started here, and a name that the search does not
 * find comes back as a bare name, not as an error.
 */
#include "Platform/HelperPrograms.h"

#include "Platform/ConfigFolder.h"
#include "Platform/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

namespace {

QString stripExe(const QString &strName)
{
    QString strBase = strName;
    if (strBase.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        strBase.chop(4);
    return strBase;
}

QString onPath(const QString &strName, Qt::CaseSensitivity cs = Qt::CaseInsensitive)
{
    QString strFound = QStandardPaths::findExecutable(strName);
    // For Tavrix the second search is for tavrix; a name already in lower case is not searched
    // twice.
    if (strFound.isEmpty() && cs == Qt::CaseInsensitive && strName != strName.toLower())
        strFound = QStandardPaths::findExecutable(strName.toLower());
    return strFound.isEmpty() ? strName : strFound;
}

QString resolveProgram(const QString &strProgram)
{
    if (!strProgram.contains(QLatin1Char('/')))
        return onPath(strProgram);
    if (QDir::isRelativePath(strProgram))
        return QDir::cleanPath(getProgramDataDir() + strProgram);
    return strProgram;
}

// The table's group for the name (compared with cs); empty when it has none.
QString findGroup(QSettings &ini, const QString &strHelperName, Qt::CaseSensitivity cs)
{
    const QStringList lstGroups = ini.childGroups();
    // Of groups that differ only in case, the first one listed wins when cs ignores case.
    for (const QString &strGroup : lstGroups)
        if (strGroup.compare(strHelperName, cs) == 0)
            return strGroup;
    return QString();
}

// The table's entry for the name, or the default; with Qt::CaseSensitive the name must be
// spelled as the table's group or as the program on PATH.
SHelperProgram resolveHelper(const QString &strHelperName, Qt::CaseSensitivity cs)
{
    SHelperProgram helper;
    CSettingsFile ini(getHelpersIniPath());
    const QString strGroup
        = strHelperName.isEmpty() ? QString() : findGroup(ini, strHelperName, cs);
    if (!strGroup.isEmpty()) {
        ini.beginGroup(strGroup);
        const QString strProgram = ini.value(QStringLiteral("Program")).toString().trimmed();
        helper.strProgram = strProgram.isEmpty() ? QString() : resolveProgram(strProgram);
        helper.lstArguments = ini.value(QStringLiteral("Arguments")).toStringList();
        helper.strWorkingDir = ini.value(QStringLiteral("WorkingFolder")).toString();
        ini.endGroup();
    }
    // Also reached by a group whose Program is empty or absent: its arguments and working folder
    // stay, and only the program comes from PATH.
    if (helper.strProgram.isEmpty())
        helper.strProgram = onPath(stripExe(strHelperName), cs);
    return helper;
}

} // namespace

QString getHelpersIniPath() { return getProgramDataDir() + QStringLiteral("helpers.ini"); }

SHelperProgram helperProgram(const QString &strHelperName)
{
    return resolveHelper(strHelperName, Qt::CaseInsensitive);
}

QString helperProcessName(const QString &strHelperName, Qt::CaseSensitivity cs)
{
    // With Qt::CaseSensitive, tavrix.exe passes over a group [Tavrix.exe] and is looked up as
    // tavrix on PATH.
    return QFileInfo(resolveHelper(strHelperName, cs).strProgram).fileName();
}

} // namespace platform
