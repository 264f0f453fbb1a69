// The page actions with real web views against the page servers' stand-in, which starts
// listening late: each page's request reaches it once it listens, the failed loads before
// having been retried every second.
#include "../LocalPorts.h"
#include "../MainWindowFixture.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(WebPagesLive, EachPageReachesALateServer)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs the X server of scripts/test.sh";
    QTemporaryDir oDir;
    const QString strRecord = oDir.filePath(QStringLiteral("pages.txt"));
    const quint16 nParams = freeTcpPort(), nLocal = freeTcpPort(), nPanels = freeTcpPort();
    QProcess oStub;
    oStub.start(QStringLiteral(VDSX_WEB_PAGE_STUB),
                {QStringLiteral("--ports=%1,%2,%3").arg(nParams).arg(nLocal).arg(nPanels),
                 QStringLiteral("--listen-after-ms=1500"),
                 QStringLiteral("--record=") + strRecord});
    ASSERT_TRUE(oStub.waitForStarted());

    CMainWindowFixture oFixture;
    const SMainWindowServices oStandard = SMainWindowServices::standard();
    oFixture.services().makeWebView = oStandard.makeWebView;
    oFixture.services().nParameterPagePort = nParams;
    oFixture.services().nLocalPagePort = nLocal;
    oFixture.services().nPanelPort = nPanels;
    CMainWindow *poWindow = oFixture.build();
    auto trigger = [&](const char *pszText) {
        for (QAction *poAction : poWindow->findChildren<QAction *>())
            if (poAction->text() == QLatin1String(pszText) && !poAction->objectName().isEmpty()) {
                poAction->trigger();
                return true;
            }
        return false;
    };
    ASSERT_TRUE(trigger("Installation Parameters"));
    ASSERT_TRUE(trigger("New Survey..."));
    ASSERT_TRUE(trigger("Runtime Survey"));
    const QStringList lstWanted{
        QStringLiteral("%1 /inst").arg(nParams),
        QStringLiteral("%1 /pages/Survey_newSurvey.html").arg(nLocal),
        QStringLiteral("%1 /runt").arg(nParams),
    };
    auto allSeen = [&] {
        const QStringList lst = recordLines(strRecord);
        for (const QString &strWanted : lstWanted)
            if (lst.filter(strWanted).isEmpty())
                return false;
        return true;
    };
    const bool bSeen = vdsxtest::waitFor(allSeen, 15000);
    oStub.terminate();
    oStub.waitForFinished();
    EXPECT_TRUE(bSeen) << recordLines(strRecord).join(QLatin1Char('\n')).toStdString();
}

// On the X server the About box names the driver's OpenGL strings.
TEST(AboutLive, NamesTheOpenGlRenderer)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs the X server of scripts/test.sh";
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    QString strGl;
    oFixture.fnFillDialog = [&](QDialog &oDialog) {
        for (QLabel *poLabel : oDialog.findChildren<QLabel *>())
            if (poLabel->text().startsWith(QLatin1String("OpenGL info: Vendor ")))
                strGl = poLabel->text();
    };
    poWindow->onActionAbout();
    EXPECT_TRUE(strGl.contains(QLatin1String("\nRenderer: "))) << strGl.toStdString();
    EXPECT_FALSE(strGl.contains(QLatin1String("unavailable"))) << strGl.toStdString();
    std::printf("About: %s\n", qPrintable(strGl));
}

} // namespace
