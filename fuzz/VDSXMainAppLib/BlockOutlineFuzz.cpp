// Bytes as a grid's "GridIndex.properties" up to the first NUL, the rest as the base names of
// its "*.pgdp" block files, one a line, into the outline builder: every ring it makes is
// closed and has five points, and no name is both placed and skipped.
#include "VDSXMainApp/BlockOutlines.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

int linearInverse(double dNorth, double dEast, double &dLat, double &dLon)
{
    dLat = dNorth / 1000.0;
    dLon = dEast / 1000.0;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    static QTemporaryDir s_oDir;
    const QByteArray baInput(reinterpret_cast<const char *>(pData), int(nSize));
    const int nSplit = baInput.indexOf('\0');
    const QByteArray baIndex = nSplit < 0 ? baInput : baInput.left(nSplit);
    const QByteArray baNames = nSplit < 0 ? QByteArray() : baInput.mid(nSplit + 1);
    {
        QFile oFile(s_oDir.filePath(QStringLiteral("GridIndex.properties")));
        if (!oFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        oFile.write(baIndex);
    }
    const std::optional<qint64> optSide = blockoutlines::blockSide(s_oDir.path());
    if (optSide && *optSide <= 0)
        std::abort();
    const QStringList lstNames = QString::fromUtf8(baNames).split(QLatin1Char('\n'));
    QStringList lstSkipped;
    const QList<blockoutlines::Ring> lstRings
        = blockoutlines::buildOutlines(lstNames, optSide.value_or(0), linearInverse, &lstSkipped);
    if (lstRings.size() + lstSkipped.size() != lstNames.size())
        std::abort();
    for (const blockoutlines::Ring &oRing : lstRings)
        if (oRing.size() != 10 || oRing[0] != oRing[8] || oRing[1] != oRing[9])
            std::abort();
    return 0;
}
