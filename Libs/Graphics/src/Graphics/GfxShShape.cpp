/*
 * Keeps a shape's appearance in two places at once: in the Inventor nodes of the kit's parts,
 * which draw it, and in m_oStyle, which the style getters answer from. A typical setter fetches
 * its part, fails if there is none, writes the node and then remembers the value. Visibility and
 * fill mode share one field of the drawStyle part, so those two setters work together. Position
 * and origin are kept as members and combined into the transform part by applyPosition; rotation
 * and scale live in that part alone.
 */
#include "Graphics/GfxShShape.h"

#include "Graphics/GfxKitPart.h"

#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoMaterialBinding.h>
#include <Inventor/nodes/SoPickStyle.h>
#include <Inventor/nodes/SoTransform.h>

#include <cstring>

SO_KIT_SOURCE(CGfxShShape)

namespace {
// Returns a new[] copy that the caller must delete[]; null stays null, so no name and an empty
// name remain distinct.
char *duplicate(const char *szText)
{
    if (!szText)
        return nullptr;
    const std::size_t nLen = std::strlen(szText);
    char *szCopy = new char[nLen + 1];
    std::memcpy(szCopy, szText, nLen + 1);
    return szCopy;
}
} // namespace

// Must run once before the first shape is created and after SoShapeKit's own class is initialised,
// as Inventor's runtime types require.
void CGfxShShape::initClass() { SO_KIT_INIT_CLASS(CGfxShShape, SoShapeKit, "SoShapeKit"); }

CGfxShShape::CGfxShShape()
{
    SO_KIT_CONSTRUCTOR(CGfxShShape);
    // Has to precede SO_KIT_INIT_INSTANCE, which builds the default parts; the shape part is left
    // empty for a derived kit to fill.
    SO_KIT_CHANGE_NULL_BY_DEFAULT(shape, TRUE);
    SO_KIT_INIT_INSTANCE();
    setPart("shape", nullptr);

    // The defaults are pushed through the setters so that the nodes and m_oStyle start out equal.
    // During construction virtual calls reach this class's versions, so a derived override does
    // not see them.
    m_oStyle.setDefaults();
    float fR = 0, fG = 0, fB = 0;
    m_oStyle.m_oColor.getRGB(fR, fG, fB);
    setColorRGB(fR, fG, fB);
    applyFillMode(m_oStyle.m_nFillMode);
    setLightModel(m_oStyle.m_nLightModel);
    setLineWidth(m_oStyle.m_nLineWidth);
    setLinePattern(m_oStyle.m_nLinePattern);
    setPointSize(m_oStyle.m_nPointSize);
    setTransparency(m_oStyle.m_oColor.getTransparency());
    setVisible(m_oStyle.m_bVisible);
    setPickable(m_oStyle.m_bPickable);
}

CGfxShShape::~CGfxShShape() { delete[] m_szName; }

void CGfxShShape::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    const auto *poShape = static_cast<const CGfxShShape *>(poFrom);
    m_oStyle = poShape->m_oStyle;
    m_nId = poShape->m_nId;
    std::memcpy(m_fPosition, poShape->m_fPosition, sizeof(m_fPosition));
    std::memcpy(m_fOrigin, poShape->m_fOrigin, sizeof(m_fOrigin));
    m_bOriginRelative = poShape->m_bOriginRelative;
    delete[] m_szName;
    // Each shape frees its own m_szName, so the copy needs a separate buffer.
    m_szName = duplicate(poShape->m_szName);
}

bool CGfxShShape::getColor(CGfxSbColor &oColor) const
{
    oColor = m_oStyle.m_oColor;
    return false;
}

bool CGfxShShape::getColorPacked(std::uint32_t &nPacked) const
{
    // getPackedValue takes an unsigned int by reference, and std::uint32_t need not be that type
    // on every platform.
    unsigned int nValue = 0;
    m_oStyle.m_oColor.getPackedValue(nValue);
    nPacked = nValue;
    return false;
}

