#pragma once

// One-time registration of the display layer's scene classes, nodes before the kits whose
// catalogues name them. A second call registers nothing. Call it on the GUI thread after
// the graphics layer's set-up with its default font, so that the font exists.
void rtdInitClasses();

// The default font's size over 12 (1.0 without a default font): every pixel margin,
// offset and text size of the displays is multiplied by it.
float rtdFontScale();
// The default font's size, 12 without a default font.
int rtdFontSize();
