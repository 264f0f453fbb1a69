// Vessel set-up sentences ("$GUICONF," and what follows), one per line; each vessel named
// is then selected, which replays its stored record through the sentence builder.
#include "RuntimeFuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    {
        const auto pRuntime = makeFuzzRuntime();
        pRuntime->setCurrentVessel(QStringLiteral("Alpha"));
        const QList<QByteArray> lstLines = fuzzBytes(pData, nSize).split('\n');
        for (int i = 0; i < lstLines.size() && i < 8; ++i) {
            const QByteArray baSentence = "$GUICONF," + lstLines.at(i);
            pRuntime->processGUISetup(baSentence);
            const QString strVessel
                = QString::fromUtf8(lstLines.at(i)).section(QLatin1Char(','), 0, 0);
            pRuntime->setCurrentVessel(strVessel);
            if (pRuntime->currentVessel() != strVessel)
                std::abort();
        }
    }
    settleFuzzRuntime();
    return 0;
}
