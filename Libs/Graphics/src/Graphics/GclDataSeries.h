#pragma once

#include "Graphics/GfxShShape.h"

#include <Inventor/nodes/SoShape.h>

// Points an owner delivers one at a time, with optional per-point colours.
class CGclDataSource
{
public:
    virtual ~CGclDataSource() = default;
    virtual void getPoint(int i, float &fX, float &fY, float &fZ) const = 0;
    virtual int getNumPoints() const = 0;
    virtual void getPointColor(int i, float &fR, float &fG, float &fB) const = 0;
    // Whether getPointColor is to be used.
    virtual bool hasColors() const = 0;
};

// Draws the points of a data source as a line strip and/or points. The node reads the
// source through the owner's holder at every use, so the owner can swap its source without
// touching the node. Draw mode: 0 points, 1 line strip, 2 both (pick-points decides which
// one picks in mode 2). Registered without an instance factory.
class CGclDataSeriesSo : public SoShape
{
    typedef SoShape inherited;
    SO_NODE_ABSTRACT_HEADER(CGclDataSeriesSo);

public:
    static void initClass();
    CGclDataSeriesSo();

    int m_nDrawMode = 2;
    int m_nPickPoints = 1;
    CGclDataSource **m_ppoSource = nullptr;

protected:
    ~CGclDataSeriesSo() override = default;
    void GLRender(SoGLRenderAction *poAction) override;
    void computeBBox(SoAction *poAction, SbBox3f &oBox, SbVec3f &oCenter) override;
    void generatePrimitives(SoAction *poAction) override;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;

private:
    // The current source when it has points.
    const CGclDataSource *source(int &nCount) const;
};

// The data-series kit; its fill mode runs the other way round to the draw mode:
// 0 line and points, 1 line, 2 points.
class CGclDataSeriesSh : public CGfxShShape
{
    typedef CGfxShShape inherited;
    SO_KIT_HEADER(CGclDataSeriesSh);

public:
    static void initClass();
    CGclDataSeriesSh();
    CGclDataSeriesSo *getShapeNode() const { return m_poShapeNode; }
    bool getFillMode(int &nMode) const override;
    bool setFillMode(int nMode) override;

protected:
    ~CGclDataSeriesSh() override;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;

private:
    CGclDataSeriesSo *m_poShapeNode = nullptr;
};
