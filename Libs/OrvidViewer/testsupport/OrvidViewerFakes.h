#pragma once

// Recording stand-ins of the viewer object's neighbours: its data manager, ship model and
// planning bridge write what they are asked into one shared list, boxes are answered from a
// queue, and ending the process or the event loop is only recorded.

#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"
#include "OrvidViewer/OrvidViewer.h"
#include "OrvidViewer/ShipModel.h"
#include "Projection/Projection.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace orvidviewertest {

struct SRecord {
    QStringList lstCalls;
    QStringList lstBoxes;   // "title|text" of each box shown
    QList<int> lstAnswers;  // buttons the next boxes are answered with; empty: Ok / No
    QList<int> lstExits;    // codes the process would have ended with
    QList<int> lstLoopEnds; // codes the event loop would have ended with
};

class CFakeShipModel : public CShipModel
{
public:
    explicit CFakeShipModel(std::shared_ptr<SRecord> ptrRecord);
    void updatePosition(int nX, int nY, int nHeading, const QString &strName) override;
    void setTailColorByGrid(bool bByGrid) override;
    void setTailColorMap(ColorMap *poMap, int nColouring) override;
    void pushDepthTail(const std::vector<double> &vecPoints, const QString &strName) override;

private:
    std::shared_ptr<SRecord> m_ptrRecord;
};

class CFakeDataManager : public COrvidDataManager
{
public:
    explicit CFakeDataManager(std::shared_ptr<SRecord> ptrRecord);
    COrvidGrid *getSurvey(int nGridId) override;
    COrvidGrid *getActiveSurvey() override { return m_poActive; }
    QString openingSurveyPath() const override { return strOpening; }
    void setPropertyRange(uint64_t nTerrainId, float fMin, float fMax,
                          const std::string &strProperty) override;
    void setSurveyCentre(int nGridId, double dX, double dY) override;
    void attachTiffOverlay(uint64_t nRasterId, uint64_t nOutlineId, uint64_t nLabelId) override;
    void openSurveyCompleted(bool bDone, bool bSame) override;

    // A grid under that id; the last one added is the active one.
    COrvidGrid *addGrid(int nId, const QString &strPath, bool bRealTime);

    QString strOpening;

private:
    std::shared_ptr<SRecord> m_ptrRecord;
    std::map<int, std::unique_ptr<COrvidGrid>> m_mapGrids;
    COrvidGrid *m_poActive = nullptr;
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

private:
    QTemporaryDir m_oDir;
    std::unique_ptr<CProjection> m_ptrProjection;
};

// Short waits for tests.
SOrvidViewerTimings shortTimings();

} // namespace orvidviewertest
