#pragma once

#include <Inventor/SbColor.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoSubAction.h>

#include <memory>

class SoColorPacker;
class SoSearchAction;
class SoTempPath;

// Draws the scene, then draws what the first selection node below the root has selected
// once more in one flat colour (material and texture overridden), so the selection stands
// out whatever its own colours are.
class CGfxColorHighlightRenderAction : public SoGLRenderAction
{
    typedef SoGLRenderAction inherited;
    SO_ACTION_HEADER(CGfxColorHighlightRenderAction);

public:
    static void initClass();
    explicit CGfxColorHighlightRenderAction(const SbViewportRegion &oRegion);
    ~CGfxColorHighlightRenderAction() override;
    CGfxColorHighlightRenderAction(const CGfxColorHighlightRenderAction &) = delete;
    CGfxColorHighlightRenderAction &operator=(const CGfxColorHighlightRenderAction &) = delete;

    void setColor(const SbColor &oColor) { m_oColor = oColor; }
    const SbColor &getColor() const { return m_oColor; }
    void setHighlighting(bool bOn) { m_bHighlighting = bOn; }
    bool isHighlighting() const { return m_bHighlighting; }

    using SoGLRenderAction::apply;
    void apply(SoNode *poNode) override;

private:
    void drawHighlights(const SoPath *poSelectionPath);

    bool m_bHighlighting = true;
    std::unique_ptr<SoSearchAction> m_poSearch;
    SbColor m_oColor{1.0f, 0.0f, 0.0f};
    SoTempPath *m_poPath = nullptr;
    std::unique_ptr<SoColorPacker> m_poPacker;
};
