#pragma once

#include "Graphics/GfxVwFullViewer.h"

// A full viewer with the orthographic camera that draws over the viewports drawn before
// it: it clears only the depth buffer.
class CGfxVwOverlay : public CGfxVwFullViewer
{
public:
    CGfxVwOverlay();
};
