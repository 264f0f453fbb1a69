/*
 * Tests the two image kits, one holding an SoImage and the other a textured face, by setting
 * pixels or a file name and reading the fields of the nodes inside. Pixels and file name exclude
 * each other: setting one clears the other. The setters return false on success and true when they
 * refuse their arguments. The file tests use a name that cannot be read, so they check the fields
 * and not a loaded picture.
 */
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShImage.h"
#include "GfxSceneProbes.h"

#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoImage.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTextureCoordinate2.h>

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

namespace {
class GfxImageKit : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { initGfxLibrary(false); }
};

// The field hands out its size only together with the component count, which is dropped here.
SbVec2s sizeOf(const SoSFImage &oField)
{
    SbVec2s oSize;
    int nComponents = 0;
    oField.getValue(oSize, nComponents);
    return oSize;
}

// A name no file answers to: the scene library only warns that it cannot read it.
std::string missingFile() { return QDir::temp().filePath("vdsx-no-such-image.png").toStdString(); }

// Two rows of three RGB pixels, 18 bytes; the first byte is 255 and the last, at index 17, is 7.
const unsigned char kPixels[2 * 3 * 3]
    = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 8, 8, 8, 7, 7, 7};
} // namespace

TEST_F(GfxImageKit, PixelsAndFileNameReplaceEachOther)
{
    SGfxRef<CGfxShImage> oImage;
    SoImage *poNode = oImage.po->getShapeNode();
    // With FALSE getPart creates nothing, so this shows that the node already sits in the kit's
    // shape part.
    EXPECT_EQ(poNode, oImage.po->getPart("shape", FALSE));
    EXPECT_FALSE(oImage.po->setImage(3, 2, 3, kPixels));
    SbVec2s oSize;
    int nComponents = 0;
    const unsigned char *pCopy = poNode->image.getValue(oSize, nComponents);
    EXPECT_EQ(SbVec2s(3, 2), oSize);
    EXPECT_EQ(3, nComponents);
    ASSERT_NE(nullptr, pCopy);
    // The field must hold its own copy, so that the caller may free or reuse the pixels after
    // setImage.
    EXPECT_NE(kPixels, pCopy);
    EXPECT_EQ(255, pCopy[0]);
    EXPECT_EQ(7, pCopy[17]);
    EXPECT_EQ("", std::string(poNode->filename.getValue().getString()));

    const std::string sFile = missingFile();
    EXPECT_FALSE(oImage.po->setImageFile(sFile.c_str()));
    // The old pixels have to go at once, even though the new file cannot be read; otherwise the
    // kit would still show the previous image.
    EXPECT_EQ(SbVec2s(0, 0), sizeOf(poNode->image));
    EXPECT_EQ(sFile, std::string(poNode->filename.getValue().getString()));

    EXPECT_FALSE(oImage.po->setImage(3, 2, 3, kPixels));
    EXPECT_EQ("", std::string(poNode->filename.getValue().getString()));
    EXPECT_EQ(SbVec2s(3, 2), sizeOf(poNode->image));
}

// Arguments the scene library would read past the caller's pixels with fail unchanged.
TEST_F(GfxImageKit, BadImagesFailUnchanged)
{
    struct SCase {
        const char *szName;
        int nWidth, nHeight, nComponents;
        const unsigned char *pPixels;
    };
    // The field stores its size as SbVec2s, two 16-bit shorts with a maximum of 32767, so a width
    // of 40000 would not fit.
    const SCase aCases[] = {
        {"negative width", -3, 2, 3, kPixels}, {"negative height", 3, -2, 3, kPixels},
        {"no components", 3, 2, 0, kPixels},   {"five components", 3, 2, 5, kPixels},
        {"no pixels", 3, 2, 3, nullptr},       {"wider than the field holds", 40000, 1, 1, kPixels},
    };
    // Both kits start with a valid 3 x 2 image, so that a refused call can be seen to leave it in
    // place.
    SGfxRef<CGfxShImage> oImage;
    SGfxRef<CGfxShTextureImage> oTexture;
    ASSERT_FALSE(oImage.po->setImage(3, 2, 3, kPixels));
    ASSERT_FALSE(oTexture.po->setImage(3, 2, 3, kPixels));
    auto *poTexture = static_cast<SoTexture2 *>(oTexture.po->getPart("texture2", TRUE));
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        EXPECT_TRUE(oImage.po->setImage(c.nWidth, c.nHeight, c.nComponents, c.pPixels));
        EXPECT_TRUE(oTexture.po->setImage(c.nWidth, c.nHeight, c.nComponents, c.pPixels));
        EXPECT_EQ(SbVec2s(3, 2), sizeOf(oImage.po->getShapeNode()->image));
        EXPECT_EQ(SbVec2s(3, 2), sizeOf(poTexture->image));
    }
}

TEST_F(GfxImageKit, TextureImageMapsOntoItsFace)
{
    SGfxRef<CGfxShTextureImage> oKit;
    EXPECT_EQ(SoType::fromName("CGfxShTextureImage"), oKit.po->getTypeId());
    EXPECT_TRUE(oKit.po->getShapeNode()->isOfType(SoFaceSet::getClassTypeId()));
    auto *poTexture = static_cast<SoTexture2 *>(oKit.po->getPart("texture2", TRUE));
    auto *poComplexity = static_cast<SoComplexity *>(oKit.po->getPart("complexity", TRUE));
    auto *poCoords
        = static_cast<SoTextureCoordinate2 *>(oKit.po->getPart("textureCoordinate2", TRUE));
    // REPLACE shows the image's own colours, without mixing in the material or the lighting.
    EXPECT_EQ(SoTexture2::REPLACE, poTexture->model.getValue());
    ASSERT_EQ(5, poCoords->point.getNum());
    EXPECT_EQ(SbVec2f(1, 1), poCoords->point[2]);
    EXPECT_EQ(SbVec2f(0, 0), poCoords->point[4]);
    int nFill = -1;
    oKit.po->getFillMode(nFill);
    EXPECT_EQ(0, nFill);

    EXPECT_FALSE(oKit.po->setImage(3, 2, 3, kPixels));
    EXPECT_EQ(SbVec2s(3, 2), sizeOf(poTexture->image));
    EXPECT_EQ(1.0f, poComplexity->textureQuality.getValue());

    // Lowered by hand so that the 1.0 checked below must come from setImageFile and not be left
    // over from setImage.
    poComplexity->textureQuality = 0.25f;
    const std::string sFile = missingFile();
    EXPECT_FALSE(oKit.po->setImageFile(sFile.c_str()));
    EXPECT_EQ(SbVec2s(0, 0), sizeOf(poTexture->image));
    EXPECT_EQ(sFile, std::string(poTexture->filename.getValue().getString()));
    EXPECT_EQ(1.0f, poComplexity->textureQuality.getValue());
}
