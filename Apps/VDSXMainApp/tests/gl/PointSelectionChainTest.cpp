// Point selection on the station's chain: the window on the station's runtime link and
// services, the processing-unit simulator naming a survey of a temporary root, the viewer object
// on the viewer stand-in, and the coverage indexer and point-cloud generator stand-ins as the
// helper table names them. An area the surveyor selects in the map view becomes a point cloud
// in the viewer's "SelectedPoints" layer.

#include "../SimulatorWindow.h"
#include "../ViewerOnStandIn.h"

#include "MapView/MapView2D.h"
#include "MapView/QaSurveyManager.h"
#include "OrvidClient/OrvidSchema.h"
#include "OrvidViewer/OrvidDataManager.h"
#include "Platform/ConfigFolder.h"
#include "Platform/HelperPrograms.h"
#include "Projection/Projection.h"
#include "StandInLog.h"
#include "SurveyFixture.h"
#include "TestFiles.h"
#include "VDSXMainApp/StationRuntimeServices.h"
#include "VTUtils/SurveyData.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace Vantrel::Vorn::Orvid;
using Vantrel::Vorn::Orvid::Extensions::Quarn::AddToPointBufferMessage;
using Vantrel::Vorn::Orvid::Extensions::Quarn::CreatePointBufferMessage;

const QByteArray kStationProjection = "<DSX_Projection>\r\nEPSG:4326\r\n"
                                      "+proj=utm +zone=33 +north +datum=WGS84 +units=cm\r\n";

template <class T>
std::vector<T> logged(const orvidtest::CStandInProcess &oStandIn)
{
    return orvidtest::loggedMessages<T>(oStandIn.logText());
}

// A coverage file of one line feature through these [lon, lat] points.
QByteArray coverage(const QList<std::pair<double, double>> &lstLine)
{
    QJsonArray aCoordinates;
    for (const auto &o : lstLine)
        aCoordinates.append(QJsonArray{o.first, o.second});
    const QJsonObject oFeature{
        {"geometry", QJsonObject{{"type", "LineString"}, {"coordinates", aCoordinates}}}};
    return QJsonDocument(QJsonObject{{"features", QJsonArray{oFeature}}}).toJson();
}

// The generator's points as the station must show them: each "lat,lon,value" line of its CSV
// files (name order) projected to east and north in metres, the value as it is.
std::vector<double> expectedPoints(const QString &strOutput, CProjection &oProjection)
{
    std::vector<double> vec;
    const QDir oOutput(strOutput);
    for (const QString &strName :
         oOutput.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
        QFile oFile(oOutput.filePath(strName));
        if (!oFile.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream oIn(&oFile);
        while (!oIn.atEnd()) {
            const QStringList lstFields = oIn.readLine().split(QLatin1Char(','));
            if (lstFields.size() < 3)
                continue;
            double dNorthing = 0.0;
            double dEasting = 0.0;
            if (oProjection.forward(lstFields[0].toDouble(), lstFields[1].toDouble(), dNorthing,
                                    dEasting)
                != 0)
                continue;
            vec.insert(vec.end(), {dEasting / 100.0, dNorthing / 100.0, lstFields[2].toDouble()});
        }
    }
    return vec;
}

// The map view's tool button of that action.
QToolButton *mapButton(CMainWindow *poWindow, const QString &strAction)
{
    auto *poMap = poWindow->findChild<CMapView2D *>();
    if (!poMap)
        return nullptr;
    for (QToolButton *poButton : poMap->findChildren<QToolButton *>())
        if (poButton->defaultAction() && poButton->defaultAction()->text() == strAction)
            return poButton;
    return nullptr;
}

bool writeFile(const QString &strPath, const QByteArray &baData)
{
    QDir().mkpath(QFileInfo(strPath).path());
    QFile oFile(strPath);
    return oFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && oFile.write(baData) == baData.size();
}

// Map views made while it lives look at the point-cloud generator every 50 ms.
class CShortExtractionWaits
{
public:
    CShortExtractionWaits() : m_oSaved(CMapView2D::defaultParts())
    {
        SMapViewParts oParts = m_oSaved;
        oParts.oExtractionTimings.nPollMs = 50;
        oParts.oExtractionTimings.nMaxPolls = 1200;
        oParts.oExtractionTimings.nIndexerTimeoutMs = 30000;
        CMapView2D::setDefaultParts(oParts);
    }
    ~CShortExtractionWaits() { CMapView2D::setDefaultParts(m_oSaved); }
    CShortExtractionWaits(const CShortExtractionWaits &) = delete;
    CShortExtractionWaits &operator=(const CShortExtractionWaits &) = delete;

private:
    SMapViewParts m_oSaved;
};

} // namespace

