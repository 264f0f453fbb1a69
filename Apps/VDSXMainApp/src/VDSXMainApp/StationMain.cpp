#include "VDSXMainApp/StationMain.h"

#include "VDSXMainApp/MainWindow.h"
#include "VDSXMainApp/MessageHandler.h"
#include "VDSXMainApp/OrvidServerLauncherPlaceholder.h"
#include "VDSXMainApp/ReadArg.h"
#include "VDSXMainApp/SignalPipe.h"
#include "VDSXMainApp/StationGlobals.h"

#include "Platform/ConfigFolder.h"
#include "Platform/HelperPrograms.h"
#include "Platform/InstanceLock.h"
#include "Platform/Processes.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QStyleFactory>
#include <QTranslator>

#include <log4cplus/configurator.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <unistd.h>

namespace {

constexpr const char *kViewerExe = "Vantrel.Vorn.Orvid.exe";
constexpr const char *kPipeSwitch = "--PipeName=dsx5";
constexpr int kViewerStopGraceMs = 3000;

log4cplus::Logger mainLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
}

void configureLogging()
{
    QString strConfig
        = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("log4cplus_configure.ini"));
    if (!QFileInfo::exists(strConfig))
        strConfig = QStringLiteral("log4cplus_configure.ini");
    if (QFileInfo::exists(strConfig))
        log4cplus::PropertyConfigurator::doConfigure(
            LOG4CPLUS_STRING_TO_TSTRING(strConfig.toStdString()));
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

QString viewerExecutablePath()
{
    QString strFolder = QStringLiteral("../Orvid/");
    const QString strDev = qEnvironmentVariable("ORVIDDIR_DEV");
    if (!strDev.isEmpty() && QFileInfo::exists(strDev))
        strFolder = strDev;
    return QDir::cleanPath(strFolder + QLatin1Char('/') + QLatin1String(kViewerExe));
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

QString stationInstanceLockName()
{
    const QString strOverride = qEnvironmentVariable("VDSX_INSTANCE_LOCK");
    return strOverride.isEmpty() ? CInstanceLock::stationLockName() : strOverride;
}

int stationMain(int nArgc, char **ppArgv)
{
    // Termination requests are kept from the first moment on; they are served once the
    // window and its event loop exist.
    CSignalPipe::installHandlers();
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto poApp = std::make_unique<QApplication>(nArgc, ppArgv);
    initMainAppResources();

    CInstanceLock oLock(stationInstanceLockName());
    if (!oLock.tryLock()) {
        qWarning("Another instance of DSX5 is already running!");
        QMessageBox oBox(QMessageBox::Critical, QStringLiteral("DSX5 Error"),
                         QStringLiteral("Another instance of DSX5 is already running!"),
                         QMessageBox::Ok);
        SMainWindowServices::standard().runDialog(oBox);
        return -1;
    }

    log4cplus::Initializer oLogInit;
    configureLogging();
    writeStartBanner();

    char *pszLogFile = nullptr;
    if (ReadArg(nArgc, ppArgv, "-logfile %s", &pszLogFile) == 0)
        std::fprintf(stderr, "         Error in argument: -logfile option failed.  \n");
    bool bNoViewer = ReadArg(nArgc, ppArgv, "-noorvidstart") == 2;
    if (ReadArg(nArgc, ppArgv, "-dsxlite %i", &g_nLiteLevel) == 0)
        std::fprintf(stderr, "         Error in argument: -dsxlite option failed.  \n");
    if (g_nLiteLevel > 0)
        bNoViewer = true;

    std::unique_ptr<COrvidServerLauncher> poLauncher;
    if (!bNoViewer) {
        endViewerProcessesByPipeSwitch(QLatin1String(kPipeSwitch), kViewerStopGraceMs);
        const QByteArray baPath = viewerExecutablePath().toUtf8();
        LOG4CPLUS_INFO(mainLogger(), "Start Orvid server");
        poLauncher = std::make_unique<COrvidServerLauncher>(baPath.constData(), false, false,
                                                            "dsx5", 0, true);
        if (!poLauncher->processHandle())
            failViewerStart(poLauncher->getExeName());
    }

    qInstallMessageHandler(qDebugMsgHandler);
    QTranslator oTranslator;
    prepareApplicationLook(*poApp, oTranslator);

    QPointer<CMainWindow> poWindow = new CMainWindow(nArgc, ppArgv);
    g_poMainWindow = poWindow.data();
    poWindow->setWindowIcon(QIcon(QStringLiteral(":/images/iconRaRevAzid.ico")));
    poWindow->show();
    poWindow->activateWindow();
    poWindow->raise();

    CSignalPipe oSignals;
    QObject::connect(
        &oSignals, &CSignalPipe::terminationRequested, poWindow.data(), [poWindow](int nSignal) {
            LOG4CPLUS_INFO(mainLogger(), "Termination signal " << nSignal << " received, closing");
            if (poWindow)
                poWindow->closeWithoutConfirmation();
        });
    // The loop ends once the window has closed in order, whatever other top-level windows
    // (a splash screen, a floating dock) are still open.
    QObject::connect(poWindow.data(), &CMainWindow::stopped, poApp.get(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QApplication::exec();

    qInstallMessageHandler(nullptr);
    delete poWindow.data();
    g_poMainWindow = nullptr;
    try {
        poLauncher.reset();
        if (!bNoViewer)
            endViewerProcessesByPipeSwitch(QLatin1String(kPipeSwitch), kViewerStopGraceMs);
        LOG4CPLUS_INFO(mainLogger(), "DSXMain stopped");
        QApplication::removeTranslator(&oTranslator);
    } catch (const std::exception &oError) {
        std::fputs(oError.what(), stdout);
    }
    return 0;
}