bool CGfxShShape::getColorRGB(float &fR, float &fG, float &fB) const
{
    m_oStyle.m_oColor.getRGB(fR, fG, fB);
    return false;
}

// Takes the three channels only; the transparency in oColor is not applied, which is left to
// setTransparency.
bool CGfxShShape::setColor(const CGfxSbColor &oColor)
{
    return setColorRGB(oColor.getRed(), oColor.getGreen(), oColor.getBlue());
}

bool CGfxShShape::setColorPacked(std::uint32_t nPacked)
{
    const CGfxSbColor oColor(nPacked);
    return setColorRGB(oColor.getRed(), oColor.getGreen(), oColor.getBlue());
}

// Both other colour setters end here. Diffuse and ambient get the same colour, so areas in shade
// keep the hue.
bool CGfxShShape::setColorRGB(float fR, float fG, float fB)
{
    auto *poMaterial = gfx::kitPart<SoMaterial>(this, "material");
    if (!poMaterial)
        return true;
    poMaterial->diffuseColor.setValue(fR, fG, fB);
    poMaterial->ambientColor.setValue(fR, fG, fB);
    m_oStyle.m_oColor.setRGB(fR, fG, fB);
    auto *poBinding = gfx::kitPart<SoMaterialBinding>(this, "materialBinding");
    if (!poBinding)
        return true;
    poBinding->value = SoMaterialBinding::OVERALL;
    return false;
}

bool CGfxShShape::getFillMode(int &nMode) const
{
    nMode = m_oStyle.m_nFillMode;
    return false;
}

// Remembers the mode even for a hidden shape but then leaves the node alone, as writing a style
// would replace INVISIBLE and show it. Example: after setVisible(false), mode 1 is only stored;
// setVisible(true) calls back with 1 and the node gets LINES.
bool CGfxShShape::applyFillMode(int nMode)
{
    static const SoDrawStyle::Style kStyles[]
        = {SoDrawStyle::FILLED, SoDrawStyle::LINES, SoDrawStyle::POINTS};
    if (nMode < 0 || nMode > 2)
        return true;
    m_oStyle.m_nFillMode = nMode;
    if (!m_oStyle.m_bVisible)
        return false;
    auto *poDraw = gfx::kitPart<SoDrawStyle>(this, "drawStyle");
    if (!poDraw)
        return true;
    poDraw->style = kStyles[nMode];
    return false;
}

bool CGfxShShape::setFillMode(int nMode) { return applyFillMode(nMode); }

bool CGfxShShape::getLightModel(int &nModel) const
{
    nModel = m_oStyle.m_nLightModel;
    return false;
}

// 0 draws the plain colour without lighting, 1 lights the shape; other values fail before anything
// changes.
bool CGfxShShape::setLightModel(int nModel)
{
    if (nModel < 0 || nModel > 1)
        return true;
    m_oStyle.m_nLightModel = nModel;
    auto *poModel = gfx::kitPart<SoLightModel>(this, "lightModel");
    if (!poModel)
        return true;
    poModel->model = nModel == 0 ? SoLightModel::BASE_COLOR : SoLightModel::PHONG;
    return false;
}

// A plain shape has no image to set, so both image setters fail unless a subclass overrides them.
bool CGfxShShape::setImage(int, int, int, const unsigned char *) { return true; }

bool CGfxShShape::setImageFile(const char *) { return true; }

bool CGfxShShape::setOriginRelative(bool bRelative)
{
    m_bOriginRelative = bRelative;
    return applyPosition();
}

bool CGfxShShape::isPickable(bool &bPickable) const
{
    bPickable = m_oStyle.m_bPickable;
    return false;
}

bool CGfxShShape::setPickable(bool bPickable)
{
    auto *poPick = gfx::kitPart<SoPickStyle>(this, "pickStyle");
    if (!poPick)
        return true;
    poPick->style = bPickable ? SoPickStyle::SHAPE : SoPickStyle::UNPICKABLE;
    m_oStyle.m_bPickable = bPickable;
    return false;
}

