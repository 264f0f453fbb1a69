// Point files come from the generator, a program outside the station: any bytes are read as
// its CSV through a real projection, under a small limit and an unbounded one. Three values
// per point, never more lines than the limit admits.
#include "FuzzEntry.h"
#include "MapView/PointCloudExtraction.h"
#include "Projection/Projection.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

CProjection *projection()
{
    static std::unique_ptr<CProjection> s_ptr = [] {
        const QString strFolder = QDir::tempPath() + QStringLiteral("/pointcsv-fuzz/");
        QDir().mkpath(strFolder);
        auto ptr = std::make_unique<CProjection>(strFolder);
        ptr->init();
        return ptr;
    }();
    return s_ptr.get();
}

int fuzzOne(const uint8_t *pData, size_t nSize)
{
    QByteArray baCsv(reinterpret_cast<const char *>(pData), int(nSize));
    for (const qint64 nLimit : {qint64(3), qint64(1) << 40}) {
        QBuffer oBuffer(&baCsv);
        if (!oBuffer.open(QIODevice::ReadOnly))
            std::abort();
        qint64 nCounter = 0;
        std::vector<double> vecPoints;
        CPointCloudExtraction::readPointLines(oBuffer, projection(), nLimit, nCounter, vecPoints);
        if (vecPoints.size() % 3 != 0 || nCounter > nLimit + 1
            || qint64(vecPoints.size() / 3) > nCounter)
            std::abort();
    }
    return 0;
}

} // namespace

VDSX_FUZZ_ENTRY(projection, fuzzOne)
