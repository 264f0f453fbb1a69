// Bodies of the viewer, camera and interaction requests against hand-worked bytes, and the
// interaction bindings of the 2D and 3D views.
#include "OrvidClient/InteractionActions.h"
#include "OrvidTestSupport.h"

#include <gtest/gtest.h>

using namespace orvidtest;
using namespace Vantrel::Vorn::Orvid;
using Vorn::Orvid::QtClient::EViewMode;

namespace {

// Most rows name viewer 7 (field header 0x10, zigzag varint 0x0E) to show where the base
// field goes; the station's own viewer is 0 and writes no base field.
template <class T>
T forViewer(int32_t nViewerId, T o = T{})
{
    // The rest of the message keeps its defaults, so the viewer id is the only field value in the
    // bytes.
    o.ViewerId = nViewerId;
    return o;
}

// Enabled = false is the default and writes nothing, so switching off is a body with no field
// after the viewer's base: 01 10 0E 01 00.
EnableDollyMessage dolly(bool bEnabled)
{
    EnableDollyMessage o;
    o.ViewerId = 7;
    o.Enabled = bEnabled;
    return o;
}

// Mode 0 is the default and leaves no field; mode 1 is written as 10 02, since zigzag doubles it.
SetProjectionModeMessage projection(int32_t nMode)
{
    SetProjectionModeMessage o;
    o.ViewerId = 7;
    o.ProjectionMode = nMode;
    return o;
}

// Only Y gets a value, so the width writes nothing. 600 zigzags to 1200, which gives B0 09 after
// header 50 (id 2).
ResizeViewerMessage resize()
{
    ResizeViewerMessage o;
    o.ViewerId = 7;
    o.Y = 600;
    return o;
}

// Hiding is told by absence: with Visible false the entry ends right after its name, with true it
// gains 42 01.
UpdateLayersVisibilityMessage layerTiff(bool bVisible)
{
    UpdateLayersVisibilityMessage o;
    o.ViewerId = 7;
    LayerData oLayer;
    oLayer.Name = "TIFF";
    oLayer.Visible = bVisible;
    o.Layers = {oLayer};
    return o;
}

// No viewer field here: a single 01 closes the base before the name.
LoadExtensionMessage extension(const char *pszName)
{
    LoadExtensionMessage o;
    o.Name = pszName;
    return o;
}

// The window handle is a signed 64-bit field: 4660 zigzags to 9320, written E8 48 after header 31.
CreateViewerMessage createViewer()
{
    CreateViewerMessage o;
    o.ViewerId = 7;
    o.WindowHandle = 4660;
    o.Configuration = {{"a", "b"}};
    return o;
}

SetInteractionActionsMessage panOnly()
{
    SetInteractionActionsMessage o;
    // 100 zigzags to 200, which needs two varint bytes, C8 01.
    o.ViewerId = 100;
    MouseAction oPan;
    oPan.Action = "Pan";
    oPan.Buttons = 1;
    oPan.MouseEvent = 2;
    // The keyboard list stays unset and writes nothing.
    o.MouseActions = std::vector<MouseAction>{oPan};
    return o;
}

UpdateConfigurationMessage configuration()
{
    UpdateConfigurationMessage o;
    // Byte order puts upper case first: A (41), a (61), b (62). A and a stay separate keys.
    o.Configuration = {{"b", "1"}, {"A", "2"}, {"a", "3"}};
    return o;
}

// The time is nullable, so 0.0 is written in full as a one-element list and not dropped as a
// default. The struct field after it is written even when empty, as 0A 00.
SetNavigationPresetMessage presetWithTransition(double dTime)
{
    SetNavigationPresetMessage o;
    o.TransitionTime = dTime;
    return o;
}

SetCameraDataMessage cameraOnTarget()
{
    SetCameraDataMessage o;
    o.TransitionTime = 1.0;
    // The target is a nullable unsigned id, so 42 is the plain varint 2A, not the zigzag 54.
    o.CameraData.Target = 42;
    return o;
}

// Tail keeps the default Visible, so only Grids carries 42 01.
CreateLayersMessage layers()
{
    CreateLayersMessage o;
    LayerData oGrids;
    oGrids.Name = "Grids";
    oGrids.Visible = true;
    LayerData oTail;
    oTail.Name = "Tail";
    o.Layers = {oGrids, oTail};
    return o;
}

SetCursorMessage cursor(const char *pszName)
{
    SetCursorMessage o;
    o.Cursor = pszName;
    return o;
}

// The default here is 1, not 0: mode 1 leaves no field, while mode 2 is written as 10 04.
SetInteractionModeMessage mode(int32_t nMode)
{
    SetInteractionModeMessage o;
    o.InteractionMode = nMode;
    return o;
}

// The interval is nullable: unset, as in the navigation poll row, it writes nothing; set, it is a
// one-element list holding the raw double.
QueryNavigationStateMessage pollEvery(double dMs)
{
    QueryNavigationStateMessage o;
    o.NotifyIntervalMs = dMs;
    return o;
}

} // namespace

