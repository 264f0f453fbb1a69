#pragma once

// Recording stand-ins of the viewer object's neighbours: its data manager, ship model and
// planning bridge write what they are asked into one shared list, boxes are answered from a
// queue, and ending the process or the event loop is only recorded.

#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"
#include "OrvidViewer/OrvidViewer.h"
#include "OrvidViewer/PlanningInterf.h"
#include "OrvidViewer/ShipModel.h"
#include "Projection/Projection.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

namespace orvidviewertest {

struct SRecord {
    QStringList lstCalls;
    QStringList lstBoxes;     // "title|text" of each box shown
    QList<int> lstAnswers;    // buttons the next boxes are answered with; empty: Ok / No
    QList<int> lstExits;      // codes the process would have ended with
    QList<int> lstLoopEnds;   // codes the event loop would have ended with
    int nLineHeading = -1;    // the planning bridge's active line heading
    QStringList lstFileNames; // answers of the file dialogs; empty: cancelled
    // Runs while a box is open, as what the box's own event loop would deliver meanwhile.
    std::function<void()> fnWhileBoxOpen;
};

class CFakeShipModel : public CShipModel
{
public:
    explicit CFakeShipModel(std::shared_ptr<SRecord> ptrRecord);
    void updatePosition(int nX, int nY, int nHeading, const QString &strName) override;
    void setTailColorByGrid(bool bByGrid) override;
    void setTailColorMap(ColorMap *poMap, int nColouring) override;
    void pushDepthTail(const std::vector<double> &vecPoints, const QString &strName) override;
    void setCogVectorSeconds(int nSeconds) override;
    void rebuild(int nSlot, bool bMarkerMode, int nX, int nY) override;
    void onNavigationState(int nScale, bool bMarkerMode, double dMetresPerPixel) override;

private:
    std::shared_ptr<SRecord> m_ptrRecord;
};

// A survey grid with one depth colour map, scalar properties and a legend of its own.
class CFakeGrid : public COrvidGrid
{
public:
    CFakeGrid(std::shared_ptr<SRecord> ptrRecord, const QString &strPath, bool bRealTime);
    ~CFakeGrid() override;
    // Gives the grid a colour map.
    ColorMap *makeMap();
    ColorMap *getColorMap(int nLayerKind, int nColouring, int nScalar) override;
    void setColorMap(ColorMap *poMap, int nColouring, int nLayerKind, int nScalar) override;
    void refreshLegendColors() override;
    QStringList scalarPropertyNames() const override { return lstScalars; }
    QStringList processPointPropertyNames() const override { return lstPointScalars; }
    uint64_t legendId() const override { return nLegendId; }

    std::unique_ptr<ColorMap> ptrMap; // every target's map; null: the grid has none
    QStringList lstScalars;
    QStringList lstPointScalars;
    uint64_t nLegendId = 0;

private:
    std::shared_ptr<SRecord> m_ptrRecord;
};

// A planning bridge with a scripted line heading that records what goes to the helm.
class CFakePlanning : public CPlanningInterf
{
public:
    explicit CFakePlanning(std::shared_ptr<SRecord> ptrRecord);
    int getLineHeading() const override { return m_ptrRecord->nLineHeading; }
    void sendToHelm(const QString &strSentence) override;

private:
    std::shared_ptr<SRecord> m_ptrRecord;
};

class CFakeDataManager : public COrvidDataManager
{
public:
    explicit CFakeDataManager(std::shared_ptr<SRecord> ptrRecord);
    COrvidGrid *getSurvey(int nGridId) override;
    COrvidGrid *getActiveSurvey() override { return m_poActive; }
    COrvidGrid *getSurvey(const QString &strSurveyId) override;
    QStringList getSurveys() const override;
    QString openingSurveyPath() const override { return strOpening; }
    void setPropertyRange(uint64_t nTerrainId, float fMin, float fMax,
                          const std::string &strProperty) override;
    void setSurveyCentre(int nGridId, double dX, double dY) override;
    void attachTiffOverlay(uint64_t nRasterId, uint64_t nOutlineId, uint64_t nLabelId) override;
    void openSurveyCompleted(bool bDone, bool bSame) override;

    // A grid under that id (and the survey id "survey<id>"); the last one added is the
    // active one.
    CFakeGrid *addGrid(int nId, const QString &strPath, bool bRealTime);
    // No grid is the active one any more (the grids stay).
    void clearActiveSurvey() { m_poActive = nullptr; }

    QString strOpening;

private:
    std::shared_ptr<SRecord> m_ptrRecord;
    std::map<int, std::unique_ptr<CFakeGrid>> m_mapGrids;
    CFakeGrid *m_poActive = nullptr;
};

// Parts of a viewer object that record into one list, with a projection of their own
// (a working one over a temporary folder, or one without a transform).
class CViewerWorld
{
public:
    explicit CViewerWorld(bool bProjectionWorks = true);
    SOrvidViewerParts parts();

    std::shared_ptr<SRecord> ptrRecord = std::make_shared<SRecord>();
    CFakeDataManager *poDataManager = nullptr; // owned by the viewer object once made
    CFakeShipModel *poShipModel = nullptr;     // owned by the viewer object once made
    CFakePlanning *poPlanning = nullptr;       // owned by the viewer object once made

private:
    QTemporaryDir m_oDir;
    std::unique_ptr<CProjection> m_ptrProjection;
};

// Short waits for tests.
SOrvidViewerTimings shortTimings();

} // namespace orvidviewertest
