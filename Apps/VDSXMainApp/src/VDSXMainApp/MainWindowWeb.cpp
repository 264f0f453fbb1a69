// Web pages in the window's docks, help and the About box.
#include "VDSXMainApp/MainWindow.h"

#include "VDSXMainApp/StationGlobals.h"
#include "VDSXMainApp/WebPages.h"
#include "VDSXMainApp/WebView.h"

#include "QtAppFramework/AppDockWidget.h"
#include "QtAppFramework/SettingsManager.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Group and number together address the stored path of the help file. showHelp reads it and
// openHelpFile writes it, so both must use the same pair.
constexpr int kApplicationGroup = 2;
constexpr int kHelpPathSetting = 50;
constexpr const char *kMakerSite = "http://www.vantrel.example";
constexpr const char *kProductName = "V-DSX Multibeam Operator Station";
constexpr const char *kOwnerNotice = "Copyright Vantrel Zevozezi AS. All rights reserved.";
constexpr int kStationBuildNumber = 1;

// What the About box shows of OpenGL. A string that could not be read holds "unavailable", so the
// fields can be shown without a test.
struct SGlInfo {
    QString strVendor;
    QString strRenderer;
    QString strVersion;
};

// The strings of a context made for the purpose: the window's own views may have none current.
SGlInfo readGlInfo()
{
    const QString strUnavailable = QStringLiteral("unavailable");
    SGlInfo oInfo{strUnavailable, strUnavailable, strUnavailable};
    QOpenGLContext oContext;
    // A failure here or at the surface below returns the preset "unavailable" strings, so the
    // About box still opens on a machine without working OpenGL.
    if (!oContext.create())
        return oInfo;
    QOffscreenSurface oSurface;
    // The surface takes the format the context really got, since the two must be compatible for
    // makeCurrent to work.
    oSurface.setFormat(oContext.format());
    oSurface.create();
    if (!oSurface.isValid() || !oContext.makeCurrent(&oSurface))
        return oInfo;
    QOpenGLFunctions *poGl = oContext.functions();
    auto text = [&](GLenum eName) {
        // glGetString needs a current context and may return null, which must not reach the label
        // as an empty string.
        const auto *pszText = reinterpret_cast<const char *>(poGl->glGetString(eName));
        return pszText ? QString::fromLatin1(pszText) : strUnavailable;
    };
    oInfo = {text(GL_VENDOR), text(GL_RENDERER), text(GL_VERSION)};
    // The context is released before the surface and the context itself are destroyed at the end
    // of the function.
    oContext.doneCurrent();
    return oInfo;
}

} // namespace

