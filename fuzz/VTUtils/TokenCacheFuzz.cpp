// Any byte string as the token cache file: read, looked up and written back.
#include "VTUtils/GetToken.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
// Each input replaces the JSON file, then a newly built store looks up three names and sets the
// first again if its lookup returned 0.
void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static, so anything besides the JSON file left in this folder carries over to the next
    // input.
    static QTemporaryDir s_oDir;
    static const QString s_strJson = s_oDir.filePath(QStringLiteral("DSXTokens.json"));
    qInstallMessageHandler(quietMessages);
    {
        // The inner scope closes the file, flushing its bytes before the store is built.
        QFile oFile(s_strJson);
        if (!oFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        oFile.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    CGetToken oStore(s_strJson, s_oDir.filePath(QStringLiteral("vdsx.db")),
                     s_oDir.filePath(QStringLiteral("token.lck")),
                     s_oDir.filePath(QStringLiteral("missing.txt")));
    STokenValue oRec;
    if (oStore.get_token_value("A", oRec) == 0)
        oStore.setToken(std::string("A"), 2);
    (void)oStore.getTokValueStr("B");
    (void)oStore.getTokValueDouble("C");
    return 0;
}
