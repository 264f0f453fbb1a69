// The display settings of the 3D view against the viewer stand-in: configuration keys,
// graticule, overlay labels, safety band, tail legend, line grid, colour maps, and the
// vessel settings that reach the real vessel model.
#include "SmallDisk.h"
#include "ViewRig.h"

#include "OrvidViewer/ColorMap.h"
#include "OrvidViewer/ColorMapDialog.h"

#include <gtest/gtest.h>

#include <QRectF>
#include <QStandardItemModel>
#include <QTemporaryDir>

using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;

namespace {

QString colour(const Color &o)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(qRound(o.R * 255))
        .arg(qRound(o.G * 255))
        .arg(qRound(o.B * 255))
        .arg(double(o.A));
}

QString stops(const ColorMap &oMap)
{
    QStringList lst;
    for (int i = 0; i < oMap.stopList().size(); ++i)
        lst << QStringLiteral("%1-%2 %3")
                   .arg(oMap.startList().at(i).toString(), oMap.stopList().at(i).toString(),
                        oMap.colorList().at(i).value<QColor>().name());
    return lst.join('|');
}

} // namespace

TEST(OrvidViewerDisplay, BackgroundAndLightAreConfigurationKeys)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    o.ptrViewer->setBackgroundColor(QColor(255, 128, 0));
    for (int n : {0, 1, 2, 3, 7})
        o.ptrViewer->setLightDirection(n);
    ASSERT_TRUE(o.flush());
    const auto vec = o.fresh<UpdateConfigurationMessage>();
    ASSERT_EQ(vec.size(), 6u);
    EXPECT_EQ(vec[0].Configuration.at("graphics.backgroundColor"), "1 0.501961 0");
    EXPECT_EQ(vec[0].ViewerId, o.viewerId());
    QStringList lst;
    for (size_t i = 1; i < vec.size(); ++i)
        lst << QString::fromStdString(
            vec[i].Configuration.at("environment.directionalLightDirection"));
    EXPECT_EQ(lst.join('|'), "1, -1, -0.5|-1, -1, -0.5|-1, 1, -0.5|1, 1, -0.5|0,0,-1");
    QColor oFirst, oSecond;
    o.ptrViewer->getGridColors(oFirst, oSecond);
    EXPECT_EQ(oSecond, QColor(255, 128, 0));
}

TEST(OrvidViewerDisplay, GraticuleColoursAndFormat)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    o.ptrViewer->setGraticuleColor(Qt::red); // no graticule yet: only kept
    ASSERT_TRUE(o.flush());
    EXPECT_TRUE(o.fresh<Quarn::UpdateGraticuleMessage>().empty());
    CFakeGrid *poGrid = o.oWorld.poDataManager->addGrid(1, QStringLiteral("/s/a"), false);
    poGrid->nLegendId = 900;
    o.ptrViewer->setGraticuleId(555);
    o.ptrViewer->setBackgroundColor(QColor(0, 0, 255));
    o.ptrViewer->setGraticuleFormat(3);
    o.ptrViewer->setGraticuleFormat(2);
    ASSERT_TRUE(o.flush());
    const auto vec = o.fresh<Quarn::UpdateGraticuleMessage>();
    ASSERT_EQ(vec.size(), 3u);
    EXPECT_EQ(vec[0].Id, 555u);
    EXPECT_EQ(colour(vec[0].Settings.LineColor), "255,0,0,1");
    EXPECT_EQ(colour(vec[0].Settings.LabelColor), "255,0,0,1");
    EXPECT_EQ(colour(vec[0].Settings.LabelBackgroundColor), "0,0,255,1");
    EXPECT_EQ(vec[0].Settings.LabelFormat, 1); // set by initViewer
    EXPECT_EQ(vec[1].Settings.GraticuleType, 1);
    EXPECT_EQ(vec[1].Settings.LabelFormat, 1);
    EXPECT_EQ(vec[2].Settings.GraticuleType, 0);
    EXPECT_EQ(vec[2].Settings.LabelFormat, 2);
    EXPECT_EQ(o.calls().filter("legendColours").size(), 1);
}

