// Ship-track files are written by other programs while the station reads them: any bytes
// give whole records only, counts that match the arrays, and lines the grid draws from
// nothing but those arrays.
#include "MapView/HandleTracks.h"

#include "OrvidViewer/OrvidGrid.h"

#include "MessageCapture.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    static QTemporaryDir s_oDir;
    const QString strPath = s_oDir.filePath(QStringLiteral("track.shipstrack"));
    QFile oFile(strPath);
    if (!oFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    oFile.write(reinterpret_cast<const char *>(pData), qint64(nSize));
    oFile.close();

    STrackLine oLine;
    if (!CHandleTracks::readTrackFile(strPath, 0x7f7f7f00, oLine))
        std::abort();
    const size_t nRecords = nSize < 16 ? 0 : (nSize - 16) / 16;
    if (size_t(oLine.pointCount()) != nRecords || oLine.vecIndices.size() != nRecords
        || oLine.vecPoints.size() != nRecords * 3 || oLine.szName[STrackLine::kNameSize - 1] != 0)
        std::abort();

    static orvidviewertest::CMessageCapture s_oCapture;
    COrvidGrid oGrid(s_oCapture.dispatcher());
    oGrid.open(s_oDir.path(), QStringLiteral("zMin"), false);
    STrackLineSet oSet;
    oSet.vecLines.push_back(oLine);
    oGrid.setTrackLines(oSet);
    oGrid.removeFromViewer();
    s_oCapture.clear();
    return 0;
}