bool CGfxShShape::isVisible(bool &bVisible) const
{
    bVisible = m_oStyle.m_bVisible;
    return false;
}

bool CGfxShShape::setVisible(bool bVisible)
{
    if (bVisible) {
        // The flag goes first: applyFillMode returns without touching the node while m_bVisible is
        // false.
        m_oStyle.m_bVisible = true;
        return applyFillMode(m_oStyle.m_nFillMode);
    }
    auto *poDraw = gfx::kitPart<SoDrawStyle>(this, "drawStyle");
    if (!poDraw)
        return true;
    // The fill mode stays in m_oStyle, which is where showing the shape again finds it.
    poDraw->style = SoDrawStyle::INVISIBLE;
    m_oStyle.m_bVisible = false;
    return false;
}

bool CGfxShShape::getLinePattern(std::uint16_t &nPattern) const
{
    nPattern = m_oStyle.m_nLinePattern;
    return false;
}

bool CGfxShShape::setLinePattern(std::uint16_t nPattern)
{
    auto *poDraw = gfx::kitPart<SoDrawStyle>(this, "drawStyle");
    if (!poDraw)
        return true;
    poDraw->linePattern = nPattern;
    m_oStyle.m_nLinePattern = nPattern;
    return false;
}

bool CGfxShShape::getLineWidth(int &nWidth) const
{
    nWidth = m_oStyle.m_nLineWidth;
    return false;
}

bool CGfxShShape::setLineWidth(int nWidth)
{
    auto *poDraw = gfx::kitPart<SoDrawStyle>(this, "drawStyle");
    if (!poDraw)
        return true;
    poDraw->lineWidth = float(nWidth);
    m_oStyle.m_nLineWidth = nWidth;
    return false;
}

// Hands out the shape's own buffer, null when unnamed; the pointer goes stale at the next setName
// or when the shape is destroyed.
bool CGfxShShape::getName(const char *&szName) const
{
    szName = m_szName;
    return false;
}

bool CGfxShShape::setName(const char *szName)
{
    // Copying before freeing lets a caller pass in the pointer that getName gave out.
    char *szCopy = duplicate(szName);
    delete[] m_szName;
    m_szName = szCopy;
    return false;
}

bool CGfxShShape::getPointSize(int &nSize) const
{
    nSize = m_oStyle.m_nPointSize;
    return false;
}

bool CGfxShShape::setPointSize(int nSize)
{
    auto *poDraw = gfx::kitPart<SoDrawStyle>(this, "drawStyle");
    if (!poDraw)
        return true;
    poDraw->pointSize = float(nSize);
    m_oStyle.m_nPointSize = nSize;
    return false;
}

bool CGfxShShape::getOrigin(double &fX, double &fY) const
{
    fX = m_fOrigin[0];
    fY = m_fOrigin[1];
    return false;
}

bool CGfxShShape::setOrigin(double fX, double fY)
{
    m_fOrigin[0] = fX;
    m_fOrigin[1] = fY;
    return applyPosition();
}

// Reads the node, which holds a quaternion, so axis and angle (in radians) can come back in
// another form: axis (0, 0, 2) with angle 1 returns as (0, 0, 1) with 1, up to rounding.
bool CGfxShShape::getRotation(float &fX, float &fY, float &fZ, float &fAngle)
{
    auto *poTransform = gfx::kitPart<SoTransform>(this, "transform");
    if (!poTransform)
        return true;
    SbVec3f oAxis;
    poTransform->rotation.getValue().getValue(oAxis, fAngle);
    oAxis.getValue(fX, fY, fZ);
    return false;
}

bool CGfxShShape::setRotation(float fX, float fY, float fZ, float fAngle)
{
    auto *poTransform = gfx::kitPart<SoTransform>(this, "transform");
    if (!poTransform)
        return true;
    poTransform->rotation.setValue(SbVec3f(fX, fY, fZ), fAngle);
    return false;
}

