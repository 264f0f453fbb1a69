#pragma once

#include "OrvidClient/OrvidSchema.h"

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Vorn {
namespace Orvid {
namespace QtClient {
class MessageDispatcher;
}
} // namespace Orvid
} // namespace Vorn

class CHeadingEstimator;
class ColorMap;

// The vessels of the viewer's scene and the sounders' depth tails. Each vessel source takes
// one of five slots: a carrier cube bearing the position-history trail, a symbol (a far-view
// marker with a spear, or a hull outline or model near by) and, for the own vessel, a course
// vector. Positions arrive in centimetres and 1/100 degree; the viewer is told metres.
//
// The runtime link's thread and the GUI thread both call in: the vessel state is guarded by
// one mutex, the tails by the tail lock (which the ping path only tries for 100 ms).
class CShipModel
{
public:
    static constexpr int kSlots = 5;
    // A position datagram shorter than this holds no time field.
    static constexpr int kMinDatagram = 12;
    static constexpr int kTailLockWaitMs = 100;
    // The far-view marker's least length and its heading line's, in pixels of the map.
    static constexpr double kMarkerMinPixels = 10.0;
    static constexpr double kSpearMinPixels = 24.0;

    // The boat-view figures of the settings tokens.
    struct SBoatView {
        float fFore = 5.0f;
        float fAft = 3.5f;
        float fPort = 1.5f;
        float fStarboard = 1.5f;
        float fSpear = 8.5f;
        float fMarkerBody = 0.0f;
        float fMarkerSpear = 0.0f;
        QString strModelFile;
    };

    explicit CShipModel(std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> ptrDispatcher);
    virtual ~CShipModel();
    CShipModel(const CShipModel &) = delete;
    CShipModel &operator=(const CShipModel &) = delete;

    // Easting and northing in centimetres, heading in 1/100 degree.
    virtual void updatePosition(int nX, int nY, int nHeading, const QString &strShipId);
    // A new viewer process: writes go to its connection, and the vessels, course vector and
    // depth tails are made again there with the next position and the next tail points.
    void reconnect(std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> ptrDispatcher);
    // Positions and tail points from here on are in another projection: the trails, the depth
    // tails and the camera start again with the next fix and the next tail points.
    virtual void restartInNewProjection();
    // One raw position datagram for the motion estimate.
    virtual void onShipPosition(const QByteArray &baDatagram);
    virtual void getPosition(int &nX, int &nY);
    // The own vessel's last heading in 1/100 degree.
    int lastHeading();
    // The own vessel's carrier cube, which bears its position history, exists.
    bool hasOwnTrack();
    // The course vector's object id; 0 until it is built.
    uint64_t cogVectorId();
    void getVesselPosition(const QString &strName, int &nX, int &nY);
    // The last position placed, when a single vessel has placed positions; false with several,
    // whose last position may be any of theirs.
    bool getSoleVesselPosition(int &nX, int &nY);
    void updateCogVector(int nSlot);
    virtual void setCogVectorSeconds(int nSeconds);
    void setCogVectorColor(const QColor &oColor);
    void setShipColor(int nSlot, const QColor &oColor);
    void setTrackColor(const QColor &oColor);
    virtual void rebuild(int nSlot, bool bMarkerMode, int nX, int nY);
    // The map's scale and how many metres one of its pixels is across.
    virtual void onNavigationState(int nScale, bool bMarkerMode, double dMetresPerPixel);

    // Consecutive (easting, northing, -depth) triples in metres for the named sounder's tail.
    virtual void pushDepthTail(const std::vector<double> &vecPoints, const QString &strName);
    uint64_t getTailBufferId(const QString &strName);
    void setDepthTailCount(int nCount);
    void setDepthTailPointSize(int nSize);
    virtual void setTailVisible(int nMode, bool bClear);
    virtual void setTailColorByGrid(bool bByGrid);
    void setTailInRangeCalculation(bool bInclude);
    virtual void setTailColorMap(ColorMap *poMap, int nTarget);

    // The depth-tail display mode (0 draws no tail); any thread may read it.
    int tailMode() const { return m_nTailMode.load(); }

    // Where the boat-view figures and the active survey's terrain id come from; the station's
    // defaults read the settings tokens and ask the viewer object's data manager.
    void setBoatViewSource(std::function<SBoatView()> fnSource);
    void setActiveSurveySource(std::function<uint64_t()> fnSource);
    static SBoatView readBoatView();

    // Set with the first vessel; the viewer object forwards display settings only after it.
    std::atomic<bool> m_bInitialised{false};
    // False hides the carrier cube (and with it the trail) once.
    std::atomic<bool> m_bShowTrack{true};

protected:
    std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> m_ptrDispatcher;

private:
    template <class T>
    void send(const T &oMessage);
    void initVesselLocked(int nSlot, int nX, int nY);
    void rebuildLocked(int nSlot, bool bMarkerMode, int nX, int nY);
    void createMarkerLocked(int nSlot);
    Vantrel::Vorn::Orvid::MeshData markerMesh() const;
    Vantrel::Vorn::Orvid::LineData markerSpear() const;
    void createBoatLocked(int nSlot, int nX, int nY);
    void sendCourseLocked(int nSlot);
    void showPlacedLocked(int nSlot, const Vantrel::Vorn::Orvid::PositionData &oAt);
    void hideUnplacedLocked(int nSlot, uint64_t nPart);
    int slotOfLocked(const QString &strShipId);
    void updateTailLocked(uint64_t nId);
    // Forgets every depth tail and gives its id back; with bInViewer the viewer drops it too.
    void dropTailsLocked(bool bInViewer);
    uint64_t activeSurveyId() const;

    // Vessel state, under m_oMutex.
    std::mutex m_oMutex;
    int m_nLastX = 0;
    int m_nLastY = 0;
    int m_nLastHeading = 0;
    QMap<QString, int> m_mapXByName;
    QMap<QString, int> m_mapYByName;
    uint64_t m_nCogId = 0;
    SBoatView m_oBoat;
    bool m_bModelInUse = false;
    std::unique_ptr<CHeadingEstimator> m_ptrEstimator;
    QColor m_oVesselColour;
    bool m_bMarkerMode = false;
    double m_dMetresPerPixel = 0.0; // 0 until the map's scale is known
    QStringList m_lstVesselIds;
    QSet<QString> m_setRefusedIds; // sources past the fifth, warned about once each
    uint64_t m_anCubeIds[kSlots] = {0, 0, 0, 0, 0};
    bool m_abCreated[kSlots] = {false, false, false, false, false};
    bool m_abBuilt[kSlots] = {false, false, false, false, false};
    bool m_abBuiltAsMarker[kSlots] = {false, false, false, false, false};
    // A slot is placed by its first fix; until then the viewer shows neither it nor its trail.
    bool m_abPlaced[kSlots] = {false, false, false, false, false};
    bool m_bCameraSet = false;
    bool m_bOwnShipInitialised = false;
    bool m_bPositionSeen = false;
    bool m_bCubeHidden = false;
    std::function<SBoatView()> m_fnBoatView;

    // Tail state, under the tail lock.
    std::timed_mutex m_oTailMutex;
    QMap<QString, uint64_t> m_mapTails;
    QStringList m_lstSeenTails;
    int m_nTailCapacity = 1000000;
    int m_nTailPointSize = 2;
    Vantrel::Vorn::Orvid::Extensions::Quarn::PointBufferSettings m_oTailSettings;
    std::function<uint64_t()> m_fnActiveSurvey;

    std::atomic<int> m_nTailMode{1};
};
