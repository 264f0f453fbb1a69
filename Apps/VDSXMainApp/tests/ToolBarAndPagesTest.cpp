#include "EdgeSettingsFile.h"
#include "MainWindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

QLineEdit *toolBarScaleField(CMainWindow *poWindow)
{
    for (QLineEdit *poEdit : poWindow->mainToolBar()->findChildren<QLineEdit *>())
        if (poEdit->toolTip() == QLatin1String("Background map scale"))
            return poEdit;
    return nullptr;
}

QAction *menuEntry(CMainWindow *poWindow, const QString &strMenu, const QString &strEntry)
{
    for (QAction *poMenuAction : poWindow->menuBar()->actions())
        if (poMenuAction->menu())
            for (QAction *poAction : poMenuAction->menu()->actions()) {
                if (poAction->menu() && poAction->text() == strMenu)
                    for (QAction *poSub : poAction->menu()->actions())
                        if (poSub->text() == strEntry)
                            return poSub;
            }
    return nullptr;
}

// The pixels in the middle rows of the field, its frame's columns left out, that stand out
// from its background (the commonest grey there): the glyphs of its text, as many as are
// shown.
int inkOf(const QImage &oImage)
{
    std::map<int, int> mapGreys;
    for (int y = oImage.height() / 4; y < oImage.height() * 3 / 4; ++y)
        for (int x = 4; x < oImage.width() - 4; ++x)
            ++mapGreys[qGray(oImage.pixel(x, y))];
    const int nBackgroundGrey
        = std::max_element(mapGreys.begin(), mapGreys.end(), [](const auto &a, const auto &b) {
              return a.second < b.second;
          })->first;
    int nInk = 0;
    for (int y = oImage.height() / 4; y < oImage.height() * 3 / 4; ++y)
        for (int x = 4; x < oImage.width() - 4; ++x)
            nInk += std::abs(qGray(oImage.pixel(x, y)) - nBackgroundGrey) > 80 ? 1 : 0;
    return nInk;
}

// The entries of a box whose text does not fit the field the box draws it in (where Qt cuts
// it), each with the widths it needs and gets.
QStringList cutEntries(QComboBox *poCombo)
{
    QStringList lstCut;
    // Looking at each entry must not choose it: the station acts on a choice in the box.
    const QSignalBlocker oBlock(poCombo);
    const int nChosen = poCombo->currentIndex();
    for (int i = 0; i < poCombo->count(); ++i) {
        poCombo->setCurrentIndex(i);
        QStyleOptionComboBox oOption;
        oOption.initFrom(poCombo);
        oOption.editable = poCombo->isEditable();
        oOption.currentText = poCombo->currentText();
        const QRect oField = poCombo->style()->subControlRect(
            QStyle::CC_ComboBox, &oOption, QStyle::SC_ComboBoxEditField, poCombo);
        const int nNeeded = poCombo->fontMetrics().horizontalAdvance(poCombo->currentText());
        if (nNeeded > oField.width())
            lstCut << QStringLiteral("%1 (%2 > %3)")
                          .arg(poCombo->currentText())
                          .arg(nNeeded)
                          .arg(oField.width());
    }
    poCombo->setCurrentIndex(nChosen);
    return lstCut;
}

} // namespace

TEST(ToolBarHelpers, ZoomStepsOnlyWithANumberInTheScaleField)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    QSignalSpy oSpy(poWindow, &CMainWindow::setScale);
    QLineEdit *poScale = toolBarScaleField(poWindow);
    ASSERT_NE(poScale, nullptr);
    const struct {
        const char *pszText;
        bool bEmits;
    } aRows[] = {{"10000", true}, {"1:5000", true}, {"", false},
                 {"abc", false},  {"1:x", false},   {"12.5", false}};
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszText);
        oSpy.clear();
        poScale->setText(QString::fromLatin1(oRow.pszText));
        poWindow->onZoomIn();
        poWindow->onZoomOut();
        ASSERT_EQ(oSpy.size(), oRow.bEmits ? 2 : 0);
        if (oRow.bEmits) {
            EXPECT_EQ(oSpy.at(0).at(0).toInt(), -1);
            EXPECT_EQ(oSpy.at(1).at(0).toInt(), 1);
        }
    }
}

TEST(ToolBarHelpers, TheScaleFieldShowsItsWholeTextBeforeAnyViewerReportsAScale)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    QLineEdit *poScale = toolBarScaleField(poWindow);
    ASSERT_NE(poScale, nullptr);
    ASSERT_EQ(poScale->text(), QStringLiteral("10000"));
    poScale->deselect();
    poScale->clearFocus();
    const QImage oShown = poScale->grab().toImage();
    // The same field with room to spare shows every glyph: as many as the station's field.
    poScale->setFixedWidth(poScale->width() + 200);
    const QImage oWhole = poScale->grab().toImage();
    const int nWhole = inkOf(oWhole);
    ASSERT_GT(nWhole, 0) << "no text drawn";
    EXPECT_NEAR(inkOf(oShown), nWhole, nWhole / 20)
        << "the field is " << oShown.width() << " pixels wide";
}

