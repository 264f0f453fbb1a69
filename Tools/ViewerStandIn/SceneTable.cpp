/*
 * Keeps a flat table of the viewer's scene as seen from above, built from message bodies. apply()
 * is the way in: it offers the short message name to handlers that create, update or destroy
 * entries. Parents and layers are stored as an id and a name and looked up when the table is read,
 * so they may arrive after the objects that use them. isShown() and worldTransform() follow the
 * parent links upwards, with a depth limit against loops, and bounds() builds on both.
 */
#include "SceneTable.h"

#include "OrvidClient/OrvidSchema.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <cstdlib>
#include <sstream>

using namespace Vantrel::Vorn::Orvid;
namespace Codec = Vorn::Orvid::Codec;
namespace Quarn = Extensions::Quarn;
using EKind = SSceneObject::EKind;

namespace {

// Deeper parent chains are taken as broken (a loop the station made by mistake).
constexpr int kMaxParentDepth = 16;

// The handlers decode the whole message before they touch the table, so one that throws here
// changes nothing; apply() turns the exception into false.
template <class T>
T decode(const std::vector<uint8_t> &vecBody)
{
    Codec::CCompactReader oReader(vecBody.data(), vecBody.size());
    return Codec::read<T>(oReader);
}

QColor colourOf(const Color &o)
{
    return QColor::fromRgbF(std::clamp(double(o.R), 0.0, 1.0), std::clamp(double(o.G), 0.0, 1.0),
                            std::clamp(double(o.B), 0.0, 1.0), std::clamp(double(o.A), 0.0, 1.0));
}

// Turn about the vertical axis of a rotation; the view from above sees no other.
double yawOf(const RotationData &o)
{
    // The result is in radians, as worldTransform() needs it. For W and Z both 0.7071 and X and Y
    // zero this is atan2(1, 0), a quarter turn; no rotation gives 0. The casts make the products
    // double.
    return std::atan2(2.0 * (double(o.W) * o.Z + double(o.X) * o.Y),
                      1.0 - 2.0 * (double(o.Y) * o.Y + double(o.Z) * o.Z));
}

void takeMaterial(SSceneObject &o, const MaterialData &oData)
{
    const Material &oMaterial = oData.Material;
    // An emissive colour, when given, wins over the diffuse one. A material without a line width
    // leaves the present width, so an update can change the colour alone.
    o.oColour
        = colourOf(oMaterial.EmissiveColor ? *oMaterial.EmissiveColor : oMaterial.DiffuseColor);
    if (oMaterial.LineWidth)
        o.dLineWidth = *oMaterial.LineWidth;
}

std::vector<QPointF> pointsOf(const std::vector<float> &vecXyz)
{
    std::vector<QPointF> vec;
    vec.reserve(vecXyz.size() / 3);
    // Z is dropped, and so is an incomplete last triple: 7 floats give 2 points. One point per
    // vertex keeps the message's indices valid for this list.
    for (size_t i = 0; i + 2 < vecXyz.size(); i += 3)
        vec.emplace_back(vecXyz[i], vecXyz[i + 1]);
    return vec;
}

// Fills what the create messages have in common; the caller adds what is special to its kind.
// Parent 0 means none and ends the walks up the chain.
template <class T>
SSceneObject objectOf(const T &oCreate, EKind eKind)
{
    SSceneObject o;
    o.eKind = eKind;
    o.nParent = oCreate.ParentId.value_or(0);
    o.strLayer = oCreate.Layer.value_or(std::string());
    o.bVisible = oCreate.Visible;
    o.oPosition = QPointF(oCreate.PositionData.X, oCreate.PositionData.Y);
    o.dYaw = yawOf(oCreate.RotationData);
    o.oScale = QPointF(oCreate.ScaleData.X, oCreate.ScaleData.Y);
    takeMaterial(o, oCreate.MaterialData);
    return o;
}

// Replaces the colour taken from the material, so on creation it has to come after objectOf().
void setLabel(SSceneObject &o, const LabelStyle &oStyle, const LabelData &oData)
{
    o.oColour = colourOf(oStyle.TextColor);
    o.dSize = std::clamp(oStyle.TextSize, 4.0, 200.0);
    o.strText = oData.Text;
}

void setBufferSettings(SSceneObject &o, const Quarn::PointBufferSettings &oSettings)
{
    o.dSize = std::clamp(double(oSettings.PointSize), 1.0, 20.0);
    o.oStartColour = colourOf(oSettings.ColorMap.StartColor);
    o.oEndColour = colourOf(oSettings.ColorMap.EndColor);
}

// "r,g,b,a" with figures from 0 to 1, as the station writes a trail's colour.
bool parseColour(const std::string &strText, QColor &oColour)
{
    std::istringstream is(strText);
    // Alpha starts at 1 and stays so when the text ends after blue: "1,0,0" is opaque red. When
    // the first three cannot be read, oColour keeps its former value.
    double ad[4] = {0.0, 0.0, 0.0, 1.0};
    char c = 0;
    if (!(is >> ad[0] >> c >> ad[1] >> c >> ad[2]))
        return false;
    is >> c >> ad[3];
    for (double &d : ad)
        d = std::clamp(d, 0.0, 1.0);
    oColour = QColor::fromRgbF(ad[0], ad[1], ad[2], ad[3]);
    return true;
}

} // namespace

