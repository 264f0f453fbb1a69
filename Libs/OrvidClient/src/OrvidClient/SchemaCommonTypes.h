/*
 * Declares the empty message roots and the small value structs that other schema headers embed or
 * derive from. VORN_SCHEMA_STRUCT expands each field table into a plain struct, its field visitors
 * and its static metadata, so a table must be defined before its struct line. Order matters
 * between structs too: Material holds Color by value, and QueryMessage and ResponseMessage derive
 * from Message, so those come first. A struct-typed field given {} takes that struct's own
 * defaults, so a new Material has DiffuseColor 0.5, 0.5, 0.5, 1.0 while its nullable fields are
 * empty.
 */
#pragma once

// Schema family: common types - the message root, the query and response roots and the
// value structs that messages of every group share.

#include "OrvidClient/SchemaDefinition.h"

namespace Vantrel {
namespace Vorn {
namespace Orvid {

// The table is empty but must exist, because VORN_SCHEMA_STRUCT pastes the struct name onto
// VORN_FIELDS_ and expands the result several times.
#define VORN_FIELDS_Message(F)
// With no fields, visitOwnFields calls nothing, vecFields stays empty and fieldIdsAscend returns
// its starting value, true. ResponseMessage can use id 0 as its first id, since ids are checked
// per struct.
VORN_SCHEMA_STRUCT(Message, NoBase, Core)

#define VORN_FIELDS_QueryMessage(F)
VORN_SCHEMA_STRUCT(QueryMessage, Message, Core)

#define VORN_FIELDS_ResponseMessage(F) F(0, ResponseCode, int32_t, 1)
VORN_SCHEMA_STRUCT(ResponseMessage, Message, Core)

#define VORN_FIELDS_Color(F)                                                                       \
    F(0, R, float, 0.5f)                                                                           \
    F(1, G, float, 0.5f)                                                                           \
    F(2, B, float, 0.5f)                                                                           \
    F(3, A, float, 1.0f)
VORN_SCHEMA_STRUCT(Color, NoBase, Core)

#define VORN_FIELDS_PositionData(F)                                                                \
    F(0, X, double, 0.0)                                                                           \
    F(1, Y, double, 0.0)                                                                           \
    F(2, Z, double, 0.0)
VORN_SCHEMA_STRUCT(PositionData, NoBase, Core)

#define VORN_FIELDS_RotationData(F)                                                                \
    F(0, X, float, 0.0f)                                                                           \
    F(1, Y, float, 0.0f)                                                                           \
    F(2, Z, float, 0.0f)                                                                           \
    F(3, W, float, 1.0f)
VORN_SCHEMA_STRUCT(RotationData, NoBase, Core)

#define VORN_FIELDS_ScaleData(F)                                                                   \
    F(1, X, double, 1.0)                                                                           \
    F(2, Y, double, 1.0)                                                                           \
    F(3, Z, double, 1.0)
VORN_SCHEMA_STRUCT(ScaleData, NoBase, Core)

#define VORN_FIELDS_RenderSettings(F) F(0, Layer, int32_t, 0)
VORN_SCHEMA_STRUCT(RenderSettings, NoBase, Core)

#define VORN_FIELDS_Material(F)                                                                    \
    F(1, DiffuseColor, Color, {})                                                                  \
    F(2, SpecularColor, std::optional<Color>, {})                                                  \
    F(3, EmissiveColor, std::optional<Color>, {})                                                  \
    F(4, LineWidth, std::optional<float>, {})                                                      \
    F(5, StipplePattern, std::optional<uint32_t>, {})                                              \
    F(6, StippleFactor, std::optional<uint32_t>, {})
VORN_SCHEMA_STRUCT(Material, NoBase, Core)

} // namespace Orvid
} // namespace Vorn
} // namespace Vantrel
