/*
 * Collects pointers to the static metadata of the protocol structs in named families and finds one
 * by its qualified name. buildFamilies() holds the hand-written list, schemaFamilies() builds it
 * once and keeps it, and findStructMetadata() derives a name index from that same list. Both
 * tables are function-local statics, filled at first use and only read afterwards. They store
 * addresses and own none of the metadata, so a pointer handed out does not depend on the tables
 * themselves. A struct missing from the list is missing from the lookup as well.
 */
#include "OrvidClient/SchemaCatalogue.h"

#include "OrvidClient/OrvidSchema.h"

#include <map>
#include <string>

namespace Vorn {
namespace Orvid {
namespace Codec {

namespace {

using namespace ::Vantrel::Vorn::Orvid;
namespace Quarn = ::Vantrel::Vorn::Orvid::Extensions::Quarn;

// Nothing registers itself with the catalogue: a new struct has to be entered here by hand, or
// findStructMetadata() returns nullptr for it. Only addresses are taken at this point and no
// metadata is read, so building the list makes no demand on the order in which the metadata
// objects are initialised.
std::vector<SSchemaFamily> buildFamilies()
{
    // Callers of schemaFamilies() see the families, and the structs within each, in exactly this
    // order. The family names are views of string literals, which last as long as the program, so
    // no copy of the text is needed. The elements of a braced list are const, so each family is
    // copied into the vector together with its pointers; that cost arises once, because the only
    // caller stores the result in a static.
    return {
        {"Header", {&MessageHeader::s_oMetadata}},
        {"Core",
         {&OrvidVersionMessage::s_oMetadata, &TerminateMessage::s_oMetadata,
          &TerminatedMessage::s_oMetadata, &LoadExtensionMessage::s_oMetadata,
          &ExtensionLoadedMessage::s_oMetadata, &ErrorMessage::s_oMetadata,
          &CrashProcessMessage::s_oMetadata}},
        {"Common types",
         {&Message::s_oMetadata, &QueryMessage::s_oMetadata, &ResponseMessage::s_oMetadata,
          &Color::s_oMetadata, &PositionData::s_oMetadata, &RotationData::s_oMetadata,
          &ScaleData::s_oMetadata, &RenderSettings::s_oMetadata, &Material::s_oMetadata}},
        {"Scene objects",
         {&MaterialData::s_oMetadata,
          &CreateObjectMessage::s_oMetadata,
          &ObjectCreatedMessage::s_oMetadata,
          &UpdateObjectMessage::s_oMetadata,
          &UpdateObjectsMessage::s_oMetadata,
          &LineData::s_oMetadata,
          &MeshData::s_oMetadata,
          &BitmapData::s_oMetadata,
          &ModelData::s_oMetadata,
          &CreateCubeMessage::s_oMetadata,
          &CreateLineMessage::s_oMetadata,
          &CreateMeshMessage::s_oMetadata,
          &CreateModelMessage::s_oMetadata,
          &DestroyObjectMessage::s_oMetadata,
          &PositionUpdateMessage::s_oMetadata,
          &RotationUpdateMessage::s_oMetadata,
          &UpdateLineMessage::s_oMetadata,
          &UpdateMaterialMessage::s_oMetadata,
          &UpdateMeshMessage::s_oMetadata,
          &UpdatePositionHistoryMessage::s_oMetadata,
          &UpdatePropertiesMessage::s_oMetadata,
          &UpdateScaleMessage::s_oMetadata,
          &UpdateVisibilityMessage::s_oMetadata,
          &AxisCubeData::s_oMetadata,
          &PipelineData::s_oMetadata,
          &PointSetData::s_oMetadata,
          &AddToPointSetMessage::s_oMetadata,
          &ClearObjectsMessage::s_oMetadata,
          &CreateAxisCubeMessage::s_oMetadata,
          &CreateBasicGridMessage::s_oMetadata,
          &CreatePipelineMessage::s_oMetadata,
          &CreatePointSetMessage::s_oMetadata,
          &FollowObjectMessage::s_oMetadata,
          &MaterialUpdateMessage::s_oMetadata,
          &RenderSettingsUpdateMessage::s_oMetadata,
          &UpdateAxisCubeMessage::s_oMetadata,
          &UpdateBasicGridMessage::s_oMetadata,
          &UpdateCubeMessage::s_oMetadata,
          &UpdateModelMessage::s_oMetadata,
          &UpdateParentMessage::s_oMetadata,
          &UpdatePickabilityMessage::s_oMetadata,
          &UpdatePipelineMessage::s_oMetadata,
          &UpdatePointSetMessage::s_oMetadata,
          &UpdateViewerMaskMessage::s_oMetadata}},
        {"Viewer",
         {&ViewerMessage::s_oMetadata,
          &CreateViewerMessage::s_oMetadata,
          &ResizeViewerMessage::s_oMetadata,
          &DestroyViewerMessage::s_oMetadata,
          &UpdateConfigurationMessage::s_oMetadata,
          &LayerData::s_oMetadata,
          &CreateLayersMessage::s_oMetadata,
          &UpdateLayersVisibilityMessage::s_oMetadata,
          &SetCursorMessage::s_oMetadata,
          &ViewerCreatedMessage::s_oMetadata,
          &ViewerDestroyedMessage::s_oMetadata,
          &MouseMovedMessage::s_oMetadata,
          &ObjectPickedMessage::s_oMetadata,
          &ShowContextMenuMessage::s_oMetadata,
          &MeasurementMessage::s_oMetadata,
          &AnimateObjectMessage::s_oMetadata,
          &AnimateObjectForDurationMessage::s_oMetadata,
          &AnimateObjectWithVelocityMessage::s_oMetadata,
          &InvalidateViewerMessage::s_oMetadata,
          &ReparentViewerMessage::s_oMetadata,
          &SetCustomCursorMessage::s_oMetadata,
          &SetLayerVisibilityMessage::s_oMetadata,
          &SetPaletteMessage::s_oMetadata,
          &ToggleRenderStateMessage::s_oMetadata}},
        {"Interaction",
         {&BaseInteractionAction::s_oMetadata, &MouseAction::s_oMetadata,
          &KeyboardAction::s_oMetadata, &EnableDollyMessage::s_oMetadata,
          &EnableDoubleClickMessage::s_oMetadata, &SetInteractionModeMessage::s_oMetadata,
          &SetInteractionActionsMessage::s_oMetadata, &MouseEventMessage::s_oMetadata,
          &KeyboardEventMessage::s_oMetadata, &QueryInteractionActionsResponseMessage::s_oMetadata,
          &QueryProjectedCoordinatesMessage::s_oMetadata,
          &QueryProjectedCoordinatesResponseMessage::s_oMetadata,
          &QueryInteractionActionsMessage::s_oMetadata}},
        {"Navigation",
         {&CameraData::s_oMetadata, &NavigationMessage::s_oMetadata,
          &NavigationPresetData::s_oMetadata, &SetCameraDataMessage::s_oMetadata,
          &SetNavigationPresetMessage::s_oMetadata, &SetProjectionModeMessage::s_oMetadata,
          &ViewObjectsMessage::s_oMetadata}},
        {"Queries",
         {&QueryNavigationStateMessage::s_oMetadata, &CameraStateData::s_oMetadata,
          &QueryNavigationStateResponseMessage::s_oMetadata, &HandshakeMessage::s_oMetadata,
          &ListObjectsResponseMessage::s_oMetadata, &QueryObjectDistanceMessage::s_oMetadata,
          &QueryObjectDistanceResponseMessage::s_oMetadata, &ListObjectsMessage::s_oMetadata}},
        {"Raster, terrain and ocean",
         {&CreateRasterSource::s_oMetadata,
          &TerrainData::s_oMetadata,
          &TerrainProperties::s_oMetadata,
          &CreateTerrainMessage::s_oMetadata,
          &CreateTerrainFromJsonMessage::s_oMetadata,
          &OceanData::s_oMetadata,
          &CreateOceanMessage::s_oMetadata,
          &Extents::s_oMetadata,
          &TilingInfo::s_oMetadata,
          &CommonRasterData::s_oMetadata,
          &RasterCreatedMessage::s_oMetadata,
          &QueryTerrainColorsMessage::s_oMetadata,
          &QueryTerrainColorsResponseMessage::s_oMetadata,
          &QueryTerrainElevationsMessage::s_oMetadata,
          &QueryTerrainElevationsResponseMessage::s_oMetadata,
          &BitmapRasterData::s_oMetadata,
          &WMSRasterData::s_oMetadata,
          &WMTSRasterData::s_oMetadata,
          &CreateRasterBaseMessage::s_oMetadata,
          &CreateFloatBitmapRasterMessage::s_oMetadata,
          &CreateRGBABitmapRasterMessage::s_oMetadata,
          &CreateWMSRasterMessage::s_oMetadata,
          &CreateWMTSRasterMessage::s_oMetadata,
          &UpdateOceanMessage::s_oMetadata,
          &UpdateTerrainMessage::s_oMetadata}},
        {"Labels and overlays",
         {&OverlayPosition::s_oMetadata, &LabelStyle::s_oMetadata, &LabelData::s_oMetadata,
          &CreateOverlayMessage::s_oMetadata, &UpdateOverlayMessage::s_oMetadata,
          &CreateLabelMessage::s_oMetadata, &CreateOverlayLabelMessage::s_oMetadata,
          &UpdateOverlayLabelMessage::s_oMetadata, &BillboardData::s_oMetadata,
          &CreateBillboardMessage::s_oMetadata, &UpdateBillboardMessage::s_oMetadata,
          &CreateOverlayBitmapMessage::s_oMetadata, &UpdateOverlayBitmapMessage::s_oMetadata,
          &UpdateLabelMessage::s_oMetadata}},
        {"Survey-grid extension",
         {&Quarn::FloatRange::s_oMetadata,
          &Quarn::StaticColorRange::s_oMetadata,
          &Quarn::ColorMapData::s_oMetadata,
          &Quarn::GraticuleSettings::s_oMetadata,
          &Quarn::LegendSettings::s_oMetadata,
          &Quarn::PointBufferSettings::s_oMetadata,
          &Quarn::CreateGridEngineTerrainMessage::s_oMetadata,
          &Quarn::UpdateGridEngineTerrainMessage::s_oMetadata,
          &Quarn::SetColorMapRangeMessage::s_oMetadata,
          &Quarn::CreateLegendMessage::s_oMetadata,
          &Quarn::UpdateLegendMessage::s_oMetadata,
          &Quarn::CreateGraticuleMessage::s_oMetadata,
          &Quarn::UpdateGraticuleMessage::s_oMetadata,
          &Quarn::CreatePointBufferMessage::s_oMetadata,
          &Quarn::UpdatePointBufferMessage::s_oMetadata,
          &Quarn::AddToPointBufferMessage::s_oMetadata,
          &Quarn::SurveyStaticMetaInfoMessage::s_oMetadata,
          &Quarn::SurveyExtentUpdatedMessage::s_oMetadata,
          &Quarn::SurveyZRangeUpdatedMessage::s_oMetadata,
          &Quarn::SurveyPropertyRangeUpdatedMessage::s_oMetadata,
          &Quarn::ClearPointBufferMessage::s_oMetadata,
          &Quarn::Constants::s_oMetadata}}};
}

} // namespace

// Hands out a reference to the one shared list, not a copy. The list is const and never rebuilt,
// so a caller may keep the reference, or pointers to single families, while the program runs.
const std::vector<SSchemaFamily> &schemaFamilies()
{
    // The language guarantees that one thread runs this initialisation while others arriving at
    // the same time wait for it, so no lock is needed. If building throws, for example for lack of
    // memory, the static counts as uninitialised and the next call tries again.
    static const std::vector<SSchemaFamily> s_vecFamilies = buildFamilies();
    return s_vecFamilies;
}

// Matches the whole name exactly, case included, against strQualifiedName in the metadata; neither
// the family name nor a part of the name will do. A name that is not listed gives nullptr, so the
// caller has to test the result. The pointer returned leads to the struct's own static metadata,
// not into the map.
const SStructMetadata *findStructMetadata(std::string_view strQualifiedName)
{
    // The transparent comparator std::less<> lets find() compare a string_view with the stored
    // keys directly. With the default comparator each lookup would first need a std::string made
    // from the argument. The keys are the map's own copies of the names.
    static const std::map<std::string, const SStructMetadata *, std::less<>> s_mapByName = [] {
        std::map<std::string, const SStructMetadata *, std::less<>> map;
        // This loop is the first place that reads through the stored pointers, so the metadata
        // objects must be initialised before the first lookup. Should two structs carry the same
        // qualified name, emplace() keeps the first and ignores the later one: a name listed under
        // "Core" and again under "Viewer" would resolve to the "Core" entry.
        for (const SSchemaFamily &oFamily : schemaFamilies())
            for (const SStructMetadata *poStruct : oFamily.vecStructs)
                map.emplace(poStruct->strQualifiedName, poStruct);
        return map;
    }();
    // The map does not change after its initialisation, so several threads may search it at once
    // without a lock.
    const auto it = s_mapByName.find(strQualifiedName);
    return it == s_mapByName.end() ? nullptr : it->second;
}

} // namespace Codec
} // namespace Orvid
} // namespace Vorn
