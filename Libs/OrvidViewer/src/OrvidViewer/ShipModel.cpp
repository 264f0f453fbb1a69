/*
 * Turns vessel fixes and sounder points into viewer messages for a scene of at most five vessels
 * and their depth tails. A fix enters through updatePosition, which finds or fills a slot, builds
 * its cube and symbol, and moves, turns and shows them. Raw datagrams feed the motion estimator,
 * whose result shapes the course line at the next fix. Tails run separately: pushDepthTail makes
 * or extends a point buffer per sounder name, and the setters resend one shared settings record.
 * Vessel state belongs to m_oMutex and tail state to m_oTailMutex; methods ending in Locked expect
 * the caller to hold the matching one.
 */
#include "OrvidViewer/ShipModel.h"

#include "OrvidViewer/ColorMap.h"
#include "OrvidViewer/HeadingEstimator.h"
#include "OrvidViewer/ObjectIds.h"
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidViewer.h"

#include "OrvidClient/ColorBuilders.h"
#include "OrvidClient/MessageDispatcher.h"
#include "VTUtils/GetToken.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

namespace {

using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
namespace QtClient = Vorn::Orvid::QtClient;

// Base ids of the parts of one vessel. slotId shifts them by 1000 per slot, so the bases must stay
// less than 1000 apart or two slots would share an id.
constexpr uint64_t kSymbol = 40000;
constexpr uint64_t kCube = 40001;
constexpr uint64_t kCourse = 40002;
constexpr uint64_t kSpear = 40003;
constexpr uint8_t kEtx = 0x03;
// Pi / 180 rounded to single precision, though held in a double.
constexpr double kDegToRad = 0.01745329238474369;

// The id follows from slot and part alone, so messages can address an object without a lookup:
// slot 2's cube is 2 * 1000 + 40001 = 42001.
uint64_t slotId(int nSlot, uint64_t nBase) { return uint64_t(nSlot) * 1000u + nBase; }

log4cplus::Logger shipLogger()
{
    // A function-local static, so the logger is fetched at the first log call and not during
    // static initialisation.
    static const log4cplus::Logger s_oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CShipModel"));
    return s_oLogger;
}

PositionData position(double dX, double dY, double dZ)
{
    PositionData o;
    o.X = dX;
    o.Y = dY;
    o.Z = dZ;
    return o;
}

RotationData rotation(float fX, float fY, float fZ, float fW)
{
    RotationData o;
    o.X = fX;
    o.Y = fY;
    o.Z = fZ;
    o.W = fW;
    return o;
}

// A turn about the vertical axis by minus the given angle in radians.
RotationData turn(double dAngle)
{
    // The minus sign turns a clockwise heading into the counter-clockwise sense of a quaternion
    // about z. A heading of 90 degrees gives Z = -0.7071 and W = 0.7071, which takes the bow from
    // +Y (north) to +X (east).
    return rotation(0.0f, 0.0f, float(-std::sin(dAngle / 2.0)), float(std::cos(dAngle / 2.0)));
}

Color opaqueFromBytes(const QColor &oColour)
{
    return QtClient::makeColorFromBytes(oColour.red(), oColour.green(), oColour.blue(), 255);
}

// An empty optWidth leaves the width field unset, as for the marker's mesh, which has no line to
// widen.
MaterialData material(const Color &oColour, std::optional<float> optWidth)
{
    MaterialData o;
    o.Material.DiffuseColor = oColour;
    o.Material.LineWidth = optWidth;
    return o;
}

// Joins the points in the order given, three floats to a point, and ends the strip with index -1.
// Six floats make two points and the indices 0, 1, -1.
LineData line(std::vector<float> vecPositions)
{
    LineData o;
    std::vector<int32_t> vecIndices;
    // The points are counted here because vecPositions is moved from further down.
    for (size_t i = 0; i < vecPositions.size() / 3; ++i)
        vecIndices.push_back(int32_t(i));
    vecIndices.push_back(-1);
    o.Positions = std::move(vecPositions);
    o.Indices = std::move(vecIndices);
    return o;
}

// The tip lies on the origin and the base fLength behind it, so the vessel's position is the
// marker's tip and a rotation swings the marker about that tip.
MeshData triangle(float fHalfWidth, float fLength)
{
    MeshData o;
    o.Positions = {0.0f, 0.0f, 0.0f, -fHalfWidth, -fLength, 0.0f, fHalfWidth, -fLength, 0.0f};
    o.Indices = {0, 1, 2, -1};
    return o;
}

// Gives the comma-separated text the trail property takes, with a fixed opacity of 0.8: cyan
// becomes "0,1,1,0.8".
QString trailColour(const QColor &oColour)
{
    return QStringLiteral("%1,%2,%3,0.8")
        .arg(double(float(oColour.redF())), 0, 'g', 6)
        .arg(double(float(oColour.greenF())), 0, 'g', 6)
        .arg(double(float(oColour.blueF())), 0, 'g', 6);
}

// The quaternion product a * b, which applies b first and then a. The order of the arguments
// matters, as rotations about different axes do not commute.
RotationData hamilton(const RotationData &a, const RotationData &b)
{
    return rotation(a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y,
                    a.W * b.Y - a.X * b.Z + a.Y * b.W + a.Z * b.X,
                    a.W * b.Z + a.X * b.Y - a.Y * b.X + a.Z * b.W,
                    a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z);
}

// The port half of the hull, from the bow down to the stern; the starboard half mirrors it.
constexpr float kHullPort[21][2]
    = {{0.0f, 0.0f},    {-0.1f, -0.07f},  {-0.2f, -0.16f}, {-0.3f, -0.25f}, {-0.4f, -0.36f},
       {-0.51f, -0.5f}, {-0.6f, -0.63f},  {-0.69f, -0.8f}, {-0.73f, -0.9f}, {-0.8f, -1.1f},
       {-0.84f, -1.2f}, {-0.87f, -1.4f},  {-0.89f, -1.5f}, {-0.9f, -1.6f},  {-0.91f, -1.8f},
       {-0.93f, -2.2f}, {-0.935f, -2.5f}, {-0.94f, -3.0f}, {-0.94f, -4.0f}, {-0.935f, -4.6f},
       {-0.93f, -5.1f}};

// Stretches the unit hull to the vessel's four distances, measured from its reference point at the
// origin. The bow ends at y = fFore and the stern at y = -fAft, with the sides at -fPort and
// +fStarboard.
std::vector<float> hullOutline(const CShipModel::SBoatView &oBoat)
{
    std::vector<std::pair<float, float>> vecTemplate;
    for (const auto &a : kHullPort)
        vecTemplate.emplace_back(a[0], a[1]);
    // Walking back from stern to bow with x negated gives the starboard side and ends on the bow
    // point again, so the 42 points form a closed outline.
    for (int i = 20; i >= 0; --i)
        vecTemplate.emplace_back(-kHullPort[i][0], kHullPort[i][1]);
    // The extremes may start from 0 because the template's bow is at (0, 0).
    float fMinX = 0, fMaxX = 0, fMinY = 0, fMaxY = 0;
    for (const auto &o : vecTemplate) {
        fMinX = std::min(fMinX, o.first);
        fMaxX = std::max(fMaxX, o.first);
        fMinY = std::min(fMinY, o.second);
        fMaxY = std::max(fMaxY, o.second);
    }
    // The template is 1.88 wide and 5.1 long. Distances of 1.5 to each side, 5 fore and 3.5 aft
    // give scales of 3 / 1.88 = 1.596 and 8.5 / 5.1 = 1.667; the stern then lies at -5.1 * 1.667 +
    // 5 = -3.5.
    const float fSx = (oBoat.fPort + oBoat.fStarboard) / (fMaxX - fMinX);
    const float fSy = (oBoat.fFore + oBoat.fAft) / (fMaxY - fMinY);
    // Shifts the hull sideways when the reference point is off the centre line. With 1 m to port
    // and 2 m to starboard the shift is 0.5, so x runs from -1 to 2.
    const float fOx = (oBoat.fStarboard - oBoat.fPort) * 0.5f;
    std::vector<float> vec;
    for (const auto &o : vecTemplate) {
        vec.push_back(fSx * o.first + fOx);
        vec.push_back(fSy * o.second + oBoat.fFore);
        vec.push_back(0.0f);
    }
    return vec;
}

// The default survey source. It answers 0, which the tail code takes as no active survey, while
// the viewer or its data manager does not exist.
uint64_t viewerActiveSurvey()
{
    COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    COrvidDataManager *poManager = poViewer ? poViewer->getDataManager() : nullptr;
    return poManager ? poManager->getActiveSurveyObjectId() : 0;
}

} // namespace

