// Timing-unit status sentences ("$PTVTD," and what follows): whatever arrives, the station
// gets seven names and seven states.
#include "RuntimeFuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    {
        const auto pRuntime = makeFuzzRuntime();
        int nUpdates = 0;
        QObject::connect(pRuntime.get(), &CMXRuntime::sigUpdateTiqon,
                         [&](const QStringList &lstNames, const QVector<int> &vecStates) {
                             if (lstNames.size() != 7 || vecStates.size() != 7)
                                 std::abort();
                             ++nUpdates;
                         });
        QByteArray baSentence = "$PTVTD," + fuzzBytes(pData, nSize) + "\n\r";
        pRuntime->processTiqonStatus(baSentence);
        if (nUpdates != 1)
            std::abort();
    }
    settleFuzzRuntime();
    return 0;
}
