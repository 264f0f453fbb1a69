/*
 * Holds the binding tables and turns them into the two action lists of a message. Rows marked for
 * 3D only are left out for the 2D view, which gets 2 mouse and 8 key bindings; the 3D view gets
 * all 6 and 12.
 */
#include "OrvidClient/InteractionActions.h"

namespace Vorn {
namespace Orvid {
namespace QtClient {

// An action may have several rows, one for each way to trigger it: Zoom is button 1 with modifier
// 2, or button 4 alone. The array size is repeated in the header's declaration and must change
// with it.
const SMouseBinding kMouseBindings[6] = {
    {"Pan", 1, 2, 0, false},       {"Zoom", 1, 2, 2, true},   {"Zoom", 4, 2, 0, true},
    {"WheelZoom", 0, 4, 0, false}, {"Rotate", 1, 2, 1, true}, {"Rotate", 2, 2, 0, true},
};

// The modifier tells rows with the same key apart: 23 pans left with 1 and rotates left with 2 or,
// in 3D, with none.
const SKeyBinding kKeyBindings[12] = {
    {"ZoomIn", 24, 2, false},     {"ZoomOut", 26, 2, false},     {"PanLeft", 23, 1, false},
    {"PanRight", 25, 1, false},   {"PanUp", 24, 1, false},       {"PanDown", 26, 1, false},
    {"RotateLeft", 23, 2, false}, {"RotateRight", 25, 2, false}, {"RotateLeft", 23, 0, true},
    {"RotateRight", 25, 0, true}, {"RotateUp", 24, 0, true},     {"RotateDown", 26, 0, true},
};

void setInteractionActions(::Vantrel::Vorn::Orvid::SetInteractionActionsMessage &oMessage,
                           EViewMode eMode)
{
    using ::Vantrel::Vorn::Orvid::KeyboardAction;
    using ::Vantrel::Vorn::Orvid::MouseAction;
    const bool b3D = eMode == EViewMode::View3D;
    std::vector<MouseAction> vecMouse;
    for (const SMouseBinding &o : kMouseBindings) {
        if (o.bOnlyIn3D && !b3D)
            continue;
        MouseAction oAction;
        oAction.Action = o.pszAction;
        oAction.Buttons = o.nButtons;
        oAction.MouseEvent = o.nMouseEvent;
        oAction.Modifiers = o.nModifiers;
        vecMouse.push_back(std::move(oAction));
    }
    std::vector<KeyboardAction> vecKeys;
    for (const SKeyBinding &o : kKeyBindings) {
        if (o.bOnlyIn3D && !b3D)
            continue;
        KeyboardAction oAction;
        oAction.Action = o.pszAction;
        oAction.KeyCode = o.nKeyCode;
        oAction.Modifiers = o.nModifiers;
        vecKeys.push_back(std::move(oAction));
    }
    // Replaces whatever the lists held, so repeated calls do not accumulate bindings.
    oMessage.MouseActions = std::move(vecMouse);
    oMessage.KeyboardActions = std::move(vecKeys);
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
