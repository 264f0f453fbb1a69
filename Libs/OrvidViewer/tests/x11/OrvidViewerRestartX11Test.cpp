// A viewer brought back on a real X server: the old viewer's window went with its process, the
// new viewer's window is embedded, and the new viewer gets the scene, the operator's settings
// and view again. Runs on the xcb platform when DISPLAY names a server (scripts/test.sh
// starts one), and is skipped without.
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidServerLauncher.h"
#include "OrvidViewer/OrvidViewer.h"
#include "OrvidViewer/PlanningInterf.h"
#include "OrvidViewer/PlanningLib.h"
#include "OrvidViewer/TiffDlg.h"
#include "GeoTiffWriter.h"
#include "OrvidViewerFakes.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"
#include "StandInLog.h"
#include "TestEnvironment.h"
#include "X11HostRig.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <csignal>
#include <set>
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

// The lines the stand-in of the given process id logged, from its first on.
QString logOf(const QString &strLog, qint64 nPid)
{
    QFile oFile(strLog);
    if (!oFile.open(QIODevice::ReadOnly))
        return QString();
    const QString strText = QString::fromUtf8(oFile.readAll());
    const int nAt = strText.indexOf(QStringLiteral("\"pid\":%1").arg(nPid));
    return nAt < 0 ? QString() : strText.mid(strText.lastIndexOf(QLatin1Char('\n'), nAt) + 1);
}

bool writeFile(const QString &strPath, const QByteArray &baContent)
{
    QFile oFile(strPath);
    return oFile.open(QIODevice::WriteOnly) && oFile.write(baContent) == baContent.size();
}

