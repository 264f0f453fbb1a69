// A viewer brought back on a real X server: the old viewer's window went with its process, the
// new viewer's window is embedded, and the new viewer gets the scene, the operator's settings
// and view again. Runs on the xcb platform when DISPLAY names a server (scripts/test.sh
// starts one), and is skipped without.
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidServerLauncher.h"
#include "OrvidViewer/OrvidViewer.h"
#include "OrvidViewerFakes.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"
#include "TestEnvironment.h"
#include "X11HostRig.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <csignal>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The operator's view settings as a settings group writes them to the viewer: background,
// the sea-chart layer and the logging label.
class CViewSettings : public CSettingsGroup
{
public:
    explicit CViewSettings(COrvidViewer &oViewer)
        : CSettingsGroup(CSettingsGroup::MapViewer, QStringLiteral("MapViewer")), m_oViewer(oViewer)
    {
        declareSettings(this, 3);
    }
    void settingName(int nId, const char *&pszName) override
    {
        static const char *const apszNames[]
            = {"BackgroundColour2D", "MapVisibility", "LoggingLabel"};
        pszName = nId >= 0 && nId < 3 ? apszNames[nId] : nullptr;
    }
    void readValue(int nId, QVariant &rValue) override
    {
        rValue = nId == 0 ? QVariant(QColor(Qt::darkBlue)) : QVariant(nId == 2);
    }
    void writeValue(int nId, QVariant &rValue) override
    {
        if (nId == 0)
            m_oViewer.setBackgroundColor(rValue.value<QColor>());
        else if (nId == 1)
            m_oViewer.setMapsVisible(rValue.toBool());
        else if (nId == 2)
            m_oViewer.setLoggingLabelVisible(rValue.toBool());
    }

private:
    COrvidViewer &m_oViewer;
};

