/*
 * Checks a survey manager against a real projection and a real data manager, with only its
 * settings, message boxes and dispatcher supplied by the test. Each test builds a rig, writes
 * survey folders into the rig's temporary directory, loads or closes them through the manager, and
 * then compares manager, projection and data manager, which have to agree on the survey in force.
 * Loading and completion are separate steps here: the tests that need a finished load call
 * openSurveyCompleted themselves. The last test drives the same calls from a second thread while
 * the main thread processes events.
 */
#include "MapView/QaSurveyManager.h"

#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"

#include "MessageCapture.h"
#include "Projection/Projection.h"
#include "SurveyFixture.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <map>
#include <memory>

using surveyfixture::EProjection;
using surveyfixture::writeSurvey;

namespace {

// A survey manager over a data manager writing into a capture, a real projection over a
// folder of its own, and survey settings from a table.
struct SRig {
    // Wires the parts through lambdas that capture this, so a rig has to stay at one address. The
    // manager is created last, once everything its callbacks reach exists.
    SRig()
    {
        // Grid state is shared between instances, so it is reset here and again in the destructor;
        // otherwise one test's grids could influence the next.
        COrvidGrid::resetSharedState();
        ptrProjection = std::make_unique<CProjection>(oDir.path() + QLatin1Char('/'));
        ptrProjection->init();
        oData.setDispatcherSource([this] { return oCapture.dispatcher(); });
        oData.setViewerSource([] { return nullptr; });
        // Keeps the file inside the temporary directory, which is deleted along with the rig.
        oData.setLastTiffsPath(oDir.filePath(QStringLiteral("lastTiffs.txt")));
        CQaSurveyManager::SParts oParts;
        oParts.fnProjection = [this] { return ptrProjection.get(); };
        oParts.fnDataManager = [this] { return &oData; };
        // Indexing the map inserts an invalid QVariant for an id that is absent, so an unlisted
        // setting reads as 0 when converted to a number.
        oParts.fnSurveySetting = [this](int nId) { return mapSettings[nId]; };
        oParts.fnApplySurveySettings = [this] {
            ++nApplied;
            return true;
        };
        // Takes the place of showing the box, which would block the test waiting for a click.
        // Title and text are kept as "title|text" and the answer is Ok.
        oParts.fnRunBox = [this](QMessageBox &oBox) {
            lstBoxes << oBox.windowTitle() + QLatin1Char('|') + oBox.text();
            return int(QMessageBox::Ok);
        };
        ptrManager = std::make_unique<CQaSurveyManager>(nullptr, oParts);
        // There is no context object, so the lambda runs directly in whichever thread emits the
        // signal. A test that emits from two threads has to disconnect it first, since appending
        // to the list is not synchronised.
        QObject::connect(ptrManager.get(), &CQaSurveyManager::msgToFile,
                         [this](const QString &s) { lstLog << s; });
    }
    ~SRig() { COrvidGrid::resetSharedState(); }
    QString survey(const QString &strName, EProjection e)
    {
        return writeSurvey(oDir.filePath(QStringLiteral("dsxdata/V1")), strName, e);
    }
    QString projFile(const QString &strSurvey) const
    {
        return strSurvey + QStringLiteral("/dsx_projv6.txt");
    }

    // Members are destroyed in reverse order of declaration, so the manager goes first, while the
    // projection, data manager and lists its callbacks use are still alive. Keep ptrManager last.
    orvidviewertest::CMessageCapture oCapture;
    QTemporaryDir oDir;
    std::unique_ptr<CProjection> ptrProjection;
    COrvidDataManager oData;
    std::map<int, QVariant> mapSettings{{8, 0}, {10, 0}};
    int nApplied = 0;
    QStringList lstBoxes;
    QStringList lstLog;
    std::unique_ptr<CQaSurveyManager> ptrManager;
};

} // namespace

