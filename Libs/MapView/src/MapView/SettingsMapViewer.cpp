/*
 * Holds the map display settings as an array of variants indexed by setting id, and pushes each
 * written value to the 2D map view. One table supplies both the store's key and the starting value
 * for an id. A write is kept first and then sorted: some ids go to the ini file, some only give a
 * warning, and the rest reach the view if one is registered with CRaRevAzidManager. Reads come
 * from the array and never ask the view.
 */
#include "MapView/SettingsMapViewer.h"

#include "MapView/MapView2D.h"
#include "MapView/RaRevAzidManager.h"

#include "Platform/GuiIni.h"

#include <QColor>

namespace {

struct SDefault {
    const char *pszName;
    QVariant vDefault;
};

// Ids 29 and 31 have no key: the store neither saves nor restores them.
const SDefault *defaults()
{
    // The position in the table is the setting id, so entries must stay in step with ESetting:
    // GraticuleColour is 4 and stands fifth. Inserting a row in the middle would shift every later
    // key and default.
    static const SDefault s_aDefaults[CSettingsMapViewer::SettingCount] = {
        {"OverlayGroup", QVariant()},
        {"OverlayColour", QColor(Qt::lightGray)},
        {"OverlayFont", QStringLiteral("CourierNew")},
        {"OverlayFontSize", 10},
        {"GraticuleColour", QColor(Qt::darkGray)},
        {"GraticuleVisibility", true},
        {"GraticuleLabelFormat", 1},
        {"GridColourScaleVisibility", 2},
        {"PointsColourScaleVisibility", 2},
        {"TextColourScaleVisibility", 2},
        {"ViewGroup", QVariant()},
        {"CameraMode", QVariant()},
        {"NavigationFileSearchPath", QStringLiteral(".;c:/dsxqamv/config")},
        {"NavigationFile2D", QStringLiteral("navigation2d.xml")},
        {"NavigationFile3D", QStringLiteral("navigation3d.xml")},
        {"BackgroundColour2D", QColor(Qt::black)},
        {"BackgroundColour3D", QColor(Qt::black)},
        {"S57MapVisibility", true},
        {"DepthTailVisibility", true},
        {"DepthTailPointSize", 2},
        {"DepthTailCount", 1000000},
        {"HiResTail", 2},
        {"SafetyCountorVisibility", false},
        {"SafetyContourColor", QColor(Qt::white)},
        {"CogVectorVisibility", false},
        {"CogVectorLength", 1u},
        {"CogVectorColor", QColor(Qt::magenta)},
        {"ShipColor", QColor(Qt::cyan)},
        {"RealtimeTrack", true},
        {nullptr, QColor(Qt::lightGray)},
        {"LoggingLabel", false},
        {nullptr, QVariant()},
        {"LightDirection", 0},
        {"PlanLineColor", QColor(Qt::red)},
        {"PlanPolyColor", QColor(Qt::green)},
        {"PlanActLineColor", QColor(Qt::magenta)},
        {"PlanLineStartColor", QColor(Qt::green)},
        {"PlanLineEndColor", QColor(Qt::red)},
        {"PlanActLineStartColor", QColor(Qt::darkCyan)},
        {"PlanActLineEndColor", QColor(Qt::darkRed)},
        {"PlanVisibility", true},
        {"MapVisibility", true},
        {"UserObjPointCol", QColor(Qt::darkMagenta)},
        {"UserObjLineCol", QColor(Qt::cyan)},
        {"UserObjPolyCol", QColor(Qt::darkCyan)},
    };
    return s_aDefaults;
}

} // namespace

CSettingsMapViewer::CSettingsMapViewer(int nId, const QString &strName, QObject *poParent)
    : CSettingsGroup(nId, strName, poParent)
{
    // Filled before declareSettings(), so a value read from there on is the default and not an
    // empty variant.
    for (int i = 0; i < SettingCount; ++i)
        m_aValues[i] = defaults()[i].vDefault;
    declareSettings(this, SettingCount);
}

// Called here and not left to the base class, because this class's array and overrides are gone by
// the time a base destructor runs.
CSettingsMapViewer::~CSettingsMapViewer() { deleteSettings(); }

void CSettingsMapViewer::settingName(int nId, const char *&pszName)
{
    // An id out of range gets null, the same answer as an id without a key.
    pszName = (nId >= 0 && nId < SettingCount) ? defaults()[nId].pszName : nullptr;
}

