// The calibration corridor redrawn at a new width, the plan and user-object colours handed
// to their components, and the active survey the station's window acts on.
#include "OverlayRig.h"
#include "RealGridRig.h"

#include "OrvidClient/WireTypeName.h"
#include "OrvidViewer/ColorMap.h"
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"
#include "Projection/Projection.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace Vantrel::Vorn::Orvid;

namespace {

using Points = std::vector<std::pair<double, double>>;

// The user-object call a polygon through these points (metres, x east) makes.
QString polygonCall(CProjection &oProjection, const Points &vecPoints, bool bFlag)
{
    QStringList lst;
    for (const auto &oPoint : vecPoints) {
        double dLat = 0.0, dLon = 0.0;
        if (oProjection.inverse(oPoint.second * 100.0, oPoint.first * 100.0, dLat, dLon) != 0)
            return QStringLiteral("unconvertible");
        lst << QString::number(dLon, 'g', 7) << QString::number(dLat, 'g', 7);
    }
    return QStringLiteral("polygon %1 %2").arg(lst.join(' ')).arg(bFlag);
}

} // namespace

TEST(OrvidViewerCorridor, NewWidthRedrawsTheCorridorRoundTheCalibrationLine)
{
    struct SRow {
        const char *pszName;
        uint64_t nCorridor; // the corridor drawn before; 0: none
        Points vecCalib;    // the calibration line's points
        Points vecPolygon;  // the corridor drawn; empty: none
    };
    const Points vecMeasured = {{1.5, 2.5}, {3.5, 4.5}};
    const std::vector<SRow> vecRows = {
        {"no corridor yet", 0, {{10.0, 20.0}, {10.0, 120.0}}, {}},
        // Whole centimetres towards zero: 10.009 m is 1000 cm, also below zero.
        {"north line, 20 m wide",
         500,
         {{10.009, 20.009}, {5.0, 60.0}, {10.009, 120.009}},
         {{0.0, 20.0}, {0.0, 120.0}, {20.0, 120.0}, {20.0, 20.0}}},
        {"west of the origin",
         501,
         {{-10.009, 20.009}, {-10.009, 120.009}},
         {{-20.0, 20.0}, {-20.0, 120.0}, {0.0, 120.0}, {0.0, 20.0}}},
        // A line without length has no outline: the picked points themselves are drawn.
        {"one point", 502, {{10.0, 20.0}}, vecMeasured},
        {"no calibration points", 503, {}, vecMeasured},
    };
    SOverlayRig o;
    o.ptrViewer->initUserObjects();
    CProjection &oProjection = *o.oWorld.parts().fnProjection();
    for (const SRow &oRow : vecRows) {
        SCOPED_TRACE(oRow.pszName);
        o.calls().clear();
        ASSERT_TRUE(o.flush());
        const size_t nDestroyed = sent<DestroyObjectMessage>(o.oStandIn).size();
        o.ptrViewer->m_nCorridorObjectId = oRow.nCorridor;
        o.ptrViewer->m_vecCalibPoints.clear();
        for (const auto &oPoint : oRow.vecCalib)
            o.ptrViewer->m_vecCalibPoints.push_back(
                Vorn::Orvid::QtClient::makePosition(oPoint.first, oPoint.second, 0.0));
        o.ptrViewer->m_vecMeasuredPoints = vecMeasured;
        o.ptrViewer->m_nPlanObjectType = 0;

        o.ptrViewer->setCorridorWidth(20.0f);

        ASSERT_TRUE(o.flush());
        const auto vecDestroy = sent<DestroyObjectMessage>(o.oStandIn);
        const QStringList lstDrawn = o.calls().filter(QRegularExpression("^(line|polygon|point)"));
        // The picked points are what they were; only the corridor changed.
        EXPECT_EQ(o.ptrViewer->m_vecMeasuredPoints, vecMeasured);
        if (oRow.nCorridor == 0) {
            EXPECT_EQ(vecDestroy.size(), nDestroyed);
            EXPECT_TRUE(lstDrawn.isEmpty());
            EXPECT_EQ(o.ptrViewer->m_nCorridorObjectId, 0u);
            EXPECT_EQ(o.ptrViewer->m_nPlanObjectType, 0);
            continue;
        }
        ASSERT_EQ(vecDestroy.size(), nDestroyed + 1);
        EXPECT_EQ(vecDestroy.back().Id, oRow.nCorridor);
        EXPECT_EQ(lstDrawn, QStringList{polygonCall(oProjection, oRow.vecPolygon, false)});
        EXPECT_EQ(o.ptrViewer->m_nCorridorObjectId, 77u);
    }
}