TEST(QaSurveyManager, LoadingAGridPutsItsProjectionInForce)
{
    SRig o;
    const QString strSurvey = o.survey(QStringLiteral("S1"), EProjection::Current);
    QSignalSpy oProjections(o.ptrManager.get(), &CQaSurveyManager::newProjection);
    ASSERT_TRUE(o.ptrManager->surveyLoadGrid(strSurvey, false));
    ASSERT_EQ(oProjections.size(), 1);
    EXPECT_EQ(oProjections.at(0).at(0).toString(), o.projFile(strSurvey));
    EXPECT_EQ(o.ptrManager->storedHash(), CQaSurveyManager::fileHash(o.projFile(strSurvey)));
    EXPECT_NE(o.ptrManager->storedHash(), 0);
    EXPECT_EQ(o.ptrProjection->filePath(), o.projFile(strSurvey));
    // Hamburg lies in zone 32 north: about 566 km east, 5934 km north.
    double dNorth = 0;
    double dEast = 0;
    // Takes latitude then longitude, returns 0 on success, and gives northing before easting in
    // hundredths of a metre, hence the division by 100 below. Longitude 9.99 is 0.99 degrees east
    // of the zone's central meridian at 9, roughly 65.5 km at this latitude, which added to the
    // 500 km false easting gives about 566 km.
    ASSERT_EQ(o.ptrProjection->forward(53.55, 9.99, dNorth, dEast), 0);
    EXPECT_NEAR(dEast / 100.0, 565900.0, 2000.0);
    EXPECT_NEAR(dNorth / 100.0, 5934000.0, 5000.0);
    COrvidGrid *poGrid = o.oData.getSurvey(strSurvey);
    ASSERT_NE(poGrid, nullptr);
    EXPECT_EQ(poGrid->terrainName(), "zMin");
    // openSurveyCompleted has not been called, so the survey still counts as pending although its
    // grid exists.
    EXPECT_EQ(o.ptrManager->pendingSurvey(), strSurvey);
}

// A survey whose projection PROJ refuses is refused, and the projection in force before it
// stays in force: its file, and conversions as before.
TEST(QaSurveyManager, ARefusedProjectionKeepsTheOneInForce)
{
    SRig o;
    const QString strGood = o.survey(QStringLiteral("Good"), EProjection::Current);
    const QString strBroken = o.survey(QStringLiteral("Broken"), EProjection::Broken);
    // The result is inverted compared with surveyLoadGrid: false means the projection was
    // accepted, true means it failed.
    ASSERT_FALSE(o.ptrManager->initProjection(o.projFile(strGood), QStringLiteral("DSX_Projection"),
                                              strGood));
    double dNorth = 0;
    double dEast = 0;
    ASSERT_EQ(o.ptrProjection->forward(53.55, 9.99, dNorth, dEast), 0);
    // Hash and converted coordinates are taken before the refused call, so that a partial switch
    // would show up as a difference in either.
    const int nHash = o.ptrManager->storedHash();

    EXPECT_TRUE(o.ptrManager->initProjection(o.projFile(strBroken),
                                             QStringLiteral("DSX_Projection"), strBroken));
    EXPECT_EQ(o.ptrManager->storedHash(), nHash);
    EXPECT_EQ(o.ptrProjection->filePath(), o.projFile(strGood));
    double dNorthAfter = 0;
    double dEastAfter = 0;
    ASSERT_EQ(o.ptrProjection->forward(53.55, 9.99, dNorthAfter, dEastAfter), 0);
    EXPECT_DOUBLE_EQ(dNorthAfter, dNorth);
    EXPECT_DOUBLE_EQ(dEastAfter, dEast);
}

TEST(QaSurveyManager, TheTerrainPropertyComesFromTheTwoSettings)
{
    // nVariable is stored under setting 10 and nOperation under setting 8. The pair {1, 1} yields
    // "zTMedian", while {7, 1} yields "Median" with no prefix.
    const struct {
        int nVariable;
        int nOperation;
        const char *pszExpected;
    } aCases[]
        = {{0, 0, "zMin"}, {1, 1, "zTMedian"}, {1, 2, "zT"}, {4, 0, "zRMin"}, {7, 1, "Median"}};
    for (const auto &c : aCases) {
        // A fresh rig per row means each name comes from a first load and not from a grid left by
        // the row before.
        SRig o;
        o.mapSettings = {{10, c.nVariable}, {8, c.nOperation}};
        const QString strSurvey = o.survey(QStringLiteral("S"), EProjection::Current);
        ASSERT_TRUE(o.ptrManager->surveyLoadGrid(strSurvey, false)) << c.pszExpected;
        ASSERT_NE(o.oData.getSurvey(strSurvey), nullptr) << c.pszExpected;
        EXPECT_EQ(o.oData.getSurvey(strSurvey)->terrainName(), c.pszExpected);
    }
}

