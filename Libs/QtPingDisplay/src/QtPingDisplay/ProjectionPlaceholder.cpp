/*
 * Creates a default projection file if there is none, then loads the source and target systems
 * from its second and third lines.
 */
#include "QtPingDisplay/ProjectionPlaceholder.h"

#include "Platform/ConfigFolder.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTextStream>

namespace DSXProj {

CProjection::CProjection()
{
    const QString strPath = platform::getProgramDataDir() + "dsx_projv6.txt";
    if (!QFile::exists(strPath)) {
        // Opening a file for writing does not create missing folders.
        QDir().mkpath(platform::getProgramDataDir());
        QFile oFile(strPath);
        if (oFile.open(QIODevice::WriteOnly | QIODevice::Text))
            QTextStream(&oFile)
                << "<DSX_Projection>\nEPSG:4326\n+proj=merc +datum=WGS84 +units=cm\n";
    }
    if (readProjFile(strPath))
        initTransform();
}

bool CProjection::readProjFile(const QString &strPath)
{
    QFile oFile(strPath);
    if (!oFile.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString strContent = QString::fromUtf8(oFile.read(64 * 1024));
    // False also means "unchanged", so it does not by itself tell of a failure.
    if (strContent == m_strContent)
        return false;
    const QStringList astrLines = strContent.split('\n');
    if (astrLines.size() < 3)
        return false;
    // Stored only after the line check, so a file that is too short leaves the previous systems in
    // place.
    m_strContent = strContent;
    m_strSource = astrLines.at(1).trimmed();
    m_strTarget = astrLines.at(2).trimmed();
    return true;
}

int CProjection::initTransform() { return m_strSource.isEmpty() || m_strTarget.isEmpty() ? -1 : 0; }

} // namespace DSXProj
