/*
 * Keeps a survey plan in memory, changes it on request texts and direct calls, and mirrors it to
 * the viewer as line messages. Planning_request passes a text to handleRequest, which picks the
 * page by prefix and the action by verb, while arriving lines and polygons go through addObject.
 * The methods share the object map, the selection list and the active line id. An active id is a
 * key of the map for as long as it is set, and the methods that edit or delete objects keep away
 * from it. Without a dispatcher the plan still works, and setDispatcher draws what has gathered by
 * then.
 */
#include "OrvidViewer/PlanningLib.h"

#include "OrvidViewer/ViewerShared.h"

#include "OrvidClient/MessageDispatcher.h"
#include "OrvidClient/OrvidSchema.h"
#include "Platform/RegularFile.h"
#include "Platform/SafeSave.h"
#include "VDSXRuntime/NetworkLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace Vantrel::Vorn::Orvid;

// The job prefix stops before the underscores and the line prefix takes one with it. This is why
// the job verbs below appear as "__openjob__" but "___saveas__" and "___clearJob__", while the
// line verbs start with two underscores.
const char *const kJobPage = "PAGE_DESCRIPTOR=PLANNING_JOBS,ACTION=/planning";
const char *const kLinePagePrefix = "PAGE_DESCRIPTOR=PLANNING_LINES,ACTION=/planning_";
// saveJob writes this as the first line and openJob wants exactly the same text, so changing it
// makes existing job files unreadable.
const char *const kJobMagic = "VDSXPLAN 1";
const int kMaxPlanObjects = 999; // ids 1000 and above would run into the vertex ids

log4cplus::Logger libLogger()
{
    static const log4cplus::Logger s_oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CPlanningLib"));
    return s_oLogger;
}

// A plan the helm names may be asked for as often as it likes: the first of each refusal is
// a line, the others counted.
void refusedJob(const QString &strWhy, const QString &strPath)
{
    // Allocated once and not deleted, so it can still be used while other static objects are being
    // destroyed at exit.
    static CNetworkLog &s_oLog = *new CNetworkLog("CPlanningLib", 1);
    s_oLog.write(CNetworkLog::Warn, QStringLiteral("the plan jobs"), strWhy, strWhy + strPath);
}

// "x_row1=..&y_row1=..&" pairs of an edit request, in row order: north in x, east in y.
std::vector<double> editedTriples(const QString &strFields)
{
    // The map sorts by row number, so the fields may come in any order and row 10 follows row 9.
    // For example "x_row1=200&y_row1=50" ends up as the triple 50, 200, 0.
    std::map<int, std::pair<double, double>> mapRows; // row -> east, north
    for (const QString &strField : strFields.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const int nEq = strField.indexOf(QLatin1Char('='));
        if (nEq < 0)
            continue;
        const QString strKey = strField.left(nEq);
        const double dValue = strField.mid(nEq + 1).toDouble();
        bool bOk = false;
        if (strKey.startsWith(QLatin1String("x_row"))) {
            const int nRow = strKey.mid(5).toInt(&bOk);
            if (bOk)
                mapRows[nRow].second = dValue;
        } else if (strKey.startsWith(QLatin1String("y_row"))) {
            const int nRow = strKey.mid(5).toInt(&bOk);
            if (bOk)
                mapRows[nRow].first = dValue;
        }
    }
    std::vector<double> vecTriples;
    for (const auto &oRow : mapRows) {
        vecTriples.push_back(oRow.second.first);
        vecTriples.push_back(oRow.second.second);
        vecTriples.push_back(0.0);
    }
    return vecTriples;
}

