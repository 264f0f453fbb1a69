// A survey grid opened on the viewer stand-in: the terrain request goes out, the extension's
// reports come back and complete the opening with the extent and depth range in the grid.

#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"

#include "RealGridRig.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

TEST(OrvidGridOnTheViewer, ATerrainRequestIsAnsweredAndCompletesTheOpening)
{
    const QString strScript = QStringLiteral("CreateGridEngineTerrain extent 1000,2000,1200,2600\n"
                                             "CreateGridEngineTerrain range -80,-30\n");
    SRealGridRig o(strScript);
    COrvidDataManager *const poData = o.poData;
    QSignalSpy oDone(poData, &COrvidDataManager::openSurveyCompletedSig);

    const QString strSurvey = o.oDir.filePath(QStringLiteral("S1"));
    poData->openSurvey(strSurvey, false, true, true, QStringLiteral("zMin"));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oDone.size() > 0; }));
    EXPECT_TRUE(oDone.at(0).at(0).toBool());
    COrvidGrid *poGrid = poData->getSurvey(strSurvey);
    ASSERT_NE(poGrid, nullptr);
    const auto vecTerrain
        = sent<Vantrel::Vorn::Orvid::Extensions::Quarn::CreateGridEngineTerrainMessage>(o.oStandIn);
    ASSERT_EQ(vecTerrain.size(), 1u);
    EXPECT_EQ(QString::fromStdString(vecTerrain[0].Path), strSurvey + "/Terrain");
    EXPECT_EQ(vecTerrain[0].Id, poGrid->getTerrainId());
    EXPECT_EQ(poGrid->gridAttributes().size(), 5);
    double dX = 0;
    double dY = 0;
    ASSERT_TRUE(vdsxtest::waitFor([&] { return poGrid->getCenter(dX, dY); }));
    EXPECT_DOUBLE_EQ(dX, 1100.0);
    EXPECT_DOUBLE_EQ(dY, 2300.0);
    float fMin = 0;
    float fMax = 0;
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        poGrid->getValueRange(fMin, fMax);
        return fMax != 0.0f;
    }));
    EXPECT_FLOAT_EQ(fMin, 30.0f);
    EXPECT_FLOAT_EQ(fMax, 80.0f);

    poData->closeAllSurveys();
}