CShipModel::CShipModel(std::shared_ptr<QtClient::MessageDispatcher> ptrDispatcher)
    : m_ptrDispatcher(std::move(ptrDispatcher)),
      m_ptrEstimator(std::make_unique<CHeadingEstimator>()),
      m_fnBoatView(&CShipModel::readBoatView), m_fnActiveSurvey(&viewerActiveSurvey)
{}

CShipModel::~CShipModel() = default;

void CShipModel::reconnect(std::shared_ptr<QtClient::MessageDispatcher> ptrDispatcher)
{
    // The one place besides restartInNewProjection that needs both mutexes. scoped_lock takes them
    // without risk of deadlock, whatever order another thread uses.
    std::scoped_lock oLocks(m_oMutex, m_oTailMutex);
    m_ptrDispatcher = std::move(ptrDispatcher);
    for (int nSlot = 0; nSlot < kSlots; ++nSlot) {
        m_abCreated[nSlot] = false;
        m_abBuilt[nSlot] = false;
        m_abBuiltAsMarker[nSlot] = false;
        m_abPlaced[nSlot] = false;
    }
    m_nCogId = 0;
    m_bCameraSet = false;
    m_bCubeHidden = false;
    // A new viewer never had the old one's tails.
    dropTailsLocked(false);
}

template <class T>
void CShipModel::send(const T &oMessage)
{
    // Without a dispatcher the message is dropped silently, while the callers still update their
    // own state as if it had gone out.
    if (m_ptrDispatcher)
        m_ptrDispatcher->send(oMessage);
}

// The caller holds m_oTailMutex. Clearing the seen names together with the ids matters: a name
// left behind would make pushDepthTail append to a buffer that is gone.
void CShipModel::dropTailsLocked(bool bInViewer)
{
    for (const uint64_t nId : qAsConst(m_mapTails)) {
        if (bInViewer) {
            DestroyObjectMessage oDestroy;
            oDestroy.Id = nId;
            send(oDestroy);
        }
        // An id the allocator refuses must not stop the loop, or the remaining tails would keep
        // their ids and the two lists would not be cleared.
        try {
            objectIdAllocator().release(nId);
        } catch (const std::invalid_argument &) {}
    }
    m_mapTails.clear();
    m_lstSeenTails.clear();
}

