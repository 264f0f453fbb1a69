#include "VDSXMainApp/MainLog.h"
#include "VDSXMainApp/StationMain.h"

#include "VDSXMainApp/MainWindow.h"
#include "VDSXMainApp/MessageHandler.h"
#include "VDSXMainApp/ReadArg.h"
#include "VDSXMainApp/StationLogging.h"
#include "Platform/SignalPipe.h"
#include "VDSXMainApp/StationGlobals.h"
#include "VDSXMainApp/WaitingBoxes.h"

#include "OrvidViewer/OrvidServerLauncher.h"
#include "OrvidViewer/OrvidViewer.h"
#include "Platform/ConfigFolder.h"
#include "Platform/Fifo.h"
#include "Platform/FreeHeap.h"
#include "Platform/HelperPrograms.h"
#include "Platform/InstanceLock.h"
#include "Platform/Processes.h"
#include "Platform/SafeSave.h"
#include "Platform/SettingsFile.h"
#include "QtAppFramework/ScreenFit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>

#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <unistd.h>

namespace {

constexpr const char *kViewerExe = "Vantrel.Vorn.Orvid.exe";
constexpr const char *kPipeName = "dsx5";
constexpr int kViewerStopGraceMs = 2000;
constexpr int kExitFilesNotSaved = 3;
constexpr int kFreeHeapPeriodMs = 60 * 1000;

// A log configuration that could not be used: the station logs as the demo installation does
// and says so once, where the operator looks.
void tellLoggingError(const QString &strError)
{
    LOG4CPLUS_ERROR(mainLogger(), "Log configuration not used, " << strError.toStdString());
    QMessageBox oBox(QMessageBox::Warning, QStringLiteral("DSX5 Error"),
                     QStringLiteral("The log configuration could not be used:\n%1\n\nThe "
                                    "station logs with the default configuration.")
                         .arg(strError),
                     QMessageBox::Ok);
    SMainWindowServices::standard().runDialog(oBox);
}

// Saves cut short by a kill of an earlier run left their side files in the folders the
// station saves in.
void removeSaveLeftovers()
{
    for (const QString &strFolder :
         {platform::getProgramDataDir(), platform::getVendorDataDir() + QStringLiteral("tavrix/"),
          QFileInfo(CSettingsFile::fileForNames(QSettings::NativeFormat, QSettings::UserScope,
                                                QCoreApplication::organizationName(),
                                                QCoreApplication::applicationName()))
              .absolutePath()}) {
        for (const QString &strRemoved : CSafeSave::removeLeftovers(strFolder))
            LOG4CPLUS_INFO(mainLogger(), "Removed " << strRemoved.toStdString()
                                                    << ", left by an interrupted save");
    }
    for (const QString &strRemoved : CSettingsFile::removeLeftovers())
        LOG4CPLUS_INFO(mainLogger(), "Removed " << strRemoved.toStdString()
                                                << ", left by a station that was killed");
}

void writeStartBanner()
{
    const QString strVersion = QStringLiteral("\t\t\tVersion: %1.%2.%3 Build %4. Date: %5")
                                   .arg(5)
                                   .arg(11)
                                   .arg(1)
                                   .arg(447)
                                   .arg(QLatin1String(kStationBuildDate));
    log4cplus::Logger oLogger = mainLogger();
    LOG4CPLUS_INFO(oLogger, "\n");
    LOG4CPLUS_INFO(oLogger, "\n");
    LOG4CPLUS_INFO(oLogger, std::string(28, ' ') + "********Start DSXMainapp*********");
    LOG4CPLUS_INFO(oLogger, strVersion.toStdString());
    LOG4CPLUS_INFO(oLogger, "\n");
    LOG4CPLUS_INFO(oLogger, "\n");
}

// Where the viewer is started from, and how. The helper table may name its program (with
// leading arguments and a folder of its own), as for every helper; else it is looked for in
// $ORVIDDIR_DEV or beside the station's installation, and then where the launcher looks.
struct SViewerLaunch {
    std::string strPath;
    COrvidServerLauncher::SOptions oOptions;
};

SViewerLaunch viewerLaunch()
{
    SViewerLaunch oLaunch;
    oLaunch.oOptions.nTermGraceMs = kViewerStopGraceMs;
    const QString strDev = qEnvironmentVariable("ORVIDDIR_DEV");
    const platform::SHelperProgram oTable = platform::helperProgram(QLatin1String(kViewerExe));
    if (!strDev.isEmpty() && QFileInfo::exists(strDev)) {
        oLaunch.strPath
            = QDir::cleanPath(strDev + QLatin1Char('/') + QLatin1String(kViewerExe)).toStdString();
    } else if (QFileInfo(oTable.strProgram).isAbsolute()) {
        oLaunch.strPath = oTable.strProgram.toStdString();
        std::vector<std::string> vecLeading;
        for (const QString &strArgument : oTable.lstArguments)
            vecLeading.push_back(strArgument.toStdString());
        const std::string strFolder = oTable.strWorkingDir.toStdString();
        oLaunch.oOptions.fnStart = [vecLeading, strFolder](SViewerStart oStart) {
            oStart.vecArgs.insert(oStart.vecArgs.begin() + 1, vecLeading.begin(), vecLeading.end());
            if (!strFolder.empty())
                oStart.strWorkingDir = strFolder;
            return startViewerProcess(oStart);
        };
    } else {
        oLaunch.strPath = defaultViewerPath().toStdString();
    }
    return oLaunch;
}

// The viewers of ours an earlier station left on our pipe: the viewer's name and exactly our
// pipe switch, nothing else of ours.
void endStaleViewers(const std::string &strViewerPath)
{
    const size_t nSep = strViewerPath.find_last_of("/\\");
    const std::string strName
        = nSep == std::string::npos ? strViewerPath : strViewerPath.substr(nSep + 1);
    killStaleViewers(strName, kPipeName, kViewerStopGraceMs);
}

bool startViewer(std::unique_ptr<COrvidServerLauncher> &poLauncher, const SViewerLaunch &oViewer)
{
    poLauncher = std::make_unique<COrvidServerLauncher>(oViewer.strPath, false, false, kPipeName, 0,
                                                        true, oViewer.oOptions);
    for (const std::string &strRefused : poLauncher->refusals())
        LOG4CPLUS_WARN(mainLogger(), strRefused);
    return poLauncher->processId() > 0;
}

// The viewer stopped answering: the old process ends (also one that hangs), a new one starts
// the way the first one did. Empty when it runs, else why not.
QString restartViewerProcess(COrvidServerLauncher &oLauncher)
{
    LOG4CPLUS_INFO(mainLogger(), "Restart Orvid server");
    if (oLauncher.restart())
        return QString();
    for (const std::string &strRefused : oLauncher.refusals())
        LOG4CPLUS_WARN(mainLogger(), strRefused);
    return QStringLiteral("%1 could not be started").arg(QLatin1String(kViewerExe));
}

[[noreturn]] void failViewerStart(const QString &strExeName)
{
    std::fprintf(stderr, "Uh-Oh! CreateProcess() failed to start program \"%s\"\n",
                 strExeName.toLocal8Bit().constData());
    const platform::SHelperProgram oErrorMsg
        = platform::helperProgram(QStringLiteral("ErrorMsg.exe"));
    platform::startDetachedProcess(
        oErrorMsg.strProgram,
        oErrorMsg.lstArguments
            + QStringList{QStringLiteral("Failed to start %1.\nDSX is terminated.")
                              .arg(strExeName)},
        oErrorMsg.strWorkingDir);
    LOG4CPLUS_INFO(mainLogger(), "Orvid server failed to start. Exiting");
    log4cplus::Logger::shutdown();
    std::fflush(nullptr);
    // _exit() runs no clean-up of its own: the FIFO folder made for the viewer goes here.
    platform::removeFifoFolder();
    ::_exit(1);
}

void prepareApplicationLook(QApplication &oApp, QTranslator &oTranslator)
{
    oTranslator.load(QStringLiteral("DSXMainApp_") + QLocale::system().name());
    QApplication::installTranslator(&oTranslator);
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication::setAttribute(Qt::AA_DontShowIconsInMenus);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    QFontDatabase::addApplicationFont(QStringLiteral(":/Lato-Regular.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/Lato-Bold.ttf"));
    QApplication::setFont(QFont(QStringLiteral("Lato")));
    oApp.setOrganizationName(QStringLiteral("Vantrel Zevozezi AS"));
    oApp.setApplicationName(QStringLiteral("V-DSX MainApp"));
    oApp.setOrganizationDomain(QStringLiteral("vantrel-zevozezi.example"));
}

} // namespace