// "$VALTY_NEW_LINE,e1,n1,e2,n2,..." in metres.
std::vector<double> arrivedTriples(const QString &strText)
{
    const QStringList lst = strText.split(QLatin1Char(','));
    std::vector<double> vecTriples;
    // Starts at 1 to step over the sentence name. "$VALTY_NEW_LINE,10,20,30,40" gives 10, 20, 0,
    // 30, 40, 0, and a last value without a partner is dropped.
    for (int n = 1; n + 1 < lst.size(); n += 2) {
        bool bEast = false;
        bool bNorth = false;
        const double dEast = lst.at(n).toDouble(&bEast);
        const double dNorth = lst.at(n + 1).toDouble(&bNorth);
        // The first pair that is not two numbers ends the reading, and the vertices before it are
        // kept.
        if (!bEast || !bNorth)
            break;
        vecTriples.insert(vecTriples.end(), {dEast, dNorth, 0.0});
    }
    return vecTriples;
}

} // namespace

CPlanningLib::CPlanningLib(QObject *poParent) : QObject(poParent)
{
    m_aoColors[0] = QColor(Qt::yellow);  // line
    m_aoColors[1] = QColor(Qt::red);     // selected
    m_aoColors[2] = QColor(Qt::green);   // active line
    m_aoColors[3] = QColor(Qt::magenta); // polygon
    for (int n = 4; n < 8; ++n)
        m_aoColors[n] = QColor(Qt::white);
}

CPlanningLib::~CPlanningLib() = default;

void CPlanningLib::openSockets(int) {}

void CPlanningLib::setDispatcher(std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> ptr)
{
    // Objects added or loaded before this call were not sent, because draw returns early without a
    // dispatcher. The loop catches up on them.
    m_ptrDispatcher = std::move(ptr);
    for (const auto &oEntry : m_mapObjects)
        draw(oEntry.second);
}

void CPlanningLib::Planning_request(const QString &strRequest)
{
    if (libLogger().isEnabledFor(log4cplus::DEBUG_LOG_LEVEL))
        LOG4CPLUS_DEBUG(libLogger(), "Planning_request " << strRequest.toStdString());
    handleRequest(strRequest);
}

