/*
 * Defines the structs for label style, label text and screen position, and the create and update
 * messages that carry them. Overlay variants get their position by inheritance:
 * CreateOverlayLabelMessage and CreateOverlayBitmapMessage derive from CreateOverlayMessage, which
 * holds OverlayData, and the update variants derive from UpdateOverlayMessage in the same way. The
 * plain label messages derive directly from the object messages and add no OverlayData. LabelStyle
 * and LabelData are held by value, so a label update contains a full style and text; a new one
 * starts at TextSize 20 and Font "Segoe", not at a state meaning unchanged.
 */
#pragma once

// Schema family: labels and overlays - label style and text, screen positions, the overlay
// bases and the label messages.

#include "OrvidClient/SchemaCommonTypes.h"
#include "OrvidClient/SchemaSceneObjects.h"

namespace Vantrel {
namespace Vorn {
namespace Orvid {

// Value structs must stay above the messages that hold them, and the overlay bases above the
// messages derived from them, since both uses need a complete type. Ids have to ascend but may
// leave gaps: LabelStyle goes from 7 to 9, and 9 > 7 passes the compile-time check. An id equal to
// or below the one before it fails the build.
#define VORN_FIELDS_OverlayPosition(F)                                                             \
    F(0, X, double, 0.0)                                                                           \
    F(1, Y, double, 0.0)
// The overlay messages hold this struct as OverlayData with {} as its default, so a new overlay
// starts at 0.0, 0.0. A struct has no scalar default, so the metadata entry of OverlayData has
// kind None, while the two zeros are recorded as Double in OverlayPosition::s_oMetadata.
// OverlayData has id 1, and the overlay label messages use id 1 again for LabelData. An id
// therefore identifies a field only together with the struct that declares it, not across the
// inheritance chain.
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

#define VORN_FIELDS_LabelData(F)                                                                   \
    F(0, Text, std::string, "")                                                                    \
    F(1, ShowAnchor, bool, false)
VORN_SCHEMA_STRUCT(LabelData, NoBase, Core)

#define VORN_FIELDS_CreateOverlayMessage(F) F(1, OverlayData, OverlayPosition, {})
VORN_SCHEMA_STRUCT(CreateOverlayMessage, CreateObjectMessage, Core)

#define VORN_FIELDS_UpdateOverlayMessage(F) F(1, OverlayData, OverlayPosition, {})
VORN_SCHEMA_STRUCT(UpdateOverlayMessage, UpdateObjectMessage, Core)

#define VORN_FIELDS_CreateLabelMessage(F)                                                          \
    F(0, LabelStyle, LabelStyle, {})                                                               \
    F(1, LabelData, LabelData, {})
VORN_SCHEMA_STRUCT(CreateLabelMessage, CreateObjectMessage, Core)

#define VORN_FIELDS_CreateOverlayLabelMessage(F)                                                   \
    F(0, LabelStyle, LabelStyle, {})                                                               \
    F(1, LabelData, LabelData, {})
VORN_SCHEMA_STRUCT(CreateOverlayLabelMessage, CreateOverlayMessage, Core)

#define VORN_FIELDS_UpdateOverlayLabelMessage(F)                                                   \
    F(0, LabelStyle, LabelStyle, {})                                                               \
    F(1, LabelData, LabelData, {})
VORN_SCHEMA_STRUCT(UpdateOverlayLabelMessage, UpdateOverlayMessage, Core)

// Known to the schema only (names and defaults); ids, types and bases are this program's.

#define VORN_FIELDS_BillboardData(F)                                                               \
    F(0, Texture, BitmapData, {})                                                                  \
    F(1, AnchorPosition, int32_t, 2)                                                               \
    F(2, ScaleFactor, double, 1.0)
VORN_SCHEMA_STRUCT(BillboardData, NoBase, Core)

#define VORN_FIELDS_CreateBillboardMessage(F) F(0, BillboardData, BillboardData, {})
VORN_SCHEMA_STRUCT(CreateBillboardMessage, CreateObjectMessage, Core)

#define VORN_FIELDS_UpdateBillboardMessage(F)                                                      \
    F(0, BillboardData, BillboardData, {})                                                         \
    F(1, Texture, std::optional<BitmapData>, {})
VORN_SCHEMA_STRUCT(UpdateBillboardMessage, UpdateObjectMessage, Core)

#define VORN_FIELDS_CreateOverlayBitmapMessage(F) F(0, Texture, BitmapData, {})
VORN_SCHEMA_STRUCT(CreateOverlayBitmapMessage, CreateOverlayMessage, Core)

#define VORN_FIELDS_UpdateOverlayBitmapMessage(F) F(0, Texture, BitmapData, {})
VORN_SCHEMA_STRUCT(UpdateOverlayBitmapMessage, UpdateOverlayMessage, Core)

#define VORN_FIELDS_UpdateLabelMessage(F)                                                          \
    F(0, LabelStyle, LabelStyle, {})                                                               \
    F(1, LabelData, LabelData, {})
VORN_SCHEMA_STRUCT(UpdateLabelMessage, UpdateObjectMessage, Core)

} // namespace Orvid
} // namespace Vorn
} // namespace Vantrel
