// A survey grid opened on the viewer stand-in: the terrain request goes out, the extension's
// reports come back and complete the opening with the extent and depth range in the grid;
// the colour editor follows the grids that come and go.

#include "OrvidViewer/ColorMap.h"
#include "OrvidViewer/ColorMapDialog.h"
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"

#include "RealGridRig.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardItemModel>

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

// The colour-map editor edits a map that belongs to a grid; closing the survey takes the map
// away, and the next choice must draw the new survey's map, not the freed one.
TEST(OrvidGridOnTheViewer, TheColourEditorLetsGoOfAClosedSurveysMap)
{
    SRealGridRig o;
    COrvidDataManager *const poData = o.poData;
    ColorMapDialog *const poEditor = o.ptrViewer->colorMapEditor();
    ASSERT_NE(poEditor, nullptr);
    QSignalSpy oDone(poData, &COrvidDataManager::openSurveyCompletedSig);
    // The depth colouring of the grid layer of the only survey shown.
    const auto pickDepth = [&] {
        QStandardItemModel *poModel = o.ptrViewer->getDataModel();
        EXPECT_EQ(poModel->rowCount(), 1);
        if (poModel->rowCount() != 1)
            return;
        o.ptrViewer->openColorMap(poModel->item(0)->child(0)->child(1)->index(), false);
    };

    const QString strFirst = o.oDir.filePath(QStringLiteral("S1"));
    poData->openSurvey(strFirst, false, false, true, QStringLiteral("zMin"));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oDone.size() > 0; }));
    pickDepth();
    ASSERT_EQ(poEditor->getGradient(), poData->getSurvey(strFirst)->getColorMap(0, 0, 0));

    poData->closeSurvey(strFirst);
    EXPECT_EQ(poEditor->getGradient(), nullptr);

    const QString strSecond = o.oDir.filePath(QStringLiteral("S2"));
    poData->openSurvey(strSecond, false, false, true, QStringLiteral("zMin"));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oDone.size() > 1; }));
    ColorMap *poSecond = poData->getSurvey(strSecond)->getColorMap(0, 0, 0);
    ASSERT_NE(poSecond, nullptr);
    poSecond->setStartColor(Qt::blue);
    poSecond->setStopColor(Qt::blue);
    poSecond->setEndMode(ColorMap::CLAMP);
    pickDepth();
    EXPECT_EQ(poEditor->getGradient(), poSecond);
    const QImage oPreview = poEditor->form().gradientLabel->pixmap(Qt::ReturnByValue).toImage();
    ASSERT_FALSE(oPreview.isNull());
    EXPECT_EQ(oPreview.pixelColor(oPreview.width() / 2, oPreview.height() / 2), QColor(Qt::blue));

    poData->closeAllSurveys();
    EXPECT_EQ(poEditor->getGradient(), nullptr);
}
