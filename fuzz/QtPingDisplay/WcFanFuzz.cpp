// Water-column datagram bytes as the fan image and the nadir column read them. Whatever the
// bytes, every reader stays inside them and every job ends.
#include "QtPingDisplay/Nadir.h"
#include "QtPingDisplay/PingDispCommon.h"
#include "QtPingDisplay/WaterColumn.h"

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const QByteArray oDgm(reinterpret_cast<const char *>(pData), int(nSize));
    for (const QByteArray &b : CPingDispCommon::getRxDataList(oDgm))
        if (b.size() > oDgm.size())
            std::abort();
    CPingDispCommon::getFirstDetectedBeam(oDgm);
    CPingDispCommon::getLastDetectedBeam(oDgm);
    CPingDispCommon::getBeamNearestAngle(oDgm, 0.0f);

    // Small images keep a run short; the drawing is the same at any size.
    CWaterColumn oFan(oDgm);
    oFan.setImageSize(QSize(64, 32));
    oFan.setLimits(-50.0f, 0.0f);
    bool bFinished = false;
    QObject::connect(&oFan, &CWaterColumn::finished, [&] { bFinished = true; });
    oFan.process();
    if (!bFinished)
        std::abort();

    CNadir oNadir({oDgm, oDgm}, QImage());
    oNadir.setFixedWidth(4, 0);
    oNadir.process();
    if (oNadir.image().width() != 4)
        std::abort();
    return 0;
}
