/*
 * Keeps the loaded survey grids in load order beside the id of the active one, and the GeoTIFF
 * overlays beside a text file that lists them for the next run. openSurvey() creates a grid, makes
 * it active and lets it send its terrain; openSurveyCompleted() later acts on whichever survey is
 * active at that moment. Reports that carry a terrain id are passed on to the grid with that id.
 * Adding or unloading an overlay rewrites the file, but only after the old list has been read
 * once, so entries not yet restored survive the rewrite.
 */
#include "OrvidViewer/OrvidDataManager.h"

#include "OrvidViewer/OrvidGrid.h"
#include "OrvidViewer/OrvidViewer.h"

#include "OrvidClient/MessageDispatcher.h"
#include "Platform/BoundedCall.h"
#include "Platform/ConfigFolder.h"
#include "Platform/RegularFile.h"
#include "Platform/SafeSave.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

log4cplus::Logger managerLogger()
{
    static const log4cplus::Logger s_oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("OrvidDataManager"));
    return s_oLogger;
}

// The camera distance for a survey the operator asked to be shown: a scale, not metres.
constexpr double kSurveyCameraScale = -10000.0;

} // namespace

COrvidDataManager::COrvidDataManager(QObject *poParent) : QObject(poParent) {}

// The list of overlays is saved (and checked) whenever it changes, never here: a save at the
// end of the run could not tell anyone that it failed.
COrvidDataManager::~COrvidDataManager()
{
    // The grids' objects belong to a viewer that may already be gone; the grids only forget
    // them.
    m_vecGrids.clear();
}

void COrvidDataManager::setDispatcherSource(std::function<std::shared_ptr<MessageDispatcher>()> fn)
{
    m_fnDispatcher = std::move(fn);
}

void COrvidDataManager::setViewerSource(std::function<COrvidViewer *()> fn)
{
    m_fnViewer = std::move(fn);
}

// A source that was set decides alone: when it returns null there is no fallback to the shared
// instance, so callers test the result.
COrvidViewer *COrvidDataManager::viewer() const
{
    return m_fnViewer ? m_fnViewer() : COrvidViewer::instance(QStringLiteral("vorn"));
}

QString COrvidDataManager::lastTiffsPath() const
{
    if (!m_strLastTiffsPath.isEmpty())
        return m_strLastTiffsPath;
    // cleanPath() drops a trailing slash, so "/data/" and "/data" both give "/data/lastTiffs.txt".
    return QDir::cleanPath(platform::getProgramDataDir()) + QStringLiteral("/lastTiffs.txt");
}

void COrvidDataManager::log(const QString &strText)
{
    LOG4CPLUS_INFO(managerLogger(), strText.toStdString());
    Q_EMIT msgToFile(strText);
}

std::vector<COrvidDataManager::GridEntry>::iterator
COrvidDataManager::findGrid(const QString &strId)
{
    return std::find_if(m_vecGrids.begin(), m_vecGrids.end(),
                        [&](const GridEntry &o) { return o.first == strId; });
}

// Takes ownership: the viewer objects are removed first, then the grid dies with the parameter. By
// then the grid has marked its terrain as removed, so its destructor does not remove it a second
// time.
void COrvidDataManager::destroyGrid(std::unique_ptr<COrvidGrid> ptrGrid)
{
    if (ptrGrid)
        ptrGrid->removeFromViewer();
}

COrvidGrid *COrvidDataManager::getActiveSurvey()
{
    if (m_strActiveSurvey.isEmpty())
        return nullptr;
    return getSurvey(m_strActiveSurvey);
}

COrvidGrid *COrvidDataManager::getSurvey(const QString &strId)
{
    // An empty id or an empty list returns null quietly; only an id missed among loaded grids is
    // logged.
    if (strId.isEmpty() || m_vecGrids.empty())
        return nullptr;
    const auto it = findGrid(strId);
    if (it != m_vecGrids.end())
        return it->second.get();
    log(QStringLiteral(
            "OrvidDataManager::getSurvey - WARNING : Survey %1 NOT found, returning NULL")
            .arg(strId));
    return nullptr;
}

COrvidGrid *COrvidDataManager::getSurvey(int nID)
{
    // Widening through int64_t keeps the sign: 7 stays 7, and -1 becomes the largest uint64_t.
    // setSurveyCentre(int, ...) converts in the same way, so both find the same grid for one int.
    for (const GridEntry &o : m_vecGrids)
        if (o.second->getTerrainId() == uint64_t(int64_t(nID)))
            return o.second.get();
    return nullptr;
}

QStringList COrvidDataManager::getSurveys() const
{
    QStringList lst;
    for (const GridEntry &o : m_vecGrids)
        lst << o.first;
    return lst;
}

