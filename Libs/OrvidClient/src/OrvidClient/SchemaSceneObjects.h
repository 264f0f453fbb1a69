/*
 * Gives scene objects their life cycle as messages: creation with a shared set of object fields,
 * updates by id, and destruction. Creation messages extend CreateObjectMessage with a geometry
 * record or a few values; updates extend UpdateObjectMessage for one Id or UpdateObjectsMessage
 * for a list. Line and mesh updates send a whole geometry record again. In the index lists a
 * three-point polyline is 0, 1, 2, -1 with nine floats in Positions. Update defaults often differ
 * from creation defaults: Size is 0.5f when creating a cube but 0.0f when updating it, and
 * ViewerMask starts with all 64 bits set while Mask starts at 0, so set update values explicitly.
 */
#pragma once

// Schema family: scene objects - creation, update and destruction of the station's own
// objects, their geometry records and the material record of every object.

#include "OrvidClient/SchemaCommonTypes.h"

namespace Vantrel {
namespace Vorn {
namespace Orvid {

// Ids start at 1 here and CreateObjectMessage below skips 3; ids are written out by hand, so a gap
// is not closed by position, and renumbering would change which field a reader sees. OverrideColor
// and OverrideAlpha start true while Override starts false, so a default record has both detail
// flags on and the main flag off. MaterialId is optional but Material is held by value, so a
// Material is present even when an id is given. In such lists keep line comments off the continued
// lines, where they would swallow the rest of the macro, and avoid types with a bare comma, which
// would split the argument; an alias such as StringMap avoids that.
#define VORN_FIELDS_MaterialData(F)                                                                \
    F(1, MaterialId, std::optional<uint32_t>, {})                                                  \
    F(2, Override, bool, false)                                                                    \
    F(3, OverrideColor, bool, true)                                                                \
    F(4, OverrideAlpha, bool, true)                                                                \
    F(5, Material, Material, {})
VORN_SCHEMA_STRUCT(MaterialData, NoBase, Core)

#define VORN_FIELDS_CreateObjectMessage(F)                                                         \
    F(0, Id, uint64_t, 0)                                                                          \
    F(1, ParentId, std::optional<uint64_t>, {})                                                    \
    F(2, Name, std::optional<std::string>, {})                                                     \
    F(4, PositionData, PositionData, {})                                                           \
    F(5, RotationData, RotationData, {})                                                           \
    F(6, ScaleData, ScaleData, {})                                                                 \
    F(7, Layer, std::optional<std::string>, {})                                                    \
    F(8, Visible, bool, true)                                                                      \
    F(9, Pickable, bool, true)                                                                     \
    F(10, MaterialData, MaterialData, {})                                                          \
    F(11, RenderSettings, RenderSettings, {})                                                      \
    F(12, ViewerMask, uint64_t, 0xFFFFFFFFFFFFFFFFull)
VORN_SCHEMA_STRUCT(CreateObjectMessage, Message, Core)

#define VORN_FIELDS_ObjectCreatedMessage(F) F(0, Id, uint64_t, 0)
VORN_SCHEMA_STRUCT(ObjectCreatedMessage, Message, Core)

#define VORN_FIELDS_UpdateObjectMessage(F) F(0, Id, uint64_t, 0)
VORN_SCHEMA_STRUCT(UpdateObjectMessage, Message, Core)

#define VORN_FIELDS_UpdateObjectsMessage(F) F(0, ObjectIds, std::vector<uint64_t>, {})
VORN_SCHEMA_STRUCT(UpdateObjectsMessage, Message, Core)

// Geometry records. Vertex lists hold x, y, z per vertex; index lists end every polyline
// or polygon with -1.

#define VORN_FIELDS_LineData(F)                                                                    \
    F(1, Positions, std::vector<float>, {})                                                        \
    F(2, Indices, std::vector<int32_t>, {})
VORN_SCHEMA_STRUCT(LineData, NoBase, Core)

#define VORN_FIELDS_MeshData(F)                                                                    \
    F(1, Positions, std::vector<float>, {})                                                        \
    F(2, Normals, std::vector<float>, {})                                                          \
    F(3, TexCoords, std::vector<float>, {})                                                        \
    F(4, Indices, std::vector<int32_t>, {})                                                        \
    F(5, PrimitiveType, int32_t, 0)
VORN_SCHEMA_STRUCT(MeshData, NoBase, Core)

// Pixels travel as a list of uint8, not as a blob (list of int8).
#define VORN_FIELDS_BitmapData(F)                                                                  \
    F(1, Width, uint32_t, 0)                                                                       \
    F(2, Height, uint32_t, 0)                                                                      \
    F(3, Stride, uint32_t, 0)                                                                      \
    F(4, PixelFormat, int32_t, 0)                                                                  \
    F(5, Pixels, std::vector<uint8_t>, {})
VORN_SCHEMA_STRUCT(BitmapData, NoBase, Core)

#define VORN_FIELDS_ModelData(F)                                                                   \
    F(0, Path, std::string, "")                                                                    \
    F(1, UnitRotation, RotationData, {})                                                           \
    F(2, UnitPosition, PositionData, {})
VORN_SCHEMA_STRUCT(ModelData, NoBase, Core)

#define VORN_FIELDS_CreateCubeMessage(F) F(0, Size, float, 0.5f)
VORN_SCHEMA_STRUCT(CreateCubeMessage, CreateObjectMessage, Core)

#define VORN_FIELDS_CreateLineMessage(F) F(0, LineData, LineData, {})
VORN_SCHEMA_STRUCT(CreateLineMessage, CreateObjectMessage, Core)

#define VORN_FIELDS_CreateMeshMessage(F)                                                           \
    F(0, MeshData, MeshData, {})                                                                   \
    F(1, Texture, std::optional<BitmapData>, {})
VORN_SCHEMA_STRUCT(CreateMeshMessage, CreateObjectMessage, Core)

#define VORN_FIELDS_CreateModelMessage(F) F(0, ModelData, ModelData, {})
VORN_SCHEMA_STRUCT(CreateModelMessage, CreateObjectMessage, Core)

// Derives from Message, not from UpdateObjectMessage: its Id is its own field.
#define VORN_FIELDS_DestroyObjectMessage(F) F(0, Id, uint64_t, 0)
VORN_SCHEMA_STRUCT(DestroyObjectMessage, Message, Core)

// Batch updates: element i belongs to ObjectIds element i.
#define VORN_FIELDS_PositionUpdateMessage(F) F(0, Positions, std::vector<PositionData>, {})
VORN_SCHEMA_STRUCT(PositionUpdateMessage, UpdateObjectsMessage, Core)

#define VORN_FIELDS_RotationUpdateMessage(F) F(0, Rotations, std::vector<RotationData>, {})
VORN_SCHEMA_STRUCT(RotationUpdateMessage, UpdateObjectsMessage, Core)

#define VORN_FIELDS_UpdateLineMessage(F) F(0, LineData, LineData, {})
VORN_SCHEMA_STRUCT(UpdateLineMessage, UpdateObjectMessage, Core)

#define VORN_FIELDS_UpdateMaterialMessage(F) F(0, Material, MaterialData, {})
VORN_SCHEMA_STRUCT(UpdateMaterialMessage, UpdateObjectMessage, Core)

#define VORN_FIELDS_UpdateMeshMessage(F)                                                           \
    F(0, MeshData, std::optional<MeshData>, {})                                                    \
    F(1, Texture, std::optional<BitmapData>, {})
VORN_SCHEMA_STRUCT(UpdateMeshMessage, UpdateObjectMessage, Core)

#define VORN_FIELDS_UpdatePositionHistoryMessage(F) F(0, Positions, std::vector<PositionData>, {})
VORN_SCHEMA_STRUCT(UpdatePositionHistoryMessage, UpdateObjectMessage, Core)

#define VORN_FIELDS_UpdatePropertiesMessage(F) F(0, Properties, StringMap, {})
VORN_SCHEMA_STRUCT(UpdatePropertiesMessage, UpdateObjectMessage, Core)

#define VORN_FIELDS_UpdateScaleMessage(F) F(0, Scale, ScaleData, {})
VORN_SCHEMA_STRUCT(UpdateScaleMessage, UpdateObjectMessage, Core)

// Unlike CreateObjectMessage::Visible, this one defaults to false.
#define VORN_FIELDS_UpdateVisibilityMessage(F) F(0, Visible, bool, false)
VORN_SCHEMA_STRUCT(UpdateVisibilityMessage, UpdateObjectMessage, Core)

// Known to the schema only (names and defaults); the station never writes or reads them,
// so their ids, types and bases are this program's own choice.

#define VORN_FIELDS_AxisCubeData(F)                                                                \
    F(0, MinPosition, PositionData, {})                                                            \
    F(1, MaxPosition, PositionData, {})                                                            \
    F(2, Step, double, 10.0)
VORN_SCHEMA_STRUCT(AxisCubeData, NoBase, Core)

#define VORN_FIELDS_PipelineData(F)                                                                \
    F(0, Positions, std::vector<PositionData>, {})                                                 \
    F(1, Radius, double, 0.0)                                                                      \
    F(2, OutlineColor, Color, {})                                                                  \
    F(3, OutlineSize, float, 0.0f)
VORN_SCHEMA_STRUCT(PipelineData, NoBase, Core)

#define VORN_FIELDS_PointSetData(F)                                                                \
    F(0, Positions, std::vector<PositionData>, {})                                                 \
    F(1, PointSize, float, 1.0f)
VORN_SCHEMA_STRUCT(PointSetData, NoBase, Core)

#define VORN_FIELDS_AddToPointSetMessage(F) F(0, Positions, std::vector<PositionData>, {})
VORN_SCHEMA_STRUCT(AddToPointSetMessage, UpdateObjectMessage, Core)

#define VORN_FIELDS_ClearObjectsMessage(F)
VORN_SCHEMA_STRUCT(ClearObjectsMessage, Message, Core)

#define VORN_FIELDS_CreateAxisCubeMessage(F) F(0, AxisCubeData, AxisCubeData, {})
VORN_SCHEMA_STRUCT(CreateAxisCubeMessage, CreateObjectMessage, Core)

#define VORN_FIELDS_CreateBasicGridMessage(F)                                                      \
    F(0, Color, Color, {})                                                                         \
    F(1, Radius, double, 100.0)                                                                    \
    F(2, Step, double, 0.0)
VORN_SCHEMA_STRUCT(CreateBasicGridMessage, CreateObjectMessage, Core)

#define VORN_FIELDS_CreatePipelineMessage(F) F(0, PipelineData, PipelineData, {})
VORN_SCHEMA_STRUCT(CreatePipelineMessage, CreateObjectMessage, Core)

#define VORN_FIELDS_CreatePointSetMessage(F) F(0, PointSetData, PointSetData, {})
VORN_SCHEMA_STRUCT(CreatePointSetMessage, CreateObjectMessage, Core)

#define VORN_FIELDS_FollowObjectMessage(F) F(0, TargetId, uint64_t, 0)
VORN_SCHEMA_STRUCT(FollowObjectMessage, UpdateObjectMessage, Core)

#define VORN_FIELDS_MaterialUpdateMessage(F) F(0, Materials, std::vector<MaterialData>, {})
VORN_SCHEMA_STRUCT(MaterialUpdateMessage, UpdateObjectsMessage, Core)

#define VORN_FIELDS_RenderSettingsUpdateMessage(F)                                                 \
    F(0, RenderSettingsList, std::vector<RenderSettings>, {})
VORN_SCHEMA_STRUCT(RenderSettingsUpdateMessage, UpdateObjectsMessage, Core)

#define VORN_FIELDS_UpdateAxisCubeMessage(F) F(0, AxisCubeData, AxisCubeData, {})
VORN_SCHEMA_STRUCT(UpdateAxisCubeMessage, UpdateObjectMessage, Core)

#define VORN_FIELDS_UpdateBasicGridMessage(F) F(0, Radius, double, 0.0)
VORN_SCHEMA_STRUCT(UpdateBasicGridMessage, UpdateObjectMessage, Core)

#define VORN_FIELDS_UpdateCubeMessage(F) F(0, Size, float, 0.0f)
VORN_SCHEMA_STRUCT(UpdateCubeMessage, UpdateObjectMessage, Core)

#define VORN_FIELDS_UpdateModelMessage(F)                                                          \
    F(0, ModelData, ModelData, {})                                                                 \
    F(1, AutoAdjustPosition, bool, false)
VORN_SCHEMA_STRUCT(UpdateModelMessage, UpdateObjectMessage, Core)

#define VORN_FIELDS_UpdateParentMessage(F)                                                         \
    F(0, ParentId, std::optional<uint64_t>, {})                                                    \
    F(1, AutoAdjustPosition, bool, false)
VORN_SCHEMA_STRUCT(UpdateParentMessage, UpdateObjectMessage, Core)

#define VORN_FIELDS_UpdatePickabilityMessage(F) F(0, Pickable, bool, false)
VORN_SCHEMA_STRUCT(UpdatePickabilityMessage, UpdateObjectMessage, Core)

#define VORN_FIELDS_UpdatePipelineMessage(F) F(0, PipelineData, PipelineData, {})
VORN_SCHEMA_STRUCT(UpdatePipelineMessage, UpdateObjectMessage, Core)

#define VORN_FIELDS_UpdatePointSetMessage(F) F(0, PointSetData, PointSetData, {})
VORN_SCHEMA_STRUCT(UpdatePointSetMessage, UpdateObjectMessage, Core)

#define VORN_FIELDS_UpdateViewerMaskMessage(F) F(0, Mask, uint64_t, 0)
VORN_SCHEMA_STRUCT(UpdateViewerMaskMessage, UpdateObjectMessage, Core)

} // namespace Orvid
} // namespace Vorn
} // namespace Vantrel