// Null for an unknown id, which the update handlers take as nothing to do. The pointer leads into
// the map, so it must not be kept once the object may be destroyed.
SSceneObject *CSceneTable::find(uint64_t nId)
{
    const auto it = m_mapObjects.find(nId);
    return it == m_mapObjects.end() ? nullptr : &it->second;
}

// True means the message type is handled, not that the picture changed: an update for an unknown
// id gives true as well, save AddToPointBuffer, which gives false.
bool CSceneTable::apply(const std::string &strShort, const std::vector<uint8_t> &vecBody)
{
    try {
        if (strShort == "CreateLayers" || strShort == "UpdateLayersVisibility") {
            // Both carry the same list; a layer not named keeps what it had.
            for (const LayerData &o : decode<CreateLayersMessage>(vecBody).Layers)
                m_mapLayers[o.Name] = o.Visible;
            return true;
        }
        if (strShort == "DestroyObject") {
            destroy(decode<DestroyObjectMessage>(vecBody).Id);
            return true;
        }
        return applyObjectChange(strShort, vecBody) || applyUpdate(strShort, vecBody)
               || applyQuarn(strShort, vecBody);
    } catch (const std::exception &) {
        // The log has the message already; a picture it cannot change stays as it was.
        return false;
    }
}

// Assigning to the id replaces an earlier object whole, with its points and trail, so a repeated
// create starts afresh. Its children stay, as they refer to it by id.
bool CSceneTable::applyObjectChange(const std::string &strShort,
                                    const std::vector<uint8_t> &vecBody)
{
    if (strShort == "CreateCube") {
        const auto oCube = decode<CreateCubeMessage>(vecBody);
        SSceneObject o = objectOf(oCube, EKind::Cube);
        o.dSize = oCube.Size;
        m_mapObjects[oCube.Id] = o;
    } else if (strShort == "CreateLine") {
        const auto oLine = decode<CreateLineMessage>(vecBody);
        SSceneObject o = objectOf(oLine, EKind::Line);
        o.vecPoints = pointsOf(oLine.LineData.Positions);
        o.vecIndices = oLine.LineData.Indices;
        m_mapObjects[oLine.Id] = o;
    } else if (strShort == "CreateMesh") {
        const auto oMesh = decode<CreateMeshMessage>(vecBody);
        SSceneObject o = objectOf(oMesh, EKind::Mesh);
        o.vecPoints = pointsOf(oMesh.MeshData.Positions);
        o.vecIndices = oMesh.MeshData.Indices;
        m_mapObjects[oMesh.Id] = o;
    } else if (strShort == "CreateModel") {
        const auto oModel = decode<CreateModelMessage>(vecBody);
        m_mapObjects[oModel.Id] = objectOf(oModel, EKind::Model);
    } else if (strShort == "CreateLabel") {
        const auto oLabel = decode<CreateLabelMessage>(vecBody);
        SSceneObject o = objectOf(oLabel, EKind::Label);
        setLabel(o, oLabel.LabelStyle, oLabel.LabelData);
        m_mapObjects[oLabel.Id] = o;
    } else if (strShort == "CreateOverlayLabel") {
        const auto oLabel = decode<CreateOverlayLabelMessage>(vecBody);
        SSceneObject o = objectOf(oLabel, EKind::OverlayLabel);
        setLabel(o, oLabel.LabelStyle, oLabel.LabelData);
        // The place from OverlayData replaces the one objectOf() took from PositionData; bounds()
        // leaves these labels out.
        o.oPosition = QPointF(oLabel.OverlayData.X, oLabel.OverlayData.Y);
        m_mapObjects[oLabel.Id] = o;
    } else {
        return false;
    }
    return true;
}

