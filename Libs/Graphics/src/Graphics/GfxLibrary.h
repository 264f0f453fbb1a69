#pragma once

class CGfxSbFont;

// One-time set-up of the graphics layer: initialises Coin (no render caches anywhere) and
// registers every own node, kit and action class. Later calls return at once, so only the
// first call's bDefaultFont decides whether the shared default font ("defaultFont", 11) is
// made. Call it on the GUI thread before any scene is built.
void initGfxLibrary(bool bDefaultFont);

// The shared default font, or null when the set-up made none.
CGfxSbFont *getDefaultFont();
// The shared font's size, or 12 without one.
int getDefaultFontSize();

// A class set-up of the layer, in the order the set-up runs them.
struct SGfxClassInit {
    const char *szName;
    void (*pfInit)();
};
// The layer's classes in registration order (parents before children).
const SGfxClassInit *gfxClassInits(int &nCount);
