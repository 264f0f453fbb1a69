#pragma once

// The mouse and keyboard bindings that the station gives the viewer for the 2D and the 3D
// view, in the order in which they are bound.

#include "OrvidClient/SchemaInteraction.h"

#include <cstddef>

namespace Vorn {
namespace Orvid {
namespace QtClient {

enum class EViewMode { View2D, View3D };

struct SMouseBinding {
    const char *pszAction;
    int nButtons;    // button bits: 1, 2 and 4 are three different buttons
    int nMouseEvent; // 2 dragging, 4 wheel
    int nModifiers;  // 0 none; 1 and 2 two different modifier keys
    bool bOnlyIn3D;
};

struct SKeyBinding {
    const char *pszAction;
    int nKeyCode; // 23, 24, 25, 26: left, up, right, down
    int nModifiers;
    bool bOnlyIn3D;
};

extern const SMouseBinding kMouseBindings[6];
extern const SKeyBinding kKeyBindings[12];

// Fills both action lists of oMessage with the bindings of the view, in table order, and
// leaves its interaction mode, options and viewer id as they are.
void setInteractionActions(::Vantrel::Vorn::Orvid::SetInteractionActionsMessage &oMessage,
                           EViewMode eMode);

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