TEST(OrvidViewerDisplay, LayersGraticuleAndExtension)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    o.ptrViewer->setMapsVisible(false);
    o.ptrViewer->setPlanVisible(true);
    o.ptrViewer->setGraticuleVisible(false); // none yet
    o.ptrViewer->setGraticuleId(555);
    o.ptrViewer->setGraticuleVisible(false);
    o.ptrViewer->loadExtension(QStringLiteral("Multibeam"));
    ASSERT_TRUE(o.flush());
    QStringList lst;
    for (const auto &oUpdate : o.fresh<UpdateLayersVisibilityMessage>())
        lst << QString::fromStdString(oUpdate.Layers.at(0).Name)
                   + (oUpdate.Layers.at(0).Visible ? "+" : "-");
    EXPECT_EQ(lst.join(' '), "MAPS- Planning+");
    EXPECT_EQ(o.fresh<UpdateVisibilityMessage>().size(), 1u);
    EXPECT_EQ(o.freshBodies(LoadExtensionMessage::s_oMetadata),
              std::vector<std::string>{"0109094d756c74696265616d00"});
}

// Each survey has a band of its own: another survey's band index never reaches this one's
// lists.
TEST(OrvidViewerDisplay, SafetyBandPerSurvey)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    ColorMap *poA = o.oWorld.poDataManager->addGrid(1, QStringLiteral("/s/a"), false)->makeMap();
    ColorMap *poB = o.oWorld.poDataManager->addGrid(2, QStringLiteral("/s/b"), false)->makeMap();
    poB->setStartList({5, 6});
    poB->setStopList({7.0, 8.0});
    poB->setColorList({QColor(Qt::green), QColor(Qt::blue)});
    o.oWorld.poDataManager->addGrid(3, QStringLiteral("/s/c"), false); // no colour map

    const struct {
        const char *pszSurvey;
        float fDepth;
        int nMode;
        const char *pszA;
        const char *pszB;
    } aRows[] = {
        {"survey1", 10.0f, 0, "0-10 #ff0000", "5-7 #00ff00|6-8 #0000ff"},
        {"survey1", 12.0f, 0, "0-12 #ff0000", "5-7 #00ff00|6-8 #0000ff"},
        {"survey2", 20.0f, 0, "0-12 #ff0000", "5-7 #00ff00|6-8 #0000ff|0-20 #ff0000"},
        {"survey1", 0.0f, 1, "", "5-7 #00ff00|6-8 #0000ff|0-20 #ff0000"},
        {"survey1", 0.0f, 1, "", "5-7 #00ff00|6-8 #0000ff|0-20 #ff0000"},
        {"survey2", 0.0f, 1, "", "5-7 #00ff00|6-8 #0000ff"},
        {"survey3", 1.0f, 0, "", "5-7 #00ff00|6-8 #0000ff"},
        {"nobody", 1.0f, 0, "", "5-7 #00ff00|6-8 #0000ff"},
    };
    int nRow = 0;
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(nRow++);
        o.ptrViewer->setSafetyColor(QString::fromLatin1(oRow.pszSurvey), oRow.fDepth, Qt::red,
                                    oRow.nMode);
        EXPECT_EQ(stops(*poA), QString::fromLatin1(oRow.pszA));
        EXPECT_EQ(stops(*poB), QString::fromLatin1(oRow.pszB));
    }
    EXPECT_EQ(o.calls().filter("setMap").join('|'),
              "setMap /s/a 0 0 0|setMap /s/a 0 0 0|setMap /s/b 0 0 0|setMap /s/a 0 0 0|"
              "setMap /s/b 0 0 0");

    // Lists that shrank under the band (a colour map edited meanwhile): no band to update.
    o.ptrViewer->setSafetyColor(QStringLiteral("survey2"), 30.0f, Qt::red, 0);
    poB->setStartList({});
    poB->setStopList({});
    poB->setColorList({});
    o.ptrViewer->setSafetyColor(QStringLiteral("survey2"), 31.0f, Qt::red, 0);
    EXPECT_EQ(stops(*poB), "0-31 #ff0000");
}

