// Control datagrams as the sounder side, the local services or a master station could send
// them, one per line, through the dispatcher of a runtime without sockets.
#include "RuntimeFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    {
        const auto pRuntime = makeFuzzRuntime();
        pRuntime->setCurrentVessel(QStringLiteral("Alpha"));
        const QList<QByteArray> lstLines = fuzzBytes(pData, nSize).split('\n');
        for (int i = 0; i < lstLines.size() && i < 16; ++i) {
            QByteArray baDatagram = lstLines.at(i) + "\n\r";
            pRuntime->processCtrlDatagrams(baDatagram, QStringLiteral("127.0.0.1"));
        }
    }
    settleFuzzRuntime();
    return 0;
}
