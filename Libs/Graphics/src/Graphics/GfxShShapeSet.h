#pragma once

#include "Graphics/GfxShShape.h"

class SoNodeKitListPart;

// A shape holding other nodes in its child list. It hands its coordinate origin down to
// its shape children, can force its draw style, light model, material and pick style on
// them, and by its pick mode decides whether a pick reports the set or the child:
// 0 nothing inside hit, 1 every child hit and the set reported, 2 children by their own
// flag and the set reported, 3 (default) children by their own flag and reported.
class CGfxShShapeSet : public CGfxShShape
{
    typedef CGfxShShape inherited;
    SO_KIT_HEADER(CGfxShShapeSet);

public:
    static void initClass();
    CGfxShShapeSet();

    virtual void addChild(SoNode *poNode);
    virtual void insertChild(SoNode *poNode, int nIndex);
    virtual void insertChildBefore(SoNode *poNode, SoNode *poSibling);
    virtual void removeAllChildren();
    virtual void removeChild(int nIndex);
    virtual void removeChild(SoNode *poNode);
    virtual void replaceChild(SoNode *poNode, int nIndex);
    virtual void replaceChild(SoNode *poNode, SoNode *poOld);
    virtual void getNumChildren(int &nCount) const;
    virtual bool getDrawStyleOverride() const { return m_bDrawStyleOverride; }
    virtual bool setDrawStyleOverride(bool bOverride);
    virtual bool getLightModelOverride() const { return m_bLightModelOverride; }
    virtual bool setLightModelOverride(bool bOverride);
    virtual bool getMaterialOverride() const { return m_bMaterialOverride; }
    virtual bool setMaterialOverride(bool bOverride);
    virtual int getPickMode() const { return m_nPickMode; }
    virtual bool setPickMode(int nMode);
    virtual void findChild(SoNode *poNode, int &nIndex) const;
    virtual bool getPickStyleOverride() const { return m_bPickStyleOverride; }
    virtual bool setPickStyleOverride(bool bOverride);

    bool isVisible(bool &bVisible) const override;
    bool setVisible(bool bVisible) override;
    // Stores the origin and passes it to every shape child (the set itself does not move).
    bool setOrigin(double fX, double fY) override;
    // The set's own position, never shifted by its origin.
    bool applyPosition() override;

    // The child at nIndex when it is a shape, else null.
    CGfxShShape *getShape(int nIndex) const;

protected:
    ~CGfxShShapeSet() override;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;

private:
    int childCount() const;
    bool isUsable(SoNode *poNode) const;

    SoNodeKitListPart *m_poChildList = nullptr;
    bool m_bVisibleInSet = true;
    bool m_bDrawStyleOverride = false;
    bool m_bLightModelOverride = false;
    bool m_bMaterialOverride = false;
    bool m_bPickStyleOverride = false;
    int m_nPickMode = 3;
};
