#pragma once

#include "Graphics/GfxShShape.h"

class SoFaceSet;
class SoImage;

// A picture drawn at its pixel size: either pixels handed over (copied) or a file the
// scene library reads. Naming a file clears the pixels and handing pixels clears the name.
class CGfxShImage : public CGfxShShape
{
    typedef CGfxShShape inherited;
    SO_KIT_HEADER(CGfxShImage);

public:
    static void initClass();
    CGfxShImage();
    SoImage *getShapeNode() const { return m_poShapeNode; }
    // Fails unchanged for a negative size, components outside 1..4 or no pixels for a
    // non-empty image.
    bool setImage(int nWidth, int nHeight, int nComponents, const unsigned char *pPixels) override;
    bool setImageFile(const char *szFileName) override;

protected:
    ~CGfxShImage() override;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;

private:
    SoImage *m_poShapeNode = nullptr;
};

// A picture mapped onto one face whose corners are the owner's "coordinate3" points (the
// texture replaces the material colour), at full texture quality once it has an image.
class CGfxShTextureImage : public CGfxShShape
{
    typedef CGfxShShape inherited;
    SO_KIT_HEADER(CGfxShTextureImage);

public:
    static void initClass();
    CGfxShTextureImage();
    SoFaceSet *getShapeNode() const { return m_poShapeNode; }
    // Fails unchanged for a bad size or component count, as the picture kit does.
    bool setImage(int nWidth, int nHeight, int nComponents, const unsigned char *pPixels) override;
    bool setImageFile(const char *szFileName) override;

protected:
    ~CGfxShTextureImage() override;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;

private:
    SoFaceSet *m_poShapeNode = nullptr;
};
