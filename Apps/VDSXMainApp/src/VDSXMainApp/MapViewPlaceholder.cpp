#include "VDSXMainApp/MapViewPlaceholder.h"

#include "Projection/RuntimeProjection.h"

#include <QFile>
#include <QVBoxLayout>

namespace {
CQaSurveyManager *s_poSurveyManager = nullptr;
CHandleTracks *s_poTracks = nullptr;
} // namespace

CQaSurveyManager *CQaSurveyManager::instance(QObject *poParent, int, int, bool)
{
    if (!s_poSurveyManager)
        s_poSurveyManager = new CQaSurveyManager(poParent);
    return s_poSurveyManager;
}

void CQaSurveyManager::destroyInstance()
{
    delete s_poSurveyManager;
    s_poSurveyManager = nullptr;
}

void CQaSurveyManager::setInstance(CQaSurveyManager *poManager)
{
    if (s_poSurveyManager != poManager)
        delete s_poSurveyManager;
    s_poSurveyManager = poManager;
}

int CQaSurveyManager::fileHash(const QString &strPath)
{
    return DSXProj::CProjection::fileHash(strPath);
}

bool CQaSurveyManager::initProjection(const QString &strFile, const QString &, const QString &)
{
    const int nHash = fileHash(strFile);
    if (nHash == -1)
        return true;
    m_nStoredHash = nHash;
    return false;
}

CHandleTracks *CHandleTracks::instance()
{
    static CHandleTracks s_oStandIn;
    return s_poTracks ? s_poTracks : &s_oStandIn;
}

void CHandleTracks::setInstance(CHandleTracks *poTracks) { s_poTracks = poTracks; }

CRaRevAzidManager *CRaRevAzidManager::instance()
{
    static CRaRevAzidManager s_oManager;
    return &s_oManager;
}

namespace {

// The survey manager and the 2D map as the viewer object reaches them.
class CMapSide : public IViewerMapSide
{
public:
    int fileHash(const QString &strPath) override { return CQaSurveyManager::fileHash(strPath); }
    int projectionHash() override { return CQaSurveyManager::instance()->storedHash(); }
    void closeAllSurveys() override { CQaSurveyManager::instance()->closeAllSurveys(); }
    void toggleFollowShip() override
    {
        if (CMapView2D *poMap = CRaRevAzidManager::instance()->getMapView())
            poMap->toggleFollowShip(true);
    }
};

} // namespace

CRaRevAzider::CRaRevAzider(int, int, void *, int, QWidget *poParent) : QWidget(poParent)
{
    setObjectName(QStringLiteral("mapViewer"));
    auto *poLayout = new QVBoxLayout(this);
    m_poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    if (!m_poViewer)
        return;
    poLayout->setContentsMargins(0, 0, 0, 0);
    m_ptrMapSide = std::make_unique<CMapSide>();
    m_poViewer->setMapSide(m_ptrMapSide.get());
    m_poViewer->setHostWidget(this, poLayout);
}

CRaRevAzider::~CRaRevAzider()
{
    if (m_poViewer && m_poViewer->mapSide() == m_ptrMapSide.get())
        m_poViewer->setMapSide(nullptr);
}

CMapView2D::CMapView2D()
    : m_oExtraction(
        SExtractionParts{[] { return CQaSurveyManager::instance()->getSurveyName(); },
                         [] { return CQaSurveyManager::instance()->getCurrentSurvey(); },
                         {},
                         {},
                         {},
                         {},
                         QString()})
{
    connect(&m_oExtraction, &CPointCloudExtraction::sigSetStatusText, this,
            &CMapView2D::sigSetStatusText);
}

void CMapView2D::getPointsFromGrid(std::vector<Vantrel::Vorn::Orvid::PositionData> vecPolygon)
{
    m_oExtraction.getPointsFromGrid(vecPolygon);
}

void CMapView2D::gePointData() { m_oExtraction.gePointData(); }