uint64_t COrvidDataManager::getActiveSurveyObjectId()
{
    if (m_strActiveSurvey.isEmpty())
        return 0;
    // Searches directly instead of through getSurvey(), so an active id without a grid gives 0 and
    // no warning in the log.
    const auto it = findGrid(m_strActiveSurvey);
    return it != m_vecGrids.end() ? it->second->getTerrainId() : 0;
}

void COrvidDataManager::setActiveSurvey(const QString &strId)
{
    // Every grid is told, not just the match, because each one holds its own active flag and the
    // former active grid has to lose it. The stored id changes only when a grid matched.
    bool bFound = false;
    for (const GridEntry &o : m_vecGrids) {
        const bool bThis = o.first == strId;
        o.second->setActive(bThis);
        bFound = bFound || bThis;
    }
    if (bFound)
        m_strActiveSurvey = strId;
}

void COrvidDataManager::openSurvey(const QString &strPath, bool bMoveCamera, bool bRealTimeGrid,
                                   bool bRealTimeMode, const QString &strOpVar)
{
    // Ids are compared as text, so one folder spelled in two ways counts as two surveys. A
    // repeated id returns before any member is changed: the active survey and the camera wish stay
    // as they were.
    if (findGrid(strPath) != m_vecGrids.end()) {
        log(QStringLiteral("OrvidDataManager::openSurvey - WARNING : Survey %1 was already loaded, "
                           "ignoring")
                .arg(strPath));
        qDebug("Warning: DsxSurvey already loaded and ignored.\n");
        return;
    }
    if (bRealTimeGrid)
        m_strRealTimeSurvey = strPath;
    COrvidViewer *poViewer = viewer();
    // A dispatcher source that was set wins over the viewer's own. The result may be null; the
    // grid then drops its messages.
    std::shared_ptr<MessageDispatcher> ptrDispatcher
        = m_fnDispatcher ? m_fnDispatcher() : (poViewer ? poViewer->getDispatcher() : nullptr);
    auto ptrGrid = std::make_unique<COrvidGrid>(std::move(ptrDispatcher));
    ptrGrid->setRealTime(bRealTimeGrid);
    COrvidGrid *poGrid = ptrGrid.get();
    // The grid is listed and made active before open() sends anything, so a lookup by the active
    // id or by terrain id can already find it. poGrid stays valid after the move, since only the
    // ownership changes hands and not the grid's address.
    m_vecGrids.emplace_back(strPath, std::move(ptrGrid));
    m_strActiveSurvey = strPath;
    m_bMoveCamera = bMoveCamera;
    if (!bRealTimeMode && poViewer)
        poViewer->hideLayer(QStringLiteral("GriddingPoints"));
    poGrid->open(strPath, strOpVar, !bRealTimeGrid);
}

void COrvidDataManager::moveCameraToActive(COrvidGrid &oGrid)
{
    double dX = 0.0;
    double dY = 0.0;
    COrvidViewer *poViewer = viewer();
    // getCenter() fills dX and dY even when it returns false, so its result has to be tested
    // before they are used. It is false until setSurveyCentre() has reached this grid.
    if (oGrid.getCenter(dX, dY) && poViewer) {
        poViewer->moveCameraTo(dX, dY, kSurveyCameraScale);
        return;
    }
    log(QStringLiteral("OrvidDataManager::openSurveyCompleted - WARNING : Survey %1 has no "
                       "extent yet, the camera stays")
            .arg(m_strActiveSurvey));
}

// Carries no survey id, so the result is taken to be about the active survey: changing the active
// one between openSurvey() and this call changes which grid is finished or dropped.
void COrvidDataManager::openSurveyCompleted(bool bValue, bool bIsRT)
{
    if (bValue) {
        const auto it = findGrid(m_strActiveSurvey);
        if (it == m_vecGrids.end()) {
            log(QStringLiteral(
                    "OrvidDataManager::openSurveyCompleted - ERROR : Survey %1 not found")
                    .arg(m_strActiveSurvey));
            return;
        }
        it->second->buildAttributeLists();
        if (m_bMoveCamera)
            moveCameraToActive(*it->second);
        Q_EMIT openSurveyCompletedSig(true, bIsRT);
        return;
    }
    log(QStringLiteral("OrvidDataManager::openSurveyCompleted - ERROR : Survey %1 couldn't be "
                       "loaded loaded")
            .arg(m_strActiveSurvey));
    log(QStringLiteral("OrvidDataManager::closeSurvey - Closing survey %1").arg(m_strActiveSurvey));
    const auto it = findGrid(m_strActiveSurvey);
    if (it != m_vecGrids.end()) {
        // The grid leaves the list before its objects are removed, so no lookup made meanwhile can
        // return a grid that is being taken apart.
        std::unique_ptr<COrvidGrid> ptrGrid = std::move(it->second);
        m_vecGrids.erase(it);
        destroyGrid(std::move(ptrGrid));
    }
    m_strActiveSurvey.clear();
    // Sent last, so that a slot which asks for the active survey finds none instead of the failed
    // one.
    Q_EMIT openSurveyCompletedSig(false, bIsRT);
}

