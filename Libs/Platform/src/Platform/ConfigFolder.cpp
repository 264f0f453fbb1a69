/*
 * Composes folder paths as text, taking the first non-empty source and falling back to the XDG
 * data folder.
 */
#include "Platform/ConfigFolder.h"

#include "Platform/GuiIni.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

namespace {
// Adds a slash only where missing. An empty path would become "/", the file system root, so
// variables and settings are tested for emptiness before they come here.
QString withSlash(QString path)
{
    path = QDir::fromNativeSeparators(path);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString baseDir()
{
    const QString programData = qEnvironmentVariable("ProgramData");
    if (!programData.isEmpty())
        return withSlash(programData);
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}
} // namespace

QString getVendorDataDir() { return baseDir() + QStringLiteral("Vantrel Zevozezi/"); }

QString getProgramDataDir() { return getVendorDataDir() + QStringLiteral("vdsx/"); }

QString getDataRootDir()
{
    const QString fromEnv = qEnvironmentVariable("VDSX_DATA_ROOT");
    if (!fromEnv.isEmpty())
        return withSlash(fromEnv);
    const QString fromIni
        = getGuiIniValue(QStringLiteral("Paths"), QStringLiteral("DataRoot")).toString();
    if (!fromIni.isEmpty())
        return withSlash(fromIni);
    // Only this fallback adds "dsxdata": a configured root is the data folder itself, so "/srv/d"
    // gives "/srv/d/".
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
           + QStringLiteral("dsxdata/");
}

} // namespace platform
