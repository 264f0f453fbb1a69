// A survey grid opened on the viewer stand-in: the terrain request goes out, the extension's
// reports come back and complete the opening with the extent and depth range in the grid;
// the colour editor follows the grids that come and go.

#include "OrvidViewer/ColorMap.h"
#include "OrvidViewer/ColorMapDialog.h"
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"

#include "RealGridRig.h"
#include "RuntimeFakes.h"
#include "RuntimeHarness.h"

#include "VDSXRuntime/MXRuntime.h"
#include "VDSXRuntime/RuntimeServices.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QPointer>
#include <QStandardItemModel>

#include <memory>

namespace {

// The station's survey manager as the runtime link sees it: its closing goes to the viewer
// object's data manager.
class CLinkSurveys : public IRuntimeSurveyManager
{
public:
    explicit CLinkSurveys(COrvidDataManager *poData) : m_poData(poData) {}
    int fileHash(const QString &) override { return -1; }
    int projectionHash() override { return 0; }
    void closeAllSurveys() override { m_poData->closeAllSurveys(); }
    void surveyLoadGrid(const QString &, bool) override {}
    int initProjection(const QString &, const QString &, const QString &) override { return 1; }

private:
    COrvidDataManager *m_poData;
};

} // namespace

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

// The link closes every survey (a helm's close-grid command, a start on another projection)
// by posting to the GUI thread, which the colour editor's own event loop serves. The editor
// then holds no map and ends as cancelled; neither OK nor Cancel reaches the closed survey's
// grid or map, nor gives its map to the vessel's tail.
TEST(OrvidGridOnTheViewer, ASurveyTheLinkClosesUnderTheColourEditorIsLetGo)
{
    struct SRow {
        const char *pszName;
        int nAnswer;
    } const aRows[] = {{"OK", QDialog::Accepted}, {"Cancel", QDialog::Rejected}};
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        SRealGridRig o;
        COrvidDataManager *const poData = o.poData;
        o.ptrViewer->initViewer(0);
        SFakeServices oFakes;
        SRuntimeServices oServices = oFakes.services();
        oServices.pSurveyManager = std::make_shared<CLinkSurveys>(poData);
        SRuntimeConfig oConfig;
        oConfig.oBindAddress = QHostAddress::LocalHost;
        oConfig.nCtrlPort = 0;
        oConfig.nDepthPort = 0;
        oConfig.bHelmServer = false;
        CRuntimeHarness oLink(CMXRuntime::ModeNone, oConfig, oServices);

        QSignalSpy oDone(poData, &COrvidDataManager::openSurveyCompletedSig);
        QSignalSpy oStatus(o.ptrViewer.get(), &COrvidViewer::sigSetStatusText);
        const auto statusLines = [&oStatus] {
            QStringList lst;
            for (const QList<QVariant> &lstArgs : oStatus)
                lst << lstArgs.value(0).toString();
            return lst;
        };
        const QString strSurvey = o.oDir.filePath(QStringLiteral("S1"));
        poData->openSurvey(strSurvey, false, false, true, QStringLiteral("zMin"));
        // The opening completes before the viewer's extent comes, whose status line would
        // otherwise land while the editor is open.
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            return oDone.size() > 0
                   && statusLines().contains(QLatin1String("Grid loaded successfully!"));
        }));
        ColorMapDialog *const poEditor = o.ptrViewer->colorMapEditor();
        QPointer<ColorMap> poEdited;
        o.fnRunDialog = [&](QDialog &) {
            poEdited = poEditor->getGradient();
            oLink.call([](CMXRuntime &oRuntime) {
                QByteArray baSentence("$PQDSX,HLM_CLOSE_GRID\n\r");
                oRuntime.processCtrlDatagrams(baSentence, QStringLiteral("127.0.0.1"));
            });
            // What the editor's event loop serves while the operator edits.
            EXPECT_TRUE(vdsxtest::waitFor([&] { return poData->getSurveys().isEmpty(); }));
            return oRow.nAnswer;
        };
        QStandardItemModel *poModel = o.ptrViewer->getDataModel();
        ASSERT_EQ(poModel->rowCount(), 1);
        o.oWorld.ptrRecord->lstCalls.clear();
        oStatus.clear();
        o.ptrViewer->openColorMap(poModel->item(0)->child(0)->child(1)->index(), true);

        // The editor vanished under the operator's hands: the status bar says why.
        const QStringList lstStatus = statusLines();
        ASSERT_EQ(lstStatus.size(), 1) << lstStatus.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(lstStatus.at(0).toStdString(),
                  "Colour editor closed: the survey was closed, its edits are not kept");

        EXPECT_TRUE(poEdited.isNull()) << "the survey's map went with it";
        EXPECT_EQ(poEditor->getGradient(), nullptr);
        EXPECT_EQ(poEditor->result(), int(QDialog::Rejected));
        EXPECT_EQ(poData->getSurveys(), QStringList());
        EXPECT_EQ(o.oWorld.ptrRecord->lstCalls.filter(QStringLiteral("tailMap")), QStringList());
        EXPECT_TRUE(oLink.stop());
    }
}