// The sounder, vessel and survey lists reach the tool bar from the link long after the window
// is shown; each name must show whole in its box, locally and on a remote operator's station.
TEST(ToolBarHelpers, EveryNameInTheToolBarsBoxesShowsWhole)
{
    const QStringList lstNames{QStringLiteral("A"), QStringLiteral("MX7100_41"),
                               QStringLiteral("EM2040_MKII_NorthSea_Survey_12")};
    struct SRow {
        const char *pszName;
        bool bRemote;
        const char *pszBox;
    } const aRows[] = {{"local sounders", false, "sounders"},
                       {"local surveys", false, "surveyCombo"},
                       {"remote sounders", true, "sounders"},
                       {"remote vessels", true, "vessels"}};
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        vdsxtest::CScopedEdgeSettings oEdge(R"({"MQTT":{"FlipPublishSubscribe":true}})");
        // The remote operator's vessels as the start reads them.
        platform::setGuiIniValue(QStringLiteral("REMOTESETTINGS"), QStringLiteral("Vessel_ID"),
                                 lstNames.join(QLatin1Char(',')));
        CMainWindowFixture oFixture;
        CMainWindow *poWindow
            = oFixture.build(oRow.bRemote ? QStringList{QStringLiteral("-remote")} : QStringList());
        poWindow->resize(1600, 900);
        poWindow->show();
        QCoreApplication::processEvents();
        QComboBox *poBox = nullptr;
        const QString strBox = QLatin1String(oRow.pszBox);
        if (strBox == QLatin1String("vessels")) {
            poBox = poWindow->vesselCombo();
            ASSERT_NE(poBox, nullptr);
        }
        // The link sends its lists again every few seconds.
        const auto sendList = [&] {
            if (strBox == QLatin1String("sounders"))
                poWindow->onHandleMxMsg(450, lstNames.join(QLatin1Char(':')) + QLatin1Char(';'));
            else if (strBox == QLatin1String("surveyCombo"))
                poWindow->onHandleMxMsg(460,
                                        QStringLiteral("x;") + lstNames.join(QLatin1Char(':')));
        };
        if (strBox == QLatin1String("sounders")) {
            for (QComboBox *poCombo :
                 poWindow->findChildren<QComboBox *>(QStringLiteral("soundersComboCS")))
                if (poCombo != poWindow->vesselCombo())
                    poBox = poCombo;
        } else if (!poBox) {
            poBox = poWindow->findChild<QComboBox *>(strBox);
        }
        ASSERT_NE(poBox, nullptr);
        sendList();
        ASSERT_EQ(poBox->count(), lstNames.size());
        QCoreApplication::processEvents();
        EXPECT_TRUE(poBox->isVisible());
        EXPECT_EQ(cutEntries(poBox).join(QLatin1Char('\n')).toStdString(), "")
            << "box " << poBox->width() << " wide";
        // The same list again moves nothing on the tool bar.
        QToolBar *poBar = qobject_cast<QToolBar *>(poBox->parentWidget());
        ASSERT_NE(poBar, nullptr);
        const auto placesOnBar = [poBar] {
            QStringList lstPlaces;
            for (QWidget *poChild :
                 poBar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                if (poChild->isVisible())
                    lstPlaces << QStringLiteral("%1 %2,%3 %4x%5")
                                     .arg(QString::fromLatin1(poChild->metaObject()->className()))
                                     .arg(poChild->x())
                                     .arg(poChild->y())
                                     .arg(poChild->width())
                                     .arg(poChild->height());
            return lstPlaces.join(QLatin1Char('\n')).toStdString();
        };
        const std::string strBefore = placesOnBar();
        sendList();
        QCoreApplication::processEvents();
        EXPECT_EQ(placesOnBar(), strBefore);
        QSettings(platform::getGuiIniPath(), QSettings::IniFormat)
            .remove(QStringLiteral("REMOTESETTINGS"));
    }
}

// The link sends its survey list again every few seconds; the survey the operator sees stays
// chosen, and one that left the list gives way to the list's first.
TEST(ToolBarHelpers, TheSurveyListSentAgainKeepsTheSurveyShown)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    auto *poBox = poWindow->findChild<QComboBox *>(QStringLiteral("surveyCombo"));
    ASSERT_NE(poBox, nullptr);
    poWindow->onHandleMxMsg(460, QStringLiteral("x;S1:S2:S3"));
    poBox->setCurrentIndex(2);
    poWindow->onHandleMxMsg(460, QStringLiteral("x;S1:S2:S3"));
    EXPECT_EQ(poBox->currentText().toStdString(), "S3") << "the same list again";
    poWindow->onHandleMxMsg(460, QStringLiteral("x;S0:S3:S4"));
    EXPECT_EQ(poBox->currentText().toStdString(), "S3") << "a list that still holds it";
    poWindow->onHandleMxMsg(460, QStringLiteral("x;S5:S6"));
    EXPECT_EQ(poBox->currentText().toStdString(), "S5") << "a list without it";
}

