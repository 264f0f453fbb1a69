#pragma once

// Schema family: labels and overlays - label style, screen position and the overlay bases.

#include "OrvidClient/SchemaCommonTypes.h"
#include "OrvidClient/SchemaSceneObjects.h"

namespace Vantrel {
namespace Vorn {
namespace Orvid {

#define VORN_FIELDS_OverlayPosition(F)                                                             \
    F(0, X, double, 0.0)                                                                           \
    F(1, Y, double, 0.0)
VORN_SCHEMA_STRUCT(OverlayPosition, NoBase, Core)

#define VORN_FIELDS_LabelStyle(F)                                                                  \
    F(1, TextSize, double, 20.0)                                                                   \
    F(2, Font, std::string, "Segoe")                                                               \
    F(3, FontStyle, int32_t, 0)                                                                    \
    F(4, TextColor, Color, {})                                                                     \
    F(5, BackgroundColor, Color, {})                                                               \
    F(6, OutlineColor, Color, {})                                                                  \
    F(7, AnchorPosition, int32_t, 2)                                                               \
    F(9, EnableBackground, bool, false)                                                            \
    F(10, AlwaysOnTop, bool, true)
VORN_SCHEMA_STRUCT(LabelStyle, NoBase, Core)

#define VORN_FIELDS_CreateOverlayMessage(F) F(1, OverlayData, OverlayPosition, {})
VORN_SCHEMA_STRUCT(CreateOverlayMessage, CreateObjectMessage, Core)

#define VORN_FIELDS_UpdateOverlayMessage(F) F(1, OverlayData, OverlayPosition, {})
VORN_SCHEMA_STRUCT(UpdateOverlayMessage, UpdateObjectMessage, Core)

} // namespace Orvid
} // namespace Vorn
} // namespace Vantrel