// What the viewer drew in the projection before lies elsewhere in the new one: a trail that
// kept it would draw a line from there to the vessel across the map, and the camera set there
// would leave the vessel out of view. Each slot is hidden until its next fix, which begins
// its trail anew and, for the first, places the camera; each tail goes with its buffer and
// its next points make it anew.
void CShipModel::restartInNewProjection()
{
    std::scoped_lock oLocks(m_oMutex, m_oTailMutex);
    for (int nSlot = 0; nSlot < kSlots; ++nSlot) {
        if (!m_abPlaced[nSlot])
            continue;
        // Cleared before the hide calls below, because hideUnplacedLocked does nothing for a slot
        // that still counts as placed.
        m_abPlaced[nSlot] = false;
        // Sent with no positions, so that nothing of the old projection stays in the trail.
        UpdatePositionHistoryMessage oTrail;
        oTrail.Id = slotId(nSlot, kCube);
        send(oTrail);
        hideUnplacedLocked(nSlot, kSymbol);
        hideUnplacedLocked(nSlot, kCube);
    }
    m_bCameraSet = false;
    dropTailsLocked(true);
}

// The source is called with m_oMutex held, each time a vessel is created, so it must not call back
// into this object's vessel methods: the mutex is not recursive. An empty function keeps the
// figures already in m_oBoat.
void CShipModel::setBoatViewSource(std::function<SBoatView()> fnSource)
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_fnBoatView = std::move(fnSource);
}

// The source runs under m_oTailMutex, so it must not call the tail methods, which would wait for a
// lock their own thread holds. An empty function counts as no active survey.
void CShipModel::setActiveSurveySource(std::function<uint64_t()> fnSource)
{
    std::lock_guard<std::timed_mutex> oLock(m_oTailMutex);
    m_fnActiveSurvey = std::move(fnSource);
}

CShipModel::SBoatView CShipModel::readBoatView()
{
    SBoatView o;
    o.fFore = float(g_oGetToken.getTokValueInt("RERUDAZ_BOATVIEW_FORE_DIST")) / 100.0f;
    o.fAft = float(g_oGetToken.getTokValueInt("RERUDAZ_BOATVIEW_AFT_DIST")) / 100.0f;
    o.fPort = float(g_oGetToken.getTokValueInt("RERUDAZ_BOATVIEW_PORT_DIST")) / 100.0f;
    o.fStarboard = float(g_oGetToken.getTokValueInt("RERUDAZ_BOATVIEW_STBD_DIST")) / 100.0f;
    o.fSpear = float(g_oGetToken.getTokValueInt("RERUDAZ_BOATVIEW_SPEAR_LEN")) / 100.0f;
    o.fMarkerBody = float(g_oGetToken.getTokValueDouble("RERUDAZ_MARKER_BODY_LEN"));
    o.fMarkerSpear = float(g_oGetToken.getTokValueDouble("RERUDAZ_MARKER_SPEAR_LEN"));
    o.strModelFile = QString::fromStdString(g_oGetToken.getTokValueStr("RERUDAZ_SHIP_FBX"));
    return o;
}

// ---- Vessels ----

int CShipModel::slotOfLocked(const QString &strShipId)
{
    const int nIndex = m_lstVesselIds.indexOf(strShipId);
    if (nIndex >= 0)
        return nIndex;
    if (m_lstVesselIds.size() >= kSlots) {
        // Only five slots exist: further sources are not shown.
        if (!m_setRefusedIds.contains(strShipId)) {
            m_setRefusedIds.insert(strShipId);
            LOG4CPLUS_WARN(shipLogger(), "CShipModel::updatePosition - WARNING : no vessel slot "
                                         "left for "
                                             << strShipId.toStdString());
        }
        return -1;
    }
    m_lstVesselIds.append(strShipId);
    const int nSlot = m_lstVesselIds.size() - 1;
    return nSlot;
}

