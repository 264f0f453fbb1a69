// A frame as a vessel station's server could send it to a helm display. Whatever it holds,
// nothing may be written beside the data root: a canary folder there must stay empty.
#include "RuntimeFuzzSupport.h"

#include <QDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const QString strCanary
        = QString::fromLocal8Bit(qgetenv("VDSX_DATA_ROOT")) + QStringLiteral("/../canary");
    {
        const auto pRuntime = makeFuzzRuntime();
        QDir().mkpath(strCanary);
        pRuntime->handlePUDataTCP(fuzzBytes(pData, nSize));
    }
    settleFuzzRuntime();
    const QDir oCanary(strCanary);
    if (oCanary.exists() && !oCanary.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        std::abort();
    return 0;
}
