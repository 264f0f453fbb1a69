// Processing-unit messages ("$VTDSX,470," and what follows) and the operator's answers
// (lines starting with '>' become request 463), interleaved as the input orders them.
#include "RuntimeFuzzSupport.h"

#include "VDSXRuntime/PuMsgModel.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    {
        const auto pRuntime = makeFuzzRuntime();
        const QList<QByteArray> lstLines = fuzzBytes(pData, nSize).split('\n');
        int nMessages = 0;
        for (int i = 0; i < lstLines.size() && i < 32; ++i) {
            if (lstLines.at(i).startsWith('>')) {
                pRuntime->sendRequestToMxexec(463, QString::fromUtf8(lstLines.at(i).mid(1)));
            } else {
                pRuntime->processVTDSX470("$VTDSX,470," + lstLines.at(i) + "\n\r");
                ++nMessages;
            }
        }
        if (pRuntime->msgModel()->rowCount() != nMessages)
            std::abort();
    }
    settleFuzzRuntime();
    return 0;
}