TEST(OrvidViewerDisplay, LoggingLabelFollowsTheStateAndTellsTheHelmInModeZero)
{
    for (int nMode : {0, 3}) {
        SCOPED_TRACE(nMode);
        SViewRig o(QString(), nMode);
        ASSERT_TRUE(o.bReady);
        o.nHostHeight = 600;
        o.ptrViewer->setLoggingState(true); // no label yet
        o.ptrViewer->setLoggingLabelVisible(true);
        o.ptrViewer->setLoggingState(false);
        ASSERT_TRUE(o.flush());
        const auto vecCreate = o.fresh<CreateOverlayLabelMessage>();
        ASSERT_EQ(vecCreate.size(), 1u);
        EXPECT_EQ(vecCreate[0].LabelData.Text, "Logging On");
        EXPECT_EQ(colour(vecCreate[0].LabelStyle.TextColor), "99,176,15,1");
        EXPECT_EQ(colour(vecCreate[0].LabelStyle.OutlineColor), "0,0,0,1");
        EXPECT_EQ(vecCreate[0].LabelStyle.AnchorPosition, 8);
        EXPECT_EQ(vecCreate[0].OverlayData.X, 0.0);
        EXPECT_EQ(vecCreate[0].OverlayData.Y, 520.0);
        const auto vecUpdate = o.fresh<UpdateOverlayLabelMessage>();
        ASSERT_EQ(vecUpdate.size(), 1u);
        EXPECT_EQ(vecUpdate[0].Id, vecCreate[0].Id);
        EXPECT_EQ(vecUpdate[0].LabelData.Text, "Logging Off");
        EXPECT_EQ(colour(vecUpdate[0].LabelStyle.TextColor), "255,215,0,1");
        EXPECT_EQ(o.calls().filter("helm").join('|'),
                  nMode == 0 ? "helm $PQDSX,HLM_LOGSTATE,1|helm $PQDSX,HLM_LOGSTATE,0" : "");

        // Hidden, it is no longer updated; a resize re-places a visible one.
        o.ptrViewer->setLoggingLabelVisible(false);
        o.ptrViewer->setLoggingState(true);
        o.ptrViewer->setLoggingLabelVisible(true);
        o.mark();
        o.nHostHeight = 700;
        o.ptrViewer->onHostResized();
        ASSERT_TRUE(o.flush());
        EXPECT_EQ(o.fresh<CreateOverlayLabelMessage>().size(), 0u);
        const auto vecMoved = o.fresh<UpdateOverlayLabelMessage>();
        ASSERT_EQ(vecMoved.size(), 1u);
        EXPECT_EQ(vecMoved[0].OverlayData.Y, 620.0);
        EXPECT_EQ(vecMoved[0].LabelData.Text, "Logging On");
    }
}

TEST(OrvidViewerDisplay, ModeLabelKeepsPassiveSonarUntilItEnds)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    o.oHost.resize(800, 600);
    o.nHostHeight = 600;
    o.ptrViewer->setModeLabel(true, 3);
    ASSERT_TRUE(o.flush());
    const auto vecCreate = o.fresh<CreateOverlayLabelMessage>();
    ASSERT_EQ(vecCreate.size(), 1u);
    EXPECT_EQ(vecCreate[0].LabelData.Text, "Passive Sonar");
    EXPECT_EQ(vecCreate[0].OverlayData.X, 330.0);
    EXPECT_EQ(vecCreate[0].OverlayData.Y, 520.0);
    EXPECT_TRUE(vecCreate[0].LabelStyle.AlwaysOnTop);
    const uint64_t nId = vecCreate[0].Id;

    const struct {
        bool bShow;
        int nKind;
        const char *pszSent; // visibility and text sent, or empty
    } aRows[] = {
        {true, 0, ""},       // passive sonar on: kept, the text waits
        {true, 4, "show |"}, // passive sonar off: shown with no text
        {true, 0, "show SLAVE-MODE"},
        {true, 0, ""}, // the same again
        {true, 5, "hide"},
        {true, 7, ""},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.nKind);
        o.mark();
        o.ptrViewer->setModeLabel(oRow.bShow, oRow.nKind);
        ASSERT_TRUE(o.flush());
        QStringList lst;
        for (const auto &oVisible : o.fresh<UpdateVisibilityMessage>()) {
            EXPECT_EQ(oVisible.Id, nId);
            lst << (oVisible.Visible ? "show" : "hide");
        }
        for (const auto &oUpdate : o.fresh<UpdateOverlayLabelMessage>()) {
            EXPECT_EQ(colour(oUpdate.LabelStyle.TextColor), "255,215,0,1");
            lst << QString::fromStdString(oUpdate.LabelData.Text)
                       + (oUpdate.LabelData.Text.empty() ? "|" : "");
        }
        EXPECT_EQ(lst.join(' '), QString::fromLatin1(oRow.pszSent));
    }
    // The stored text shows at the next refresh.
    o.ptrViewer->setModeLabel(true, 3);
    o.ptrViewer->setModeLabel(true, 1);
    o.mark();
    o.ptrViewer->onHostResized();
    ASSERT_TRUE(o.flush());
    const auto vecRefresh = o.fresh<UpdateOverlayLabelMessage>();
    ASSERT_EQ(vecRefresh.size(), 1u);
    EXPECT_EQ(vecRefresh[0].LabelData.Text, "SIMULATOR");
}

