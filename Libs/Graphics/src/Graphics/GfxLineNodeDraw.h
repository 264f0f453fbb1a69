#pragma once

// The steps every line node of the layer takes when it draws straight from its owner's
// arrays, kept in one place so the nodes cannot drift apart.
#include <Inventor/SbBox3f.h>
#include <Inventor/SbVec3f.h>

#include <algorithm>
#include <functional>

class SoGLRenderAction;
class SoSFColor;
class SoState;

// Brackets a node's immediate-mode drawing: pushes the state, sends the material, copies the
// material in front of the node into its colour field (quietly: a notification from inside
// the render would schedule another one) and switches lighting off. The destructor puts
// lighting and the diffuse colour back and pops the state.
class CGfxLineRenderScope
{
public:
    CGfxLineRenderScope(SoGLRenderAction *poAction, SoSFColor &oColorField);
    ~CGfxLineRenderScope();
    CGfxLineRenderScope(const CGfxLineRenderScope &) = delete;
    CGfxLineRenderScope &operator=(const CGfxLineRenderScope &) = delete;

private:
    SoState *m_poState;
    bool m_bLighting;
};

// Draw modes: the line strip unless 2; every point for 0 and 2; the first point for 3 and 5;
// the last for 4 and 5. fnVertex(i) issues point i's colour and vertex.
void gfxDrawLineModes(int nDrawMode, int nCount, const std::function<void(int)> &fnVertex);

// The box around nCount points, fnPoint(i) giving point i; a node without points has a zero
// box at the origin.
template <typename PointFn>
void gfxPointsBox(int nCount, PointFn fnPoint, SbBox3f &oBox, SbVec3f &oCenter)
{
    if (nCount <= 0) {
        oBox.setBounds(SbVec3f(0, 0, 0), SbVec3f(0, 0, 0));
        oCenter.setValue(0, 0, 0);
        return;
    }
    SbVec3f oMin = fnPoint(0);
    SbVec3f oMax = oMin;
    for (int i = 1; i < nCount; ++i) {
        const SbVec3f oP = fnPoint(i);
        for (int a = 0; a < 3; ++a) {
            oMin[a] = std::min(oMin[a], oP[a]);
            oMax[a] = std::max(oMax[a], oP[a]);
        }
    }
    oBox.setBounds(oMin, oMax);
    oCenter = (oMin + oMax) / 2.0f;
}
