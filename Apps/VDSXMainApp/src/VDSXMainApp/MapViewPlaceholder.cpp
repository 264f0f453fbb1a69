#include "VDSXMainApp/MapViewPlaceholder.h"

#include <QVBoxLayout>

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