// Takes a line-page or a job-page request; a text with neither prefix is ignored. Line-page verbs
// are compared up to the first comma, and job-page verbs only by how the action starts.
void CPlanningLib::handleRequest(const QString &strRequest)
{
    const QString strJobs = QString::fromLatin1(kJobPage);
    const QString strLines = QString::fromLatin1(kLinePagePrefix);
    if (strRequest.startsWith(strLines)) {
        const QString strAction = strRequest.mid(strLines.size());
        const QString strVerb = strAction.section(QLatin1Char(','), 0, 0);
        if (strVerb == QLatin1String("__activateLine__")) {
            // Only one line can be active, so the first selected line wins. Polygons and ids no
            // longer in the plan are passed over.
            for (int nId : m_vecSelected)
                if (m_mapObjects.count(nId) && !m_mapObjects.at(nId).bPolygon) {
                    activate(nId);
                    break;
                }
        } else if (strVerb == QLatin1String("__deactivateLine__")) {
            deactivate();
        } else if (strVerb == QLatin1String("__deleteSelection__")) {
            deleteSelection();
        } else if (strVerb == QLatin1String("__resetSelection__")) {
            resetSelections();
        } else if (strVerb == QLatin1String("__reverseLine__")) {
            for (int nId : m_vecSelected) {
                auto it = m_mapObjects.find(nId);
                if (it == m_mapObjects.end())
                    continue;
                std::vector<double> &vec = it->second.vecPoints;
                std::vector<double> vecReversed;
                // Walks backwards in steps of two so that each east stays in front of its north:
                // 1, 2, 3, 4 becomes 3, 4, 1, 2.
                for (size_t n = vec.size(); n >= 2; n -= 2)
                    vecReversed.insert(vecReversed.end(), {vec[n - 2], vec[n - 1]});
                vec = vecReversed;
                draw(it->second);
            }
            // The active line may be among the reversed ones, and its heading then turns round,
            // for example from 9000 to 27000.
            updateHeading();
        } else if (strVerb == QLatin1String("__editpoly__") && m_vecSelected.size() == 1) {
            // Reached only with exactly one object selected; with any other number the request
            // ends in the "not handled" log line. The rest after the verb is row fields,
            // optionally followed by ",RT:" and free text. It is cut at the first ",RT:", so
            // commas in the free text survive.
            const QString strRest = strAction.section(QLatin1Char(','), 1);
            const int nRt = strRest.indexOf(QLatin1String(",RT:"));
            const std::vector<double> vecTriples
                = editedTriples(nRt < 0 ? strRest : strRest.left(nRt));
            auto it = m_mapObjects.find(m_vecSelected.front());
            // Six values are two vertices, the least an object may have. The active line stays as
            // it is, as in addObject and moveVertex.
            if (it != m_mapObjects.end() && it->first != m_nActiveLineId
                && vecTriples.size() >= 6) {
                it->second.vecPoints.clear();
                for (size_t n = 0; n + 2 < vecTriples.size(); n += 3)
                    it->second.vecPoints.insert(it->second.vecPoints.end(),
                                                {vecTriples[n], vecTriples[n + 1]});
                // Without an ",RT:" part the object keeps the runtime text it had; an empty part
                // clears it.
                if (nRt >= 0)
                    it->second.strRuntimeParams = strRest.mid(nRt + 4);
                draw(it->second);
            }
        } else if (strVerb == QLatin1String("__moveVertex__")) {
            // "__moveVertex__,<viewer id>,<east>,<north>"
            const QStringList lst = strAction.split(QLatin1Char(','));
            // The verb counts as the first of the four fields. An id that is no number converts to
            // 0, which belongs to no object, so moveVertex refuses it.
            if (lst.size() == 4)
                moveVertex(lst.at(1).toULongLong(), lst.at(2).toDouble(), lst.at(3).toDouble());
        } else {
            LOG4CPLUS_DEBUG(libLogger(), "Request not handled: " << strAction.toStdString());
        }
        return;
    }
    if (strRequest.startsWith(strJobs)) {
        const QString strAction = strRequest.mid(strJobs.size());
        const QString strName = QStringLiteral(",JOBNAME=");
        const int nName = strAction.indexOf(strName);
        // The path is everything after ",JOBNAME=", so it may contain commas itself. Without that
        // mark it is empty, and saveJob returns false for it.
        const QString strPath = nName < 0 ? QString() : strAction.mid(nName + strName.size());
        if (strAction.startsWith(QLatin1String("__openjob__")))
            openJob(strPath);
        else if (strAction.startsWith(QLatin1String("___saveas__")))
            saveJob(strPath);
        else if (strAction.startsWith(QLatin1String("___clearJob__")))
            clearJob();
    }
}

void CPlanningLib::newLineArrived(const QString &strText)
{
    // Id 0 asks addObject for the next free id, so an arriving line adds to the plan and replaces
    // nothing. With fewer than two readable vertices nothing is added.
    addObject(arrivedTriples(strText), 0, false);
}

void CPlanningLib::newPolygonArrived(const QString &strText)
{
    addObject(arrivedTriples(strText), 0, true);
}

void CPlanningLib::exportPlan() {}

void CPlanningLib::resetSelections()
{
    // The list is emptied before the redraw because draw looks up isSelected for the colour; drawn
    // the other way round, the objects would keep the selected colour. The copy remembers which
    // ones to redraw.
    const std::vector<int> vecWas = m_vecSelected;
    m_vecSelected.clear();
    for (int nId : vecWas)
        if (m_mapObjects.count(nId))
            draw(m_mapObjects.at(nId));
}

void CPlanningLib::selectPlanObject(int nId)
{
    // A picked vertex selects its whole object, so m_vecSelected holds plan object ids only. A
    // negative id turns into a huge unsigned one, which resolves to 0 and is ignored.
    const int nObject = planObjectOf(uint64_t(nId));
    if (!m_mapObjects.count(nObject) || isSelected(nObject))
        return;
    m_vecSelected.push_back(nObject);
    draw(m_mapObjects.at(nObject));
}