TEST(OrvidViewerCorridor, PlanColoursGoToPlanningAndUserObjectColoursToTheObjects)
{
    SOverlayRig o;
    o.ptrViewer->initUserObjects();
    o.calls().clear();
    struct SRow {
        int nIndex;
        const char *pszCall;
    };
    const std::vector<SRow> vecRows = {
        {1, "planColour 1 #00ff00"},      {7, "planColour 7 #00ff00"},
        {0, "planColour 0 #00ff00"},      {8, "objectsColour 8 #00ff00"},
        {10, "objectsColour 10 #00ff00"},
    };
    for (const SRow &oRow : vecRows) {
        SCOPED_TRACE(oRow.nIndex);
        o.calls().clear();
        o.ptrViewer->setPlanColor(oRow.nIndex, Qt::green);
        EXPECT_EQ(o.calls().filter("Colour"), QStringList{oRow.pszCall});
    }
}

TEST(OrvidViewerCorridor, PlanColoursWithoutUserObjectsStayWithPlanning)
{
    SOverlayRig o;
    o.calls().clear();
    o.ptrViewer->setPlanColor(8, Qt::blue);
    o.ptrViewer->setPlanColor(2, Qt::blue);
    EXPECT_EQ(o.calls().filter("Colour"), QStringList{"planColour 2 #0000ff"});
}

// The window finds the active survey by the id the data manager keeps it under: the safety
// band lands in that survey's colour map.
TEST(OrvidViewerActiveSurvey, IsTheIdTheDataManagerFindsTheActiveGridBy)
{
    SRealGridRig o;
    COrvidViewer *const poViewer = o.ptrViewer.get();
    COrvidDataManager *const poData = o.poData;
    EXPECT_EQ(poViewer->activeSurveyGrid(), QString());

    QSignalSpy oDone(poData, &COrvidDataManager::openSurveyCompletedSig);
    const QString strFirst = o.oDir.filePath(QStringLiteral("S1"));
    const QString strSecond = o.oDir.filePath(QStringLiteral("S2"));
    poData->openSurvey(strFirst, false, false, true, QStringLiteral("zMin"));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oDone.size() > 0; }));
    poData->openSurvey(strSecond, false, false, true, QStringLiteral("zMin"));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oDone.size() > 1; }));
    EXPECT_EQ(poViewer->activeSurveyGrid(), strSecond);
    poData->setActiveSurvey(strFirst);
    EXPECT_EQ(poViewer->activeSurveyGrid(), strFirst);

    // The window's safety contour: a band from 0 to the depth in the active survey only.
    poViewer->setSafetyColor(poViewer->activeSurveyGrid(), 12.5f, Qt::red, 0);
    ColorMap *poFirst = poData->getSurvey(strFirst)->getColorMap(0, 0, 0);
    ColorMap *poSecond = poData->getSurvey(strSecond)->getColorMap(0, 0, 0);
    ASSERT_NE(poFirst, nullptr);
    ASSERT_NE(poSecond, nullptr);
    ASSERT_FALSE(poFirst->stopList().isEmpty());
    EXPECT_DOUBLE_EQ(poFirst->stopList().last().toDouble(), 12.5);
    EXPECT_EQ(poFirst->colorList().last().value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(poSecond->stopList().isEmpty() || poSecond->stopList().last().toDouble() != 12.5);

    // An active id whose grid was closed names no survey.
    poData->closeSurvey(strFirst);
    EXPECT_EQ(poViewer->activeSurveyGrid(), QString());
    poData->closeAllSurveys();
    EXPECT_EQ(poViewer->activeSurveyGrid(), QString());
}

// The fakes keep grids under ids that are not their folders: the id, not the folder, is what
// the callers get.
TEST(OrvidViewerActiveSurvey, IsTheRegisteredIdNotTheGridsFolder)
{
    SOverlayRig o;
    EXPECT_EQ(o.ptrViewer->activeSurveyGrid(), QString());
    o.poDataManager->addGrid(3, QStringLiteral("surveys/default/S3"), false);
    o.poDataManager->addGrid(4, QStringLiteral("surveys/default/S4"), false);
    EXPECT_EQ(o.ptrViewer->activeSurveyGrid(), QStringLiteral("survey4"));
}