// Runs in a fixed order: find the slot, build it if its source is new, move the symbol and cube,
// show them on the first fix, then turn the symbol and update the course line. The camera is
// placed last, and only once.
void CShipModel::updatePosition(int nX, int nY, int nHeading, const QString &strShipId)
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    int nSlot = 0;
    if (strShipId == QLatin1String("#INIT#")) {
        // The start-up placement, where latitude and longitude 0 fall on the map, is no fix:
        // the own vessel is made there, hidden and without a trail, until its first fix.
        initVesselLocked(0, nX, nY);
        m_bOwnShipInitialised = true;
        return;
    } else {
        // Asked before slotOfLocked, which appends an unknown id and would make every source look
        // known.
        const bool bNew = !m_lstVesselIds.contains(strShipId);
        nSlot = slotOfLocked(strShipId);
        if (nSlot < 0)
            return;
        if (bNew)
            initVesselLocked(nSlot, nX, nY);
    }
    // Until the "#INIT#" call has come, a new source gets its slot and its hidden objects, but its
    // fixes move nothing and are not remembered.
    if (!m_bOwnShipInitialised)
        return;

    // Centimetres to metres: 12345 becomes 123.45. Dividing by 100.0 keeps the centimetres that an
    // integer division would cut off.
    const PositionData oAt = position(nX / 100.0, nY / 100.0, 0.0);
    PositionUpdateMessage oMove;
    oMove.ObjectIds = {slotId(nSlot, kSymbol)};
    oMove.Positions = {oAt};
    send(oMove);
    oMove.ObjectIds = {slotId(nSlot, kCube)};
    send(oMove);
    // Comes after the two moves, so that the vessel is already at its fix when it is made visible.
    if (!m_abPlaced[nSlot])
        showPlacedLocked(nSlot, oAt);

    if (!m_bShowTrack && !strShipId.contains(QLatin1String("#INIT#")) && !m_bCubeHidden) {
        UpdateVisibilityMessage oHide;
        oHide.Id = slotId(nSlot, kCube);
        oHide.Visible = false;
        send(oHide);
        m_bCubeHidden = true;
    }
    // An easting of exactly 0 does not count as a known position. The flag keeps the viewer lookup
    // from being repeated with each fix.
    if (!m_bPositionSeen && nX != 0) {
        if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
            poViewer->m_bVesselPositionKnown = true;
        m_bPositionSeen = true;
    }

    RotationUpdateMessage oTurn;
    oTurn.ObjectIds = {slotId(nSlot, kSymbol)};
    // 1/100 degree to radians: 9000 becomes 90 degrees, or about 1.5708.
    oTurn.Rotations = {turn(nHeading / 100.0 * kDegToRad)};
    send(oTurn);

    if (m_nCogId != 0)
        sendCourseLocked(nSlot);

    // The first fix puts the camera 100 m straight above the vessel, looking down at it. Later
    // fixes leave the view alone until reconnect or restartInNewProjection clears the flag.
    if (!m_bCameraSet) {
        SetCameraDataMessage oCamera;
        oCamera.ViewerId = 0;
        oCamera.Confirmation = 1;
        oCamera.CameraData.TargetPosition = oAt;
        oCamera.CameraData.CameraPosition = position(nX / 100.0, nY / 100.0, 100.0);
        send(oCamera);
        m_bCameraSet = true;
    }
    m_nLastX = nX;
    m_nLastY = nY;
    m_nLastHeading = nHeading;
    // Only an id of exactly two parts is filed by name: "alpha:1" is stored under "alpha", while
    // "alpha" or "alpha:1:2" is not stored at all.
    const QStringList lstParts = strShipId.split(QLatin1Char(':'));
    if (lstParts.size() == 2) {
        m_mapXByName[lstParts.front()] = nX;
        m_mapYByName[lstParts.front()] = nY;
    }
}

// A slot's first fix: its trail begins there, whatever place the viewer had for the cube
// before, and the vessel shows.
void CShipModel::showPlacedLocked(int nSlot, const PositionData &oAt)
{
    m_abPlaced[nSlot] = true;
    UpdatePositionHistoryMessage oTrail;
    oTrail.Id = slotId(nSlot, kCube);
    oTrail.Positions = {oAt};
    send(oTrail);
    UpdateVisibilityMessage oShow;
    oShow.Id = slotId(nSlot, kSymbol);
    oShow.Visible = true;
    send(oShow);
    // With the track switched off the cube stays hidden, and the trail it carries with it; the
    // symbol shows in either case.
    if (m_bShowTrack) {
        oShow.Id = slotId(nSlot, kCube);
        send(oShow);
    }
}

// Called right after an object is created, so that a vessel without a fix does not appear at a
// placeholder position. For a placed slot it does nothing, which keeps a vessel visible when its
// symbol is built again.
void CShipModel::hideUnplacedLocked(int nSlot, uint64_t nPart)
{
    if (m_abPlaced[nSlot])
        return;
    UpdateVisibilityMessage oHide;
    oHide.Id = slotId(nSlot, nPart);
    oHide.Visible = false;
    send(oHide);
}

// Lays the line along +Y with the estimated length, then turns it by the estimated course. The
// sign is negative for the same reason as in turn(): courses run clockwise.
void CShipModel::sendCourseLocked(int nSlot)
{
    float fCourse = 0, fSpeed = 0, fLength = 0;
    m_ptrEstimator->getMotion(fCourse, fSpeed, fLength);
    UpdateLineMessage oLine;
    oLine.Id = slotId(nSlot, kCourse);
    oLine.LineData = line({0.0f, 0.0f, 0.0f, 0.0f, fLength, 0.0f});
    send(oLine);
    RotationUpdateMessage oTurn;
    oTurn.ObjectIds = {slotId(nSlot, kCourse)};
    const float fAngle = fCourse * 0.017453292f;
    oTurn.Rotations = {rotation(0.0f, 0.0f, -std::sin(fAngle / 2.0f), std::cos(fAngle / 2.0f))};
    send(oTurn);
}