bool CSceneTable::applyUpdate(const std::string &strShort, const std::vector<uint8_t> &vecBody)
{
    if (strShort == "PositionUpdate") {
        const auto oMove = decode<PositionUpdateMessage>(vecBody);
        // The lists are paired by index and the shorter one sets the end: 3 ids with 2 positions
        // move two objects.
        for (size_t i = 0; i < oMove.ObjectIds.size() && i < oMove.Positions.size(); ++i)
            moveObject(oMove.ObjectIds[i], QPointF(oMove.Positions[i].X, oMove.Positions[i].Y));
    } else if (strShort == "RotationUpdate") {
        const auto oTurn = decode<RotationUpdateMessage>(vecBody);
        for (size_t i = 0; i < oTurn.ObjectIds.size() && i < oTurn.Rotations.size(); ++i)
            if (SSceneObject *po = find(oTurn.ObjectIds[i]))
                po->dYaw = yawOf(oTurn.Rotations[i]);
    } else if (strShort == "UpdateVisibility") {
        const auto oShow = decode<UpdateVisibilityMessage>(vecBody);
        if (SSceneObject *po = find(oShow.Id))
            po->bVisible = oShow.Visible;
    } else if (strShort == "UpdateMaterial") {
        const auto oMaterial = decode<UpdateMaterialMessage>(vecBody);
        if (SSceneObject *po = find(oMaterial.Id))
            takeMaterial(*po, oMaterial.Material);
    } else if (strShort == "UpdateLine") {
        const auto oLine = decode<UpdateLineMessage>(vecBody);
        if (SSceneObject *po = find(oLine.Id)) {
            po->vecPoints = pointsOf(oLine.LineData.Positions);
            po->vecIndices = oLine.LineData.Indices;
        }
    } else if (strShort == "UpdateMesh") {
        const auto oMesh = decode<UpdateMeshMessage>(vecBody);
        SSceneObject *po = find(oMesh.Id);
        // Mesh data is optional in the update; without it the shape stays.
        if (po && oMesh.MeshData) {
            po->vecPoints = pointsOf(oMesh.MeshData->Positions);
            po->vecIndices = oMesh.MeshData->Indices;
        }
    } else if (strShort == "UpdateScale") {
        const auto oScale = decode<UpdateScaleMessage>(vecBody);
        if (SSceneObject *po = find(oScale.Id))
            po->oScale = QPointF(oScale.Scale.X, oScale.Scale.Y);
    } else if (strShort == "UpdateLabel") {
        const auto oLabel = decode<UpdateLabelMessage>(vecBody);
        if (SSceneObject *po = find(oLabel.Id))
            setLabel(*po, oLabel.LabelStyle, oLabel.LabelData);
    } else if (strShort == "UpdateOverlayLabel") {
        const auto oLabel = decode<UpdateOverlayLabelMessage>(vecBody);
        if (SSceneObject *po = find(oLabel.Id)) {
            setLabel(*po, oLabel.LabelStyle, oLabel.LabelData);
            po->oPosition = QPointF(oLabel.OverlayData.X, oLabel.OverlayData.Y);
        }
    } else if (strShort == "UpdatePositionHistory") {
        const auto oHistory = decode<UpdatePositionHistoryMessage>(vecBody);
        if (SSceneObject *po = find(oHistory.Id)) {
            // From here on moveObject() adds to the trail. The list sent replaces the old one and
            // is not cut here: with a limit of 100, 150 points stay until the next move makes 151
            // and drops 51.
            po->bHistory = true;
            po->vecHistory.clear();
            for (const PositionData &o : oHistory.Positions)
                po->vecHistory.emplace_back(o.X, o.Y);
        }
    } else if (strShort == "UpdateProperties") {
        const auto oProperties = decode<UpdatePropertiesMessage>(vecBody);
        if (SSceneObject *po = find(oProperties.Id))
            setProperties(*po, oProperties.Properties);
    } else {
        return false;
    }
    return true;
}