TEST(QaSurveyManager, OlderDescriptionsAreConvertedAndMissingOnesRefused)
{
    SRig o;
    const QString strOld = o.survey(QStringLiteral("Old"), EProjection::OlderOnly);
    ASSERT_TRUE(o.ptrManager->surveyLoadGrid(strOld, false));
    // The load itself has to leave a dsx_projv6.txt behind, and the stored hash is that of this
    // converted file.
    EXPECT_TRUE(QFileInfo::exists(o.projFile(strOld)));
    EXPECT_EQ(o.ptrManager->storedHash(), CQaSurveyManager::fileHash(o.projFile(strOld)));

    const int nHash = o.ptrManager->storedHash();
    const QString strNone = o.survey(QStringLiteral("None"), EProjection::Neither);
    // Emptied so that the two warnings looked for below can only come from the refused load.
    o.lstLog.clear();
    EXPECT_FALSE(o.ptrManager->surveyLoadGrid(strNone, false));
    EXPECT_FALSE(QFileInfo::exists(o.projFile(strNone)));
    EXPECT_TRUE(o.lstLog.contains(
        "CQaSurveyManager::initProjection - WARNING : Projection was NOT initialized"));
    EXPECT_TRUE(o.lstLog.contains("CQaSurveyManager::surveyLoadGrid - WARNING : initProjection "
                                  "failed"));
    // A failed projection must also leave no grid for the survey, and the hash of the previously
    // loaded one stays.
    EXPECT_EQ(o.oData.getSurvey(strNone), nullptr);
    EXPECT_EQ(o.ptrManager->storedHash(), nHash);
}

TEST(QaSurveyManager, EachLoadCompletesOnceAndTheFirstProjectionStaysOutsideRealTime)
{
    SRig o;
    QSignalSpy oOpened(o.ptrManager.get(), &CQaSurveyManager::signalSurveyOpenCompleted);
    QStringList lstSurveys;
    for (const char *psz : {"A", "B", "C"}) {
        lstSurveys << o.survey(QString::fromLatin1(psz), EProjection::Current);
        ASSERT_TRUE(o.ptrManager->surveyLoadGrid(lstSurveys.last(), false));
        // Reports the load as finished; this is what makes the manager emit
        // signalSurveyOpenCompleted, once per call and with that load's survey.
        o.oData.openSurveyCompleted(true, false);
    }
    // Has to stop the test on a mismatch, because the loop below indexes the recorded signals.
    ASSERT_EQ(oOpened.size(), 3);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(oOpened.at(n).at(0).toString(), lstSurveys.at(n));
    EXPECT_EQ(o.nApplied, 3);
    EXPECT_EQ(o.ptrManager->projectionSurvey(), lstSurveys.at(0));
    EXPECT_EQ(o.ptrManager->getCurrentSurvey(), lstSurveys.at(0));
    EXPECT_EQ(o.ptrProjection->filePath(), o.projFile(lstSurveys.at(0)));

    // In real time the newest survey's projection wins.
    o.ptrManager->m_bRealTime = true;
    const QString strD = o.survey(QStringLiteral("D"), EProjection::Current);
    ASSERT_TRUE(o.ptrManager->surveyLoadGrid(strD, false));
    o.oData.openSurveyCompleted(true, false);
    EXPECT_EQ(o.ptrManager->getCurrentSurvey(), strD);
}

TEST(QaSurveyManager, ClosingGrids)
{
    SRig o;
    const QString strLive = o.survey(QStringLiteral("Live"), EProjection::Current);
    const QString strOther = o.survey(QStringLiteral("Other"), EProjection::Current);
    QSignalSpy oCurrent(o.ptrManager.get(), &CQaSurveyManager::signalCurrentSurveyChanged);
    ASSERT_TRUE(o.ptrManager->surveyGridOpen(strOther));
    // The second argument loads the survey as real time, which is why the close below is refused
    // with a message box.
    ASSERT_TRUE(o.ptrManager->surveyLoadGrid(strLive, true));
    EXPECT_FALSE(o.ptrManager->surveyGridClose(strLive));
    EXPECT_EQ(o.lstBoxes, QStringList{"Cannot remove|Cannot remove active survey"});
    EXPECT_TRUE(o.ptrManager->surveyGridClose(strOther));
    // One grid is still open, so its projection remains in force; only closing the last one resets
    // the hash to 0.
    EXPECT_NE(o.ptrManager->storedHash(), 0);

    o.oData.setActiveSurvey(strLive);
    // With real time switched off the same survey may be closed, even though it is the active one.
    o.oData.getSurvey(strLive)->setRealTime(false);
    // Drops signals from the earlier opens and closes, so the single one expected below belongs to
    // the final close and carries an empty name.
    oCurrent.clear();
    EXPECT_TRUE(o.ptrManager->surveyGridClose(strLive));
    EXPECT_EQ(o.ptrManager->storedHash(), 0);
    EXPECT_EQ(o.ptrManager->getCurrentSurvey(), "");
    ASSERT_EQ(oCurrent.size(), 1);
    EXPECT_EQ(oCurrent.at(0).at(0).toString(), "");
}