TEST(OrvidViewerDisplay, InteractionLabelIsCreatedAsShown)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    o.ptrViewer->updateModeLabel(false, 2);
    o.ptrViewer->updateModeLabel(true, 0);
    ASSERT_TRUE(o.flush());
    const auto vecCreate = o.fresh<CreateOverlayLabelMessage>();
    ASSERT_EQ(vecCreate.size(), 1u);
    EXPECT_EQ(vecCreate[0].LabelData.Text, "Measuring");
    EXPECT_FALSE(vecCreate[0].Visible);
    EXPECT_EQ(vecCreate[0].LabelStyle.TextSize, 15.0);
    EXPECT_TRUE(vecCreate[0].LabelStyle.EnableBackground);
    EXPECT_EQ(colour(vecCreate[0].LabelStyle.TextColor), "190,190,190,1");
    const auto vecUpdate = o.fresh<UpdateOverlayLabelMessage>();
    ASSERT_EQ(vecUpdate.size(), 1u);
    EXPECT_EQ(vecUpdate[0].LabelData.Text, "Planning");
    ASSERT_EQ(o.fresh<UpdateVisibilityMessage>().size(), 1u);
    EXPECT_TRUE(o.fresh<UpdateVisibilityMessage>()[0].Visible);
}

// The three overlay labels shown at once (logging state, operating mode, interaction mode)
// each keep a place of their own on the map: no label's text box, from its baseline up by its
// text size and as wide as its text, covers another's.
TEST(OrvidViewerDisplay, OverlayLabelsShownTogetherStandApart)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    o.oHost.resize(800, 600);
    o.nHostHeight = 600;
    o.ptrViewer->setLoggingLabelVisible(true);
    o.ptrViewer->setModeLabel(true, 1);
    o.ptrViewer->updateModeLabel(true, 0);
    ASSERT_TRUE(o.flush());
    struct SBox {
        std::string strText;
        QRectF oBox;
    };
    std::vector<SBox> vecBoxes;
    for (const auto &oLabel : o.fresh<CreateOverlayLabelMessage>()) {
        const double dSize = oLabel.LabelStyle.TextSize;
        const double dWidth = double(oLabel.LabelData.Text.size()) * dSize * 0.7;
        vecBoxes.push_back(
            {oLabel.LabelData.Text,
             QRectF(oLabel.OverlayData.X, oLabel.OverlayData.Y - dSize, dWidth, dSize)});
    }
    ASSERT_EQ(vecBoxes.size(), 3u);
    for (size_t i = 0; i < vecBoxes.size(); ++i)
        for (size_t j = i + 1; j < vecBoxes.size(); ++j)
            EXPECT_FALSE(vecBoxes[i].oBox.intersects(vecBoxes[j].oBox))
                << vecBoxes[i].strText << " and " << vecBoxes[j].strText;
}

