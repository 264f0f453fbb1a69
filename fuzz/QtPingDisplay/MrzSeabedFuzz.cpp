// Depth datagram bytes as the seabed image reads them: the block readers return only bytes of
// the datagram, and the seabed job draws into its image without leaving it.
#include "QtPingDisplay/PingDispMrz.h"
#include "QtPingDisplay/Seabed.h"

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const QByteArray oDgm(reinterpret_cast<const char *>(pData), int(nSize));
    int nTotal = getMrzPingInfo(oDgm).size() + getMrzRxInfo(oDgm).size()
                 + getMrzSeabedSamples(oDgm).size();
    for (const QByteArray &b : getMrzTxSectors(oDgm))
        nTotal += b.size() > oDgm.size() ? -1000000 : 0;
    for (const QByteArray &b : getMrzSoundings(oDgm))
        nTotal += b.size() > oDgm.size() ? -1000000 : 0;
    if (nTotal < 0)
        std::abort();
    getPingCounter(oDgm);

    CSeabed oSeabed({oDgm, oDgm}, QImage());
    oSeabed.setWidth(64);
    oSeabed.setHeight(8);
    oSeabed.process();
    if (oSeabed.image().size() != QSize(64, 8))
        std::abort();
    return 0;
}