TEST(QaSurveyManager, ProcessingModesAndKeys)
{
    SRig o;
    o.ptrManager->setProcessingMode(Qa::SurveyDisplay, false);
    // Discards what entering the first mode logged. The next call must then log both leaving that
    // mode and entering the new one.
    o.lstLog.clear();
    o.ptrManager->setProcessingMode(Qa::DepthProcessing, true);
    EXPECT_TRUE(o.lstLog.join('\n').contains("$PQDSX,LEAVE_DISPLAYING_SURVEY_GRID"));
    EXPECT_TRUE(o.lstLog.join('\n').contains("$PQDSX,ENTER_DEPTHPROC"));
    EXPECT_EQ(o.ptrManager->processingMode(), Qa::DepthProcessing);

    o.ptrManager->setCurrentSurvey(QStringLiteral("/data/V1/Survey7"));
    // The key is built from the last path segment of the current survey: "/data/V1/Survey7" gives
    // "Survey7" followed by "_SELECTED_DEPTHS_0".
    EXPECT_EQ(o.ptrManager->getSharedMemoryKey(SharedMemoryDepths), "Survey7_SELECTED_DEPTHS_0");
    // A value with no key of its own yields an empty string.
    EXPECT_EQ(o.ptrManager->getSharedMemoryKey(ESharedMemory(5)), "");
    // Starts as true so that the false expected below proves the lookup wrote it; an unknown
    // sensor still gets a fallback colour.
    bool bFound = true;
    EXPECT_EQ(o.ptrManager->getSensorColor(9, &bFound), 0xffff00);
    EXPECT_FALSE(bFound);
    EXPECT_EQ(CQaSurveyManager::colorOfCode(o.ptrManager->getFlagColor(0)), QColor(Qt::blue));
    EXPECT_EQ(CQaSurveyManager::colorOfCode(o.ptrManager->getFlagColor(255)), QColor(Qt::red));
    EXPECT_EQ(CQaSurveyManager::colorOfCode(o.ptrManager->getSensorColor(4)), QColor(Qt::green));
}

// The runtime link's thread loads, closes and switches projections while the GUI thread
// opens surveys; the loads and closes reach the grids on the GUI thread only.
TEST(QaSurveyManager, AnotherThreadsCallsAreHandedToTheGuiThread)
{
    SRig o;
    // The log list is the test's, not the threads'.
    QObject::disconnect(o.ptrManager.get(), &CQaSurveyManager::msgToFile, nullptr, nullptr);
    // Filled before the thread starts and afterwards only read through at(), which does not detach
    // the list, so both threads can share it.
    QStringList lstSurveys;
    for (int n = 0; n < 4; ++n)
        lstSurveys << o.survey(QStringLiteral("T%1").arg(n), EProjection::Current);
    std::atomic<bool> bDone{false};
    std::atomic<int> nFailures{0};
    QThread *poThread = QThread::create([&] {
        for (int n = 0; n < 20; ++n) {
            // The projection is set for survey n % 4 but the load is for the following one, so the
            // two keep disagreeing. For n = 3 that is T3 and then T0.
            const QString &strSurvey = lstSurveys.at(n % 4);
            if (o.ptrManager->initProjection(o.projFile(strSurvey),
                                             QStringLiteral("DSX_Projection"), strSurvey))
                ++nFailures;
            (void)CQaSurveyManager::fileHash(o.projFile(strSurvey));
            (void)o.ptrManager->storedHash();
            o.ptrManager->m_bRealTime = (n % 2) == 0;
            o.ptrManager->surveyLoadGrid(lstSurveys.at((n + 1) % 4), false);
            // True for n = 4, 9, 14 and 19, so everything is closed four times in the run, the
            // last time in the final round.
            if (n % 5 == 4)
                o.ptrManager->closeAllSurveys();
        }
        bDone = true;
    });
    poThread->start();
    int nRound = 0;
    // Calls handed over by the worker run only when this thread processes events, so the loop has
    // to keep doing so until the worker is done.
    while (!bDone.load()) {
        o.ptrManager->surveyGridOpen(lstSurveys.at(nRound++ % 4));
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(poThread->wait(QDeadlineTimer(vdsxtest::scaledMs(10000))));
    delete poThread;
    // Delivers whatever the worker queued after the loop's last round, before the grids are
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(nFailures.load(), 0);
    // The count depends on timing, but with four distinct surveys a higher one would mean that a
    // survey was opened twice.
    EXPECT_LE(o.oData.getSurveys().size(), 4);
}
