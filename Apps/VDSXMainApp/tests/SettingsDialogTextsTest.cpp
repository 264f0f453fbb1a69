// Every name in the options and settings dialogs shows whole at the size each opens with:
// the options dialog's and the preferences pane's pages, the storage, external-sensor,
// first-run disk, sounder-combination and export dialogs.

#include "CutTexts.h"
#include "MainWindowFixture.h"

#include "VDSXMainApp/ExportDlg.h"
#include "VDSXMainApp/StorLocDlg.h"
#include "VDSXRuntime/CombSounderDlg.h"
#include "VDSXRuntime/DialogServices.h"
#include "VDSXRuntime/DiskDlg.h"
#include "VDSXRuntime/ExtSensDlg.h"

#include "Platform/ConfigFolder.h"
#include "QtAppFramework/OptionsDialog.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Shows each page of a window's page tree (options dialog) or tab bar (preferences pane) in
// turn and collects what each shows cut, page by page.
QStringList cutOnEveryPage(QWidget *poWindow)
{
    QStringList lstCut;
    const auto look = [&](const QString &strPage) {
        QCoreApplication::processEvents();
        for (const QString &strCut : vdsxtest::cutTexts(poWindow))
            lstCut << strPage + QStringLiteral(": ") + strCut;
    };
    QTreeWidget *poPages = poWindow->findChild<QTreeWidget *>(QStringLiteral("m_poTreeWidget"));
    QTabWidget *poTabs = poWindow->findChild<QTabWidget *>();
    if (poPages) {
        for (QTreeWidgetItemIterator it(poPages); *it; ++it) {
            poPages->setCurrentItem(*it);
            look((*it)->text(0));
        }
    } else if (poTabs) {
        for (int i = 0; i < poTabs->count(); ++i) {
            poTabs->setCurrentIndex(i);
            look(poTabs->tabText(i));
        }
    } else {
        look(poWindow->windowTitle());
    }
    lstCut.removeDuplicates();
    return lstCut;
}

} // namespace

TEST(SettingsDialogTexts, NoNameIsCutAtTheSizeEachDialogOpensWith)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    poWindow->resize(1600, 1000);
    poWindow->show();

    poWindow->onActionOpenOptionsDialog();
    auto *poOptions = poWindow->findChild<COptionsDialog *>();
    ASSERT_NE(poOptions, nullptr);
    EXPECT_EQ(cutOnEveryPage(poOptions).join(QLatin1Char('\n')).toStdString(), "") << "Options";
    poOptions->close();

    poWindow->onActionPrefToggle();
    auto *poPreferences = poWindow->findChild<QDockWidget *>(QStringLiteral("controlDockWidget"));
    ASSERT_NE(poPreferences, nullptr);
    ASSERT_TRUE(poPreferences->isVisible());
    EXPECT_EQ(cutOnEveryPage(poPreferences).join(QLatin1Char('\n')).toStdString(), "")
        << "Preferences";

    struct SRow {
        const char *pszName;
        std::function<QDialog *()> fnMake;
    } const aRows[] = {
        {"storage locations", [] { return new CStorLocDlg; }},
        {"external sensors",
         [] {
             // This window has no settings database: the dialog says so in its box first and
             // is opened read-only, the way an operator who cannot mend it goes on.
             SDialogServices &oServices = SDialogServices::current();
             const auto fnRunBox = oServices.fnRunBox;
             QStringList lstBoxes;
             oServices.fnRunBox = [&lstBoxes](QMessageBox &oBox) {
                 lstBoxes << oBox.text();
                 return int(QMessageBox::Ignore);
             };
             auto *poDialog = new CExtSensDlg(nullptr);
             oServices.fnRunBox = fnRunBox;
             EXPECT_EQ(lstBoxes.size(), 1) << lstBoxes.join(QLatin1Char('\n')).toStdString();
             return poDialog;
         }},
        {"first-run disks", [] { return new CDiskDlg(nullptr); }},
        {"combined sounders",
         [] {
             return new CCombSounderDlg(
                 [] {
                     return QStringList{QStringLiteral("MX7100_41"), QStringLiteral("MX7100_42")};
                 },
                 nullptr);
         }},
        {"export", [] { return new CExportDlg; }},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        const std::unique_ptr<QDialog> ptrDialog(oRow.fnMake());
        ptrDialog->show();
        EXPECT_EQ(cutOnEveryPage(ptrDialog.get()).join(QLatin1Char('\n')).toStdString(), "");
    }
}

// A layout saved while the preferences pane was hidden, loaded again (Load Preferences), and
// the pane opened: it opens as wide as its names need, not at the width the layout kept for
// a dock never shown.
TEST(SettingsDialogTexts, PreferencesPaneOpenedAfterALayoutLoadShowsEveryName)
{
    CMainWindowFixture oFixture;
    oFixture.oScreenSize = QSize(1280, 800);
    CMainWindow *poWindow = oFixture.build();
    poWindow->resize(oFixture.oScreenSize);
    poWindow->show();
    QCoreApplication::processEvents();
    auto *poPreferences = poWindow->findChild<QDockWidget *>(QStringLiteral("controlDockWidget"));
    ASSERT_NE(poPreferences, nullptr);
    ASSERT_FALSE(poPreferences->isVisible());
    const QString strName = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("names"));
    oFixture.strFileAnswer = strName;
    poWindow->onActionLayoutSave();
    oFixture.strFileAnswer = strName + QStringLiteral(".dsx5");
    poWindow->onActionLayoutLoad();
    ASSERT_TRUE(oFixture.lstBoxes.isEmpty())
        << oFixture.lstBoxes.join(QLatin1Char(',')).toStdString();

    poWindow->onActionPrefToggle();
    ASSERT_TRUE(poPreferences->isVisible());
    EXPECT_EQ(cutOnEveryPage(poPreferences).join(QLatin1Char('\n')).toStdString(), "")
        << "Preferences, " << poPreferences->width() << " px wide";
    QFile::remove(strName + QStringLiteral(".dsx5"));
    QFile::remove(QDir(platform::getProgramDataDir()).filePath(QStringLiteral("names_ping.ini")));
}