// Creates a slot's cube, symbol and trail settings, and leaves a slot that is already created as
// it is. Colour and boat figures are shared by all slots and are set afresh here, before the
// symbol that uses them is built.
void CShipModel::initVesselLocked(int nSlot, int nX, int nY)
{
    if (m_abCreated[nSlot])
        return;
    m_abCreated[nSlot] = true;
    m_bInitialised = true;
    m_oVesselColour = QColor(Qt::cyan);
    if (m_fnBoatView)
        m_oBoat = m_fnBoatView();

    // Must be set before rebuildLocked runs, as that makes symbols only for slots whose cube id is
    // not 0.
    m_anCubeIds[nSlot] = slotId(nSlot, kCube);
    CreateCubeMessage oCube;
    oCube.Id = m_anCubeIds[nSlot];
    oCube.PositionData = position(nX / 100.0, nY / 100.0, 0.0);
    oCube.Size = 0.1f;
    oCube.Layer = "Vessel";
    send(oCube);
    hideUnplacedLocked(nSlot, kCube);
    LOG4CPLUS_DEBUG(shipLogger(), "Created ship mesh id " << oCube.Id);

    // A vessel starts as a marker; a later rebuild() changes it to the hull or the model.
    rebuildLocked(nSlot, true, nX, nY);

    // An empty history first, so that the trail holds nothing from the cube's start position.
    UpdatePositionHistoryMessage oTrail;
    oTrail.Id = m_anCubeIds[nSlot];
    send(oTrail);

    UpdatePropertiesMessage oProperties;
    oProperties.Id = m_anCubeIds[nSlot];
    oProperties.Properties
        = {{"PositionHistoryLimit", "1000"},
           {"PositionHistoryDisplayWidth", "2.0"},
           {"PositionHistoryFilterPoints", "true"},
           {"PositionHistoryPointSize", "1.5"},
           {"PositionHistoryPointFilterDistance", "50.0"},
           {"PositionHistoryPointDisplayLimit", "10"},
           {"PositionHistoryColor", trailColour(QColor(Qt::lightGray)).toStdString()}};
    send(oProperties);
}

void CShipModel::rebuild(int nSlot, bool bMarkerMode, int nX, int nY)
{
    if (nSlot < 0 || nSlot >= kSlots)
        return;
    std::lock_guard<std::mutex> oLock(m_oMutex);
    rebuildLocked(nSlot, bMarkerMode, nX, nY);
}

// Does nothing when the slot already stands in the wanted form. Otherwise the symbols of all slots
// with a cube are made anew, not just nSlot's, so that the vessels on the map share one form.
void CShipModel::rebuildLocked(int nSlot, bool bMarkerMode, int nX, int nY)
{
    if (m_abBuilt[nSlot] && m_abBuiltAsMarker[nSlot] == bMarkerMode)
        return;
    // A marker and a hull outline have a spear object, a ship model has none. This is worked out
    // before the loop because createBoatLocked sets m_bModelInUse afresh.
    const bool bSpearGoes = m_abBuiltAsMarker[nSlot] || !m_bModelInUse;
    for (int i = 0; i < kSlots; ++i) {
        if (m_abBuilt[i]) {
            DestroyObjectMessage oDestroy;
            oDestroy.Id = slotId(i, kSymbol);
            send(oDestroy);
            if (bSpearGoes) {
                oDestroy.Id = slotId(i, kSpear);
                send(oDestroy);
            }
        }
        if (m_anCubeIds[i] != 0) {
            if (bMarkerMode)
                createMarkerLocked(i);
            else
                createBoatLocked(i, nX, nY);
        }
    }
    m_abBuilt[nSlot] = true;
    m_abBuiltAsMarker[nSlot] = bMarkerMode;
}

void CShipModel::createMarkerLocked(int nSlot)
{
    // Remembered for setShipColor, which picks the line width by it.
    m_bMarkerMode = true;
    CreateMeshMessage oMarker;
    oMarker.Id = slotId(nSlot, kSymbol);
    oMarker.MaterialData = material(opaqueFromBytes(m_oVesselColour), std::nullopt);
    oMarker.MeshData = markerMesh();
    send(oMarker);
    hideUnplacedLocked(nSlot, kSymbol);
    LOG4CPLUS_DEBUG(shipLogger(), "Create posmarker id " << oMarker.Id);

    CreateLineMessage oSpear;
    oSpear.Id = slotId(nSlot, kSpear);
    // As a child of the symbol the spear needs no messages of its own to follow the vessel:
    // updatePosition moves, turns and shows only the symbol.
    oSpear.ParentId = slotId(nSlot, kSymbol);
    oSpear.MaterialData = material(opaqueFromBytes(m_oVesselColour), 2.0f);
    oSpear.LineData = markerSpear();
    send(oSpear);
    LOG4CPLUS_DEBUG(shipLogger(), "Create Spear id " << oSpear.Id);
}

// Uses the ship model when its file is found, and otherwise draws the scaled outline with a spear.
// nX and nY, in centimetres, serve only the model's start position.
void CShipModel::createBoatLocked(int nSlot, int nX, int nY)
{
    m_bMarkerMode = false;
    const std::string strResources = getOrvidResourcesDir();
    const QString strFolder = QDir(QString::fromStdString(strResources)).absolutePath();
    // An empty name is ruled out first, since the path would then be the resource folder itself,
    // which exists.
    m_bModelInUse = !m_oBoat.strModelFile.isEmpty()
                    && QFileInfo::exists(strFolder + QLatin1Char('/') + m_oBoat.strModelFile);
    if (m_bModelInUse) {
        CreateModelMessage oModel;
        oModel.Id = slotId(nSlot, kSymbol);
        oModel.PositionData = position(nX / 100.0, nY / 100.0, 0.0);
        oModel.Layer = "Vessel";
        oModel.ModelData.Path = strResources + m_oBoat.strModelFile.toStdString();
        // The x-axis turn is the right-hand factor and so acts first; the z-axis turn follows it.
        oModel.ModelData.UnitRotation = hamilton(makeRotationFromAxisAngle(0, 0, 1, -1.570795f),
                                                 makeRotationFromAxisAngle(1, 0, 0, 1.570795f));
        send(oModel);
        hideUnplacedLocked(nSlot, kSymbol);
        if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
            poViewer->addObject(oModel.Id, COrvidViewer::SObjectEntry{0, QString(), false});
        return;
    }
    CreateLineMessage oBoat;
    oBoat.Id = slotId(nSlot, kSymbol);
    LOG4CPLUS_DEBUG(shipLogger(), "Create boatid " << oBoat.Id);
    oBoat.Layer = "Vessel";
    oBoat.MaterialData = material(opaqueFromBytes(m_oVesselColour), 3.0f);
    oBoat.LineData = line(hullOutline(m_oBoat));
    send(oBoat);
    hideUnplacedLocked(nSlot, kSymbol);

    // The outline's first point is the bow. It is read before oBoat is reused for the spear, which
    // replaces LineData but keeps the layer, colour and width.
    const float fBowX = oBoat.LineData.Positions[0];
    const float fBowY = oBoat.LineData.Positions[1];
    oBoat.Id = slotId(nSlot, kSpear);
    oBoat.ParentId = slotId(nSlot, kSymbol);
    // The spear starts at the bow, not at the origin: with fFore = 5 and fSpear = 8.5 it runs from
    // y = 5 to y = 13.5.
    oBoat.LineData = line({fBowX, fBowY, 0.0f, fBowX, fBowY + m_oBoat.fSpear, 0.0f});
    send(oBoat);
}

