// Coverage files come from the indexer, a program outside the station: any bytes are tested
// against a selection rectangle through a real projection. The answer must be one of the
// four; refusals are fine, crashes and sanitizer reports are not.
#include "FuzzEntry.h"
#include "MapView/PointCloudExtraction.h"
#include "Projection/Projection.h"

#include <QByteArray>
#include <QDir>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

CProjection *projection()
{
    static std::unique_ptr<CProjection> s_ptr = [] {
        const QString strFolder = QDir::tempPath() + QStringLiteral("/coverage-fuzz/");
        QDir().mkpath(strFolder);
        auto ptr = std::make_unique<CProjection>(strFolder);
        ptr->init();
        return ptr;
    }();
    return s_ptr.get();
}

int fuzzOne(const uint8_t *pData, size_t nSize)
{
    // About 59.5 N 10.5 E in the default projection, a few kilometres wide.
    static const std::array<double, 4> s_adRect{55000000.0, 659000000.0, 58000000.0, 661000000.0};
    const QByteArray baJson(reinterpret_cast<const char *>(pData), int(nSize));
    const int nResult = CPointCloudExtraction::coverageSelects(baJson, projection(), s_adRect);
    if (nResult < -2 || nResult > 1)
        std::abort();
    return 0;
}

} // namespace

VDSX_FUZZ_ENTRY(projection, fuzzOne)
