// Any byte string as a grid folder's "GridIndex.properties".
#include "Platform/RegularFile.h"
#include "VTUtils/SurveyData.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir s_oDir;
    {
        QFile oFile(s_oDir.filePath(QStringLiteral("GridIndex.properties")));
        if (!oFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        oFile.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    // Text is read, whatever its keys hold; anything else is refused whole, never half-read.
    const bool bText = CRegularFile::textRefusal(
                           QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)))
                           .isEmpty();
    SGridIndexInfo oInfo;
    if (readGridIndexProperties(oInfo, s_oDir.path().toStdString()) != bText)
        __builtin_trap();
    (void)removeDuplicateSeparators(std::string(reinterpret_cast<const char *>(data), size));
    return 0;
}