// A new grid replaces the old one in the scene instead of piling up.
TEST(OrvidViewerDisplay, GridLinesRunBothWaysAndReplaceTheLastGrid)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    o.ptrViewer->showGridLines({1.0f, 2.0f}, {10.0f, 20.0f, 30.0f});
    o.ptrViewer->showGridLines({1.0f, 2.0f}, {10.0f, 20.0f, 30.0f});
    ASSERT_TRUE(o.flush());
    const auto vec = o.fresh<CreateLineMessage>();
    ASSERT_EQ(vec.size(), 2u);
    const LineData &oLine = vec[0].LineData;
    EXPECT_EQ(oLine.Positions.size(), 36u);
    EXPECT_EQ(oLine.Indices,
              (std::vector<int32_t>{0, 1, 2, -1, 3, 4, 5, -1, 6, 7, -1, 8, 9, -1, 10, 11, -1}));
    EXPECT_EQ(std::vector<float>(oLine.Positions.begin(), oLine.Positions.begin() + 6),
              (std::vector<float>{1.0f, 10.0f, 0.0f, 1.0f, 20.0f, 0.0f}));
    EXPECT_EQ(std::vector<float>(oLine.Positions.begin() + 18, oLine.Positions.begin() + 24),
              (std::vector<float>{1.0f, 10.0f, 0.0f, 2.0f, 10.0f, 0.0f}));
    ASSERT_TRUE(vec[0].MaterialData.Material.EmissiveColor);
    EXPECT_FLOAT_EQ(vec[0].MaterialData.Material.EmissiveColor->R, 0.9f);
    EXPECT_EQ(vec[0].MaterialData.Material.LineWidth, std::optional<float>(1.0f));
    const auto vecDestroy = o.fresh<DestroyObjectMessage>();
    ASSERT_EQ(vecDestroy.size(), 1u);
    EXPECT_EQ(vecDestroy[0].Id, vec[0].Id);
}

TEST(OrvidViewerDisplay, DataModelRolesAndColourMapsOfEverySurvey)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    CFakeGrid *poA = o.oWorld.poDataManager->addGrid(1, QStringLiteral("/s/a"), false);
    poA->makeMap();
    poA->lstScalars = QStringList{"Backscatter", "Slope"};
    poA->lstPointScalars = QStringList{"Quality"};
    o.oWorld.poDataManager->addGrid(2, QStringLiteral("/s/b"), false)->makeMap();
    QStandardItemModel *poModel = o.ptrViewer->getDataModel();
    ASSERT_EQ(poModel->rowCount(), 2);
    const QStandardItem *poSurvey = poModel->item(0);
    EXPECT_EQ(poSurvey->text(), "survey1");
    EXPECT_EQ(poSurvey->data(257).toString(), "survey1");
    EXPECT_EQ(poSurvey->flags(), Qt::ItemIsEnabled);
    QStringList lst;
    for (int i = 0; i < poSurvey->rowCount(); ++i) {
        const QStandardItem *poLayer = poSurvey->child(i);
        QStringList lstChildren;
        for (int j = 0; j < poLayer->rowCount(); ++j) {
            const QStandardItem *poColouring = poLayer->child(j);
            QString str = poColouring->text() + ":" + poColouring->data(259).toString();
            for (int k = 0; k < poColouring->rowCount(); ++k)
                str += "/" + poColouring->child(k)->text() + ":"
                       + poColouring->child(k)->data(260).toString();
            lstChildren << str;
        }
        lst << poLayer->text() + ":" + poLayer->data(258).toString() + "[" + lstChildren.join(',')
                   + "]";
    }
    EXPECT_EQ(lst.join(' '), "Grid:0[Static:2,Depth:0,Scalar Value:1/Backscatter:0/Slope:1] "
                             "Text:1[Static:2,Depth:0] "
                             "Process Points:2[Static:2,Depth:0,Scalar Value:1/Quality:0] "
                             "Contour Lines:3[Static:2,Depth:0]");
    EXPECT_EQ(poModel->item(1)->child(0)->rowCount(), 2); // no scalar properties

    // A scalar entry: every survey's map goes to its grid, then to the tails.
    const QModelIndex oSlope = poSurvey->child(0)->child(2)->child(1)->index();
    o.ptrViewer->openColorMap(oSlope, false);
    EXPECT_EQ(o.calls().filter(QRegularExpression("^(setMap|tailMap)")).join('|'),
              "setMap /s/a 1 0 1|setMap /s/b 1 0 1|tailMap 1");
    // The survey item itself and the layer item are no colouring: nothing happens.
    o.calls().clear();
    o.ptrViewer->openColorMap(poSurvey->index(), false);
    o.ptrViewer->openColorMap(poSurvey->child(1)->index(), false);
    o.ptrViewer->openColorMap(QModelIndex(), false);
    EXPECT_TRUE(o.calls().filter(QRegularExpression("^(setMap|tailMap)")).isEmpty());
    // "Static" marks the map static.
    o.ptrViewer->openColorMap(poSurvey->child(3)->child(0)->index(), false);
    EXPECT_TRUE(poA->ptrMap->isStatic());
}

