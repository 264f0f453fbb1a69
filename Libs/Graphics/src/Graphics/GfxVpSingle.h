#pragma once

#include "Graphics/GfxVpViewport.h"

#include <memory>

class SoSceneManager;
struct SGfxVpScene;

// A viewport that draws one Coin scene through its own scene manager. The manager is
// shared with the viewports that took it over, and released with the last of them.
class CGfxVpSingle : public CGfxVpViewport
{
public:
    CGfxVpSingle();
    ~CGfxVpSingle() override;

    void applyBackground() override;
    bool isMultiple() const override { return false; }
    void setWindowRegion(int x, int y, int w, int h) override;
    // Clears to the background; with bScissor only the viewport's own rectangle.
    void clear(bool bScissor) override;
    void render() override;
    void releaseGLContext() override;

    virtual bool updateGraphics() { return false; }
    // Draws the other viewport's scene manager from now on (both hold it).
    virtual void shareSceneManager(CGfxVpSingle *poOther);
    virtual bool operator==(const CGfxVpSingle &oOther) const;
    virtual bool operator!=(const CGfxVpSingle &oOther) const { return !(*this == oOther); }

    // The full viewers' form: clears the own rectangle (bSub) or the window, and the depth.
    void renderWith(bool bClearColor, bool bClearDepth, bool bSub);

    // 0 screen door, 1 add, 2 delayed add, 3 sorted object add, 4 sorted object and
    // triangle add, 5 blend, 6 delayed blend, 7 sorted object blend, 8 sorted object and
    // triangle blend. True on failure (unknown code, no manager).
    bool setTransparencyType(int nCode);
    bool getTransparencyType(int &nCode) const;

    SoSceneManager *getSceneManager() const;
    // Whether another viewport draws this viewport's scene manager too.
    bool isSceneManagerShared() const { return m_poScene.use_count() > 1; }
    // The id under which Coin caches GL objects of this viewport's render actions.
    unsigned int getCacheContext() const { return m_nCacheContext; }

protected:
    // The window-relative rectangle of the viewport (window origin included).
    void scissorClear() const;
    // Gives the scene manager a plain render action that lives as long as the manager
    // (for a viewer that installed actions of its own and is going away).
    void restorePlainAction();

private:
    std::shared_ptr<SGfxVpScene> m_poScene;
    SoSceneManager *m_poSceneManager = nullptr;
    unsigned int m_nCacheContext = 0;
};
