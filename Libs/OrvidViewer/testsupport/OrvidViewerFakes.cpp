#include "OrvidViewerFakes.h"

#include "OrvidViewer/ColorMap.h"
#include "StandInProcess.h"
#include "TestEnvironment.h"

#include <QMessageBox>

#include <utility>

namespace orvidviewertest {

CFakeShipModel::CFakeShipModel(std::shared_ptr<SRecord> ptrRecord)
    : CShipModel(nullptr), m_ptrRecord(std::move(ptrRecord))
{
    // The settings tokens of the test's configuration folder stay untouched.
    setBoatViewSource([] { return SBoatView(); });
}

void CFakeShipModel::updatePosition(int nX, int nY, int nHeading, const QString &strName)
{
    // The real model is updated as well, and before the call is noted. The name is filled in last,
    // so a percent sign and digit inside it cannot be taken for a placeholder.
    CShipModel::updatePosition(nX, nY, nHeading, strName);
    m_ptrRecord->lstCalls
        << QStringLiteral("ship %1 %2 %3 %4").arg(nX).arg(nY).arg(nHeading).arg(strName);
}

// Noted without reaching the base class. A bool prints as a number: true gives "tailByGrid 1".
void CFakeShipModel::setTailColorByGrid(bool bByGrid)
{
    m_ptrRecord->lstCalls << QStringLiteral("tailByGrid %1").arg(bByGrid);
}

void CFakeShipModel::setTailColorMap(ColorMap *, int nColouring)
{
    m_ptrRecord->lstCalls << QStringLiteral("tailMap %1").arg(nColouring);
}

void CFakeShipModel::pushDepthTail(const std::vector<double> &vecPoints, const QString &strName)
{
    // The size is the number of doubles in the vector: 6 values for "A" give "tail A 6".
    m_ptrRecord->lstCalls << QStringLiteral("tail %1 %2").arg(strName).arg(vecPoints.size());
}

void CFakeShipModel::setCogVectorSeconds(int nSeconds)
{
    CShipModel::setCogVectorSeconds(nSeconds);
    m_ptrRecord->lstCalls << QStringLiteral("cogSeconds %1").arg(nSeconds);
}

void CFakeShipModel::rebuild(int nSlot, bool bMarkerMode, int nX, int nY)
{
    CShipModel::rebuild(nSlot, bMarkerMode, nX, nY);
    m_ptrRecord->lstCalls
        << QStringLiteral("rebuild %1 %2 %3 %4").arg(nSlot).arg(bMarkerMode).arg(nX).arg(nY);
}

void CFakeShipModel::onNavigationState(int nScale, bool bMarkerMode, double dMetresPerPixel)
{
    CShipModel::onNavigationState(nScale, bMarkerMode, dMetresPerPixel);
    // A double is printed with six significant digits, so 0.123456789 is noted as 0.123457.
    m_ptrRecord->lstCalls
        << QStringLiteral("navigation %1 %2 %3").arg(nScale).arg(bMarkerMode).arg(dMetresPerPixel);
}

CFakeGrid::CFakeGrid(std::shared_ptr<SRecord> ptrRecord, const QString &strPath, bool bRealTime)
    : COrvidGrid(strPath, bRealTime), m_ptrRecord(std::move(ptrRecord))
{}

CFakeGrid::~CFakeGrid() = default;

// The grid owns the map. A second call destroys the first map, and pointers to it handed out
// earlier then dangle.
ColorMap *CFakeGrid::makeMap()
{
    ptrMap = std::make_unique<ColorMap>();
    return ptrMap.get();
}

// The same map whatever is asked for, and null until makeMap() has been called.
ColorMap *CFakeGrid::getColorMap(int, int, int) { return ptrMap.get(); }

// The map passed in is neither kept nor noted, so getColorMap() goes on returning the one from
// makeMap().
void CFakeGrid::setColorMap(ColorMap *poMap, int nColouring, int nLayerKind, int nScalar)
{
    m_ptrRecord->lstCalls << QStringLiteral("setMap %1 %2 %3 %4")
                                 .arg(surveyPath())
                                 .arg(nColouring)
                                 .arg(nLayerKind)
                                 .arg(nScalar);
    static_cast<void>(poMap);
}

void CFakeGrid::refreshLegendColors() { m_ptrRecord->lstCalls << QStringLiteral("legendColours"); }

CFakePlanning::CFakePlanning(std::shared_ptr<SRecord> ptrRecord)
    : CPlanningInterf(false), m_ptrRecord(std::move(ptrRecord))
{}

void CFakePlanning::sendToHelm(const QString &strSentence)
{
    // Joined with + rather than arg(), so percent signs in the sentence stay as they are.
    m_ptrRecord->lstCalls << QStringLiteral("helm ") + strSentence;
}

CFakeDataManager::CFakeDataManager(std::shared_ptr<SRecord> ptrRecord)
    : m_ptrRecord(std::move(ptrRecord))
{}

COrvidGrid *CFakeDataManager::getSurvey(int nGridId)
{
    const auto it = m_mapGrids.find(nGridId);
    return it == m_mapGrids.end() ? nullptr : it->second.get();
}

void CFakeDataManager::setPropertyRange(uint64_t nTerrainId, float fMin, float fMax,
                                        const std::string &strProperty)
{
    // Six significant digits also hide the float's rounding: 0.1f is noted as 0.1.
    m_ptrRecord->lstCalls << QStringLiteral("range %1 %2 %3 %4")
                                 .arg(nTerrainId)
                                 .arg(double(fMin))
                                 .arg(double(fMax))
                                 .arg(QString::fromStdString(strProperty));
}

void CFakeDataManager::setSurveyCentre(int nGridId, double dX, double dY)
{
    m_ptrRecord->lstCalls << QStringLiteral("centre %1 %2 %3").arg(nGridId).arg(dX).arg(dY);
}

void CFakeDataManager::attachTiffOverlay(uint64_t nRasterId, uint64_t nOutlineId, uint64_t nLabelId)
{
    m_ptrRecord->lstCalls
        << QStringLiteral("tiff %1 %2 %3").arg(nRasterId).arg(nOutlineId).arg(nLabelId);
}

void CFakeDataManager::openSurveyCompleted(bool bDone, bool bSame)
{
    m_ptrRecord->lstCalls << QStringLiteral("opened %1 %2").arg(bDone).arg(bSame);
}

COrvidGrid *CFakeDataManager::getSurvey(const QString &strSurveyId)
{
    // Compares the text made from each key, so "survey7" finds grid 7 while "survey07" finds
    // nothing and gives null. getSurveys() builds its names the same way, so each of them can be
    // passed back here.
    for (const auto &oEntry : m_mapGrids)
        if (QStringLiteral("survey%1").arg(oEntry.first) == strSurveyId)
            return oEntry.second.get();
    return nullptr;
}

QStringList CFakeDataManager::getSurveys() const
{
    QStringList lst;
    for (const auto &oEntry : m_mapGrids)
        lst << QStringLiteral("survey%1").arg(oEntry.first);
    return lst;
}

CFakeGrid *CFakeDataManager::addGrid(int nId, const QString &strPath, bool bRealTime)
{
    // Adding an id that is already there destroys its old grid, and pointers to that one become
    // invalid. The new grid becomes the active one either way.
    auto &ptrGrid = m_mapGrids[nId];
    ptrGrid = std::make_unique<CFakeGrid>(m_ptrRecord, strPath, bRealTime);
    m_poActive = ptrGrid.get();
    return m_poActive;
}

// The projection's path comes from m_oDir, so the class must declare m_oDir before
// m_ptrProjection. Without bProjectionWorks the projection exists but init() is never run on it.
CViewerWorld::CViewerWorld(bool bProjectionWorks)
    : m_ptrProjection(std::make_unique<CProjection>(m_oDir.path() + QLatin1Char('/')))
{
    if (bProjectionWorks)
        m_ptrProjection->init();
}

SOrvidViewerParts CViewerWorld::parts()
{
    SOrvidViewerParts oParts;
    // A local copy for the lambdas to capture: they share ownership of the record, so it lives as
    // long as they do.
    const std::shared_ptr<SRecord> ptrRecord = this->ptrRecord;
    // The three factories also capture this, to leave a pointer to the new fake where the test can
    // reach it. The world must therefore outlive their use. The fakes are not deleted here, and a
    // further call makes the pointer refer to the newer one.
    oParts.fnMakeDataManager = [this, ptrRecord] {
        poDataManager = new CFakeDataManager(ptrRecord);
        return poDataManager;
    };
    oParts.fnMakeShipModel = [this, ptrRecord](auto) {
        poShipModel = new CFakeShipModel(ptrRecord);
        return poShipModel;
    };
    oParts.fnMakePlanning = [this, ptrRecord](bool) {
        poPlanning = new CFakePlanning(ptrRecord);
        return poPlanning;
    };
    oParts.fnAskFileName = [ptrRecord](bool, const QString &, const QString &, const QString &) {
        // Names are used up in order. With none left the answer is empty, as from a cancelled
        // QFileDialog.
        return ptrRecord->lstFileNames.isEmpty() ? QString() : ptrRecord->lstFileNames.takeFirst();
    };
    CProjection *poProjection = m_ptrProjection.get();
    // Only lends the projection: the world keeps it, so the pointer must not be deleted or used
    // after the world is gone.
    oParts.fnProjection = [poProjection] { return poProjection; };
    oParts.fnRunBox = [ptrRecord](QMessageBox &oBox) {
        ptrRecord->lstBoxes << oBox.windowTitle() + QLatin1Char('|') + oBox.text();
        // The hook is taken out of the record before it runs, so a box opened from inside it does
        // not run it again. It runs before the answers are looked at, so it can still add the one
        // for this box.
        if (ptrRecord->fnWhileBoxOpen)
            std::exchange(ptrRecord->fnWhileBoxOpen, nullptr)();
        if (!ptrRecord->lstAnswers.isEmpty())
            return ptrRecord->lstAnswers.takeFirst();
        // With no answer prepared, a box that has a No button gets No, and any other gets Ok,
        // whether or not it shows that button.
        return oBox.standardButtons().testFlag(QMessageBox::No) ? int(QMessageBox::No)
                                                                : int(QMessageBox::Ok);
    };
    // The code is only noted and the call returns, so the caller carries on after its "exit".
    oParts.fnExitProcess = [ptrRecord](int nCode) { ptrRecord->lstExits << nCode; };
    oParts.fnEndEventLoop = [ptrRecord](int nCode) { ptrRecord->lstLoopEnds << nCode; };
    return oParts;
}

SOrvidViewerTimings shortTimings()
{
    SOrvidViewerTimings oTimings;
    oTimings.nLivenessFirstMs = 10;
    oTimings.nLivenessTickMs = 20;
    oTimings.nLivenessAgainMs = 10;
    oTimings.nGraticuleDelayMs = 10;
    oTimings.nGridColourMs = 20;
    oTimings.nPlanSaveSettleMs = 0;
    oTimings.nLineActivateMs = 0;
    oTimings.nPipesAppearMs = 200;
    // The stand-in makes its pipes once it has started, which on a busy machine takes
    // seconds: the opening tries for a bound stretched for the run, and stops at the first
    // pipe that opens.
    oTimings.oPipes
        = orvidtest::standInOpen(vdsxtest::scaledMs(2000), std::chrono::milliseconds(1000));
    // From here on the bounds are fixed and, unlike the one above, do not stretch through
    // scaledMs().
    oTimings.oShutdown = {std::chrono::milliseconds(200), std::chrono::milliseconds(200)};
    oTimings.oHost.createTimeout = std::chrono::milliseconds(3000);
    oTimings.oHost.destroy.nWaits = 4;
    oTimings.oHost.destroy.waitEach = std::chrono::milliseconds(100);
    return oTimings;
}

} // namespace orvidviewertest
