#pragma once

// Survey folders as the logging side leaves them, written into a folder of the test's (a
// temporary data root): projection files of the two generations, the terrain folder, the
// grid index and a "tracks" folder with files of every shape the reader meets.

#include "Projection/ProjFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace surveyfixture {

enum class EProjection { Current, OlderOnly, Neither, Broken };

inline bool writeBytes(const QString &strPath, const QByteArray &baBytes)
{
    QDir().mkpath(QFileInfo(strPath).path());
    QFile oFile(strPath);
    return oFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && oFile.write(baBytes) == baBytes.size();
}

inline void putInt32(QByteArray &ba, int32_t n)
{
    char ac[4];
    qToLittleEndian<qint32>(n, reinterpret_cast<uchar *>(ac));
    ba.append(ac, 4);
}

// A ship-track file: heading and speed in the header, then (north, east) centimetres per
// record.
inline QByteArray shipTrack(int32_t nHeading, int32_t nSpeed,
                            std::initializer_list<std::pair<int32_t, int32_t>> lstPoints)
{
    QByteArray ba(8, '\0');
    putInt32(ba, nHeading);
    putInt32(ba, nSpeed);
    for (const auto &o : lstPoints) {
        ba.append(QByteArray(8, '\0'));
        putInt32(ba, o.first);
        putInt32(ba, o.second);
    }
    return ba;
}

// Writes the survey folder strRoot/strName and returns its path.
inline QString writeSurvey(const QString &strRoot, const QString &strName, EProjection eProjection,
                           bool bTracks = true)
{
    const QDir oSurvey(QDir(strRoot).filePath(strName));
    QDir().mkpath(oSurvey.filePath(QStringLiteral("Terrain")));
    switch (eProjection) {
    case EProjection::Current:
        projfile::writeFile(oSurvey.filePath(QString::fromLatin1(projfile::kFileName)),
                            "+proj=utm +zone=32 +north +datum=WGS84 +units=cm");
        break;
    case EProjection::OlderOnly:
        writeBytes(oSurvey.filePath(QStringLiteral("dsx_proj.txt")),
                   "[Projection]\nproj=utm\nzone=33\nsouth\n");
        break;
    case EProjection::Broken:
        projfile::writeFile(oSurvey.filePath(QString::fromLatin1(projfile::kFileName)),
                            "+proj=nosuchprojection");
        break;
    case EProjection::Neither:
        break;
    }
    writeBytes(oSurvey.filePath(QStringLiteral("Terrain/surveyinfo.json")), "{}\n");
    writeBytes(oSurvey.filePath(QStringLiteral("GridIndex.properties")), "tiles=1\ntile.0=0_0\n");
    if (!bTracks)
        return oSurvey.path();
    const QDir oTracks(oSurvey.filePath(QStringLiteral("tracks")));
    QDir().mkpath(oTracks.path());
    // Three points: the second 100 m north of the first, the third 50 m east of it.
    writeBytes(oTracks.filePath(QStringLiteral("0001_line.shipstrack")),
               shipTrack(271, 1234,
                         {{600000000, 50000000}, {600010000, 50000000}, {600010000, 50005000}}));
    writeBytes(oTracks.filePath(QStringLiteral("0002_header.shipstrack")), shipTrack(5, 6, {}));
    writeBytes(oTracks.filePath(QStringLiteral("0003_short.shipstrack")),
               shipTrack(5, 6, {}).left(15));
    writeBytes(oTracks.filePath(QStringLiteral("0004_torn.shipstrack")),
               shipTrack(7, 8, {{100, 200}, {300, 400}}).left(16 + 16 + 7));
    writeBytes(oTracks.filePath(QStringLiteral("a.b.shipstrack")), shipTrack(1, 1, {{1, 1}}));
    writeBytes(oTracks.filePath(QStringLiteral("0005.coverage")), QByteArray(40, '\1'));
    return oSurvey.path();
}

} // namespace surveyfixture
