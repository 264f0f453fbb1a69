/*
 * Normalises a received path to '/' and compares it component by component to swap its front for
 * the local data root.
 */
#include "Platform/DataRootPath.h"

#include "Platform/ConfigFolder.h"

#include <QStringList>

namespace platform {

QString rerootToDataRoot(const QString &strPath)
{
    QString strSlashed = strPath;
    strSlashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (strSlashed.size() >= 2 && strSlashed.at(1) == QLatin1Char(':')
        && strSlashed.at(0).isLetter())
        strSlashed.remove(0, 2);
    const QStringList lstParts = strSlashed.split(QLatin1Char('/'));
    if (lstParts.contains(QStringLiteral("..")))
        return QString();
    // The first match wins: "D:\DSXData\raw\a" splits into "", "DSXData", "raw", "a" and gives the
    // root plus "raw/a".
    for (int i = 0; i < lstParts.size(); ++i) {
        if (lstParts.at(i).compare(QLatin1String("dsxdata"), Qt::CaseInsensitive) != 0)
            continue;
        const QStringList lstRest = lstParts.mid(i + 1);
        return getDataRootDir() + lstRest.join(QLatin1Char('/'));
    }
    return strSlashed;
}

} // namespace platform
