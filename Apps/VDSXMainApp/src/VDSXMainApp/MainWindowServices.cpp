/*
 * Fills the table of functions through which the main window reaches dialogs, the settings
 * database, the web view, the runtime link, other programs, services and screens. The caller gets
 * the table by value, and its functions capture nothing, so it can be copied freely. Dialogs run
 * through one function that waits for the operator, or answers by itself in an unattended run or
 * once the station is asked to end; the file-name question makes the same two tests. The service
 * question is the one that answers later, through a callback.
 */
#include "VDSXMainApp/MainWindowServices.h"

#include "VDSXMainApp/StationGlobals.h"
#include "VDSXMainApp/StationRuntimeServices.h"
#include "VDSXMainApp/WaitingBoxes.h"
#include "VDSXMainApp/WebEngineView.h"

#include "Platform/HelperPrograms.h"
#include "Platform/Processes.h"
#include "Platform/ServiceQuery.h"
#include "Platform/SignalPipe.h"
#include "Platform/X11Activate.h"
#include "VDSXRuntime/MXRuntime.h"
#include "VTUtils/DBoperations.h"
#include "VTUtils/SettingsDbSource.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QMessageBox>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

// Unattended runs (smoke tests, service starts) answer every box with its default button
// and write its text to the log instead of waiting for an operator.
bool isUnattended() { return qEnvironmentVariableIntValue("VDSX_UNATTENDED") != 0; }

// Once the system asked the station to end, no box waits for an operator any more.
bool isTerminating() { return CSignalPipe::isRequested(); }

// The result is what exec() gives: a standard button for a message box, Accepted or Rejected for
// other dialogs. The answers made up without an operator keep to the same two forms, so callers
// need not know which way was taken.
int runDialogStandard(QDialog &oDialog)
{
    if (!isUnattended() && !isTerminating()) {
        // Also before logging is set up (the second-instance box): Qt's own output then.
        qInfo("Box \"%s\" waits for the operator", qUtf8Printable(oDialog.windowTitle()));
        LOG4CPLUS_INFO(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main")),
                       "Box \"" << oDialog.windowTitle().toStdString()
                                << "\" waits for the operator");
        // Without a window manager nothing else brings it above the window it belongs to.
        if (oDialog.windowModality() == Qt::NonModal)
            oDialog.setWindowModality(Qt::ApplicationModal);
        // A timer of zero fires only when exec() below runs its event loop, by which time the
        // dialog is shown and can be raised. As the timer's context, the dialog cancels the call
        // if it goes first.
        QTimer::singleShot(0, &oDialog, [&oDialog] {
            oDialog.raise();
            oDialog.activateWindow();
        });
        // The window that was active may be destroyed while the dialog runs; the guarded pointer
        // then turns null instead of dangling.
        const QPointer<QWidget> poBefore = QApplication::activeWindow();
        const int nResult = oDialog.exec();
        // Tested again, as the request to end may have come while the dialog was open.
        if (!isTerminating())
            handKeyboardBack(poBefore != &oDialog ? poBefore.data() : nullptr);
        return nResult;
    }
    const char *pszWhy = isUnattended() ? "Unattended" : "Terminating";
    if (auto *poBox = qobject_cast<QMessageBox *>(&oDialog)) {
        qInfo("%s: \"%s\" - \"%s\" answered with its default button", pszWhy,
              qUtf8Printable(poBox->windowTitle()), qUtf8Printable(poBox->text()));
        QAbstractButton *poDefault = poBox->defaultButton();
        // A box whose code never set a default button is answered Ok, even if it shows no such
        // button. The last test does the same for a default that is not a standard button. A
        // Yes/No box with No as its default is answered No.
        const int nButton
            = poDefault ? int(poBox->standardButton(poDefault)) : int(QMessageBox::Ok);
        return nButton != QMessageBox::NoButton ? nButton : int(QMessageBox::Ok);
    }
    // Rejected is what a cancel by the operator gives, so askText() and askItem() return a null
    // text and their callers send no request.
    qInfo("%s: dialog \"%s\" cancelled", pszWhy, qUtf8Printable(oDialog.windowTitle()));
    return QDialog::Rejected;
}

} // namespace