TEST(OrvidViewerDisplay, PaletteFileRoundTrip)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    QTemporaryDir oDir;
    const QString strPath = oDir.filePath(QStringLiteral("mine.pal"));
    ColorMap oMap;
    oMap.setStartColor(Qt::red);
    oMap.setStopColor(Qt::blue);
    oMap.setMin(-20.0);
    o.ptrViewer->colorMapEditor()->setGradient(&oMap);
    o.oWorld.ptrRecord->lstFileNames << strPath;
    o.ptrViewer->saveColorMap();
    ASSERT_TRUE(QFileInfo::exists(strPath));

    QFile oFile(strPath);
    ASSERT_TRUE(oFile.open(QIODevice::ReadOnly));
    const QByteArray baFile = oFile.readAll();
    EXPECT_EQ(baFile, oMap.save());

    ColorMap oOther;
    o.ptrViewer->colorMapEditor()->setGradient(&oOther);
    const QByteArray baOther = oOther.save();
    o.ptrViewer->loadColorMap(); // cancelled: nothing changes
    EXPECT_EQ(oOther.save(), baOther);
    o.oWorld.ptrRecord->lstFileNames << oDir.filePath(QStringLiteral("none.pal")) << strPath;
    o.ptrViewer->loadColorMap();
    EXPECT_EQ(oOther.save(), baOther);
    o.ptrViewer->loadColorMap();
    EXPECT_EQ(o.ptrViewer->colorMapEditor()->getGradient(), &oOther);
    EXPECT_EQ(oOther.save(), baFile);
    EXPECT_EQ(oOther.getMin(), -20.0);
}

// A palette saved over an older one on a disk that fills up: whole or the old file kept.
TEST(OrvidViewerDisplay, PaletteSaveOnAFullDiskKeepsTheOldFileOrWritesTheNewOneWhole)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    const QString strPath = oDisk.path() + QStringLiteral("/mine.pal");
    ColorMap oMap;
    o.ptrViewer->colorMapEditor()->setGradient(&oMap);
    // Many stops, so that the palette needs a few pages.
    const auto fillMap = [&oMap](bool bNew) {
        oMap.setStartColor(bNew ? Qt::red : Qt::green);
        QVariantList lstStart, lstStop, lstColor;
        for (int i = 0; i < 400; ++i) {
            lstStart << i / 400.0;
            lstStop << (i + 1) / 400.0;
            lstColor << QColor::fromRgb(bNew ? i % 256 : 255 - i % 256, 7, 9);
        }
        oMap.setStartList(lstStart);
        oMap.setStopList(lstStop);
        oMap.setColorList(lstColor);
    };
    QByteArray baNew;
    vdsxtest::expectWholeOrOldOnFullDisk(
        oDisk, {{"palette", strPath,
                 [&](bool bNew) {
                     fillMap(bNew);
                     if (bNew)
                         baNew = oMap.save();
                     o.oWorld.ptrRecord->lstFileNames << strPath;
                     return o.ptrViewer->saveColorMap();
                 },
                 [&](const QByteArray &oBytes) { return oBytes == baNew; }}});
}

TEST(OrvidViewerDisplay, TailLegendIsMadeOnceAndSwapsWithTheGridLegend)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    o.oWorld.poDataManager->addGrid(1, QStringLiteral("/s/a"), false)->nLegendId = 900;
    o.ptrViewer->toggleTailColorMode(true);
    o.ptrViewer->toggleTailColorMode(false);
    o.ptrViewer->toggleTailColorMode(true);
    ASSERT_TRUE(o.flush());
    const auto vecLegend = o.fresh<Quarn::CreateLegendMessage>();
    ASSERT_EQ(vecLegend.size(), 1u);
    EXPECT_EQ(vecLegend[0].Settings.Title, std::optional<std::string>("Tail"));
    EXPECT_EQ(vecLegend[0].Settings.UnitName, std::optional<std::string>("meters"));
    EXPECT_TRUE(vecLegend[0].Settings.NegateValues);
    const uint64_t nTail = vecLegend[0].Id;
    QStringList lst;
    for (const auto &oVisible : o.fresh<UpdateVisibilityMessage>())
        lst << QStringLiteral("%1%2").arg(oVisible.Id == nTail ? "tail"
                                                               : QString::number(oVisible.Id),
                                          oVisible.Visible ? "+" : "-");
    EXPECT_EQ(lst.join(' '), "900- 900+ tail- 900- tail+");
    EXPECT_EQ(o.calls().filter("tailByGrid").join('|'), "tailByGrid 0|tailByGrid 1|tailByGrid 0");
}