// The types the stand-in of the given process id logged, in order.
QStringList typesOf(const QString &strLog, qint64 nPid)
{
    QFile oFile(strLog);
    if (!oFile.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression rePid(QStringLiteral("\"pid\":(\\d+)"));
    static const QRegularExpression reType(QStringLiteral("\"type\":\"[^\"]*\\.([^\".]*)\""));
    QStringList lstTypes;
    bool bOurs = false;
    for (const QString &strLine : QString::fromUtf8(oFile.readAll()).split(QLatin1Char('\n'))) {
        if (const auto oPid = rePid.match(strLine); oPid.hasMatch())
            bOurs = oPid.captured(1).toLongLong() == nPid;
        if (const auto oType = reType.match(strLine); bOurs && oType.hasMatch())
            lstTypes << oType.captured(1);
    }
    return lstTypes;
}

bool hasAll(const QStringList &lstTypes, const QStringList &lstWanted)
{
    return std::all_of(lstWanted.begin(), lstWanted.end(),
                       [&](const QString &strType) { return lstTypes.contains(strType); });
}

// True while the process is a zombie of ours, not reaped.
bool isZombie(pid_t nPid)
{
    QFile oStat(QStringLiteral("/proc/%1/stat").arg(nPid));
    if (!oStat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray baStat = oStat.readAll();
    const int nClose = baStat.lastIndexOf(')');
    return nClose >= 0 && nClose + 2 < baStat.size() && baStat.at(nClose + 2) == 'Z';
}

} // namespace

TEST(OrvidViewerRestartX11, AKilledViewerComesBackWithTheSceneTheSettingsAndTheView)
{
    SKIP_WITHOUT_X11();
    const orvidtest::CXErrors oXErrors;
    QTemporaryDir oDir;
    const QString strLog = oDir.filePath(QStringLiteral("standin.log"));
    qputenv("VDSX_VIEWER_STANDIN_LOG", strLog.toLocal8Bit());
    qputenv("VDSX_VIEWER_STANDIN_OPTIONS", "--x11-children=1");
    const std::string strPipe = "restart-x11-" + std::to_string(::getpid());
    COrvidServerLauncher::SOptions oOptions;
    oOptions.nTermGraceMs = 200;
    COrvidServerLauncher oLauncher(VDSX_VIEWER_STAND_IN, false, false, strPipe, 0, true, oOptions);
    const pid_t nFirst = oLauncher.processId();
    ASSERT_GT(nFirst, 0);

    orvidviewertest::CViewerWorld oWorld(true);
    SOrvidViewerParts oParts = oWorld.parts();
    oParts.fnMakeDataManager = [] { return new COrvidDataManager(); };
    oParts.fnMakeShipModel = nullptr;
    oParts.fnRestartViewerProcess
        = [&oLauncher] { return oLauncher.restart() ? QString() : QStringLiteral("not started"); };
    oWorld.ptrRecord->lstAnswers = {QMessageBox::Yes};
    SOrvidViewerTimings oTimings = orvidviewertest::shortTimings();
    oTimings.oHost = orvidtest::kHostWaits;
    oTimings.nLivenessTickMs = 600000; // the test gives the ticks
    QWidget oTop;
    auto *poLayout = new QVBoxLayout(&oTop);
    poLayout->setContentsMargins(0, 0, 0, 0);
    oTop.resize(400, 300);
    oTop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&oTop));
    COrvidViewer oViewer(nullptr, QString::fromStdString(strPipe), oParts, oTimings);
    // The survey grids reach the viewer through the process's viewer object.
    COrvidViewer::setInstance(&oViewer);
    CSettingsManager::instance()->addGroup(new CViewSettings(oViewer));
    oViewer.setHostWidget(&oTop, poLayout);
    ASSERT_NE(oViewer.hostWindow(), nullptr);
    ASSERT_NE(oViewer.hostWindow()->container(), nullptr) << "the viewer's window is embedded";
    oViewer.initViewer(0);
    CSettingsManager::instance()->applyAll(true);
    QSignalSpy oOpened(oViewer.getDataManager(), &COrvidDataManager::openSurveyCompletedSig);
    oViewer.getDataManager()->openSurvey(oDir.filePath(QStringLiteral("S1")), false, false, true,
                                         QStringLiteral("zMin"));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oOpened.size() > 0; }));
    // The operator's view: the camera where the operator moved it, as the viewer reports it.
    // The survey's own step to its grid may land after this one on a loaded machine: the
    // operator moves the camera again, as a person would, until the viewer reports it there.
    QElapsedTimer oMoved;
    oViewer.moveCameraTo(1234.0, 5678.0, 900.0);
    oMoved.start();
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        if (oViewer.cameraState().ViewportHeight == 900.0
            && oViewer.cameraState().Position.X == 1234.0)
            return true;
        if (oMoved.elapsed() > 2000) {
            oViewer.moveCameraTo(1234.0, 5678.0, 900.0);
            oMoved.restart();
        }
        return false;
    }));

    ASSERT_TRUE(vdsxtest::waitFor([&] { return oViewer.livenessTimer() != nullptr; }));
    ASSERT_EQ(::kill(nFirst, SIGKILL), 0);
    // The silence that asks the question, answered Yes.
    for (int i = 0; i <= oTimings.nUnansweredTicks; ++i)
        QMetaObject::invokeMethod(oViewer.livenessTimer(), "timeout");
    ASSERT_EQ(oWorld.ptrRecord->lstBoxes.size(), 1);
    const pid_t nSecond = oLauncher.processId();
    ASSERT_GT(nSecond, 0);
    EXPECT_FALSE(isZombie(nFirst)) << "the killed viewer is reaped";
    EXPECT_NE(oViewer.hostWindow()->container(), nullptr) << "the new viewer's window is embedded";

    const QStringList lstAgain = {"CreateViewerMessage",
                                  "CreateLayersMessage",
                                  "UpdateConfigurationMessage",
                                  "UpdateLayersVisibilityMessage",
                                  "UpdateVisibilityMessage",
                                  "SetProjectionModeMessage",
                                  "EnableDollyMessage",
                                  "SetNavigationPresetMessage",
                                  "CreateGridEngineTerrainMessage"};
    QStringList lstGot;
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        lstGot = typesOf(strLog, nSecond);
        return hasAll(lstGot, lstAgain);
    })) << (lstGot.removeDuplicates(), qPrintable(lstGot.join(QLatin1Char(' '))));
    // The view the operator had: the new viewer's camera is where the old one's was.
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        return oViewer.cameraState().ViewportHeight == 900.0
               && oViewer.cameraState().Position.X == 1234.0
               && oViewer.cameraState().Position.Y == 5678.0;
    }));
    const QStringList lstXErrors = oXErrors.seen();
    EXPECT_TRUE(lstXErrors.isEmpty()) << qPrintable(lstXErrors.join(QLatin1Char('\n')));
    CSettingsManager::releaseInstance();
    COrvidViewer::setInstance(nullptr);
    qunsetenv("VDSX_VIEWER_STANDIN_LOG");
    qunsetenv("VDSX_VIEWER_STANDIN_OPTIONS");
}
