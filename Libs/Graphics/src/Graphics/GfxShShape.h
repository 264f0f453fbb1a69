#pragma once

#include "Graphics/GfxSbShapeStyle.h"

#include <Inventor/nodekits/SoShapeKit.h>

#include <cstdint>

// A visible object of the graphics layer: a shape kit with one drawing node in its "shape"
// part, a remembered style, an identity and a placement relative to a coordinate origin
// (kept in double precision; only the difference reaches the float translation).
// Setters return false when done and true when they failed, changing nothing then.
class CGfxShShape : public SoShapeKit
{
    typedef SoShapeKit inherited;
    SO_KIT_HEADER(CGfxShShape);

public:
    static void initClass();
    CGfxShShape();

    virtual bool getColor(CGfxSbColor &oColor) const;
    virtual bool getColorPacked(std::uint32_t &nPacked) const;
    virtual bool getColorRGB(float &fR, float &fG, float &fB) const;
    virtual bool setColor(const CGfxSbColor &oColor);
    // The alpha byte does not change the transparency.
    virtual bool setColorPacked(std::uint32_t nPacked);
    virtual bool setColorRGB(float fR, float fG, float fB);
    virtual bool getFillMode(int &nMode) const;
    virtual bool setFillMode(int nMode);
    virtual bool getLightModel(int &nModel) const;
    virtual bool setLightModel(int nModel);
    virtual int getId() const { return m_nId; }
    virtual void setId(int nId) { m_nId = nId; }
    virtual bool setImage(int nWidth, int nHeight, int nComponents, const unsigned char *pPixels);
    virtual bool setImageFile(const char *szFileName);
    virtual bool isOriginRelative() const { return m_bOriginRelative; }
    virtual bool setOriginRelative(bool bRelative);
    virtual bool isPickable(bool &bPickable) const;
    virtual bool setPickable(bool bPickable);
    virtual bool isVisible(bool &bVisible) const;
    virtual bool setVisible(bool bVisible);
    virtual bool getLinePattern(std::uint16_t &nPattern) const;
    virtual bool setLinePattern(std::uint16_t nPattern);
    virtual bool getLineWidth(int &nWidth) const;
    virtual bool setLineWidth(int nWidth);
    // Coin's own name of the node stays reachable beside the shape's.
    using SoShapeKit::getName;
    using SoShapeKit::setName;
    virtual bool getName(const char *&szName) const;
    virtual bool setName(const char *szName);
    virtual bool getPointSize(int &nSize) const;
    virtual bool setPointSize(int nSize);
    virtual bool getOrigin(double &fX, double &fY) const;
    virtual bool setOrigin(double fX, double fY);
    virtual bool getRotation(float &fX, float &fY, float &fZ, float &fAngle);
    virtual bool setRotation(float fX, float fY, float fZ, float fAngle);
    virtual bool getScale(float &fX, float &fY, float &fZ);
    virtual bool setScale(float fX, float fY, float fZ);
    virtual bool getPosition(float &fX, float &fY, float &fZ) const;
    virtual bool setPosition(float fX, float fY, float fZ);
    virtual bool getTransparency(float &fTransparency) const;
    virtual bool setTransparency(float fTransparency);
    virtual int getUserTag() const { return m_nUserTag; }
    virtual void setUserTag(int nTag) { m_nUserTag = nTag; }
    virtual bool getStyle(CGfxSbShapeStyle &oStyle) const;
    // Applies only what differs from the current style; transparency is not applied.
    virtual bool setStyle(const CGfxSbShapeStyle &oStyle);
    // Writes the translation: the position, less the origin when origin-relative.
    virtual bool applyPosition();

    void moveTo(float fX, float fY, float fZ) { (void)setPosition(fX, fY, fZ); }

protected:
    ~CGfxShShape() override;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;
    // The base fill-mode rule, which visibility re-applies (never a subclass override).
    bool applyFillMode(int nMode);

    CGfxSbShapeStyle m_oStyle;
    int m_nId = -1;
    int m_nUserTag = -1;
    char *m_szName = nullptr;
    float m_fPosition[3] = {0.0f, 0.0f, 0.0f};
    double m_fOrigin[2] = {0.0, 0.0};
    bool m_bOriginRelative = true;
};