// Compares with plan object ids; a vertex id has to go through planObjectOf first.
bool CPlanningLib::isSelected(int nId) const
{
    return std::find(m_vecSelected.begin(), m_vecSelected.end(), nId) != m_vecSelected.end();
}

// Counts lines only; selected polygons do not add to the number.
int CPlanningLib::getNumSelected(int) const
{
    return int(std::count_if(m_vecSelected.begin(), m_vecSelected.end(), [this](int nId) {
        return m_mapObjects.count(nId) && !m_mapObjects.at(nId).bPolygon;
    }));
}

// Undoes the id scheme described at the class. For example 7, 100007 and 200007 all give 7, and
// 403002 gives 3 because 3002 / 1000 is 3. The limits keep the result between 1 and 999, with 0
// for an id outside the scheme.
int CPlanningLib::planObjectOf(uint64_t nId)
{
    if (nId >= 1 && nId <= uint64_t(kMaxPlanObjects))
        return int(nId);
    for (uint64_t nBase : {100000ull, 200000ull, 500000ull})
        if (nId > nBase && nId <= nBase + kMaxPlanObjects)
            return int(nId - nBase);
    if (nId >= 401000) {
        const uint64_t nRest = nId - 400000;
        const uint64_t nObject = nRest / 1000;
        if (nObject >= 1 && nObject <= uint64_t(kMaxPlanObjects))
            return int(nObject);
    }
    return 0;
}

int CPlanningLib::isPlanObject(uint64_t nId) const
{
    const auto it = m_mapObjects.find(planObjectOf(nId));
    if (it == m_mapObjects.end())
        return -1;
    return it->second.bPolygon ? 5 : 0;
}

bool CPlanningLib::getPoints(int nId, std::vector<double> &vecPoints, QString &strName) const
{
    const auto it = m_mapObjects.find(planObjectOf(uint64_t(nId)));
    if (it == m_mapObjects.end())
        return false;
    // Hands out east, north pairs, while newVornLine and newVornPolygon take triples, so a caller
    // that passes points back must add the third value. When the object is not found both outputs
    // are left untouched.
    vecPoints = it->second.vecPoints;
    strName = it->second.strName;
    return true;
}

int CPlanningLib::newVornLine(const std::vector<double> &vecTriples, int nId)
{
    return addObject(vecTriples, nId, false);
}

int CPlanningLib::newVornPolygon(const std::vector<double> &vecTriples, int nId)
{
    return addObject(vecTriples, nId, true);
}

// Returns the lowest gap, so the id of a deleted object is given out again. 0 means that all 999
// are taken.
int CPlanningLib::nextFreeId() const
{
    for (int nId = 1; nId <= kMaxPlanObjects; ++nId)
        if (!m_mapObjects.count(nId))
            return nId;
    return 0;
}

// Creates an object or replaces the points of an existing one, and returns its id, or 0 if nothing
// was changed. Both the line and the polygon entry points end here.
int CPlanningLib::addObject(const std::vector<double> &vecTriples, int nId, bool bPolygon)
{
    if (vecTriples.size() < 6)
        return 0;
    // An id outside 1 to 999 is not refused but exchanged for the next free one, so callers must
    // use the returned id.
    if (nId <= 0 || nId > kMaxPlanObjects)
        nId = nextFreeId();
    if (nId == 0)
        return 0;
    if (nId == m_nActiveLineId) {
        LOG4CPLUS_WARN(libLogger(), "The active line is not edited");
        return 0;
    }
    // Creates the entry if the id is new. An existing one keeps its name and runtime text and only
    // gets a new kind and new points.
    SPlanObject &oObject = m_mapObjects[nId];
    oObject.nId = nId;
    oObject.bPolygon = bPolygon;
    if (oObject.strName.isEmpty())
        oObject.strName = QStringLiteral("%1%2")
                              .arg(bPolygon ? QStringLiteral("Polygon") : QStringLiteral("Line"))
                              .arg(nId, 3, 10, QLatin1Char('0'));
    oObject.vecPoints.clear();
    // Keeps east and north of each triple and drops the third value; an incomplete triple at the
    // end is left out.
    for (size_t n = 0; n + 2 < vecTriples.size(); n += 3)
        oObject.vecPoints.insert(oObject.vecPoints.end(), {vecTriples[n], vecTriples[n + 1]});
    draw(oObject);
    return nId;
}