// The marker tokens give the marker's length and its heading line's in metres, as the outline
// tokens give the hull's: grown with the map scale, a marker of ten would cover kilometres. On
// a small-scale map that length is under a pixel, so the marker keeps a few pixels' size and
// its heading line stays longer than it: the vessel and its heading show at every scale.
MeshData CShipModel::markerMesh() const
{
    // At 5 m per pixel the least length is 10 * 5 = 50 m, so a 12 m marker is drawn 50 m long and
    // 75 m wide; at 0.5 m per pixel the least is 5 m and the 12 m stand. While the scale is
    // unknown the factor is 0 and the token alone decides.
    const float fBody = std::max(m_oBoat.fMarkerBody, float(kMarkerMinPixels * m_dMetresPerPixel));
    return triangle(0.75f * fBody, fBody);
}

LineData CShipModel::markerSpear() const
{
    // The least length here is 24 pixels against the marker's 10: at 5 m per pixel that is 120 m
    // beside a 50 m marker.
    const float fSpear = std::max(m_oBoat.fMarkerSpear, float(kSpearMinPixels * m_dMetresPerPixel));
    return line({0.0f, 0.0f, 0.0f, 0.0f, fSpear, 0.0f});
}

// Resizes markers in place, which keeps their position and heading. It does not change a vessel's
// form, so bMarkerMode has to agree with what rebuild() last made.
void CShipModel::onNavigationState(int, bool bMarkerMode, double dMetresPerPixel)
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    // A zero, negative or non-finite scale is ignored and the last good one stays. It is stored
    // outside marker mode too, so that markers made later start at the right size.
    if (std::isfinite(dMetresPerPixel) && dMetresPerPixel > 0.0)
        m_dMetresPerPixel = dMetresPerPixel;
    if (!bMarkerMode)
        return;
    for (int i = 0; i < kSlots; ++i) {
        if (m_anCubeIds[i] == 0)
            continue;
        UpdateMeshMessage oMesh;
        oMesh.Id = slotId(i, kSymbol);
        oMesh.MeshData = markerMesh();
        send(oMesh);
        UpdateLineMessage oSpear;
        oSpear.Id = slotId(i, kSpear);
        oSpear.LineData = markerSpear();
        send(oSpear);
    }
}

void CShipModel::onShipPosition(const QByteArray &baDatagram)
{
    // Shorter datagrams hold neither the end marker's place nor the time field.
    const int nSize = baDatagram.size();
    if (nSize < kMinDatagram)
        return;
    // If the third byte from the end is the end marker, the whole datagram is used; otherwise the
    // last two bytes are left out. For 60 bytes, byte 57 is tested and the length is 60 or 58. The
    // size check above keeps the index in range.
    const int nLength = uint8_t(baDatagram.at(nSize - 3)) == kEtx ? nSize : nSize - 2;
    // The estimator is shared with sendCourseLocked, which reads it during a fix, so it is fed
    // under the vessel mutex.
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_ptrEstimator->addDatagram(baDatagram.constData(), nLength);
    m_ptrEstimator->estimate();
}

// Gives the last fix of whichever source reported last, in centimetres, or 0, 0 before the first.
// Both values are read under one lock, so they belong to the same fix.
void CShipModel::getPosition(int &nX, int &nY)
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    nX = m_nLastX;
    nY = m_nLastY;
}

int CShipModel::lastHeading()
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    return m_nLastHeading;
}

bool CShipModel::hasOwnTrack()
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    return m_abCreated[0];
}

uint64_t CShipModel::cogVectorId()
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    return m_nCogId;
}

// strName is the part of the source id before the colon. An unknown name yields 0, 0, and the
// lookup by [] also adds it to both maps, which is why the lock is needed even for this read.
void CShipModel::getVesselPosition(const QString &strName, int &nX, int &nY)
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    nX = m_mapXByName[strName];
    nY = m_mapYByName[strName];
}

bool CShipModel::getSoleVesselPosition(int &nX, int &nY)
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    // The first source shares slot 0 with the start position: both are the same vessel.
    if (m_lstVesselIds.size() > 1)
        return false;
    nX = m_nLastX;
    nY = m_nLastY;
    return true;
}