bool CSceneTable::applyQuarn(const std::string &strShort, const std::vector<uint8_t> &vecBody)
{
    if (strShort == "CreatePointBuffer") {
        const auto oCreate = decode<Quarn::CreatePointBufferMessage>(vecBody);
        SSceneObject o = objectOf(oCreate, EKind::PointBuffer);
        setBufferSettings(o, oCreate.Settings);
        m_mapObjects[oCreate.Id] = o;
    } else if (strShort == "UpdatePointBuffer") {
        const auto oUpdate = decode<Quarn::UpdatePointBufferMessage>(vecBody);
        if (SSceneObject *po = find(oUpdate.Id))
            setBufferSettings(*po, oUpdate.Settings);
    } else if (strShort == "AddToPointBuffer") {
        const auto oAdd = decode<Quarn::AddToPointBufferMessage>(vecBody);
        SSceneObject *po = find(oAdd.Id);
        if (!po)
            return false;
        // vecPoints and vecDepths grow in step, so an index means the same point in both; the
        // third figure of each triple goes to the depths.
        for (size_t i = 0; i + 2 < oAdd.Positions.size(); i += 3) {
            po->vecPoints.emplace_back(oAdd.Positions[i], oAdd.Positions[i + 1]);
            po->vecDepths.push_back(float(oAdd.Positions[i + 2]));
        }
        // The oldest points are at the front, and both lists lose the same number: 500 over the
        // limit drops the first 500 of each.
        if (po->vecPoints.size() > kMaxBufferPoints) {
            const auto nDrop = static_cast<long>(po->vecPoints.size() - kMaxBufferPoints);
            po->vecPoints.erase(po->vecPoints.begin(), po->vecPoints.begin() + nDrop);
            po->vecDepths.erase(po->vecDepths.begin(), po->vecDepths.begin() + nDrop);
        }
    } else if (strShort == "CreateGridEngineTerrain") {
        const auto oTerrain = decode<Quarn::CreateGridEngineTerrainMessage>(vecBody);
        SSceneObject o = objectOf(oTerrain, EKind::Terrain);
        // A copy of the extent as it stands now; bounds() uses the copy.
        o.oExtent = m_oSurveyExtent;
        m_mapObjects[oTerrain.Id] = o;
    } else {
        return false;
    }
    return true;
}

void CSceneTable::moveObject(uint64_t nId, const QPointF &oTo)
{
    SSceneObject *po = find(nId);
    if (!po)
        return;
    po->oPosition = oTo;
    if (!po->bHistory)
        return;
    po->vecHistory.push_back(oTo);
    if (po->vecHistory.size() > po->nHistoryLimit)
        po->vecHistory.erase(po->vecHistory.begin(),
                             po->vecHistory.begin()
                                 + static_cast<long>(po->vecHistory.size() - po->nHistoryLimit));
}

void CSceneTable::setProperties(SSceneObject &o,
                                const std::map<std::string, std::string> &mapProperties)
{
    for (const auto &[strKey, strValue] : mapProperties) {
        if (strKey == "PositionHistoryColor") {
            parseColour(strValue, o.oHistoryColour);
        } else if (strKey == "PositionHistoryDisplayWidth") {
            o.dHistoryWidth = std::clamp(std::atof(strValue.c_str()), 1.0, 20.0);
        } else if (strKey == "PositionHistoryLimit") {
            // Clamped while still signed: -5 cast to size_t would be a huge limit, but becomes 2
            // here. Text that is no number counts as 0 and gives 2 as well.
            const long n = std::atol(strValue.c_str());
            o.nHistoryLimit = static_cast<size_t>(std::clamp(n, 2L, 100000L));
        }
    }
}