TEST(OrvidViewerDisplay, CourseVectorLengthInSecondsOnceTheTrackExists)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    o.ptrViewer->setCogVectorLength(true, 0, 1);
    o.ptrViewer->setCogVectorLength(true, 3, 1);
    EXPECT_EQ(o.calls().filter("cogSeconds").join('|'), "cogSeconds 60|cogSeconds 180");
}

// The vessel settings reach the vessel model that draws in the viewer.
TEST(OrvidViewerDisplay, VesselSettingsReachTheRealVesselModel)
{
    SViewRig o(QString(), 0, true);
    ASSERT_TRUE(o.bReady);
    CShipModel *poShip = o.ptrViewer->getShipModel();
    ASSERT_NE(poShip, nullptr);
    poShip->pushDepthTail({1.0, 2.0, -3.0}, QStringLiteral("EM"));
    ASSERT_TRUE(o.flush());
    o.mark();

    o.ptrViewer->setShowTrack(false);
    o.ptrViewer->setRealtimeTrackColor(QColor(10, 20, 30));
    o.ptrViewer->setShipColor(QColor(Qt::green));
    o.ptrViewer->setCogVectorLength(true, 0, 0); // builds the vector once
    o.ptrViewer->setCogVectorLength(false, 0, 0);
    o.ptrViewer->setCogVectorColor(QColor(Qt::yellow));
    o.ptrViewer->setDepthTailPointSize(5);
    o.ptrViewer->setDepthTailCount(5000);
    o.ptrViewer->setTailVisibility(2, false);
    ASSERT_TRUE(o.flush());
    EXPECT_FALSE(poShip->m_bShowTrack);
    const auto vecVisible = o.fresh<UpdateVisibilityMessage>();
    ASSERT_EQ(vecVisible.size(), 3u);
    EXPECT_EQ(vecVisible[0].Id, 40001u);
    EXPECT_FALSE(vecVisible[0].Visible);
    EXPECT_EQ(vecVisible[1].Id, poShip->cogVectorId());
    EXPECT_FALSE(vecVisible[1].Visible);
    EXPECT_EQ(vecVisible[2].Id, poShip->getTailBufferId(QString()));
    EXPECT_TRUE(vecVisible[2].Visible);
    const auto vecProperties = o.fresh<UpdatePropertiesMessage>();
    ASSERT_EQ(vecProperties.size(), 1u);
    EXPECT_EQ(vecProperties[0].Properties.count("PositionHistoryColor"), 1u);
    EXPECT_EQ(o.fresh<UpdateMaterialMessage>().size(), 3u); // symbol, spear, vector
    const auto vecVector = o.fresh<CreateLineMessage>();
    ASSERT_EQ(vecVector.size(), 1u);
    EXPECT_EQ(vecVector[0].ParentId, std::optional<uint64_t>(40001));
    const auto vecTail = o.fresh<Quarn::UpdatePointBufferMessage>();
    ASSERT_EQ(vecTail.size(), 2u);
    EXPECT_EQ(vecTail[0].Settings.PointSize, 5.0f);
    EXPECT_EQ(vecTail[1].Settings.Capacity, 5000);
    EXPECT_EQ(poShip->tailMode(), 2);

    // A map scale far out turns the vessel into a marker sized to the scale.
    o.mark();
    o.reply(0.0, 0.0, 0.0, 2048.0);
    ASSERT_TRUE(o.flush());
    EXPECT_FALSE(o.fresh<UpdateMeshMessage>().empty());
}
