#pragma once

// Schema family: scene objects - the bases of the create and update messages and the
// material record of every object.

#include "OrvidClient/SchemaCommonTypes.h"

namespace Vantrel {
namespace Vorn {
namespace Orvid {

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

} // namespace Orvid
} // namespace Vorn
} // namespace Vantrel
