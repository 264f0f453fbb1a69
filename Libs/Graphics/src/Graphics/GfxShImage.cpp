/*
 * Two picture kits: one hands its pixels or file name to an image node, the other to the texture
 * part laid over a single face. Both check a pixel array with the same helpers before touching any
 * node, and both setters report failure as true. Pixels and file name exclude each other, so each
 * setter first clears the source it does not use and then writes its own.
 */
#include "Graphics/GfxShImage.h"

#include "Graphics/GfxKitPart.h"

#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoImage.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTextureCoordinate2.h>

namespace {
// Coin reads width x height x components bytes from the pixels: anything else would read
// past the caller's array or make no image at all.
bool badImage(int nWidth, int nHeight, int nComponents, const unsigned char *pPixels)
{
    // Signs are tested before the pointer, so -1 x -1 fails here, while 0 x 5 without pixels
    // passes as an empty image.
    if (nWidth < 0 || nHeight < 0 || nComponents < 1 || nComponents > 4)
        return true;
    return nWidth > 0 && nHeight > 0 && !pPixels;
}

void setPixels(SoSFImage &oField, int nWidth, int nHeight, int nComponents,
               const unsigned char *pPixels)
{
    // An empty image is stored without pixels even if the caller passed a pointer. The casts to
    // short rely on badSize having been asked first.
    oField.setValue(SbVec2s(short(nWidth), short(nHeight)), nComponents,
                    nWidth > 0 && nHeight > 0 ? pPixels : nullptr);
}

void clearPixels(SoSFImage &oField) { oField.setValue(SbVec2s(0, 0), 3, nullptr); }

bool badSize(int nWidth, int nHeight)
{
    // SoSFImage keeps its size in shorts.
    return nWidth > 32767 || nHeight > 32767;
}
} // namespace

SO_KIT_SOURCE(CGfxShImage)

void CGfxShImage::initClass() { SO_KIT_INIT_CLASS(CGfxShImage, CGfxShShape, "CGfxShShape"); }

CGfxShImage::CGfxShImage()
{
    SO_KIT_CONSTRUCTOR(CGfxShImage);
    SO_KIT_INIT_INSTANCE();
    m_poShapeNode = new SoImage;
    // The kit's own reference, besides the one the part holds, keeps the pointer valid if the
    // "shape" part is replaced; the destructor gives it back.
    m_poShapeNode->ref();
    setPart("shape", m_poShapeNode);
}

CGfxShImage::~CGfxShImage() { m_poShapeNode->unref(); }

void CGfxShImage::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    auto *poCopy
        = static_cast<SoImage *>(static_cast<const CGfxShImage *>(poFrom)->m_poShapeNode->copy());
    poCopy->ref();
    m_poShapeNode->unref();
    m_poShapeNode = poCopy;
}

bool CGfxShImage::setImage(int nWidth, int nHeight, int nComponents, const unsigned char *pPixels)
{
    // All checks come before the first write, so a refused picture leaves the earlier one showing.
    if (badImage(nWidth, nHeight, nComponents, pPixels) || badSize(nWidth, nHeight))
        return true;
    m_poShapeNode->filename.setValue("");
    setPixels(m_poShapeNode->image, nWidth, nHeight, nComponents, pPixels);
    return false;
}

bool CGfxShImage::setImageFile(const char *szFileName)
{
    clearPixels(m_poShapeNode->image);
    m_poShapeNode->filename.setValue(szFileName ? szFileName : "");
    return false;
}

SO_KIT_SOURCE(CGfxShTextureImage)

void CGfxShTextureImage::initClass()
{
    SO_KIT_INIT_CLASS(CGfxShTextureImage, CGfxShShape, "CGfxShShape");
}

CGfxShTextureImage::CGfxShTextureImage()
{
    SO_KIT_CONSTRUCTOR(CGfxShTextureImage);
    SO_KIT_INIT_INSTANCE();
    m_poShapeNode = new SoFaceSet;
    m_poShapeNode->ref();
    setPart("shape", m_poShapeNode);
    if (auto *poTexture = gfx::kitPart<SoTexture2>(this, "texture2"))
        poTexture->model = SoTexture2::REPLACE;
    setFillMode(0);
    // The texture's corners run counterclockwise from the lower left. The fifth repeats the first,
    // so a face whose point list closes on its starting corner has a texture coordinate for that
    // point too.
    static const float kCorners[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    if (auto *poCoords = gfx::kitPart<SoTextureCoordinate2>(this, "textureCoordinate2"))
        poCoords->point.setValues(0, 5, kCorners);
}

CGfxShTextureImage::~CGfxShTextureImage() { m_poShapeNode->unref(); }

void CGfxShTextureImage::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    auto *poCopy = static_cast<SoFaceSet *>(
        static_cast<const CGfxShTextureImage *>(poFrom)->m_poShapeNode->copy());
    poCopy->ref();
    m_poShapeNode->unref();
    m_poShapeNode = poCopy;
}

bool CGfxShTextureImage::setImage(int nWidth, int nHeight, int nComponents,
                                  const unsigned char *pPixels)
{
    if (badImage(nWidth, nHeight, nComponents, pPixels) || badSize(nWidth, nHeight))
        return true;
    auto *poTexture = gfx::kitPart<SoTexture2>(this, "texture2");
    auto *poComplexity = gfx::kitPart<SoComplexity>(this, "complexity");
    // Both parts are fetched before either is written, so a missing one leaves the picture as it
    // was.
    if (!poTexture || !poComplexity)
        return true;
    poTexture->filename.setValue("");
    setPixels(poTexture->image, nWidth, nHeight, nComponents, pPixels);
    // Coin draws no texture at quality 0, so the quality is raised together with the picture.
    poComplexity->textureQuality = 1.0f;
    return false;
}

bool CGfxShTextureImage::setImageFile(const char *szFileName)
{
    auto *poTexture = gfx::kitPart<SoTexture2>(this, "texture2");
    auto *poComplexity = gfx::kitPart<SoComplexity>(this, "complexity");
    if (!poTexture || !poComplexity)
        return true;
    clearPixels(poTexture->image);
    poTexture->filename.setValue(szFileName ? szFileName : "");
    poComplexity->textureQuality = 1.0f;
    return false;
}