bool CPlanningLib::moveVertex(uint64_t nVertexId, double dEast, double dNorth)
{
    const int nObject = planObjectOf(nVertexId);
    auto it = m_mapObjects.find(nObject);
    if (it == m_mapObjects.end() || nObject == m_nActiveLineId)
        return false;
    std::vector<double> &vec = it->second.vecPoints;
    const size_t nCount = vec.size() / 2;
    // Starts at nCount, which is no valid index, so a bare object id that matches no vertex form
    // is refused below. For 403002 the object is 3 and the index 403002 - 3000 - 400000 = 2, its
    // third vertex.
    size_t nIndex = nCount;
    if (nVertexId == uint64_t(nObject) + 100000)
        nIndex = 0;
    else if (nVertexId == uint64_t(nObject) + 200000)
        nIndex = nCount - 1;
    else if (nVertexId >= 1000ull * uint64_t(nObject) + 400000)
        nIndex = size_t(nVertexId - 1000ull * uint64_t(nObject) - 400000);
    if (nIndex >= nCount)
        return false;
    vec[2 * nIndex] = dEast;
    vec[2 * nIndex + 1] = dNorth;
    draw(it->second);
    return true;
}

void CPlanningLib::setColor(int nIndex, const QColor &oColor)
{
    if (nIndex < 0 || nIndex >= 8)
        return;
    m_aoColors[nIndex] = oColor;
    // Colours travel inside the line messages, so objects already shown need to be sent again to
    // change theirs.
    for (const auto &oEntry : m_mapObjects)
        draw(oEntry.second);
}

void CPlanningLib::undraw(int nId)
{
    if (!m_ptrDispatcher)
        return;
    DestroyObjectMessage oDestroy;
    oDestroy.Id = uint64_t(nId);
    m_ptrDispatcher->send(oDestroy);
}

void CPlanningLib::draw(const SPlanObject &oObject)
{
    if (!m_ptrDispatcher)
        return;
    // The object is created anew under the same id, so the earlier one is removed first. This
    // makes draw usable for new and changed objects alike.
    undraw(oObject.nId);
    CreateLineMessage oLine;
    oLine.Id = uint64_t(oObject.nId);
    oLine.Name = oObject.strName.toStdString();
    oLine.Layer = "Planning";
    const size_t nCount = oObject.vecPoints.size() / 2;
    for (size_t n = 0; n < nCount; ++n) {
        // Only the drawn copy is narrowed to float; the plan keeps the doubles, which saveJob
        // writes.
        oLine.LineData.Positions.insert(
            oLine.LineData.Positions.end(),
            {float(oObject.vecPoints[2 * n]), float(oObject.vecPoints[2 * n + 1]), 0.0f});
        oLine.LineData.Indices.push_back(int32_t(n));
    }
    // A polygon returns to its first vertex and the index list ends with -1: a triangle gives 0,
    // 1, 2, 0, -1, an open line of three vertices 0, 1, 2, -1.
    if (oObject.bPolygon && nCount > 0)
        oLine.LineData.Indices.push_back(0);
    oLine.LineData.Indices.push_back(-1);
    // Active beats selected, and selected beats the colour of the kind, so an active line that is
    // also selected shows as active.
    int nColour = oObject.bPolygon ? 3 : 0;
    if (oObject.nId == m_nActiveLineId)
        nColour = 2;
    else if (isSelected(oObject.nId))
        nColour = 1;
    oLine.MaterialData.Material.DiffuseColor = orvidviewer::toColor(m_aoColors[nColour]);
    m_ptrDispatcher->send(oLine);
}

