#pragma once

#include <QString>

// Stands in for the runtime projection service of the map views until that library exists:
// it keeps the default projection file in place and reads projection files, without
// building a transform.
namespace DSXProj {

class CProjection
{
public:
    // Writes "dsx_projv6.txt" into the configuration folder when it is missing, then reads it.
    CProjection();

    // Reads a projection file (header, source system, target system) unless its content is
    // unchanged since the last read; true when it was read.
    bool readProjFile(const QString &strPath);
    // 0, or -1 when no transform can be made from the stored systems.
    int initTransform();

    const QString &source() const { return m_strSource; }
    const QString &target() const { return m_strTarget; }

private:
    QString m_strContent;
    QString m_strSource;
    QString m_strTarget;
};

} // namespace DSXProj
