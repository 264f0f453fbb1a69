// Reply sentences ("$VTDSX,450," and what follows) to a runtime whose vessel V1 has the
// sounders A and B, one per line.
#include "RuntimeFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    {
        const auto pRuntime = makeFuzzRuntime();
        pRuntime->setCurrentVessel(QStringLiteral("V1"));
        QByteArray baList("$VTDSX,450,450,x,B,A:B\n\r");
        pRuntime->processMXExecDatagrams(baList, QStringLiteral("127.0.0.1"));
        const QList<QByteArray> lstLines = fuzzBytes(pData, nSize).split('\n');
        for (int i = 0; i < lstLines.size() && i < 16; ++i) {
            QByteArray baSentence = "$VTDSX,450," + lstLines.at(i) + "\n\r";
            pRuntime->processMXExecDatagrams(baSentence, QStringLiteral("::ffff:10.0.0.1"));
        }
    }
    settleFuzzRuntime();
    return 0;
}