void CShipModel::updateCogVector(int nSlot)
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    // A non-zero id means the line exists, so repeated calls are harmless and do not make a second
    // one.
    if (m_nCogId != 0)
        return;
    CreateLineMessage oVector;
    oVector.Id = kCourse;
    oVector.ParentId = kCube;
    oVector.MaterialData = material(opaqueFromBytes(QColor(Qt::magenta)), 2.0f);
    // A stand-by length of 10 m straight ahead; the next fix replaces it with the estimated one
    // through sendCourseLocked.
    oVector.LineData = line({0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 0.0f});
    send(oVector);
    m_nCogId = slotId(nSlot, kCourse);
}

void CShipModel::setCogVectorSeconds(int nSeconds)
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_ptrEstimator->setSpan(nSeconds);
}

void CShipModel::setCogVectorColor(const QColor &oColor)
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    if (!m_ptrEstimator || m_nCogId == 0)
        return;
    m_oVesselColour = oColor;
    UpdateMaterialMessage oMaterial;
    oMaterial.Id = m_nCogId;
    oMaterial.Material = material(
        QtClient::makeColor(float(oColor.redF()), float(oColor.greenF()), float(oColor.blueF()), 1),
        std::nullopt);
    send(oMaterial);
}

void CShipModel::setShipColor(int nSlot, const QColor &oColor)
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    // Kept as well as sent, because the create functions take their colour from here when a symbol
    // is built again.
    m_oVesselColour = oColor;
    UpdateMaterialMessage oMaterial;
    // The width travels with the colour and repeats the values used at creation: 2 for the
    // marker's spear, 3 for the hull outline.
    oMaterial.Material = material(
        QtClient::makeColor(float(oColor.redF()), float(oColor.greenF()), float(oColor.blueF()), 1),
        m_bMarkerMode ? 2.0f : 3.0f);
    oMaterial.Id = slotId(nSlot, kSymbol);
    send(oMaterial);
    oMaterial.Id = slotId(nSlot, kSpear);
    send(oMaterial);
}

void CShipModel::setTrackColor(const QColor &oColor)
{
    UpdatePropertiesMessage oProperties;
    // Without a slot offset this is slot 0's cube, so only the own vessel's trail changes colour.
    oProperties.Id = kCube;
    oProperties.Properties = {{"PositionHistoryColor", trailColour(oColor).toStdString()}};
    send(oProperties);
}

// ---- Depth tails ----

uint64_t CShipModel::activeSurveyId() const { return m_fnActiveSurvey ? m_fnActiveSurvey() : 0; }

// Appends to the named sounder's buffer, or sets one up when the name is new. When the lock stays
// busy for the whole wait, the call gives up and its points are dropped, so the ping path is not
// held up by a slow setter.
void CShipModel::pushDepthTail(const std::vector<double> &vecPoints, const QString &strName)
{
    std::unique_lock<std::timed_mutex> oLock(m_oTailMutex, std::defer_lock);
    // A deadline on the system clock takes the lock through pthread_mutex_timedlock; a
    // relative wait takes it through pthread_mutex_clocklock, which the thread checker does
    // not see, so that every tail member would look unguarded to it. The wait ends as soon
    // as the lock is free, so a clock step only moves when a busy lock gives up.
    if (!oLock.try_lock_until(std::chrono::system_clock::now()
                              + std::chrono::milliseconds(kTailLockWaitMs)))
        return;
    // A name is noted before its buffer is made, so an exception in between leaves it seen without
    // an id. With no tail left at all, the list is cleared and the name can get a buffer again.
    if (m_mapTails.isEmpty() && !m_lstSeenTails.isEmpty())
        m_lstSeenTails.clear();
    if (m_lstSeenTails.contains(strName)) {
        try {
            Quarn::AddToPointBufferMessage oAppend;
            oAppend.Id = m_mapTails.value(strName);
            oAppend.Positions = vecPoints;
            send(oAppend);
        } catch (const std::exception &) {
            qDebug("Exception in pushDepthTail");
            if (shipLogger().isEnabledFor(log4cplus::ERROR_LOG_LEVEL))
                LOG4CPLUS_ERROR(shipLogger(), "Exception in pushDepthTail");
        }
        return;
    }
    m_lstSeenTails.append(strName);
    Quarn::CreatePointBufferMessage oCreate;
    oCreate.Id = objectIdAllocator().allocate();
    oCreate.Layer = "Tail";
    Quarn::PointBufferSettings &oSettings = oCreate.Settings;
    oSettings.Capacity = m_nTailCapacity;
    // A tenth of the capacity for each sub-buffer: the default 1000000 gives 100000.
    oSettings.PointsPerSubBuffer = m_nTailCapacity / 10;
    oSettings.PointSize = float(m_nTailPointSize);
    oSettings.ColorMap.StartColor = QtClient::makeColorFromHsv(0.0, 1.0, 1.0, 1.0f);
    oSettings.ColorMap.EndColor = QtClient::makeColorFromHsv(0.8, 1.0, 1.0, 1.0f);
    oSettings.ColorMap.ClockWise = false;
    oSettings.ColorMap.AutoRange = true;
    oSettings.ColorMap.Wrap = 0;
    // Id 0 means no active survey, and the range source then stays unset.
    if (const uint64_t nSurvey = activeSurveyId())
        oSettings.ColorMapAutoRangeSource = nSurvey;
    oSettings.IncludeInRangeCalculation = true;
    // The setters below change this copy and send it whole, so it must hold the complete settings.
    // There is one copy for all tails.
    m_oTailSettings = oSettings;
    send(oCreate);
    m_mapTails.insert(strName, oCreate.Id);
}

