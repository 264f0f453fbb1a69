#pragma once

// One-time class set-up of the chart library's node types (the data-series and depth-point
// nodes and kits). Later calls return at once. Call it after initGfxLibrary, on the GUI
// thread.
void initGclLibrary();