// The surveyor turns on "Toggle Point Selection mode" in the map view and drags a rectangle in
// the viewer (press, move to one corner, click the other). The station finds the raw file whose
// coverage the indexer reports inside it (a.pingx; c's coverage lies outside), has the
// generator crop the raw files to it, and shows the generator's points, projected with the
// survey's projection, in one point buffer on the viewer's "SelectedPoints" layer. A second
// area selected later replaces that buffer.
TEST(PointSelectionChain, SelectedAreaBecomesThePointsOfTheSelectedPointsLayer)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X server (DISPLAY is not set); run under scripts/test.sh or Xvfb";
    // The extraction's work folder is the temporary folder's "VTPoint": this test's own.
    const QString strTemp = vdsxtest::sandboxDir() + QStringLiteral("/tmp");
    QDir().mkpath(strTemp);
    const vdsxtest::CScopedEnv oTemp("TMPDIR", strTemp);
    const CShortExtractionWaits oWaits;
    QTemporaryDir oRoot;
    const QString strSurvey
        = surveyfixture::writeSurvey(oRoot.path() + QStringLiteral("/Alpha"), QStringLiteral("S1"),
                                     surveyfixture::EProjection::Current);
    CProjection oSurveyProjection(strSurvey + QLatin1Char('/'));
    ASSERT_EQ(oSurveyProjection.init(), 0);

    // The area: 59.49..59.51 N, 10.49..10.51 E, its corners in the survey's metres.
    double adNorth[2];
    double adEast[2];
    ASSERT_EQ(oSurveyProjection.forward(59.49, 10.49, adNorth[0], adEast[0]), 0);
    ASSERT_EQ(oSurveyProjection.forward(59.51, 10.51, adNorth[1], adEast[1]), 0);
    const auto metres = [](double dCm) { return QString::number(dCm / 100.0, 'f', 3); };
    // The viewer's answer to the cross-hair cursor of the region selection: the press, the
    // first corner under the pointer, the click on the second.
    const QString strInput
        = QStringLiteral(
              "SetCursor mouse 1 1\nSetCursor move - %1 %2 0\nSetCursor pick - %3 %4 0\n")
              .arg(metres(adEast[0]), metres(adNorth[0]), metres(adEast[1]), metres(adNorth[1]));

    // The station's own projection (UTM 33N) is in force before the start.
    QDir().mkpath(platform::getProgramDataDir());
    ASSERT_TRUE(writeFile(platform::getProgramDataDir() + QStringLiteral("dsx_projv6.txt"),
                          kStationProjection));
    CProjection::instance()->init();

    QTemporaryDir oLinkFolder;
    std::unique_ptr<SViewerOnStandIn> ptrViewer;
    CSimulatorWindow oRun(0, oRoot.path());
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    oRun.oFixture.services().makeRuntimeLink = [&](int nMode) -> CRuntimeLink * {
        CMXRuntime::setInstanceDefaults(
            oRun.oConfig, stationRuntimeServices(oLinkFolder.path() + QLatin1Char('/')));
        oRun.poLink = CMXRuntime::instance(nMode);
        oRun.oSimulator.setStation(QHostAddress(QHostAddress::LocalHost), oRun.poLink->ctrlPort());
        return oRun.poLink.data();
    };
    // The process-wide link must be gone with the window.
    oRun.oFixture.services().nRuntimeStopWaitMs = 10000;

    // The helper table: the indexer reports a's coverage crossing the area and c's far from
    // it; the generator writes 120 points over the crop polygon into two files.
    const QString strFixtures = oRoot.filePath(QStringLiteral("coverage"));
    ASSERT_TRUE(writeFile(strFixtures + QStringLiteral("/a.json"),
                          coverage({{10.48, 59.50}, {10.52, 59.501}})));
    ASSERT_TRUE(
        writeFile(strFixtures + QStringLiteral("/c.json"), coverage({{10.6, 59.6}, {10.7, 59.7}})));
    {
        QSettings oHelpers(platform::getHelpersIniPath(), QSettings::IniFormat);
        oHelpers.setValue(QStringLiteral("CovTrackIdx.exe/Program"),
                          QStringLiteral(VDSX_COVERAGE_INDEXER));
        oHelpers.setValue(QStringLiteral("CovTrackIdx.exe/Arguments"),
                          QStringList{QStringLiteral("--fixtures=") + strFixtures});
        oHelpers.setValue(QStringLiteral("PingxPointCloudGenerator.exe/Program"),
                          QStringLiteral(VDSX_POINT_GENERATOR));
        oHelpers.setValue(QStringLiteral("PingxPointCloudGenerator.exe/Arguments"),
                          QStringList{QStringLiteral("--points=120"), QStringLiteral("--files=2")});
    }
    ptrViewer = std::make_unique<SViewerOnStandIn>(nullptr, strInput);
    ASSERT_TRUE(oRun.open({})) << oRun.strError.toStdString() << " " << oRun.relays();

    // The sounder started on the survey puts its projection (UTM 32N) in force; the survey is
    // loaded as the real-time grid.
    oRun.oSimulator.sendGuiConf();
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return comboText(oRun.poWindow, kSounders) == QLatin1String("#MX7100C_40,*#MX7100_41");
    })) << oRun.relays();
    QToolButton *poStart = button(oRun.poWindow, "Start Selected Echo Sounder");
    ASSERT_NE(poStart, nullptr);
    poStart->click();
    const QString strProjFile = strSurvey + QStringLiteral("/dsx_projv6.txt");
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return CProjection::instance()->filePath() == strProjFile;
    })) << CProjection::instance()->filePath().toStdString();
    CQaSurveyManager *poManager = CQaSurveyManager::existing();
    ASSERT_NE(poManager, nullptr);
    QSignalSpy oOpened(poManager, &CQaSurveyManager::signalSurveyOpenCompleted);
    oRun.poWindow->onLoadRealtimeSurveyGrid(QStringLiteral("Alpha"));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return !oOpened.isEmpty(); }))
        << ptrViewer->oStandIn.loggedTypes().join(QLatin1Char(' ')).toStdString();
    ASSERT_NE(ptrViewer->ptrViewer->getDataManager()->getActiveSurvey(), nullptr);

    // The survey's raw files, where the station looks for them; no coverage index yet.
    const QString strRaw
        = QString::fromStdString(CSurveyData().getRawDataRoot()) + QStringLiteral("/S1");
    ASSERT_TRUE(writeFile(strRaw + QStringLiteral("/a.pingx"), "ping a"));
    ASSERT_TRUE(writeFile(strRaw + QStringLiteral("/c.pingx"), "ping c"));

    QToolButton *poSelect = mapButton(oRun.poWindow, QStringLiteral("Toggle Point Selection mode"));
    ASSERT_NE(poSelect, nullptr);
    poSelect->click();
    ASSERT_TRUE(poSelect->isChecked());

    const QString strWork = QDir::tempPath() + QStringLiteral("/VTPoint");
    const auto buffers = [&] {
        std::vector<CreatePointBufferMessage> vec;
        for (const CreatePointBufferMessage &o :
             logged<CreatePointBufferMessage>(ptrViewer->oStandIn))
            if (o.Layer == std::optional<std::string>("SelectedPoints"))
                vec.push_back(o);
        return vec;
    };
    const auto added = [&](uint64_t nBuffer) {
        std::vector<double> vec;
        for (const AddToPointBufferMessage &o :
             logged<AddToPointBufferMessage>(ptrViewer->oStandIn))
            if (o.Id == nBuffer)
                vec.insert(vec.end(), o.Positions.begin(), o.Positions.end());
        return vec;
    };
    // Both files' points reach the buffer (two additions), and the wait cursor is gone.
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] {
            return buffers().size() == 1 && added(buffers().front().Id).size() == 3 * 120
                   && !QApplication::overrideCursor();
        },
        60000))
        << ptrViewer->oStandIn.loggedTypes().join(QLatin1Char(' ')).toStdString() << "\n"
        << vdsxtest::readBytes(strWork + QStringLiteral("/Processfiles.txt")).toStdString();

    EXPECT_EQ(vdsxtest::readBytes(strWork + QStringLiteral("/Processfiles.txt")),
              QByteArray("a.pingx,"));
    EXPECT_TRUE(QFileInfo::exists(strRaw + QStringLiteral("/index/a.json")));
    const CreatePointBufferMessage oBuffer = buffers().front();
    EXPECT_EQ(oBuffer.Settings.Capacity, 10000000);
    const std::vector<double> vecShown = added(oBuffer.Id);
    const std::vector<double> vecExpected
        = expectedPoints(strWork + QStringLiteral("/output"), oSurveyProjection);
    ASSERT_EQ(vecExpected.size(), 3u * 120u);
    ASSERT_EQ(vecShown.size(), vecExpected.size());
    // The first and the last point, then how many values differ at all.
    for (size_t n : {size_t(0), size_t(1), size_t(2), vecExpected.size() - 3,
                     vecExpected.size() - 2, vecExpected.size() - 1})
        EXPECT_DOUBLE_EQ(vecShown[n], vecExpected[n]) << "value " << n;
    size_t nDiffering = 0;
    for (size_t n = 0; n < vecShown.size(); ++n)
        nDiffering += vecShown[n] == vecExpected[n] ? 0 : 1;
    EXPECT_EQ(nDiffering, 0u);

    // The mode turned off and on again, a second area replaces the first: the old buffer goes
    // and a new one gets the generator's points.
    poSelect->click();
    ASSERT_FALSE(poSelect->isChecked());
    poSelect->click();
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] {
            return buffers().size() == 2 && added(buffers().back().Id).size() == 3 * 120
                   && !QApplication::overrideCursor();
        },
        60000))
        << ptrViewer->oStandIn.loggedTypes().join(QLatin1Char(' ')).toStdString();
    std::vector<uint64_t> vecDestroyed;
    for (const DestroyObjectMessage &o : logged<DestroyObjectMessage>(ptrViewer->oStandIn))
        vecDestroyed.push_back(o.Id);
    EXPECT_NE(std::find(vecDestroyed.begin(), vecDestroyed.end(), oBuffer.Id), vecDestroyed.end());
    EXPECT_NE(buffers().back().Id, oBuffer.Id);
    EXPECT_EQ(added(oBuffer.Id).size(), 3u * 120u);
    EXPECT_TRUE(added(buffers().back().Id)
                == expectedPoints(strWork + QStringLiteral("/output"), oSurveyProjection));

    oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
    oRun.poWindow->close();
    oRun.oFixture.settle();
}
