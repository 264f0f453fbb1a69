// Relayed runtime messages into one main window on recording neighbours and a box runner
// that answers every box at once. One message a line: the first byte picks the id from the
// table, the rest of the line is the text.
#include "FuzzFlags.h"
#include "MainWindowFixture.h"

#include "QtPingDisplay/boostUdp.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

const int kIds[]
    = {19,  22,  31,  33,  450, 451, 452, 453, 454, 455, 456, 457, 458, 459, 460, 461, 469, 470,
       471, 474, 475, 476, 477, 478, 479, 483, 486, 492, 493, 494, 499, 615, 616, 817, 823, 1000};
constexpr int kMaxMessages = 16;

struct SFuzzWindow {
    SFuzzWindow()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("ProgramData", oDir.path().toUtf8());
        qputenv("XDG_DATA_HOME", oDir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", oDir.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", oDir.path().toUtf8());
        qputenv("VDSX_DATA_ROOT", oDir.filePath(QStringLiteral("data")).toUtf8());
        qInstallMessageHandler(quietMessages);
        pApp = std::make_unique<QApplication>(nArgc, aszArgv);
        // The ping input's I/O thread is process-wide; made now, it outlives this world,
        // whose window closes its sockets on it at exit.
        pingIoContext();
        pFixture = std::make_unique<CMainWindowFixture>();
        pFixture->poRuntime->lstMapped << QStringLiteral("10.0.0.5%b");
        pFixture->poRuntime->mapFolders[QStringLiteral("default")] = oDir.path();
        poWindow = pFixture->build();
    }
    ~SFuzzWindow() { pFixture.reset(); }

    QTemporaryDir oDir;
    int nArgc = 1;
    char szName[8] = "fuzz";
    char *aszArgv[2] = {szName, nullptr};
    std::unique_ptr<QApplication> pApp;
    std::unique_ptr<CMainWindowFixture> pFixture;
    CMainWindow *poWindow = nullptr;
};

SFuzzWindow &window()
{
    static SFuzzWindow oWindow;
    return oWindow;
}

} // namespace

// The settings and relayed texts never go through a JSON parser.
extern "C" const bool g_bVdsxFuzzFastUnwind = true;

extern "C" int LLVMFuzzerInitialize(int *pnArgc, char ***pppszArgv)
{
    fuzzflags::deferLeakChecks(pnArgc, pppszArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SFuzzWindow &oWorld = window();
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