TEST(ViewerRequests, bodiesMatchHandWorkedBytes)
{
    // Ids start again at each level of inheritance, and the 01 marks tell the levels apart: in the
    // projection row, 10 is the viewer id before the second 01 and the projection mode after it.
    const std::vector<SGolden> vecRows = {
        {"dolly on", encode(dolly(true)), "01 10 0E 01 02 01 00"},
        {"dolly off", encode(dolly(false)), "01 10 0E 01 00"},
        {"double click as sent", encode(EnableDoubleClickMessage{}), "01 01 00"},
        {"projection 2D", encode(projection(1)), "01 10 0E 01 01 10 02 00"},
        {"projection 3D", encode(projection(0)), "01 10 0E 01 01 00"},
        {"navigation poll", encode(forViewer<QueryNavigationStateMessage>(7)), "01 10 0E 01 00"},
        {"destroy viewer", encode(forViewer<DestroyViewerMessage>(7)), "01 10 0E 01 00"},
        {"resize to 0 x 600", encode(resize()), "01 10 0E 01 50 B0 09 00"},
        {"hide layer TIFF", encode(layerTiff(false)),
         "01 10 0E 01 2B 0A 01 29 04 54 49 46 46 00 00"},
        {"show layer TIFF", encode(layerTiff(true)),
         "01 10 0E 01 2B 0A 01 29 04 54 49 46 46 42 01 00 00"},
        {"load Multibeam", encode(extension("Multibeam")),
         "01 09 09 4D 75 6C 74 69 62 65 61 6D 00"},
        {"create viewer", encode(createViewer()),
         "01 10 0E 01 31 E8 48 4D 09 09 01 01 61 01 62 00"},
        {"one mouse action", encode(panOnly()),
         "01 10 C8 01 01 2B 0B 01 0A 01 09 03 50 61 6E 01 30 02 50 04 00 00"},
        {"configuration in byte order of keys", encode(configuration()),
         "01 01 0D 09 09 03 01 41 01 32 01 61 01 33 01 62 01 31 00"},
        {"preset with transition 0.0", encode(presetWithTransition(0.0)),
         "01 01 2B 08 01 00 00 00 00 00 00 00 00 01 0A 00 00"},
        {"camera on object 42", encode(cameraOnTarget()),
         "01 01 2B 08 01 00 00 00 00 00 00 F0 3F 01 0A 0B 06 01 2A 00 00"},
        {"two layers", encode(layers()),
         "01 01 2B 0A 02 29 05 47 72 69 64 73 42 01 00 29 04 54 61 69 6C 00 00"},
        {"cursor Cross", encode(cursor("Cross")), "01 01 09 05 43 72 6F 73 73 00"},
        {"mode 2", encode(mode(2)), "01 01 10 04 00"},
        {"mode 1", encode(mode(1)), "01 01 00"},
        {"poll every 250 ms", encode(pollEvery(250.0)),
         "01 01 0B 08 01 00 00 00 00 00 40 6F 40 00"},
    };
    EXPECT_EQ(goldenMismatches(vecRows), "");
}

TEST(InteractionActions, twoDimensionalSetIsBoundInTableOrder)
{
    // Viewer 0 and the default mode write nothing, so the body opens with 01 01 and goes straight
    // to the mouse list.
    SetInteractionActionsMessage o;
    Vorn::Orvid::QtClient::setInteractionActions(o, EViewMode::View2D);
    // WheelZoom has no button, so header 30 is missing and 50 08 (event 4) directly follows the
    // base end.
    const std::string strMouse = "2B 0B 01 0A 02 "
                                 "09 03 50 61 6E 01 30 02 50 04 00 "              // Pan
                                 "09 09 57 68 65 65 6C 5A 6F 6F 6D 01 50 08 00 "; // WheelZoom
    // Zigzag doubles the key codes: 24 becomes 30 and 23 becomes 2E. In "30 30" the first byte is
    // the field header, the second the value.
    const std::string strKeys
        = "4B 0B 01 0A 08 "
          "09 06 5A 6F 6F 6D 49 6E 01 30 30 50 04 00 "                 // ZoomIn 24, 2
          "09 07 5A 6F 6F 6D 4F 75 74 01 30 34 50 04 00 "              // ZoomOut 26, 2
          "09 07 50 61 6E 4C 65 66 74 01 30 2E 50 02 00 "              // PanLeft 23, 1
          "09 08 50 61 6E 52 69 67 68 74 01 30 32 50 02 00 "           // PanRight 25, 1
          "09 05 50 61 6E 55 70 01 30 30 50 02 00 "                    // PanUp 24, 1
          "09 07 50 61 6E 44 6F 77 6E 01 30 34 50 02 00 "              // PanDown 26, 1
          "09 0A 52 6F 74 61 74 65 4C 65 66 74 01 30 2E 50 04 00 "     // RotateLeft 23, 2
          "09 0B 52 6F 74 61 74 65 52 69 67 68 74 01 30 32 50 04 00 "; // RotateRight 25, 2
    EXPECT_EQ(goldenMismatches({{"2D set", encode(o), "01 01 " + strMouse + strKeys + "00"}}), "");
}