void COrvidDataManager::closeSurvey(const QString &strPath)
{
    log(QStringLiteral("OrvidDataManager::closeSurvey - Closing survey %1").arg(strPath));
    const auto it = findGrid(strPath);
    if (it == m_vecGrids.end())
        return;
    std::unique_ptr<COrvidGrid> ptrGrid = std::move(it->second);
    m_vecGrids.erase(it);
    destroyGrid(std::move(ptrGrid));
}

void COrvidDataManager::closeAllSurveys()
{
    // Swapping first empties the member list at once; whatever happens during the removals cannot
    // disturb this loop's iterators.
    std::vector<GridEntry> vecGrids;
    vecGrids.swap(m_vecGrids);
    for (GridEntry &o : vecGrids)
        destroyGrid(std::move(o.second));
}

void COrvidDataManager::addTiff(const STiffOverlay &oOverlay)
{
    // Appended before the write, because writeLastTiffs() collects the shown paths from this list.
    m_lstOverlays.append(oOverlay);
    writeLastTiffs();
}

void COrvidDataManager::getTiffPaths(QStringList &lstPaths) const
{
    for (const STiffOverlay &o : m_lstOverlays)
        lstPaths << o.strPath;
}

void COrvidDataManager::unloadTiff(const QString &strPath)
{
    for (int n = 0; n < m_lstOverlays.size(); ++n) {
        if (m_lstOverlays.at(n).strPath != strPath)
            continue;
        // Only the first overlay with this path goes. If the same image is shown twice, the other
        // one stays and keeps the path in the file.
        const STiffOverlay oOverlay = m_lstOverlays.takeAt(n);
        COrvidViewer *poViewer = viewer();
        std::shared_ptr<MessageDispatcher> ptrDispatcher
            = m_fnDispatcher ? m_fnDispatcher() : (poViewer ? poViewer->getDispatcher() : nullptr);
        for (uint64_t nId :
             {oOverlay.nRasterId, oOverlay.nTerrainId, oOverlay.nOutlineId, oOverlay.nLabelId}) {
            // An id of 0 means the object was never made, for instance an outline the viewer has
            // not reported yet.
            if (nId == 0 || !ptrDispatcher)
                continue;
            Vantrel::Vorn::Orvid::DestroyObjectMessage oDestroy;
            oDestroy.Id = nId;
            ptrDispatcher->send(oDestroy);
        }
        break;
    }
    // The old list has to be read before the path is taken off the pending ones: the first read
    // fills m_lstPendingTiffs from the file and would bring the path back.
    readListedTiffs();
    m_lstPendingTiffs.removeAll(strPath);
    writeLastTiffs();
}

void COrvidDataManager::readListedTiffs()
{
    if (m_optListedTiffs)
        return;
    // Set before reading, so a missing or refused file counts as an empty list and is not tried
    // again. A path given to setLastTiffsPath() therefore has to come before the first use.
    m_optListedTiffs.emplace();
    // Read without waiting: a FIFO or device under the name is refused, not waited on.
    QByteArray baList;
    QString strWhy;
    if (!CRegularFile::read(lastTiffsPath(), CRegularFile::kMaxSettingsBytes, baList, &strWhy)) {
        if (QFileInfo::exists(lastTiffsPath()))
            LOG4CPLUS_WARN(managerLogger(), "lastTiffs.txt not read: " << strWhy.toStdString());
        return;
    }
    // trimmed() also takes off the '\r' of a file with Windows line ends, and the empty piece
    // after the last '\n' is skipped.
    for (const QByteArray &baLine : baList.split('\n')) {
        const QString strLine = QString::fromLocal8Bit(baLine).trimmed();
        if (!strLine.isEmpty() && !m_optListedTiffs->contains(strLine))
            *m_optListedTiffs << strLine;
    }
    m_lstPendingTiffs = *m_optListedTiffs;
}