TEST(ToolBarHelpers, PaletteNamesMapToModes)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    const std::pair<const char *, int> aChange[]
        = {{"Day", 0}, {"Dusk", 1}, {"Night", 1}, {"Bright", 3}, {"Bright Day", 0}, {"night", 0}};
    for (const auto &oRow : aChange) {
        SCOPED_TRACE(oRow.first);
        poWindow->changePalette(QStringLiteral("Dusk"));
        poWindow->changePalette(QString::fromLatin1(oRow.first));
        EXPECT_EQ(poWindow->paletteMode(), oRow.second);
    }
    const std::pair<const char *, int> aMenu[] = {{"Dusk", 1}, {"Bright Day", 3}, {"Day", 0}};
    for (const auto &oRow : aMenu) {
        SCOPED_TRACE(oRow.first);
        QAction *poEntry
            = menuEntry(poWindow, QStringLiteral("Palettes"), QString::fromLatin1(oRow.first));
        ASSERT_NE(poEntry, nullptr);
        poEntry->trigger();
        EXPECT_EQ(poWindow->paletteMode(), oRow.second);
    }
}

TEST(WebPages, TransferControllerAndSettingsShareOneFloatingDock)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build({QStringLiteral("-remote")});
    auto *poDock = poWindow->findChild<QDockWidget *>(QStringLiteral("RTcontDockWidget"));
    ASSERT_NE(poDock, nullptr);
    const int nViewsBefore = oFixture.lstViews.size();
    poWindow->showTransferControllerPage();
    poWindow->showWebSettingsPage();
    ASSERT_EQ(oFixture.lstViews.size(), nViewsBefore + 1) << "one view serves both pages";
    CFakeWebView *poView = oFixture.lstViews.last();
    EXPECT_EQ(poView->lstLoads,
              (QStringList{QStringLiteral("http://127.0.0.1:8188/Pages/Transfercontroller.html"),
                           QStringLiteral("http://127.0.0.1:5000/settings")}));
    EXPECT_EQ(poDock->widget(), poView);
    EXPECT_TRUE(poDock->isFloating());
}

namespace {

// A page server that answers every request with the status it is set to, and counts them.
class CPageServer
{
public:
    CPageServer()
    {
        QObject::connect(&m_oServer, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *poSocket = m_oServer.nextPendingConnection()) {
                QObject::connect(poSocket, &QTcpSocket::readyRead, poSocket, [this, poSocket] {
                    if (!poSocket->readAll().contains("\r\n\r\n"))
                        return;
                    ++nRequests;
                    poSocket->write("HTTP/1.0 " + baStatus + "\r\nContent-Length: 0\r\n\r\n");
                    poSocket->disconnectFromHost();
                });
                QObject::connect(poSocket, &QTcpSocket::disconnected, poSocket,
                                 &QObject::deleteLater);
            }
        });
    }
    bool listen(quint16 nPort = 0)
    {
        return m_oServer.listen(QHostAddress(QHostAddress::LocalHost), nPort);
    }
    quint16 port() const { return m_oServer.serverPort(); }
    void close() { m_oServer.close(); }

    QByteArray baStatus = "404 Not Found";
    int nRequests = 0;

private:
    QTcpServer m_oServer;
};

} // namespace

// A page that failed is made visible at once; it is tried again each period, first by asking
// its server, and reloaded in its view only once the server has the page: the engine draws
// nothing anew while the page is not there.
TEST(WebPages, FailedLoadShowsTheViewAndReloadsOnceThePageIsThere)
{
    CMainWindowFixture oFixture;
    oFixture.build();
    CFakeWebView *poView = oFixture.lstViews.first();
    CPageServer oServer;
    ASSERT_TRUE(oServer.listen());
    const quint16 nPort = oServer.port();
    poView->load(QUrl(QStringLiteral("http://127.0.0.1:%1/Pages/Numdisp.html").arg(nPort)));
    poView->hide();
    Q_EMIT poView->loadFinished(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(poView->nReloads, 0);

    // The server is there, the page is not.
    Q_EMIT poView->loadFinished(false);
    EXPECT_TRUE(poView->isVisibleTo(poView->parentWidget()));
    EXPECT_TRUE(vdsxtest::waitFor([&] { return oServer.nRequests >= 3; }))
        << oServer.nRequests << " tries";
    EXPECT_EQ(poView->nReloads, 0) << "reloaded while the page was missing";
    oServer.baStatus = "200 OK";
    EXPECT_TRUE(vdsxtest::waitFor([&] { return poView->nReloads == 1; }));

    // No server at all, then one with the page: the tries go on until it is there.
    oServer.close();
    Q_EMIT poView->loadFinished(false);
    const int nBefore = oServer.nRequests;
    CPageServer oLater;
    oLater.baStatus = "200 OK";
    ASSERT_TRUE(oLater.listen(nPort));
    EXPECT_TRUE(vdsxtest::waitFor([&] { return poView->nReloads == 2; }));
    EXPECT_EQ(oServer.nRequests, nBefore);
    EXPECT_GE(oLater.nRequests, 1);
}
