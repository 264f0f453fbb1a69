/*
 * Declares the camera records and requests as field lists, with a struct line below each one that
 * names the list, its base and its family. CameraData comes first because later messages hold it,
 * plain or optional, and C++ needs the complete type there. Requests derive from NavigationMessage
 * and so share its optional TransitionTime. Field ids count separately at each level of
 * inheritance: SetNavigationPresetMessage has its own id 1, CameraData, beside id 1,
 * TransitionTime, in its base.
 */
#pragma once

// Schema family: navigation - camera set-ups and the camera requests.

#include "OrvidClient/SchemaCommonTypes.h"
#include "OrvidClient/SchemaViewer.h"

namespace Vantrel {
namespace Vorn {
namespace Orvid {

// Every member is optional, so a camera can be given in part: a FieldOfView of 0.0 is a value,
// while an empty one is no value at all. Target and TargetPosition are separate fields, one a
// 64-bit id and the other a position, and the list lets both be set together. Keep the ids with
// their fields when reordering.
#define VORN_FIELDS_CameraData(F)                                                                  \
    F(0, Target, std::optional<uint64_t>, {})                                                      \
    F(1, TargetPosition, std::optional<PositionData>, {})                                          \
    F(2, TrackObject, std::optional<uint64_t>, {})                                                 \
    F(3, CameraPosition, std::optional<PositionData>, {})                                          \
    F(4, Orientation, std::optional<RotationData>, {})                                             \
    F(5, FocalDistance, std::optional<double>, {})                                                 \
    F(6, ViewportHeight, std::optional<double>, {})                                                \
    F(7, FieldOfView, std::optional<double>, {})
// NoBase makes this a plain record carried inside messages. SetCameraDataMessage holds it
// directly, so there "no camera" can be said just by leaving its members empty;
// SetNavigationPresetMessage and ViewObjectsMessage wrap it in an optional, so the whole record
// can be missing too. Code that reads those two has to test the outer optional before the inner
// ones.
VORN_SCHEMA_STRUCT(CameraData, NoBase, Core)

#define VORN_FIELDS_NavigationMessage(F) F(1, TransitionTime, std::optional<double>, {})
VORN_SCHEMA_STRUCT(NavigationMessage, ViewerMessage, Core)

#define VORN_FIELDS_NavigationPresetData(F)                                                        \
    F(0, NavigationType, int32_t, 0)                                                               \
    F(1, Name, std::string, "")
VORN_SCHEMA_STRUCT(NavigationPresetData, NoBase, Core)

#define VORN_FIELDS_SetCameraDataMessage(F) F(0, CameraData, CameraData, {})
VORN_SCHEMA_STRUCT(SetCameraDataMessage, NavigationMessage, Core)

#define VORN_FIELDS_SetNavigationPresetMessage(F)                                                  \
    F(0, Data, NavigationPresetData, {})                                                           \
    F(1, CameraData, std::optional<CameraData>, {})
VORN_SCHEMA_STRUCT(SetNavigationPresetMessage, NavigationMessage, Core)

#define VORN_FIELDS_SetProjectionModeMessage(F) F(0, ProjectionMode, int32_t, 0)
VORN_SCHEMA_STRUCT(SetProjectionModeMessage, NavigationMessage, Core)

// Known to the schema only; ids, types and base are this program's.
#define VORN_FIELDS_ViewObjectsMessage(F)                                                          \
    F(0, CameraData, std::optional<CameraData>, {})                                                \
    F(1, Targets, std::vector<uint64_t>, {})
VORN_SCHEMA_STRUCT(ViewObjectsMessage, NavigationMessage, Core)

} // namespace Orvid
} // namespace Vorn
} // namespace Vantrel