QStringList COrvidDataManager::takeTiffsToRestore(int nWaitMs)
{
    readListedTiffs();
    QStringList lstShown;
    getTiffPaths(lstShown);
    // Even whether a file exists waits for its share: the GUI thread does not wait for that.
    const QStringList lstPending = m_lstPendingTiffs;
    // The lambda holds its own copy of the list, so it touches no member of the manager while it
    // runs. An empty optional means no answer in time, which differs from an answer that no file
    // exists.
    const std::optional<QStringList> optThere = CBoundedCall::run<QStringList>(
        [lstPending] {
            QStringList lstThere;
            for (const QString &strPath : lstPending)
                if (QFileInfo::exists(strPath))
                    lstThere << strPath;
            return lstThere;
        },
        nWaitMs);
    if (!optThere && !lstPending.isEmpty())
        qWarning().noquote() << "GeoTIFF images of the last run not loaded yet: their disks did "
                                "not answer within"
                             << nWaitMs / 1000.0 << "s";
    // An image the operator imported again before the restore is shown already: handing it out
    // would show it twice. A missing one waits for a later restore (a drive mounted late).
    QStringList lstFound;
    QStringList lstMissing;
    // With A, B and C pending, A and B on disk and B already shown, A is returned, C stays pending
    // and B leaves the pending list. From then on A and B are kept in the file only by being
    // shown, or by strExtra.
    for (const QString &strPath : lstPending) {
        if (!optThere || !optThere->contains(strPath))
            lstMissing << strPath;
        else if (!lstShown.contains(strPath))
            lstFound << strPath;
    }
    m_lstPendingTiffs = lstMissing;
    return lstFound;
}

// Written whole or not at all: a run that stops half-way keeps the previous list. The last
// run's entries keep their order.
bool COrvidDataManager::writeLastTiffs(const QString &strExtra)
{
    readListedTiffs();
    QStringList lstShown;
    getTiffPaths(lstShown);
    if (!strExtra.isEmpty())
        lstShown << strExtra;
    QStringList lstPaths;
    // With A, B and C listed, A still pending, B unloaded, C shown and D new, this keeps A and C,
    // and the append below gives A, C, C, D. removeDuplicates() keeps the first of each, so the
    // file reads A, C, D.
    for (const QString &strPath : qAsConst(*m_optListedTiffs))
        if (m_lstPendingTiffs.contains(strPath) || lstShown.contains(strPath))
            lstPaths << strPath;
    lstPaths << lstShown;
    lstPaths.removeDuplicates();
    QByteArray baList;
    for (const QString &strPath : qAsConst(lstPaths))
        baList += strPath.toLocal8Bit() + '\n';
    QString strWhy;
    if (CSafeSave::writeFile(lastTiffsPath(), baList, &strWhy))
        return true;
    LOG4CPLUS_WARN(managerLogger(), "lastTiffs.txt not written: " << strWhy.toStdString());
    return false;
}

// By the raster's own id: the viewer may reuse ids, so the terrain's need not follow it.
void COrvidDataManager::setTiffObjectIds(uint64_t nRasterId, uint64_t nOutlineId, uint64_t nLabelId)
{
    for (STiffOverlay &o : m_lstOverlays)
        if (o.nRasterId == nRasterId) {
            o.nOutlineId = nOutlineId;
            o.nLabelId = nLabelId;
            return;
        }
}

void COrvidDataManager::setSurveyPropertyRange(uint64_t nObjectId, float fMin, float fMax,
                                               const QString &strProperty)
{
    // A report for an id that no grid has, such as a terrain replaced in the meantime, is dropped
    // without a word.
    for (const GridEntry &o : m_vecGrids)
        if (o.second->getTerrainId() == nObjectId) {
            o.second->updatePropertyRange(fMin, fMax, strProperty);
            return;
        }
}

void COrvidDataManager::setSurveyCentre(uint64_t nObjectId, double dX, double dY)
{
    for (const GridEntry &o : m_vecGrids)
        if (o.second->getTerrainId() == nObjectId) {
            o.second->setCenter(dX, dY);
            return;
        }
}

bool COrvidDataManager::setProjectionCommand(const QString &strCommand)
{
    m_strProjectionCommand = strCommand;
    return false;
}

void COrvidDataManager::setPropertyRange(uint64_t nTerrainId, float fMin, float fMax,
                                         const std::string &strProperty)
{
    setSurveyPropertyRange(nTerrainId, fMin, fMax, QString::fromStdString(strProperty));
}

void COrvidDataManager::setSurveyCentre(int nGridId, double dX, double dY)
{
    setSurveyCentre(uint64_t(int64_t(nGridId)), dX, dY);
}

void COrvidDataManager::attachTiffOverlay(uint64_t nRasterId, uint64_t nOutlineId,
                                          uint64_t nLabelId)
{
    setTiffObjectIds(nRasterId, nOutlineId, nLabelId);
}