void CSettingsMapViewer::readValue(int nId, QVariant &rValue)
{
    if (nId < 0 || nId >= SettingCount) {
        rValue.clear();
        return;
    }
    rValue = m_aValues[nId];
}

// Accepts a real colour or anything Qt can turn into one, such as the string "#ff0000"; otherwise
// the result is an invalid QColor. The id is not checked here, so callers must have done it.
QColor CSettingsMapViewer::storedColour(int nId) const
{
    const QVariant &vValue = m_aValues[nId];
    if (vValue.userType() == QMetaType::QColor)
        return vValue.value<QColor>();
    return vValue.canConvert<QColor>() ? vValue.value<QColor>() : QColor();
}

void CSettingsMapViewer::writeValue(int nId, QVariant &rValue)
{
    if (nId < 0 || nId >= SettingCount)
        return;
    m_aValues[nId] = rValue;
    CMapView2D *poView = CRaRevAzidManager::instance()->getMapView();
    // Handled before the test for a view, so the ini file is written even when no map is built.
    if (nId == HiResTail) {
        platform::setGuiIniValue(QStringLiteral("PARAMSETUP"), QStringLiteral("HiResTail"), rValue);
        return;
    }
    // These two are only kept for reading back.
    if (nId == SafetyContourColor || nId == 31)
        return;
    if ((nId >= 0 && nId <= 3) || (nId >= 7 && nId <= 14) || nId == 16) {
        warnNotImplemented(nId);
        return;
    }
    // Without a view the value stays in the array, and nothing here sends it on later.
    if (!poView)
        return;
    switch (nId) {
    case GraticuleColour:
        poView->setGraticuleColor(storedColour(nId));
        break;
    case GraticuleVisibility:
        poView->setGraticuleVisibility(rValue.toBool());
        break;
    case GraticuleLabelFormat:
        poView->setGraticuleFormat(CMapView2D::EFormat(rValue.toUInt()));
        break;
    case BackgroundColour2D:
        poView->set2DBackgroundColor(storedColour(nId));
        break;
    // Two settings drive one switch in the view, so the one written last wins.
    case S57MapVisibility:
    case MapVisibility:
        poView->setS57MapVisibility(rValue.toBool());
        break;
    case DepthTailVisibility:
        poView->setDepthTailVisibility(rValue.toBool());
        break;
    case DepthTailPointSize:
        poView->setDepthTailPntSize(rValue.toInt());
        break;
    case DepthTailCount:
        poView->setDepthTailCount(rValue.toInt());
        break;
    case SafetyContourVisibility:
        Q_EMIT poView->safetyCorrEnabled(rValue.toBool());
        break;
    // Visibility and length share one view method: this call passes 0 last, the length call passes
    // 1.
    case CogVectorVisibility:
        poView->setCogVectorVisLen(rValue.toBool(), 0, 0);
        break;
    case CogVectorLength:
        poView->setCogVectorVisLen(false, rValue.toInt(), 1);
        break;
    case CogVectorColor:
        poView->setCogVectorColor(storedColour(nId));
        break;
    case ShipColor:
        poView->setShipColor(storedColour(nId));
        break;
    case RealtimeTrack:
        poView->setShowTrack(rValue.toBool());
        break;
    case RealtimeTrackColor:
        poView->setRealtimeTrackColor(storedColour(nId));
        break;
    case LoggingLabel:
        poView->setLoggingLabelVisibility(rValue.toBool());
        break;
    case LightDirection:
        poView->setLightDirection(int(rValue.toUInt()));
        break;
    case PlanVisibility:
        poView->setPlanVisibility(rValue.toBool());
        break;
    default:
        // The two id ranges join into one run of colour numbers: ids 33 to 39 become 1 to 7, and
        // ids 42 to 44 become 8 to 10. The gap at 40 and 41 is why the offsets differ.
        if (nId >= PlanLineColor && nId <= PlanActLineEndColor)
            poView->setPlanColor(nId - PlanLineColor + 1, storedColour(nId));
        else if (nId >= UserObjPointCol && nId <= UserObjPolyCol)
            poView->setPlanColor(nId - UserObjPointCol + 8, storedColour(nId));
        break;
    }
}
