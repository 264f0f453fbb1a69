#pragma once

#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/nodes/SoShape.h>

// The transient outlines that follow the mouse: an open polyline of up to 100 points and an
// axis-aligned rectangle. Both draw through the current material at m_clDepthToDraw and
// clear the depth buffer first (m_clClearDepth), so they lie on top.
class CGfxSoXORLine : public SoShape
{
    typedef SoShape inherited;
    SO_NODE_HEADER(CGfxSoXORLine);

public:
    static constexpr unsigned int kMaxPoints = 100;
    static void initClass();
    CGfxSoXORLine();

    // Keeps the first 100 of nCount (x, y) pairs.
    void setPoints(const float (*pPoints)[2], unsigned int nCount);
    unsigned int getNumPoints() const { return m_nNumPoints; }

    SoSFBool m_clClearDepth;
    SoSFBool m_clEraseLast;
    SoSFFloat m_clDepthToDraw;
    SoSFFloat m_clDepthToErase;

protected:
    ~CGfxSoXORLine() override = default;
    void GLRender(SoGLRenderAction *poAction) override;
    void computeBBox(SoAction *poAction, SbBox3f &oBox, SbVec3f &oCenter) override;
    void generatePrimitives(SoAction *poAction) override;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;

private:
    float m_afPoints[kMaxPoints][2] = {};
    unsigned int m_nNumPoints = 0;
    float m_afErasePoints[kMaxPoints][2] = {};
    unsigned int m_nNumErasePoints = 0;
};

class CGfxSoXORRect : public SoShape
{
    typedef SoShape inherited;
    SO_NODE_HEADER(CGfxSoXORRect);

public:
    static void initClass();
    CGfxSoXORRect();

    void setRect(float fX0, float fY0, float fX1, float fY1);
    void getRect(float &fX0, float &fY0, float &fX1, float &fY1) const;

    SoSFBool m_clClearDepth;
    SoSFBool m_clEraseLast;
    SoSFFloat m_clDepthToDraw;
    SoSFFloat m_clDepthToErase;

protected:
    ~CGfxSoXORRect() override = default;
    void GLRender(SoGLRenderAction *poAction) override;
    void computeBBox(SoAction *poAction, SbBox3f &oBox, SbVec3f &oCenter) override;
    void generatePrimitives(SoAction *poAction) override;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;

private:
    float m_afRect[4] = {0, 0, 0, 0};
    float m_afErase[4] = {0, 0, 0, 0};
};