// The id must be in the plan, since at() throws otherwise; handleRequest checks this before
// calling.
void CPlanningLib::activate(int nId)
{
    const int nWas = m_nActiveLineId;
    // Set before both redraws, so that the former line falls back to its ordinary colour and the
    // new one gets the active colour.
    m_nActiveLineId = nId;
    if (nWas > 0 && m_mapObjects.count(nWas))
        draw(m_mapObjects.at(nWas));
    draw(m_mapObjects.at(nId));
    // Comes before the signal, so a directly connected receiver already reads the new line's
    // heading.
    updateHeading();
    Q_EMIT sigNotifyGUI(QStringLiteral("ACTIVATE:%1").arg(nId));
}

void CPlanningLib::deactivate()
{
    const int nWas = m_nActiveLineId;
    m_nActiveLineId = -1;
    if (nWas > 0 && m_mapObjects.count(nWas))
        draw(m_mapObjects.at(nWas));
    // Sent even if no line was active, unlike in clearJob.
    Q_EMIT sigNotifyGUI(QStringLiteral("ACTIVATE:-1"));
}

void CPlanningLib::deleteSelection()
{
    for (int nId : m_vecSelected) {
        // The active line survives the deletion but leaves the selection with the others. It needs
        // no redraw, as its colour does not depend on being selected.
        if (nId == m_nActiveLineId || !m_mapObjects.count(nId))
            continue;
        m_mapObjects.erase(nId);
        undraw(nId);
    }
    m_vecSelected.clear();
}

// The heading runs straight from the first vertex to the last, whatever lies between. Without an
// active line, or with fewer than two vertices, the previous value stays.
void CPlanningLib::updateHeading()
{
    const auto it = m_mapObjects.find(m_nActiveLineId);
    if (it == m_mapObjects.end() || it->second.vecPoints.size() < 4)
        return;
    const std::vector<double> &vec = it->second.vecPoints;
    const double dEast = vec[vec.size() - 2] - vec[0];
    const double dNorth = vec[vec.size() - 1] - vec[1];
    // East comes first in atan2, which gives the angle clockwise from north. From (0, 0) to (-100,
    // 0) it is -90, which becomes 270 and is stored as 27000.
    double dDegrees = std::atan2(dEast, dNorth) * 180.0 / M_PI;
    if (dDegrees < 0.0)
        dDegrees += 360.0;
    // Rounding can reach a full circle: 359.996 degrees becomes 36000, and the remainder turns it
    // into 0.
    m_nActiveLineHeading = int(std::lround(dDegrees * 100.0)) % 36000;
}

bool CPlanningLib::saveJob(const QString &strPath) const
{
    if (strPath.isEmpty())
        return false;
    QString strText = QString::fromLatin1(kJobMagic) + QLatin1Char('\n');
    for (const auto &oEntry : m_mapObjects) {
        const SPlanObject &oObject = oEntry.second;
        strText += QStringLiteral("%1 %2 %3\n")
                       .arg(oObject.bPolygon ? QStringLiteral("POLYGON") : QStringLiteral("LINE"))
                       .arg(oObject.nId)
                       .arg(oObject.strName);
        // Three decimals keep millimetres; finer digits are lost on saving.
        for (size_t n = 0; n + 1 < oObject.vecPoints.size(); n += 2)
            strText += QStringLiteral("%1 %2\n")
                           .arg(oObject.vecPoints[n], 0, 'f', 3)
                           .arg(oObject.vecPoints[n + 1], 0, 'f', 3);
        // simplified() turns line breaks into spaces. The text must stay on one line, because
        // openJob reads it as a single "RT " line.
        if (!oObject.strRuntimeParams.isEmpty())
            strText += QStringLiteral("RT ") + oObject.strRuntimeParams.simplified()
                       + QLatin1Char('\n');
        strText += QStringLiteral("END\n");
    }
    QDir().mkpath(QFileInfo(strPath).absolutePath());
    QString strError;
    if (!CSafeSave::writeFile(strPath, strText.toUtf8(), &strError)) {
        LOG4CPLUS_WARN(libLogger(), "Job not saved: " << strPath.toStdString() << ": "
                                                      << strError.toStdString());
        return false;
    }
    return true;
}