uint64_t CShipModel::getTailBufferId(const QString &strName)
{
    std::lock_guard<std::timed_mutex> oLock(m_oTailMutex);
    if (m_mapTails.isEmpty())
        return 0;
    // The first tail is the first in name order, not the oldest: with "b" made before "a", an
    // empty name gives the id of "a".
    if (strName.isEmpty())
        return m_mapTails.first();
    return m_mapTails.value(strName, 0);
}

void CShipModel::updateTailLocked(uint64_t nId)
{
    Quarn::UpdatePointBufferMessage oUpdate;
    oUpdate.Id = nId;
    oUpdate.Settings = m_oTailSettings;
    send(oUpdate);
}

void CShipModel::setDepthTailCount(int nCount)
{
    std::lock_guard<std::timed_mutex> oLock(m_oTailMutex);
    // Kept apart from m_oTailSettings so that tails made later use it too; pushDepthTail fills its
    // settings from this member.
    m_nTailCapacity = nCount;
    for (const uint64_t nId : m_mapTails) {
        m_oTailSettings.Capacity = nCount;
        // The division drops the remainder: 25005 points give sub-buffers of 2500.
        m_oTailSettings.PointsPerSubBuffer = nCount / 10;
        updateTailLocked(nId);
    }
}

void CShipModel::setDepthTailPointSize(int nSize)
{
    std::lock_guard<std::timed_mutex> oLock(m_oTailMutex);
    m_nTailPointSize = nSize;
    for (const uint64_t nId : m_mapTails) {
        m_oTailSettings.PointSize = float(nSize);
        updateTailLocked(nId);
    }
}

void CShipModel::setTailVisible(int nMode, bool bClear)
{
    std::lock_guard<std::timed_mutex> oLock(m_oTailMutex);
    // Mode 3 leaves the stored mode as it is; the clearing below still follows bClear.
    if (nMode != 3)
        m_nTailMode = nMode;
    if (!bClear || m_mapTails.isEmpty())
        return;
    // Name and id are copied out because the entry is removed from the map before the destroy
    // message needs the id.
    const QString strName = m_mapTails.firstKey();
    const uint64_t nId = m_mapTails.first();
    // The tail is taken out of the range calculation and detached from the survey before it is
    // destroyed.
    m_oTailSettings.IncludeInRangeCalculation = false;
    m_oTailSettings.ColorMapAutoRangeSource.reset();
    updateTailLocked(nId);
    m_mapTails.remove(strName);
    // Forgotten with its buffer, so that its next ping makes a tail anew.
    m_lstSeenTails.removeAll(strName);
    DestroyObjectMessage oDestroy;
    oDestroy.Id = nId;
    send(oDestroy);
}

void CShipModel::setTailColorByGrid(bool bByGrid)
{
    std::lock_guard<std::timed_mutex> oLock(m_oTailMutex);
    if (m_mapTails.isEmpty())
        return;
    // Switching to the grid without an active survey keeps the range source as it was, since id 0
    // names no survey.
    if (!bByGrid)
        m_oTailSettings.ColorMapAutoRangeSource.reset();
    else if (const uint64_t nSurvey = activeSurveyId())
        m_oTailSettings.ColorMapAutoRangeSource = nSurvey;
    for (const uint64_t nId : m_mapTails)
        updateTailLocked(nId);
}

void CShipModel::setTailInRangeCalculation(bool bInclude)
{
    std::lock_guard<std::timed_mutex> oLock(m_oTailMutex);
    if (m_mapTails.isEmpty())
        return;
    m_oTailSettings.IncludeInRangeCalculation = bInclude;
    updateTailLocked(m_mapTails.first());
}

void CShipModel::setTailColorMap(ColorMap *poMap, int nTarget)
{
    std::lock_guard<std::timed_mutex> oLock(m_oTailMutex);
    // Target 1 does not concern the tails. With no tail there is nothing to recolour, and the map
    // is not kept for later ones.
    if (!poMap || nTarget == 1 || m_mapTails.isEmpty())
        return;
    const uint64_t nSurvey = activeSurveyId();
    // Without an active survey the tails keep their present colours, and the shared settings stay
    // untouched.
    if (nSurvey == 0)
        return;
    m_oTailSettings.ColorMapAutoRangeSource = nSurvey;
    const auto colour = [](const QColor &o) {
        return QtClient::makeColor(float(o.redF()), float(o.greenF()), float(o.blueF()), 1.0f);
    };
    for (const uint64_t nId : m_mapTails) {
        Quarn::ColorMapData &oMap = m_oTailSettings.ColorMap;
        // The ends change places: the map's stop colour becomes the tail's start colour and its
        // start colour the tail's end.
        oMap.StartColor = colour(poMap->stopColor());
        oMap.EndColor = colour(poMap->startColor());
        oMap.ClockWise = poMap->direction() != 0;
        oMap.AutoRange = poMap->autoMax();
        // No fixed limits are taken over from the map: both are reset to 0, whatever its
        // automatic-range setting.
        oMap.Range.Min = 0.0f;
        oMap.Range.Max = 0.0f;
        oMap.Wrap = int32_t(poMap->endMode());
        oMap.StaticColorRanges.clear();
        updateTailLocked(nId);
    }
}