void CSceneTable::destroy(uint64_t nId)
{
    // Children go with their parent, as they would from a scene graph.
    std::vector<uint64_t> vecGoing{nId};
    // vecGoing is a work list that grows as it is walked, so an index is used, since push_back can
    // invalidate iterators. With 2 under 1 and 3 under 2, destroying 1 makes it 1, 2, 3.
    for (size_t i = 0; i < vecGoing.size(); ++i) {
        // Erased before its children are looked for, so a loop of parents ends too: an object
        // already gone is not found again. An id not in the table still takes its children with
        // it.
        m_mapObjects.erase(vecGoing[i]);
        for (const auto &[nChild, o] : m_mapObjects)
            if (o.nParent == vecGoing[i])
                vecGoing.push_back(nChild);
    }
}

// An object shows when it and its known ancestors are visible and none of their layers is off. An
// id the table does not know is not shown, and a chain that reaches the depth limit without a
// hidden link counts as shown.
bool CSceneTable::isShown(uint64_t nId) const
{
    for (int nDepth = 0; nId != 0 && nDepth < kMaxParentDepth; ++nDepth) {
        const auto it = m_mapObjects.find(nId);
        if (it == m_mapObjects.end())
            return nDepth > 0; // a parent the table does not know (a raster source) hides nothing
        const SSceneObject &o = it->second;
        if (!o.bVisible)
            return false;
        const auto itLayer = m_mapLayers.find(o.strLayer);
        if (itLayer != m_mapLayers.end() && !itLayer->second)
            return false;
        nId = o.nParent;
    }
    return true;
}

QTransform CSceneTable::worldTransform(uint64_t nId) const
{
    QTransform oWorld;
    for (int nDepth = 0; nId != 0 && nDepth < kMaxParentDepth; ++nDepth) {
        const auto it = m_mapObjects.find(nId);
        if (it == m_mapObjects.end())
            break;
        const SSceneObject &o = it->second;
        QTransform oLocal;
        // Qt applies the last call first, so a point is scaled, turned, then moved. With scale 2,
        // a quarter turn and position (10, 0), the point (1, 0) goes to (2, 0), (0, 2) and (10,
        // 2).
        oLocal.translate(o.oPosition.x(), o.oPosition.y());
        oLocal.rotateRadians(o.dYaw);
        oLocal.scale(o.oScale.x(), o.oScale.y());
        // Qt's transforms map row vectors: the child's own comes first.
        oWorld = oWorld * oLocal;
        nId = o.nParent;
    }
    return oWorld;
}

QRectF CSceneTable::bounds() const
{
    bool bAny = false;
    double dMinX = 0.0, dMinY = 0.0, dMaxX = 0.0, dMaxY = 0.0;
    const auto add = [&](const QPointF &o) {
        // bAny makes the first point set all four limits; otherwise the starting zeros would
        // stretch the box to the origin.
        dMinX = bAny ? std::min(dMinX, o.x()) : o.x();
        dMinY = bAny ? std::min(dMinY, o.y()) : o.y();
        dMaxX = bAny ? std::max(dMaxX, o.x()) : o.x();
        dMaxY = bAny ? std::max(dMaxY, o.y()) : o.y();
        bAny = true;
    };
    for (const auto &[nId, o] : m_mapObjects) {
        if (o.eKind == EKind::OverlayLabel || !isShown(nId))
            continue;
        const QTransform oWorld = worldTransform(nId);
        if (o.eKind == EKind::PointBuffer) {
            for (const QPointF &oPoint : o.vecPoints)
                add(oPoint);
        } else if (o.eKind == EKind::Terrain) {
            add(o.oExtent.topLeft());
            add(o.oExtent.bottomRight());
        } else if (o.vecPoints.empty()) {
            // Objects without vertices, such as cubes and labels, count by their origin alone;
            // their size does not widen the box.
            add(oWorld.map(QPointF(0.0, 0.0)));
        } else {
            // A line's own place is only the origin of its vertices, often far from them.
            for (const QPointF &oPoint : o.vecPoints)
                add(oWorld.map(oPoint));
        }
        for (const QPointF &oPoint : o.vecHistory)
            add(oPoint);
    }
    // With nothing shown the rectangle is a default one; a single point gives one of zero size, so
    // callers have to cope with both.
    return bAny ? QRectF(QPointF(dMinX, dMinY), QPointF(dMaxX, dMaxY)) : QRectF();
}
