// The page actions with real web views against the page servers' stand-in, which starts
// listening late: each page's request reaches it once it listens, the failed loads before
// having been retried every second.
#include "../LocalPorts.h"
#include "../LogRecorder.h"
#include "../MainWindowFixture.h"

#include "VDSXMainApp/MessageHandler.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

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
    ASSERT_TRUE(oStub.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));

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
    oStub.waitForFinished(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs)));
    EXPECT_TRUE(bSeen) << recordLines(strRecord).join(QLatin1Char('\n')).toStdString();
}

// A page that writes 500 different warnings to its console, one of them 200,000 characters
// long, adds a line or two to the station's log, none longer than a few hundred characters:
// a page's console is a peer's text like any other. Its error that follows is a kind of its
// own and gets its line.
TEST(WebPagesLive, APagesConsoleIsCutAndCountedLikeEveryPeersText)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs the X server of scripts/test.sh";
    QTemporaryDir oDir;
    QFile oPage(oDir.filePath(QStringLiteral("console.html")));
    ASSERT_TRUE(oPage.open(QIODevice::WriteOnly));
    oPage.write("<html><body><script>\n"
                "for (let i = 0; i < 500; ++i)\n"
                "  console.warn('reading ' + i + ' ' + 'x'.repeat(i == 7 ? 200000 : i));\n"
                "console.error('finished');\n"
                "</script></body></html>\n");
    oPage.close();

    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    // As in the station: the window is up and the station's handler takes the toolkit's
    // messages.
    g_poMainWindow = poWindow;
    const QtMessageHandler fnBefore = qInstallMessageHandler(qDebugMsgHandler);
    const vdsxtest::CLogRecorder oLog;
    {
        std::unique_ptr<CWebView> ptrView(SMainWindowServices::standard().makeWebView(nullptr));
        ptrView->load(QUrl::fromLocalFile(oPage.fileName()));
        EXPECT_TRUE(vdsxtest::waitFor(
            [&] { return !oLog.lines().filter(QStringLiteral("finished")).isEmpty(); }, 30000))
            << oLog.text().left(2000).toStdString();
    }
    qInstallMessageHandler(fnBefore);
    g_poMainWindow = nullptr;
    const QStringList lstLines = oLog.lines().filter(QStringLiteral("reading "));
    EXPECT_GE(lstLines.size(), 1);
    EXPECT_LE(lstLines.size(), 3) << lstLines.join('\n').left(3000).toStdString();
    for (const QString &strLine : oLog.lines())
        EXPECT_LE(strLine.size(), 1000) << strLine.left(200).toStdString();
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