void CMainWindow::onActionNavigateRTWeb()
{
    // The page is named by the object name of the action that sent the signal, so this works only
    // as a slot of a QAction. Without the runtime view no page is opened, whichever dock it is
    // meant for.
    auto *poAction = qobject_cast<QAction *>(sender());
    if (!poAction || !m_poRuntimeView || poAction->objectName().isEmpty())
        return;
    // Unticked, the action's dock closes by its toggle; there is no page to show.
    if (poAction->isCheckable() && !poAction->isChecked())
        return;
    const QString strPage = poAction->objectName();
    // chooseWebPage gets all it needs from the window in this one structure and answers with the
    // address, the target dock and what applies while pinging.
    SWebPageContext oContext;
    oContext.strRemote = m_strRemoteIp;
    oContext.nControllerMajor = m_nControllerMajor;
    oContext.strSounder = m_poSounderCombo ? m_poSounderCombo->currentText() : QString();
    oContext.bNewPanels = g_bCrossNew;
    oContext.strSoundSpeedPage = m_strRuntimeSvpPage;
    oContext.strInstallPage = m_strInstSensorPage;
    oContext.nParameterPort = m_oServices.nParameterPagePort;
    oContext.nLocalPort = m_oServices.nLocalPagePort;
    oContext.nPanelPort = m_oServices.nPanelPort;
    const SWebPageChoice oChoice = chooseWebPage(strPage, oContext);
    // The refusal comes before any view or dock is touched, so a page already shown stays as it
    // is.
    if (pingingOrInDoubt() && oChoice.eWhilePinging != SWebPageChoice::NotRefused) {
        showPageRefused(oChoice.eWhilePinging == SWebPageChoice::NewSurveyRefused);
        // Refused, the page's dock stays closed and its action unticked.
        if (poAction->isCheckable())
            poAction->setChecked(false);
        return;
    }
    CWebView *poView = nullptr;
    CAppDockWidget *poDock = nullptr;
    switch (oChoice.eTarget) {
    case EWebTarget::SoundSpeed:
        poView = m_poSoundSpeedView;
        poDock = m_poSoundSpeedDock;
        break;
    case EWebTarget::NewSurvey:
        poView = m_poNewSurveyView;
        poDock = m_poNewSurveyDock;
        // The dock also shows the sensors in 3D, which submit nothing a ping forbids.
        m_bNewSurveyPageShown = oChoice.eWhilePinging == SWebPageChoice::NewSurveyRefused;
        updatePingGuards();
        break;
    case EWebTarget::Installation:
        poView = m_poInstallView;
        poDock = m_poInstallDock;
        break;
    case EWebTarget::Runtime:
        poView = m_poRuntimeView;
        poDock = m_poRuntimeDock;
        break;
    }
    // View and dock are tested separately, as either may be missing for the chosen target.
    if (poView) {
        poView->load(oChoice.oUrl);
        poView->show();
    }
    if (poDock) {
        poDock->setWindowTitle(strPage);
        // A dock that is already visible keeps its place and is only brought to the front; a
        // closed one goes through floatWebDock before it is shown.
        if (poDock->isVisible())
            poDock->raise();
        else
            floatWebDock(poDock);
        poDock->show();
    }
    // After the dock is shown: showing it checks both of its actions.
    if (oChoice.eTarget == EWebTarget::Runtime) {
        // The survey page and the parameter page share the runtime dock, so only one of their
        // actions may stay ticked. A page name with "runt_mini" is a survey page and unticks
        // "Runtime Parameters"; other runtime pages untick "Runtime Survey".
        const bool bSurvey = strPage.contains(QLatin1String("runt_mini"))
                             || strPage.contains(QLatin1String("runtime-survey"));
        if (QAction *poOther
            = m_mapActions.value(bSurvey ? tr("Runtime Parameters") : tr("Runtime Survey")))
            poOther->setChecked(false);
    }
}

void CMainWindow::showPageRefused(bool bNewSurvey)
{
    infoBox(tr("System is pinging"),
            whilePingingText(bNewSurvey ? tr("Cannot create a new survey while an echosounder "
                                             "is pinging")
                                        : tr("Cannot change installation parameters while an "
                                             "echosounder is pinging")));
}

bool CMainWindow::openHelpFile(const QString &strPath, const QString &strTitle, bool bStore)
{
    // An existing file is opened without a question and without storing anything. Otherwise the
    // operator is asked for one, with strPath as the starting point. False means that no file was
    // chosen or that the desktop could not open it.
    const QFileInfo oFile(strPath);
    if (!strPath.isEmpty() && oFile.isFile())
        return openInDesktop(QUrl::fromLocalFile(oFile.absoluteFilePath()));
    const QString strChosen = m_oServices.askFileName(
        this, strTitle, strPath, tr("HTML Files (*.htm);;All files (*.*)"), false);
    const QFileInfo oChosen(strChosen);
    if (strChosen.isEmpty() || !oChosen.isFile()) {
        qDebug("CMainWindow::showHelp - WARNING - failed to find help file");
        return false;
    }
    // The path is stored only once it is known to be a file, and before it is opened, so a failing
    // opener does not lose the choice. It is made absolute to stay valid when the program starts
    // in another folder.
    if (bStore)
        CSettingsManager::instance()->setValue(kApplicationGroup, kHelpPathSetting,
                                               oChosen.absoluteFilePath());
    return openInDesktop(QUrl::fromLocalFile(oChosen.absoluteFilePath()));
}

void CMainWindow::showHelp()
{
    // If no path is found, vPath stays invalid and turns into an empty string, which makes
    // openHelpFile ask for the file.
    QVariant vPath;
    CSettingsManager::instance()->getValue(kApplicationGroup, kHelpPathSetting, vPath, false);
    openHelpFile(vPath.toString(), tr("Open Help"), true);
}

