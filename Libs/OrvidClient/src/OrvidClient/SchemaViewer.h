/*
 * Declares the requests, replies and events that concern one hosted viewer, as field tables from
 * which the schema macro builds the structs. Each VORN_FIELDS_ table is paired by name with the
 * VORN_SCHEMA_STRUCT line below it, which also names the base. The messages descend from
 * ViewerMessage, two of the animation ones through AnimateObjectMessage, while LayerData has no
 * base and travels only as a list element inside the layer messages. A struct used as a base or as
 * an element has to be declared above its users, so the order of the blocks matters.
 */
#pragma once

// Schema family: viewer - set-up of one hosted viewer (window, configuration, layers,
// cursor) and the events and replies that concern it.

#include "OrvidClient/SchemaCommonTypes.h"

namespace Vantrel {
namespace Vorn {
namespace Orvid {

// Each row gives a field id, a name, a type and a default. The id goes on the wire, so renumbering
// a row makes the other side read or skip the wrong field; gaps and tables that start at 1 must
// stay as they are. A field missing from the bytes takes its default: the body 01 01 00, read as
// ViewerCreatedMessage, gives ViewerId 0, Confirmation 1 and StatusCode 0. Changing a default
// therefore changes what such a body means. A type change matters too, since a value of another
// kind is skipped.
#define VORN_FIELDS_ViewerMessage(F)                                                               \
    F(0, ViewerId, int32_t, 0)                                                                     \
    F(1, Confirmation, int32_t, 1)
// The base decides the byte layout, because base parts are written first, root to leaf, and each
// is closed by 01. In 01 10 0E 01 00, read as ViewerDestroyedMessage, the first 01 closes Message,
// 10 0E sets ViewerId to 7, the next 01 closes this struct's part and 00 ends the message. Ids
// count separately in each part, so ViewerId and a derived field may both be 0. Putting another
// struct between a message and its base adds a part to its bytes, and a body that ends inside a
// base part is refused.
VORN_SCHEMA_STRUCT(ViewerMessage, Message, Core)

// Requests of the station.

#define VORN_FIELDS_CreateViewerMessage(F)                                                         \
    F(1, WindowHandle, int64_t, 0)                                                                 \
    F(2, Configuration, StringMap, {})                                                             \
    F(3, WaitHandleName, std::optional<std::string>, {})
VORN_SCHEMA_STRUCT(CreateViewerMessage, ViewerMessage, Core)

#define VORN_FIELDS_ResizeViewerMessage(F)                                                         \
    F(1, X, int32_t, 0)                                                                            \
    F(2, Y, int32_t, 0)
VORN_SCHEMA_STRUCT(ResizeViewerMessage, ViewerMessage, Core)

#define VORN_FIELDS_DestroyViewerMessage(F)
VORN_SCHEMA_STRUCT(DestroyViewerMessage, ViewerMessage, Core)

#define VORN_FIELDS_UpdateConfigurationMessage(F) F(0, Configuration, StringMap, {})
VORN_SCHEMA_STRUCT(UpdateConfigurationMessage, ViewerMessage, Core)

// Visible defaults to false here, so a hidden layer travels as its name alone.
#define VORN_FIELDS_LayerData(F)                                                                   \
    F(1, Name, std::string, "")                                                                    \
    F(2, Visible, bool, false)
VORN_SCHEMA_STRUCT(LayerData, NoBase, Core)

#define VORN_FIELDS_CreateLayersMessage(F) F(1, Layers, std::vector<LayerData>, {})
VORN_SCHEMA_STRUCT(CreateLayersMessage, ViewerMessage, Core)

#define VORN_FIELDS_UpdateLayersVisibilityMessage(F) F(1, Layers, std::vector<LayerData>, {})
VORN_SCHEMA_STRUCT(UpdateLayersVisibilityMessage, ViewerMessage, Core)

#define VORN_FIELDS_SetCursorMessage(F) F(0, Cursor, std::string, "")
VORN_SCHEMA_STRUCT(SetCursorMessage, ViewerMessage, Core)

// Replies and events of the viewer.

#define VORN_FIELDS_ViewerCreatedMessage(F) F(0, StatusCode, int32_t, 0)
VORN_SCHEMA_STRUCT(ViewerCreatedMessage, ViewerMessage, Core)

#define VORN_FIELDS_ViewerDestroyedMessage(F) F(0, StatusCode, int32_t, 0)
VORN_SCHEMA_STRUCT(ViewerDestroyedMessage, ViewerMessage, Core)

#define VORN_FIELDS_MouseMovedMessage(F)                                                           \
    F(0, ObjectId, std::optional<uint64_t>, {})                                                    \
    F(1, Position, std::optional<PositionData>, {})
VORN_SCHEMA_STRUCT(MouseMovedMessage, ViewerMessage, Core)

#define VORN_FIELDS_ObjectPickedMessage(F)                                                         \
    F(0, ObjectId, std::optional<uint64_t>, {})                                                    \
    F(1, Position, std::optional<PositionData>, {})
VORN_SCHEMA_STRUCT(ObjectPickedMessage, ViewerMessage, Core)

#define VORN_FIELDS_ShowContextMenuMessage(F)                                                      \
    F(0, ObjectId, std::optional<uint64_t>, {})                                                    \
    F(1, KeyValue, std::optional<int32_t>, {})
VORN_SCHEMA_STRUCT(ShowContextMenuMessage, ViewerMessage, Core)

// ObjectId is a plain value here, not a nullable one.
#define VORN_FIELDS_MeasurementMessage(F)                                                          \
    F(0, ObjectId, uint64_t, 0)                                                                    \
    F(1, TargetId, std::optional<uint64_t>, {})                                                    \
    F(2, EndTargetId, std::optional<uint64_t>, {})                                                 \
    F(3, Positions, std::vector<PositionData>, {})                                                 \
    F(4, Active, bool, false)                                                                      \
    F(5, MeasurementPrimitiveType, int32_t, 0)
VORN_SCHEMA_STRUCT(MeasurementMessage, ViewerMessage, Core)

// Known to the schema only (names and defaults); ids, types and bases are this program's.

#define VORN_FIELDS_AnimateObjectMessage(F)                                                        \
    F(0, ObjectId, uint64_t, 0)                                                                    \
    F(1, Position, std::optional<PositionData>, {})                                                \
    F(2, Rotation, std::optional<RotationData>, {})                                                \
    F(3, Scale, std::optional<ScaleData>, {})
VORN_SCHEMA_STRUCT(AnimateObjectMessage, ViewerMessage, Core)

#define VORN_FIELDS_AnimateObjectForDurationMessage(F) F(0, Duration, double, 1.0)
VORN_SCHEMA_STRUCT(AnimateObjectForDurationMessage, AnimateObjectMessage, Core)

#define VORN_FIELDS_AnimateObjectWithVelocityMessage(F)                                            \
    F(0, Velocity, double, 0.0)                                                                    \
    F(1, RambleRadius, double, 0.0)                                                                \
    F(2, ScurryRadius, double, 0.0)
VORN_SCHEMA_STRUCT(AnimateObjectWithVelocityMessage, AnimateObjectMessage, Core)

#define VORN_FIELDS_InvalidateViewerMessage(F)
VORN_SCHEMA_STRUCT(InvalidateViewerMessage, ViewerMessage, Core)

#define VORN_FIELDS_ReparentViewerMessage(F) F(0, NewParentHandle, int64_t, 0)
VORN_SCHEMA_STRUCT(ReparentViewerMessage, ViewerMessage, Core)

#define VORN_FIELDS_SetCustomCursorMessage(F) F(0, Cursor, std::vector<uint8_t>, {})
VORN_SCHEMA_STRUCT(SetCustomCursorMessage, ViewerMessage, Core)

#define VORN_FIELDS_SetLayerVisibilityMessage(F) F(0, VisibleLayers, std::vector<std::string>, {})
VORN_SCHEMA_STRUCT(SetLayerVisibilityMessage, ViewerMessage, Core)

#define VORN_FIELDS_SetPaletteMessage(F) F(0, PaletteEntries, std::vector<Color>, {})
VORN_SCHEMA_STRUCT(SetPaletteMessage, ViewerMessage, Core)

#define VORN_FIELDS_ToggleRenderStateMessage(F) F(0, State, int32_t, 0)
VORN_SCHEMA_STRUCT(ToggleRenderStateMessage, ViewerMessage, Core)

} // namespace Orvid
} // namespace Vorn
} // namespace Vantrel