// The plan lines (layer "Planning") the stand-in shows at the end of its log: drawn, and not
// destroyed after, by id.
std::set<uint64_t> planLinesShown(const QString &strLog)
{
    using namespace Vantrel::Vorn::Orvid;
    std::set<uint64_t> setShown;
    for (const QString &strLine : strLog.split(QLatin1Char('\n'))) {
        const QString strOne = strLine + QLatin1Char('\n');
        for (const CreateLineMessage &o : orvidtest::loggedMessages<CreateLineMessage>(strOne))
            if (o.Layer && *o.Layer == "Planning")
                setShown.insert(o.Id);
        for (const DestroyObjectMessage &o :
             orvidtest::loggedMessages<DestroyObjectMessage>(strOne))
            setShown.erase(o.Id);
    }
    return setShown;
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
    // The stand-in's options are split at blanks: the folder has none.
    QTemporaryDir oDir(QDir::tempPath() + QStringLiteral("/restart-x11-XXXXXX"));
    const QString strLog = oDir.filePath(QStringLiteral("standin.log"));
    qputenv("VDSX_VIEWER_STANDIN_LOG", strLog.toLocal8Bit());
    qputenv("VDSX_VIEWER_STANDIN_OPTIONS", "--x11-children=1 --LogBytes");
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
    // The operator puts the overlay on top of the others.
    oParts.fnRunDialog = [](QDialog &oDialog) {
        if (auto *poTiff = dynamic_cast<CTiffDlg *>(&oDialog))
            poTiff->radioTop()->setChecked(true);
        return int(QDialog::Accepted);
    };
    SOrvidViewerTimings oTimings = orvidviewertest::shortTimings();
    oTimings.oHost = orvidtest::kHostWaits;
    oTimings.nLivenessTickMs = 600000; // the test gives the ticks
    QWidget oTop;
    auto *poLayout = new QVBoxLayout(&oTop);
    poLayout->setContentsMargins(0, 0, 0, 0);
    oTop.resize(400, 300);
    oTop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&oTop, int(vdsxtest::scaledMs(5000))));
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
        if (oMoved.elapsed() > vdsxtest::scaledMs(2000)) {
            oViewer.moveCameraTo(1234.0, 5678.0, 900.0);
            oMoved.restart();
        }
        return false;
    }));

    // What the operator added: a GeoTIFF chart on top, an image without map keys (the
    // station says so once), the sea chart, a user object, and a plan read from its job with
    // a line drawn since, not saved.
    const QString strChart = oDir.filePath(QStringLiteral("chart.tif"));
    const QString strImage = oDir.filePath(QStringLiteral("photo.tif"));
    ASSERT_TRUE(orvidviewertest::writeUtm33Tiff(strChart));
    ASSERT_TRUE(orvidviewertest::writeGeoTiff(strImage, {}, false));
    oViewer.addTIFF(strChart, 1);
    oViewer.addTIFF(strImage, 0);
    // The image without map keys is told, and the camera move to the chart offered (No).
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oWorld.ptrRecord->lstBoxes.size() == 2; }))
        << qPrintable(oWorld.ptrRecord->lstBoxes.join(QLatin1Char('\n')));
    oWorld.ptrRecord->lstBoxes.clear();
    const std::string strSeaChart = R"({"type":"sea chart","cells":["NO3A0101"]})";
    oViewer.addTerrainFromJson(QString::fromStdString(strSeaChart));
    const QString strObjects = oDir.filePath(QStringLiteral("objects.json"));
    ASSERT_TRUE(writeFile(strObjects, R"({"type":"FeatureCollection","features":[{"type":"Feature",
        "geometry":{"type":"LineString","coordinates":[[15.0,60.0],[15.01,60.01]]},
        "properties":{}}]})"));
    oViewer.readGeoJsonFile(strObjects);
    ASSERT_TRUE(QDir().mkpath(CPlanningInterf::plansDir()));
    const QString strJob = CPlanningInterf::plansDir() + QStringLiteral("_current.asciiplan");
    ASSERT_TRUE(
        writeFile(strJob, "VDSXPLAN 1\nLINE 7 Saved\n500000 6000000\n500100 6000100\nEND\n"));
    oViewer.openPlanJob(strJob);
    ASSERT_NE(oWorld.poPlanning, nullptr);
    const std::shared_ptr<CPlanningLib> ptrPlan = oWorld.poPlanning->getPlanningLib();
    ASSERT_NE(ptrPlan, nullptr);
    const int nUnsaved
        = ptrPlan->newVornLine({500200.0f, 6000200.0f, 0.0f, 500300.0f, 6000300.0f, 0.0f}, 0);
    const std::set<uint64_t> setPlan = {7, uint64_t(nUnsaved)};
    ASSERT_TRUE(
        vdsxtest::waitFor([&] { return planLinesShown(logOf(strLog, nFirst)) == setPlan; }));

    oWorld.ptrRecord->lstAnswers = {QMessageBox::Yes};
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oViewer.livenessTimer() != nullptr; }));
    ASSERT_EQ(::kill(nFirst, SIGKILL), 0);
    // The new viewer makes its window at once but confirms it late: it is embedded all the same.
    const QString strScript = oDir.filePath(QStringLiteral("late.script"));
    ASSERT_TRUE(writeFile(strScript, "CreateViewer delay 1500\n"));
    qputenv("VDSX_VIEWER_STANDIN_OPTIONS",
            QStringLiteral("--x11-children=1 --LogBytes --Script=%1").arg(strScript).toLocal8Bit());
    // The silence that asks the question, answered Yes.
    for (int i = 0; i <= oTimings.nUnansweredTicks; ++i)
        QMetaObject::invokeMethod(oViewer.livenessTimer(), "timeout");
    // The window goes on while the new viewer comes; the launcher is the restart's meanwhile.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return !oViewer.isRestarting(); }));
    EXPECT_EQ(oWorld.ptrRecord->lstBoxes.size(), 1)
        << "the question alone: " << qPrintable(oWorld.ptrRecord->lstBoxes.join(QLatin1Char('\n')));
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
    // The overlays in their order and at their heights, the sea chart, the user object and the
    // plan as the operator had it, the line not saved included.
    using namespace Vantrel::Vorn::Orvid;
    const auto fnSourceNames = [](const std::vector<CreateRasterSource> &vec) {
        QStringList lst;
        for (const CreateRasterSource &o : vec)
            lst << QString::fromStdString(o.SourceDefinition.value_or(std::string()));
        return lst;
    };
    QString strSecond;
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        strSecond = logOf(strLog, nSecond);
        return orvidtest::loggedMessages<CreateRasterSource>(strSecond).size() >= 2
               && !orvidtest::loggedMessages<CreateTerrainFromJsonMessage>(strSecond).empty()
               && planLinesShown(strSecond) == setPlan;
    }));
    strSecond = logOf(strLog, nSecond);
    const QStringList lstSources
        = fnSourceNames(orvidtest::loggedMessages<CreateRasterSource>(strSecond));
    ASSERT_EQ(lstSources.size(), 2) << qPrintable(lstSources.join(QLatin1Char('\n')));
    EXPECT_TRUE(lstSources.at(0).contains(QLatin1String("chart.tif")));
    EXPECT_TRUE(lstSources.at(1).contains(QLatin1String("photo.tif")));
    std::vector<double> vecHeights;
    for (const CreateTerrainMessage &o : orvidtest::loggedMessages<CreateTerrainMessage>(strSecond))
        if (o.Layer && *o.Layer == "TIFF")
            vecHeights.push_back(o.PositionData.Z);
    // On top of the others, and the height an overlay loaded without the dialog gets.
    EXPECT_EQ(vecHeights, (std::vector<double>{-12000.0, -12100.0}));
    const auto vecCharts = orvidtest::loggedMessages<CreateTerrainFromJsonMessage>(strSecond);
    ASSERT_EQ(vecCharts.size(), 1u);
    EXPECT_EQ(vecCharts.front().TerrainDefinition, strSeaChart);
    int nUserObjects = 0;
    for (const CreateLineMessage &o : orvidtest::loggedMessages<CreateLineMessage>(strSecond))
        nUserObjects += o.Layer && *o.Layer == "MAPS" ? 1 : 0;
    EXPECT_EQ(nUserObjects, 1);
    EXPECT_EQ(planLinesShown(strSecond), setPlan);
    EXPECT_EQ(ptrPlan->objects().size(), 2u) << "the plan in memory is the operator's";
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
