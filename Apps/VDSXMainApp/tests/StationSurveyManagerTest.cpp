// The runtime link's survey manager is the station's: a started sounder's projection is put
// in force through it, and a broken one is reported as a failure the link shows.

#include "VDSXMainApp/StationRuntimeServices.h"

#include "MapView/QaSurveyManager.h"
#include "Projection/Projection.h"
#include "SurveyFixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

TEST(StationSurveyManager, TheLinksProjectionChecksGoThroughTheStationsManager)
{
    QTemporaryDir oDir;
    CProjection oProjection(oDir.path() + QLatin1Char('/'));
    oProjection.init();
    CQaSurveyManager::SParts oParts;
    // The lambda captures the local projection by reference, so oProjection has to stay alive for
    // as long as the manager may ask for it.
    oParts.fnProjection = [&] { return &oProjection; };
    oParts.fnDataManager = [] { return nullptr; };
    auto *poManager = new CQaSurveyManager(nullptr, oParts);
    CQaSurveyManager::setInstance(poManager);
    const SRuntimeServices oServices = stationRuntimeServices(oDir.path() + QLatin1Char('/'));
    ASSERT_TRUE(oServices.pSurveyManager);
    const auto pSurvey = oServices.pSurveyManager;

    const QString strRoot = oDir.filePath(QStringLiteral("dsxdata/Alpha"));
    const QString strGood = surveyfixture::writeSurvey(strRoot, QStringLiteral("Good"),
                                                       surveyfixture::EProjection::Current);
    const QString strBroken = surveyfixture::writeSurvey(strRoot, QStringLiteral("Broken"),
                                                         surveyfixture::EProjection::Broken);
    const QString strGoodFile = strGood + QStringLiteral("/dsx_projv6.txt");
    // The spy is attached before the first initProjection call, so the single signal expected
    // below belongs to the accepted file.
    QSignalSpy oProjections(poManager, &CQaSurveyManager::newProjection);

    // Zero stands for no projection put in force through the manager, even though
    // oProjection.init() has already run.
    EXPECT_EQ(pSurvey->projectionHash(), 0);
    EXPECT_EQ(pSurvey->initProjection(strGoodFile, QStringLiteral("DSX_Projection"), strGood), 0);
    // An accepted file returns 0, and its own hash becomes the one in force.
    EXPECT_EQ(pSurvey->projectionHash(), pSurvey->fileHash(strGoodFile));
    EXPECT_EQ(oProjection.filePath(), strGoodFile);
    ASSERT_EQ(oProjections.size(), 1);

    // Keeps the good file's hash, so that the refusal, which returns 1, can be shown to leave it
    // unchanged.
    const int nHash = pSurvey->projectionHash();
    EXPECT_EQ(pSurvey->initProjection(strBroken + QStringLiteral("/dsx_projv6.txt"),
                                      QStringLiteral("DSX_Projection"), strBroken),
              1);
    EXPECT_EQ(pSurvey->projectionHash(), nHash) << "a refused file keeps the hash in force";

    // The handle fetched earlier is used again on a file it accepted before, so the 1 now comes
    // from the missing manager and not from the file; the hash falls back to 0 as well.
    CQaSurveyManager::setInstance(nullptr);
    EXPECT_EQ(pSurvey->initProjection(strGoodFile, QStringLiteral("DSX_Projection"), strGood), 1)
        << "no manager, no projection";
    EXPECT_EQ(pSurvey->projectionHash(), 0);
}