SMainWindowServices SMainWindowServices::standard()
{
    SMainWindowServices oServices;
    oServices.runDialog = runDialogStandard;
    // The reason is written only on failure, and pstrWhy must then point to a string.
    oServices.connectSettingsDatabase = [](QString *pstrWhy) {
        if (CSettingsDbSource::connect(dbGuiAccessor()) == 0)
            return true;
        *pstrWhy = QString::fromLocal8Bit(dbGuiAccessor().failureText().c_str());
        return false;
    };
    oServices.askFileName = [](QWidget *poParent, const QString &strTitle, const QString &strDir,
                               const QString &strFilter, bool bSave) {
        // A null name is also what Qt's file dialogs return on cancel, so callers need just one
        // test.
        if (isUnattended() || isTerminating())
            return QString();
        return bSave ? QFileDialog::getSaveFileName(poParent, strTitle, strDir, strFilter)
                     : QFileDialog::getOpenFileName(poParent, strTitle, strDir, strFilter);
    };
    oServices.makeWebView
        = [](QWidget *poParent) -> CWebView * { return new CWebEngineView(poParent); };
    oServices.prepareWebProfile
        = [](const QString &strFolder) { CWebEngineView::prepareDefaultProfile(strFolder); };
    oServices.makeRuntimeLink = [](int nMode) -> CRuntimeLink * {
        // The defaults have to be set before instance() is called, as that call itself passes on
        // nothing but the mode.
        CMXRuntime::setInstanceDefaults(stationRuntimeConfig(g_nLiteLevel),
                                        stationRuntimeServices());
        return CMXRuntime::instance(nMode);
    };
    oServices.startHelper
        = [](const QString &strHelper, const QStringList &lstArgs, const QString &strWorkDir) {
              const platform::SHelperProgram oProgram = platform::helperProgram(strHelper);
              // The helper's own arguments come before the caller's, and its own working folder
              // wins; strWorkDir counts only when the helper names none.
              return platform::startDetachedProcess(
                  oProgram.strProgram, oProgram.lstArguments + lstArgs,
                  oProgram.strWorkingDir.isEmpty() ? strWorkDir : oProgram.strWorkingDir);
          };
    // Goes by process name, so it is not limited to a process that this station started.
    oServices.killHelper = [](const QString &strHelper) {
        platform::killProcessesByName(platform::helperProcessName(strHelper));
    };
    oServices.isHelperRunning = [](const QString &strHelper) {
        return platform::isProcessNameRunning(platform::helperProcessName(strHelper),
                                              Qt::CaseInsensitive);
    };
    oServices.startProgram
        = [](const QString &strProgram, const QStringList &lstArgs, const QString &strWorkDir) {
              return platform::startDetachedProcess(strProgram, lstArgs, strWorkDir);
          };
    oServices.askServiceRunning = [](const QString &strService, int nTimeoutMs, QObject *poContext,
                                     std::function<void(bool)> fnAnswer) {
        // A child of the asker: a window that goes ends the question with it.
        auto *poQuery = new CServiceQuery(poContext);
        // With poContext as the receiver, fnAnswer is not called once the asker is gone. The
        // connection is made before ask(), so that even an immediate answer arrives.
        QObject::connect(poQuery, &CServiceQuery::answered, poContext,
                         [poQuery, fnAnswer](bool bRunning) {
                             // Not a plain delete, because the query is still inside its own
                             // signal here.
                             poQuery->deleteLater();
                             fnAnswer(bRunning);
                         });
        poQuery->ask(strService, nTimeoutMs);
    };
    // Gives the whole screen, panels included, and an empty size when there is no screen at all.
    oServices.screenSize = [](QWidget *poWidget) {
        const QScreen *poScreen = poWidget ? poWidget->screen() : nullptr;
        if (!poScreen)
            poScreen = QGuiApplication::primaryScreen();
        return poScreen ? poScreen->geometry().size() : QSize();
    };
    oServices.screenArea = [](const QRect &oWindow) {
        // The centre decides which screen counts. A window whose centre lies off every screen gets
        // the primary one, and the area leaves out panels and docks.
        const QScreen *poScreen = QGuiApplication::screenAt(oWindow.center());
        if (!poScreen)
            poScreen = QGuiApplication::primaryScreen();
        return poScreen ? poScreen->availableGeometry() : QRect();
    };
    oServices.openUrl = [](const QUrl &oUrl) { return platform::openUrlInDesktop(oUrl) > 0; };
    oServices.askFolder = [](QWidget *poParent, const QString &strTitle, const QString &strDir) {
        return QFileDialog::getExistingDirectory(poParent, strTitle, strDir,
                                                 QFileDialog::ShowDirsOnly
                                                     | QFileDialog::DontResolveSymlinks);
    };
    oServices.activateWindow
        = [](const QString &strTitle) { return platform::activateTopLevelWindow(strTitle); };
    return oServices;
}
