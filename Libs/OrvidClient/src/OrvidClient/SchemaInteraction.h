#pragma once

// Schema family: interaction - mouse and keyboard bindings of the viewer's actions.

#include "OrvidClient/SchemaDefinition.h"

namespace Vantrel {
namespace Vorn {
namespace Orvid {

#define VORN_FIELDS_BaseInteractionAction(F) F(0, Action, std::string, "")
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

} // namespace Orvid
} // namespace Vorn
} // namespace Vantrel