bool CPlanningLib::openJob(const QString &strPath)
{
    QFile oFile(strPath);
    if (!CRegularFile::open(oFile, CRegularFile::kMaxLayoutBytes, nullptr,
                            QIODevice::ReadOnly | QIODevice::Text)) {
        refusedJob(QStringLiteral("Job not opened: "), strPath);
        return false;
    }
    QTextStream oStream(&oFile);
    oStream.setCodec("UTF-8");
    if (oStream.readLine() != QLatin1String(kJobMagic)) {
        refusedJob(QStringLiteral("Not a job file: "), strPath);
        return false;
    }
    // Everything is read into a separate map first, so a file refused above leaves the current
    // plan and its active line alone.
    std::map<int, SPlanObject> mapRead;
    SPlanObject oObject;
    bool bIn = false;
    while (!oStream.atEnd()) {
        const QString strLine = oStream.readLine();
        if (!bIn) {
            const QString strKind = strLine.section(QLatin1Char(' '), 0, 0);
            bool bOk = false;
            oObject = SPlanObject();
            oObject.nId = strLine.section(QLatin1Char(' '), 1, 1).toInt(&bOk);
            // The name is all that follows the second space, so it may contain spaces.
            oObject.strName = strLine.section(QLatin1Char(' '), 2);
            oObject.bPolygon = strKind == QLatin1String("POLYGON");
            // After a header that is not accepted, such as one with id 1000, bIn stays false. Its
            // vertex lines and its "END" are then tried as headers, fail too, and so the whole
            // object is skipped.
            bIn = bOk && (oObject.bPolygon || strKind == QLatin1String("LINE")) && oObject.nId > 0
                  && oObject.nId <= kMaxPlanObjects;
            continue;
        }
        if (strLine == QLatin1String("END")) {
            // Only "END" stores an object, so one cut off at the end of the file is dropped, as is
            // one with fewer than two vertices. If an id occurs twice, the later object wins.
            if (oObject.vecPoints.size() >= 4)
                mapRead[oObject.nId] = oObject;
            bIn = false;
        } else if (strLine.startsWith(QLatin1String("RT "))) {
            oObject.strRuntimeParams = strLine.mid(3);
        } else {
            bool bEast = false;
            bool bNorth = false;
            const double dEast = strLine.section(QLatin1Char(' '), 0, 0).toDouble(&bEast);
            const double dNorth = strLine.section(QLatin1Char(' '), 1, 1).toDouble(&bNorth);
            // A line inside an object that does not start with two numbers is skipped, and reading
            // goes on.
            if (bEast && bNorth)
                oObject.vecPoints.insert(oObject.vecPoints.end(), {dEast, dNorth});
        }
    }
    // Must run before the new map is put in place: it removes the old objects from the viewer by
    // their ids and reports the end of an active line.
    clearJob();
    m_mapObjects = mapRead;
    for (const auto &oEntry : m_mapObjects)
        draw(oEntry.second);
    return true;
}

void CPlanningLib::clearJob()
{
    if (m_nActiveLineId > 0) {
        // Reset before the signal, so a receiver that looks at the id sees no active line. The
        // objects themselves are still in the plan at that moment.
        m_nActiveLineId = -1;
        Q_EMIT sigNotifyGUI(QStringLiteral("ACTIVATE:-1"));
    }
    // The ids to remove come from the map, so it can be cleared only after this loop.
    for (const auto &oEntry : m_mapObjects)
        undraw(oEntry.first);
    m_mapObjects.clear();
    m_vecSelected.clear();
}
