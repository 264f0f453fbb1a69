// The processing unit's status sentence (616) and parameter text (615) readers on any text:
// the input is read both ways, and what comes out keeps the readers' promises.
#include "VDSXMainApp/PuStatusText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const QString strText
        = QString::fromUtf8(reinterpret_cast<const char *>(pData), static_cast<int>(nSize));

    QMap<QString, QString> mapStatus;
    CPuStatusText::merge(strText, mapStatus);
    CPuStatusText::merge(strText, mapStatus); // the same again changes nothing
    const QString strOverall = CPuStatusText::overall(mapStatus);
    if (!strOverall.isEmpty() && strOverall != QLatin1String("G")
        && strOverall != QLatin1String("Y") && strOverall != QLatin1String("R"))
        std::abort();
    if (CPuStatusText::toolTipLines(mapStatus).size() != mapStatus.size())
        std::abort();
    for (auto it = mapStatus.cbegin(); it != mapStatus.cend(); ++it)
        if (it.key().isEmpty() || it.key() != it.key().trimmed())
            std::abort();
    (void)CPuStatusText::mxStatus(mapStatus);
    (void)CPuStatusText::sounder(strText);

    for (const char *pszLabel : {"Sonar mode:", "Passive:", "Transmit angle Along:"}) {
        QString strValue;
        if (!CPuStatusText::labelValue(strText, QLatin1String(pszLabel), &strValue))
            continue;
        if (strValue.contains(QLatin1Char('\n')) || strValue != strValue.trimmed())
            std::abort();
        if (CPuStatusText::isPlainField(strValue) && strValue.contains(QLatin1Char(',')))
            std::abort();
    }
    return 0;
}
