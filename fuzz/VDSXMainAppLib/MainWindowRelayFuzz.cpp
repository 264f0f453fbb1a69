// Relayed runtime messages into one main window on recording neighbours and a box runner
// that answers every box at once. One message a line: the first byte picks the id from the
// table, the rest of the line is the text.
#include "FuzzFlags.h"
#include "FuzzMainWindow.h"

namespace {

const int kIds[]
    = {19,  22,  31,  33,  450, 451, 452, 453, 454, 455, 456, 457, 458, 459, 460, 461, 469, 470,
       471, 474, 475, 476, 477, 478, 479, 483, 486, 492, 493, 494, 499, 615, 616, 817, 823, 1000};
constexpr int kMaxMessages = 16;

SFuzzMainWindow &window()
{
    static SFuzzMainWindow oWindow([](CMainWindowFixture &oFixture, const QString &strDir) {
        oFixture.poRuntime->lstMapped << QStringLiteral("10.0.0.5%b");
        oFixture.poRuntime->mapFolders[QStringLiteral("default")] = strDir;
    });
    return oWindow;
}

} // namespace

// The settings and relayed texts never go through a JSON parser.
extern "C" const bool g_bVdsxFuzzFastUnwind = true;

extern "C" int LLVMFuzzerInitialize(int *pnArgc, char ***pppszArgv)
{
    fuzzflags::deferLeakChecks(pnArgc, pppszArgv);
    window();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SFuzzMainWindow &oWorld = window();
    const QList<QByteArray> lstLines
        = QByteArray(reinterpret_cast<const char *>(pData), int(nSize)).split('\n');
    for (int i = 0; i < lstLines.size() && i < kMaxMessages; ++i) {
        const QByteArray &baLine = lstLines.at(i);
        if (baLine.isEmpty())
            continue;
        const int nId = kIds[uchar(baLine.at(0)) % (sizeof(kIds) / sizeof(kIds[0]))];
        oWorld.poWindow->onHandleMxMsg(nId, QString::fromUtf8(baLine.mid(1)));
    }
    oWorld.pFixture->lstBoxes.clear();
    QCoreApplication::processEvents();
    return 0;
}