void CMainWindow::showTavrixHelp()
{
    // The path is relative to the current working folder. A file chosen instead is not stored, as
    // the only stored path belongs to the main help.
    openHelpFile(QStringLiteral("../../Tavrix/helproot/default.htm"), tr("Open Tavrix Help"),
                 false);
}

void CMainWindow::openVTSite() { openInDesktop(QUrl(QLatin1String(kMakerSite))); }

bool CMainWindow::openInDesktop(const QUrl &oUrl)
{
    // The failure is reported here, so callers need no message of their own and can ignore the
    // result.
    if (m_oServices.openUrl(oUrl))
        return true;
    warningBox(tr("Failed to start application"),
               tr("%1 could not be opened: the desktop's opener (xdg-open) was not found or did "
                  "not start.")
                   .arg(oUrl.toDisplayString(QUrl::PreferLocalFile)));
    return false;
}

void CMainWindow::onActionAbout()
{
    // The dialog lives on the stack and is the parent of its widgets, so all of them go when this
    // function returns.
    QDialog oDialog(this);
    oDialog.setWindowTitle(tr("About DSX"));
    oDialog.setWindowIcon(QIcon(QStringLiteral(":/images/iconRaRevAzid.ico")));
    oDialog.setWindowModality(Qt::WindowModal);
    oDialog.setMinimumSize(200, 100);
    auto *poLayout = new QVBoxLayout(&oDialog);
    auto *poLogo = new QLabel(&oDialog);
    poLogo->setPixmap(QPixmap(QStringLiteral(":/images/VantrelOstrea.png")));
    poLayout->addWidget(poLogo, 0, Qt::AlignLeft);
    auto *poProduct
        = new QLabel(QStringLiteral("<P><b><i><font color='#2980B9' font_size=6>")
                         + QLatin1String(kProductName) + QStringLiteral("</font></i></b></P></br>"),
                     &oDialog);
    poLayout->addWidget(poProduct, 0, Qt::AlignCenter);
    // value() gives an empty string for a missing part, so a version with fewer than three parts
    // does not read past the list.
    const QStringList lstVersion = QString::fromLatin1(kStationVersion).split(QLatin1Char('.'));
    auto *poRelease
        = new QLabel(QStringLiteral("Release ") + QLatin1String(kStationVersion) + QLatin1Char('\n')
                         + QStringLiteral("Date: ") + QLatin1String(kStationBuildDate)
                         + QStringLiteral(" (Version: %1.%2.%3 Build %4)")
                               .arg(lstVersion.value(0), lstVersion.value(1), lstVersion.value(2))
                               .arg(kStationBuildNumber)
                         + QLatin1Char('\n') + QLatin1String(kOwnerNotice),
                     &oDialog);
    // Plain text keeps the line breaks, which rich text would fold into blanks.
    poRelease->setTextFormat(Qt::PlainText);
    poLayout->addWidget(poRelease, 0, Qt::AlignLeft);
    poLayout->addWidget(
        new QLabel(QStringLiteral("Using Qt Version %1").arg(QLatin1String(qVersion())), &oDialog));
    // The strings are read each time the box opens, through a short-lived context of their own.
    const SGlInfo oGl = readGlInfo();
    auto *poGl = new QLabel(QStringLiteral("OpenGL info: Vendor %1\nRenderer: %2\nGL Version: %3\n")
                                .arg(oGl.strVendor, oGl.strRenderer, oGl.strVersion),
                            &oDialog);
    // The driver supplies these strings, so they are shown as they are and not read as markup.
    poGl->setTextFormat(Qt::PlainText);
    // The name lets findChild pick this label out of the others in the dialog.
    poGl->setObjectName(QStringLiteral("aboutOpenGl"));
    poLayout->addWidget(poGl);
    auto *poOk = new QPushButton(tr("Ok"), &oDialog);
    poOk->setMaximumSize(300, 25);
    connect(poOk, &QPushButton::clicked, &oDialog, &QDialog::accept);
    poLayout->addWidget(poOk, 0, Qt::AlignCenter);
    m_oServices.runDialog(oDialog);
}
