/*
 * Builds runtimes for fuzzing and benchmarks inside a process environment that is prepared once.
 * makeFuzzRuntime() gets that environment from world(), fills a configuration and joins it to
 * recording fakes; when the caller has dropped the runtime, settleFuzzRuntime() clears the
 * deletions still posted. ensureBenchApplication() is a separate route with its own folder and
 * application.
 */
#include "RuntimeFuzzSupport.h"

#include "RuntimeFakes.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {
void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

struct SFuzzWorld {
    SFuzzWorld()
    {
        qputenv("ProgramData", oDir.path().toUtf8());
        qputenv("XDG_DATA_HOME", oDir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", oDir.path().toUtf8());
        qputenv("VDSX_DATA_ROOT", oDir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("TMPDIR", oDir.path().toUtf8());
        qInstallMessageHandler(quietMessages);
        if (!QCoreApplication::instance())
            pApp = std::make_unique<QCoreApplication>(nArgc, aszArgv);
    }
    QTemporaryDir oDir;
    // QCoreApplication keeps references to argc and argv, so these members must be declared before
    // pApp to outlive it. The folder comes first and is therefore removed last.
    int nArgc = 1;
    char szName[8] = "fuzz";
    char *aszArgv[2] = {szName, nullptr};
    std::unique_ptr<QCoreApplication> pApp;
    SFakeServices oFakes;
};

SFuzzWorld &world()
{
    static SFuzzWorld oWorld;
    return oWorld;
}
} // namespace

std::unique_ptr<CMXRuntime> makeFuzzRuntime()
{
    SFuzzWorld &oWorld = world();
    SRuntimeConfig oConfig;
    oConfig.nPuPort = oConfig.nControllerPort = oConfig.nSounderServicePort = oConfig.nClosingPort
        = 9;
    oConfig.nSetupPauseMs = 0;
    // Short windows, so that an input's messages are not held back by the previous input's.
    oConfig.nPuMsgRepeatMs = 10;
    oConfig.fnSetupPause = [](int) {};
    oConfig.bHelmServer = false;
    // Taken before the fakes are replaced below, so this runtime works with the current set and
    // the new set waits for the next call.
    SRuntimeServices oServices = oWorld.oFakes.services();
    oServices.fnTokenText = [](const QString &) { return QStringLiteral("E"); };
    // Fresh fakes each time, so recorded calls do not pile up over a run.
    oWorld.oFakes = SFakeServices();
    return std::make_unique<CMXRuntime>(CMXRuntime::ModeNone, oConfig, oServices);
}

void settleFuzzRuntime()
{
    // processEvents() alone can leave deferred deletes pending when no event loop is running, so
    // they are sent by type first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QByteArray fuzzBytes(const uint8_t *pData, size_t nSize)
{
    // The explicit length keeps zero bytes inside the input, and the bytes are copied.
    return QByteArray(reinterpret_cast<const char *>(pData), static_cast<int>(nSize));
}

void ensureBenchApplication()
{
    // Static because the application, which is never deleted here, goes on referring to the
    // argument count and array.
    static QTemporaryDir s_oDir;
    static int s_nArgc = 1;
    static char s_szName[] = "bench";
    static char *s_aszArgv[] = {s_szName, nullptr};
    if (QCoreApplication::instance())
        return;
    qputenv("ProgramData", s_oDir.path().toUtf8());
    qputenv("XDG_DATA_HOME", s_oDir.path().toUtf8());
    qInstallMessageHandler(quietMessages);
    new QCoreApplication(s_nArgc, s_aszArgv);
}