TEST(InteractionActions, threeDimensionalSetIsBoundInTableOrder)
{
    SetInteractionActionsMessage o;
    // An id set beforehand must survive the call.
    o.ViewerId = 3;
    Vorn::Orvid::QtClient::setInteractionActions(o, EViewMode::View3D);
    EXPECT_EQ(o.ViewerId, 3);
    EXPECT_EQ(o.InteractionMode, 1);
    EXPECT_TRUE(o.Options.empty());
    // Both lists are nullable and dereferenced below, so the test must stop here if either is
    // unset.
    ASSERT_TRUE(o.MouseActions && o.KeyboardActions);

    struct SMouse {
        std::string strAction;
        int32_t nButtons, nEvent, nModifiers;
    };
    // Order is part of the check. On button 1 the modifiers alone choose the action: 0 pans, 2
    // zooms, 1 rotates.
    const std::vector<SMouse> vecMouse
        = {{"Pan", 1, 2, 0},       {"Zoom", 1, 2, 2},   {"Zoom", 4, 2, 0},
           {"WheelZoom", 0, 4, 0}, {"Rotate", 1, 2, 1}, {"Rotate", 2, 2, 0}};
    // Fatal on purpose: the loop indexes the decoded list by the expected size.
    ASSERT_EQ(o.MouseActions->size(), vecMouse.size());
    for (size_t i = 0; i < vecMouse.size(); ++i) {
        SCOPED_TRACE("mouse row " + std::to_string(i));
        const MouseAction &oAction = (*o.MouseActions)[i];
        EXPECT_EQ(oAction.Action, vecMouse[i].strAction);
        EXPECT_EQ(oAction.Buttons, vecMouse[i].nButtons);
        EXPECT_EQ(oAction.MouseEvent, vecMouse[i].nEvent);
        EXPECT_EQ(oAction.Modifiers, vecMouse[i].nModifiers);
    }

    struct SKey {
        std::string strAction;
        int32_t nKeyCode, nModifiers;
    };
    // The first eight rows equal the 2D set; the last four add rotation without modifiers. Each
    // key code thus serves three rows, told apart by modifiers 0, 1 and 2.
    const std::vector<SKey> vecKeys
        = {{"ZoomIn", 24, 2},      {"ZoomOut", 26, 2},     {"PanLeft", 23, 1},
           {"PanRight", 25, 1},    {"PanUp", 24, 1},       {"PanDown", 26, 1},
           {"RotateLeft", 23, 2},  {"RotateRight", 25, 2}, {"RotateLeft", 23, 0},
           {"RotateRight", 25, 0}, {"RotateUp", 24, 0},    {"RotateDown", 26, 0}};
    ASSERT_EQ(o.KeyboardActions->size(), vecKeys.size());
    for (size_t i = 0; i < vecKeys.size(); ++i) {
        SCOPED_TRACE("key row " + std::to_string(i));
        const KeyboardAction &oAction = (*o.KeyboardActions)[i];
        EXPECT_EQ(oAction.Action, vecKeys[i].strAction);
        EXPECT_EQ(oAction.KeyCode, vecKeys[i].nKeyCode);
        EXPECT_EQ(oAction.Modifiers, vecKeys[i].nModifiers);
    }

    // Switching back to 2D replaces both lists rather than appending to them.
    Vorn::Orvid::QtClient::setInteractionActions(o, EViewMode::View2D);
    // The 3D call left 6 and 12 entries, so appending would give 8 and 20 here.
    EXPECT_EQ(o.MouseActions->size(), 2u);
    EXPECT_EQ(o.KeyboardActions->size(), 8u);
}
