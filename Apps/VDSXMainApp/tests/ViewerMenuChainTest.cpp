// The 3D view's context menu on the station's chain: the viewer object talks to a stand-in
// viewer, the window's runtime link runs on the station's own services and talks to the
// processing-unit simulator. The operator's right-click, scripted in the stand-in, opens the
// main menu; "Toggle logging" sends one logging request, and the simulator's answer turns the
// window's logging on.

#include "SimulatorWindow.h"

#include "OrvidViewerFakes.h"
#include "StandInProcess.h"
#include "TestFiles.h"

#include "OrvidViewer/OrvidViewer.h"
#include "VDSXMainApp/StationRuntimeServices.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

TEST(ViewerMenuChain, RightClickInTheViewerTogglesLoggingThroughTheProcessingUnit)
{
    QTemporaryDir oProjection;
    ASSERT_TRUE(oProjection.isValid());
    vdsxtest::writeBytes(oProjection.filePath(QStringLiteral("dsx_projv6.txt")),
                         "<DSX_Projection>\r\nEPSG:4326\r\n"
                         "+proj=utm +zone=32 +north +datum=WGS84 +units=cm\r\n");
    // The stand-in answers the cursor request the test sends with the operator's right-click.
    orvidtest::CStandInProcess oStandIn(VDSX_VIEWER_STAND_IN,
                                        QStringLiteral("SetCursor ShowContextMenu 4242\n"));
    orvidviewertest::CViewerWorld oWorld;
    SOrvidViewerParts oParts = oWorld.parts();
    QStringList lstMenus;
    oParts.fnExecMenu = [&lstMenus](QMenu &oMenu) -> QAction * {
        QStringList lst;
        for (QAction *poAction : oMenu.actions())
            lst << (poAction->isSeparator() ? QStringLiteral("-") : poAction->text());
        lstMenus << lst.join(QLatin1Char('|'));
        for (QAction *poAction : oMenu.actions())
            if (poAction->text() == QLatin1String("Toggle logging")) {
                poAction->trigger();
                return poAction;
            }
        return nullptr;
    };
    SOrvidViewerTimings oTimings = orvidviewertest::shortTimings();
    oTimings.nLivenessFirstMs = 600000;
    COrvidViewer oViewer(nullptr, QString::fromStdString(oStandIn.pipeName()), oParts, oTimings);
    QWidget oHost;
    oViewer.setHostWidget(&oHost, new QVBoxLayout(&oHost));
    ASSERT_NE(oViewer.hostWindow(), nullptr);
    // The window reaches the viewer object through the process-wide pointer, until the end.
    struct SInstance {
        explicit SInstance(COrvidViewer *po) { COrvidViewer::setInstance(po); }
        ~SInstance() { COrvidViewer::setInstance(nullptr); }
    } const oInstance(&oViewer);

    CSimulatorWindow oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    const QString strFolder = oProjection.path() + QLatin1Char('/');
    oRun.oFixture.services().makeRuntimeLink = [&oRun, strFolder](int nMode) -> CRuntimeLink * {
        oRun.poLink = new CMXRuntime(nMode, oRun.oConfig, stationRuntimeServices(strFolder));
        oRun.oSimulator.setStation(QHostAddress(QHostAddress::LocalHost), oRun.poLink->ctrlPort());
        return oRun.poLink.data();
    };
    ASSERT_TRUE(oRun.open({}));
    CMainWindow *poWindow = oRun.poWindow;
    oRun.oSimulator.sendGuiConf();
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return comboText(poWindow, kSounders) == QLatin1String("#MX7100C_40,*#MX7100_41");
    })) << oRun.relays();
    QToolButton *poStart = button(poWindow, "Start Selected Echo Sounder");
    ASSERT_NE(poStart, nullptr);
    poStart->click();
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return buttonState(poWindow, kLog) == QLatin1String("Not Logging/off/enabled");
    })) << buttonState(poWindow, kLog).toStdString()
        << " " << oRun.relays();

    const int nBefore = oRun.requests().size();
    Vantrel::Vorn::Orvid::SetCursorMessage oCursor;
    oCursor.Cursor = "arrow";
    oViewer.getDispatcher()->send(oCursor);
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        return buttonState(poWindow, kLog) == QLatin1String("Logging/on/enabled");
    })) << buttonState(poWindow, kLog).toStdString()
        << " " << oRun.relays();
    EXPECT_EQ(lstMenus, QStringList{QStringLiteral("Toggle pinging|Toggle logging|New line|-|"
                                                   "Move to vessel|Toggle follow vessel")});
    EXPECT_EQ(oRun.requests().mid(nBefore),
              QList<QByteArray>{"$VTDSX,450,Alpha,454,MX7100_41\n\r"});

    oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
    poWindow->close();
    oRun.oFixture.settle();
}
