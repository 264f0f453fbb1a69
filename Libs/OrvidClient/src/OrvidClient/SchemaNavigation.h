#pragma once

// Schema family: navigation - camera set-ups and the base of the camera requests.

#include "OrvidClient/SchemaCommonTypes.h"
#include "OrvidClient/SchemaViewer.h"

namespace Vantrel {
namespace Vorn {
namespace Orvid {

#define VORN_FIELDS_CameraData(F)                                                                  \
    F(0, Target, std::optional<uint64_t>, {})                                                      \
    F(1, TargetPosition, std::optional<PositionData>, {})                                          \
    F(2, TrackObject, std::optional<uint64_t>, {})                                                 \
    F(3, CameraPosition, std::optional<PositionData>, {})                                          \
    F(4, Orientation, std::optional<RotationData>, {})                                             \
    F(5, FocalDistance, std::optional<double>, {})                                                 \
    F(6, ViewportHeight, std::optional<double>, {})                                                \
    F(7, FieldOfView, std::optional<double>, {})
VORN_SCHEMA_STRUCT(CameraData, NoBase, Core)

#define VORN_FIELDS_NavigationMessage(F) F(1, TransitionTime, std::optional<double>, {})
VORN_SCHEMA_STRUCT(NavigationMessage, ViewerMessage, Core)

} // namespace Orvid
} // namespace Vorn
} // namespace Vantrel