QString defaultViewerPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Orvid/")
                           + QLatin1String(kViewerExe));
}

QString stationInstanceLockName()
{
    const QString strOverride = qEnvironmentVariable("VDSX_INSTANCE_LOCK");
    return strOverride.isEmpty() ? CInstanceLock::stationLockName() : strOverride;
}

void chooseEmbeddablePlatform()
{
    const QByteArray baPlatform = qgetenv("QT_QPA_PLATFORM").trimmed();
    if (baPlatform.isEmpty() || baPlatform.toLower().startsWith("wayland"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

int stationMain(int nArgc, char **ppArgv)
{
    // Messages before logging is configured wait for it, so that they meet its levels.
    CStationLogging::holdEarlyMessages();
    // Termination requests are kept from the first moment on.
    CSignalPipe::installHandlers();
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    chooseEmbeddablePlatform();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto poApp = std::make_unique<QApplication>(nArgc, ppArgv);
    initMainAppResources();
    // A laptop screen is lower than some dialogs: each comes up inside it, and scrolls.
    poApp->installEventFilter(new CScreenFit(poApp.get()));

    // Termination requests are served from here on, also inside the event loops of boxes
    // (those of the start among them): a request closes them, and the start ends in order.
    CSignalPipe oSignals;
    QPointer<CMainWindow> poWindow;
    QObject::connect(
        &oSignals, &CSignalPipe::terminationRequested, poApp.get(), [&poWindow](int nSignal) {
            if (!poWindow) {
                closeWaitingBoxes();
                return;
            }
            LOG4CPLUS_INFO(mainLogger(), "Termination signal " << nSignal << " received, closing");
            poWindow->requestTermination();
        });

    CInstanceLock oLock(stationInstanceLockName());
    if (!oLock.tryLock()) {
        qWarning("Another instance of DSX5 is already running!");
        CStationLogging::printEarlyMessages();
        QMessageBox oBox(QMessageBox::Critical, QStringLiteral("DSX5 Error"),
                         QStringLiteral("Another instance of DSX5 is already running!"),
                         QMessageBox::Ok);
        SMainWindowServices::standard().runDialog(oBox);
        return -1;
    }

    log4cplus::Initializer oLogInit;
    const QString strLoggingError = CStationLogging::configure(platform::getProgramDataDir());
    CStationLogging::releaseEarlyMessages();
    writeStartBanner();
    if (!strLoggingError.isEmpty())
        tellLoggingError(strLoggingError);

    char *pszLogFile = nullptr;
    if (ReadArg(nArgc, ppArgv, "-logfile %s", &pszLogFile) == 0)
        std::fprintf(stderr, "         Error in argument: -logfile option failed.  \n");
    bool bNoViewer = ReadArg(nArgc, ppArgv, "-noorvidstart") == 2;
    if (ReadArg(nArgc, ppArgv, "-dsxlite %i", &g_nLiteLevel) == 0)
        std::fprintf(stderr, "         Error in argument: -dsxlite option failed.  \n");
    if (g_nLiteLevel > 0)
        bNoViewer = true;
    // Only the station itself makes the viewer object; the window's tests never wait on pipes.
    std::unique_ptr<COrvidServerLauncher> poLauncher;
    const SViewerLaunch oViewer = bNoViewer ? SViewerLaunch() : viewerLaunch();
    SOrvidViewerDefaults oViewerDefaults;
    oViewerDefaults.nLiteLevel = g_nLiteLevel;
    // Scripted runs on a machine whose viewer is quick, or absent, need not wait as long.
    bool bWaitGiven = false;
    const int nViewerWait = qEnvironmentVariableIntValue("VDSX_VIEWER_WAIT_MS", &bWaitGiven);
    if (bWaitGiven && nViewerWait >= 0)
        oViewerDefaults.oTimings.nPipesAppearMs = nViewerWait;
    // ... or, on a slow one (a checking build), longer for its confirmation.
    bool bCreateGiven = false;
    const int nCreateWait = qEnvironmentVariableIntValue("VDSX_VIEWER_CREATE_MS", &bCreateGiven);
    if (bCreateGiven && nCreateWait > 0)
        oViewerDefaults.oTimings.oHost.createTimeout = std::chrono::milliseconds(nCreateWait);
    oViewerDefaults.oParts.fnRunBox = [fnRun = SMainWindowServices::standard().runDialog](
                                          QMessageBox &oBox) { return fnRun(oBox); };
    // The viewer object lives inside the event loop, the launcher around it.
    oViewerDefaults.oParts.fnRestartViewerProcess = [&poLauncher] {
        return poLauncher ? restartViewerProcess(*poLauncher)
                          : QStringLiteral("the station was started without its viewer");
    };
    oViewerDefaults.oParts.fnReapViewerProcess = [&poLauncher] {
        return poLauncher ? QString::fromStdString(poLauncher->reapIfEnded()) : QString();
    };
    COrvidViewer::setStationDefaults(oViewerDefaults);

    if (!bNoViewer) {
        endStaleViewers(oViewer.strPath);
        LOG4CPLUS_INFO(mainLogger(), "Start Orvid server");
        if (!startViewer(poLauncher, oViewer))
            failViewerStart(QLatin1String(kViewerExe));
    }

    QTranslator oTranslator;
    prepareApplicationLook(*poApp, oTranslator);
    // Once the names are set: they name the settings store's folder.
    removeSaveLeftovers();

    poWindow = new CMainWindow(nArgc, ppArgv);
    g_poMainWindow = poWindow.data();
    // The loop ends once the window has closed in order, whatever other top-level windows
    // (a splash screen, a floating dock) are still open.
    QObject::connect(poWindow.data(), &CMainWindow::stopped, poApp.get(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    poWindow->setWindowIcon(QIcon(QStringLiteral(":/images/iconRaRevAzid.ico")));
    if (CSignalPipe::isRequested()) {
        // Asked to end while starting: the window built, it closes without being shown.
        LOG4CPLUS_INFO(mainLogger(), "Termination requested during start, closing");
        poWindow->requestTermination();
    } else {
        poWindow->show();
        poWindow->activateWindow();
        poWindow->raise();
    }
    // Pings of every size come and go for as long as the survey runs: without this the
    // pages they freed stay with the station, and its size climbs long after the work has
    // levelled off. Aside: on a station's heap the walk takes seconds, the window's events
    // would wait for it.
    QTimer oFreeHeap;
    QObject::connect(&oFreeHeap, &QTimer::timeout, [] { platform::returnFreeHeapAside(); });
    oFreeHeap.start(kFreeHeapPeriodMs);
    QApplication::exec();

    qInstallMessageHandler(stderrMsgHandler);
    delete poWindow.data();
    g_poMainWindow = nullptr;
    try {
        poLauncher.reset();
        if (!bNoViewer)
            endStaleViewers(oViewer.strPath);
        LOG4CPLUS_INFO(mainLogger(), "DSXMain stopped");
        QApplication::removeTranslator(&oTranslator);
    } catch (const std::exception &oError) {
        std::fputs(oError.what(), stdout);
    }
    // The close named them (box or log); standard error and the status tell whoever started
    // the station, also when the log's own disk is the full one.
    const QStringList lstUnsaved = CSafeSave::unsavedFiles();
    if (lstUnsaved.isEmpty())
        return 0;
    std::fprintf(stderr, "Files not saved at close: %s\n",
                 lstUnsaved.join(QStringLiteral(", ")).toLocal8Bit().constData());
    return kExitFilesNotSaved;
}