bool CGfxShShape::getScale(float &fX, float &fY, float &fZ)
{
    auto *poTransform = gfx::kitPart<SoTransform>(this, "transform");
    if (!poTransform)
        return true;
    poTransform->scaleFactor.getValue().getValue(fX, fY, fZ);
    return false;
}

bool CGfxShShape::setScale(float fX, float fY, float fZ)
{
    auto *poTransform = gfx::kitPart<SoTransform>(this, "transform");
    if (!poTransform)
        return true;
    poTransform->scaleFactor.setValue(fX, fY, fZ);
    return false;
}

bool CGfxShShape::getPosition(float &fX, float &fY, float &fZ) const
{
    fX = m_fPosition[0];
    fY = m_fPosition[1];
    fZ = m_fPosition[2];
    return false;
}

bool CGfxShShape::setPosition(float fX, float fY, float fZ)
{
    m_fPosition[0] = fX;
    m_fPosition[1] = fY;
    m_fPosition[2] = fZ;
    return applyPosition();
}

bool CGfxShShape::getTransparency(float &fTransparency) const
{
    fTransparency = m_oStyle.m_oColor.getTransparency();
    return false;
}

bool CGfxShShape::setTransparency(float fTransparency)
{
    auto *poMaterial = gfx::kitPart<SoMaterial>(this, "material");
    if (!poMaterial)
        return true;
    poMaterial->transparency = fTransparency;
    m_oStyle.m_oColor.setTransparency(fTransparency);
    return false;
}

bool CGfxShShape::getStyle(CGfxSbShapeStyle &oStyle) const
{
    oStyle = m_oStyle;
    return false;
}

// Each difference goes through its virtual setter, so subclasses take part, and |= carries on
// after a failure. Visibility comes last: a hidden shape in mode 0 given a visible style with mode
// 1 first stores the 1, then setVisible(true) writes LINES.
bool CGfxShShape::setStyle(const CGfxSbShapeStyle &oStyle)
{
    bool bFail = false;
    unsigned int nNew = 0, nOld = 0;
    oStyle.m_oColor.getPackedValue(nNew);
    m_oStyle.m_oColor.getPackedValue(nOld);
    // The comparison is on packed values, so colours that pack alike count as equal and leave the
    // material untouched.
    if (nNew != nOld)
        bFail |= setColorPacked(nNew);
    if (oStyle.m_nFillMode != m_oStyle.m_nFillMode)
        bFail |= setFillMode(oStyle.m_nFillMode);
    if (oStyle.m_nLightModel != m_oStyle.m_nLightModel)
        bFail |= setLightModel(oStyle.m_nLightModel);
    if (oStyle.m_nLineWidth != m_oStyle.m_nLineWidth)
        bFail |= setLineWidth(oStyle.m_nLineWidth);
    if (oStyle.m_nLinePattern != m_oStyle.m_nLinePattern)
        bFail |= setLinePattern(oStyle.m_nLinePattern);
    if (oStyle.m_nPointSize != m_oStyle.m_nPointSize)
        bFail |= setPointSize(oStyle.m_nPointSize);
    if (oStyle.m_bPickable != m_oStyle.m_bPickable)
        bFail |= setPickable(oStyle.m_bPickable);
    if (oStyle.m_bVisible != m_oStyle.m_bVisible)
        bFail |= setVisible(oStyle.m_bVisible);
    return bFail;
}

bool CGfxShShape::applyPosition()
{
    // The difference is formed in double and narrowed last, so large coordinates lose no digits to
    // it: position 500000.5 less origin 500000.25 gives exactly 0.25. The origin has no z.
    double fX = m_fPosition[0];
    double fY = m_fPosition[1];
    if (isOriginRelative()) {
        fX -= m_fOrigin[0];
        fY -= m_fOrigin[1];
    }
    auto *poTransform = gfx::kitPart<SoTransform>(this, "transform");
    if (!poTransform)
        return true;
    poTransform->translation.setValue(float(fX), float(fY), m_fPosition[2]);
    return false;
}
