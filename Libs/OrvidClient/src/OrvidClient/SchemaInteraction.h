/*
 * Builds the structs that bind mouse and keyboard input to named actions, ask for an interaction
 * mode and report input events. MouseAction and KeyboardAction extend BaseInteractionAction and
 * are carried in vectors: nullable in SetInteractionActionsMessage, where an absent list differs
 * from an empty one, and plain in QueryInteractionActionsResponseMessage, which cannot express
 * absence. QueryProjectedCoordinatesResponseMessage embeds the whole query by value, so QueryId, X
 * and Y travel with Coordinates and the query struct must be declared first. Its own id 0 coexists
 * with id 0 of the inherited ResponseCode, because a table numbers only its own struct's fields.
 */
#pragma once

// Schema family: interaction - mouse and keyboard bindings of the viewer's actions, the
// interaction-mode requests and the viewer's input events.

#include "OrvidClient/SchemaCommonTypes.h"
#include "OrvidClient/SchemaLabels.h"
#include "OrvidClient/SchemaViewer.h"

namespace Vantrel {
namespace Vorn {
namespace Orvid {

// Action is text, empty by default, and both derived action structs inherit it. Their tables start
// at id 1, which leaves 0 to this field, but the ascending check sees one table at a time: for
// MouseAction it compares 1 with the starting value -1, then 2 with 1 and 3 with 2. A field added
// to either table must keep its id above the one before it, or the static_assert stops the build.
#define VORN_FIELDS_BaseInteractionAction(F) F(0, Action, std::string, "")
// The derived structs get their own s_oMetadata and visitOwnFields, which hide the ones generated
// here. MouseAction::s_oMetadata therefore lists Buttons, MouseEvent and Modifiers, and its
// field("Action") returns nullptr; the entry for Action is in BaseInteractionAction::s_oMetadata.
// Code that has to cover a whole action must also go through BaseType, or it skips Action.
VORN_SCHEMA_STRUCT(BaseInteractionAction, NoBase, Core)

#define VORN_FIELDS_MouseAction(F)                                                                 \
    F(1, Buttons, int32_t, 0)                                                                      \
    F(2, MouseEvent, int32_t, 0)                                                                   \
    F(3, Modifiers, int32_t, 0)
VORN_SCHEMA_STRUCT(MouseAction, BaseInteractionAction, Core)

#define VORN_FIELDS_KeyboardAction(F)                                                              \
    F(1, KeyCode, int32_t, 0)                                                                      \
    F(2, Modifiers, int32_t, 0)
VORN_SCHEMA_STRUCT(KeyboardAction, BaseInteractionAction, Core)

// Requests of the station.

#define VORN_FIELDS_EnableDollyMessage(F) F(0, Enabled, bool, false)
VORN_SCHEMA_STRUCT(EnableDollyMessage, ViewerMessage, Core)

#define VORN_FIELDS_EnableDoubleClickMessage(F) F(0, Enabled, bool, false)
VORN_SCHEMA_STRUCT(EnableDoubleClickMessage, ViewerMessage, Core)

#define VORN_FIELDS_SetInteractionModeMessage(F)                                                   \
    F(0, InteractionMode, int32_t, 1)                                                              \
    F(1, LabelStyle, std::optional<LabelStyle>, {})
VORN_SCHEMA_STRUCT(SetInteractionModeMessage, ViewerMessage, Core)

// The action lists are nullable lists: on the wire a list holding one list of structs.
#define VORN_FIELDS_SetInteractionActionsMessage(F)                                                \
    F(0, InteractionMode, int32_t, 1)                                                              \
    F(1, MouseActions, std::optional<std::vector<MouseAction>>, {})                                \
    F(2, KeyboardActions, std::optional<std::vector<KeyboardAction>>, {})                          \
    F(3, Options, StringMap, {})
VORN_SCHEMA_STRUCT(SetInteractionActionsMessage, ViewerMessage, Core)

// Replies and events of the viewer.

#define VORN_FIELDS_MouseEventMessage(F)                                                           \
    F(1, MouseEvent, int32_t, 0)                                                                   \
    F(2, Buttons, int32_t, 0)                                                                      \
    F(3, Modifiers, int32_t, 0)                                                                    \
    F(4, X, float, 0.0f)                                                                           \
    F(5, Y, float, 0.0f)
VORN_SCHEMA_STRUCT(MouseEventMessage, ViewerMessage, Core)

#define VORN_FIELDS_KeyboardEventMessage(F)                                                        \
    F(1, KeyCode, int32_t, 0)                                                                      \
    F(2, Modifiers, int32_t, 0)                                                                    \
    F(3, KeyDown, bool, false)
VORN_SCHEMA_STRUCT(KeyboardEventMessage, ViewerMessage, Core)

// Unlike the request's lists, these are plain vectors: a list of structs on the wire.
#define VORN_FIELDS_QueryInteractionActionsResponseMessage(F)                                      \
    F(0, InteractionMode, int32_t, 1)                                                              \
    F(1, MouseActions, std::vector<MouseAction>, {})                                               \
    F(2, KeyboardActions, std::vector<KeyboardAction>, {})
VORN_SCHEMA_STRUCT(QueryInteractionActionsResponseMessage, ViewerMessage, Core)

#define VORN_FIELDS_QueryProjectedCoordinatesMessage(F)                                            \
    F(0, QueryId, uint32_t, 0)                                                                     \
    F(1, Normal, PositionData, {})                                                                 \
    F(2, Position, PositionData, {})                                                               \
    F(3, X, float, 0.0f)                                                                           \
    F(4, Y, float, 0.0f)
VORN_SCHEMA_STRUCT(QueryProjectedCoordinatesMessage, ViewerMessage, Core)

#define VORN_FIELDS_QueryProjectedCoordinatesResponseMessage(F)                                    \
    F(0, Query, QueryProjectedCoordinatesMessage, {})                                              \
    F(1, Coordinates, PositionData, {})
VORN_SCHEMA_STRUCT(QueryProjectedCoordinatesResponseMessage, ResponseMessage, Core)

// Known to the schema only; its base is this program's choice.
#define VORN_FIELDS_QueryInteractionActionsMessage(F) F(0, InteractionMode, int32_t, 1)
VORN_SCHEMA_STRUCT(QueryInteractionActionsMessage, ViewerMessage, Core)

} // namespace Orvid
} // namespace Vorn
} // namespace Vantrel
