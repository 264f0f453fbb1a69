#pragma once

// Schema family: queries - the navigation-state poll, the viewer's handshake, and the
// replies to queries with the echoed query inside.

#include "OrvidClient/SchemaCommonTypes.h"
#include "OrvidClient/SchemaNavigation.h"
#include "OrvidClient/SchemaViewer.h"

namespace Vantrel {
namespace Vorn {
namespace Orvid {

// NotifyIntervalMs is a double on the wire, whatever its name suggests.
#define VORN_FIELDS_QueryNavigationStateMessage(F) F(0, NotifyIntervalMs, std::optional<double>, {})
VORN_SCHEMA_STRUCT(QueryNavigationStateMessage, ViewerMessage, Core)

// The camera as it is, every value present (CameraData has nullable members instead).
#define VORN_FIELDS_CameraStateData(F)                                                             \
    F(0, Position, PositionData, {})                                                               \
    F(1, Orientation, RotationData, {})                                                            \
    F(2, FocalDistance, double, 0.0)                                                               \
    F(3, ViewportHeight, double, 0.0)                                                              \
    F(4, FieldOfView, double, 0.0)
VORN_SCHEMA_STRUCT(CameraStateData, NoBase, Core)

#define VORN_FIELDS_QueryNavigationStateResponseMessage(F)                                         \
    F(0, NavigationType, int32_t, 0)                                                               \
    F(1, CameraState, CameraStateData, {})                                                         \
    F(2, CameraData, CameraData, {})
VORN_SCHEMA_STRUCT(QueryNavigationStateResponseMessage, ViewerMessage, Core)

#define VORN_FIELDS_HandshakeMessage(F) F(0, Code, int32_t, 0)
VORN_SCHEMA_STRUCT(HandshakeMessage, QueryMessage, Core)

#define VORN_FIELDS_ListObjectsResponseMessage(F) F(1, Objects, std::vector<uint64_t>, {})
VORN_SCHEMA_STRUCT(ListObjectsResponseMessage, ResponseMessage, Core)

#define VORN_FIELDS_QueryObjectDistanceMessage(F)                                                  \
    F(0, IdA, uint64_t, 0)                                                                         \
    F(1, IdB, uint64_t, 0)
VORN_SCHEMA_STRUCT(QueryObjectDistanceMessage, QueryMessage, Core)

#define VORN_FIELDS_QueryObjectDistanceResponseMessage(F)                                          \
    F(0, Query, QueryObjectDistanceMessage, {})                                                    \
    F(1, Distance, double, 0.0)
VORN_SCHEMA_STRUCT(QueryObjectDistanceResponseMessage, ResponseMessage, Core)

// Known to the schema only; its base is this program's choice.
#define VORN_FIELDS_ListObjectsMessage(F)
VORN_SCHEMA_STRUCT(ListObjectsMessage, QueryMessage, Core)

} // namespace Orvid
} // namespace Vorn
} // namespace Vantrel
