// Rubber bands and the zoom box: XOR outlines drawn in the overlay pass, and their colour.

#include "Graphics/GfxVwFullViewer.h"

#include "Graphics/GfxShKits.h"
#include "Graphics/GfxShShape.h"
#include "Graphics/GfxSoXOR.h"

// Gives red in the top byte, then green and blue, with the lowest byte 0; see packColor.
bool CGfxVwFullViewer::getRubberBandColor(std::uint32_t &nPacked) const
{
    nPacked = packColor(m_afRubberBand);
    return false;
}

bool CGfxVwFullViewer::getRubberBandColor(float &fR, float &fG, float &fB) const
{
    return getTriple(m_afRubberBand, fR, fG, fB);
}

// Only stores the colour. addOutline copies it into an outline when that outline begins, so one
// already on screen keeps its old colour.
bool CGfxVwFullViewer::setRubberBandColor(std::uint32_t nPacked)
{
    unpackColor(nPacked, m_afRubberBand);
    return false;
}

bool CGfxVwFullViewer::setRubberBandColor(float fR, float fG, float fB)
{
    setTriple(m_afRubberBand, fR, fG, fB);
    return false;
}

CGfxShShape *CGfxVwFullViewer::getRubberBandKit() const { return m_poRubberBand; }

CGfxShShape *CGfxVwFullViewer::getZoomBoxKit() const { return m_poZoomBox; }

// Shared setup for the band and the zoom box. Their shape nodes are different classes, so the
// caller passes in the two depth fields. The outline colour and depth are fixed here and do not
// follow later changes to the camera or the colour.
void CGfxVwFullViewer::addOutline(CGfxShShape *poKit, SoSFFloat &oDepth, SoSFBool &oClearDepth)
{
    const int nCam = getCameraType();
    float fX = 0, fY = 0, fZ = 0, fNear = 0;
    getCameraPosition(nCam, fX, fY, fZ);
    getNearDistance(nCam, fNear);
    // Just inside the near plane, so the outline lies over everything.
    oDepth = (fZ - fNear) * 0.999f;
    oClearDepth = TRUE;
    poKit->setColorRGB(m_afRubberBand[0], m_afRubberBand[1], m_afRubberBand[2]);
    poKit->setLightModel(0);
    poKit->setLinePattern(0xAAAA);
    // There are no points to draw yet; moveRubberBand or moveZoomBox sets them and then shows the
    // outline.
    poKit->setVisible(false);
    addOverlayNode(poKit);
}

// A replaced outline leaves the overlay at once: left there it would be drawn as a ghost
// until the viewer goes away.
void CGfxVwFullViewer::dropRubberBand()
{
    if (!m_poRubberBand)
        return;
    // Taken out of the overlay while our reference still keeps it alive. The null pointer
    // afterwards makes moveRubberBand fail until a new band begins.
    removeOverlayNode(m_poRubberBand);
    m_poRubberBand->unref();
    m_poRubberBand = nullptr;
}

void CGfxVwFullViewer::dropZoomBox()
{
    if (!m_poZoomBox)
        return;
    removeOverlayNode(m_poZoomBox);
    m_poZoomBox->unref();
    m_poZoomBox = nullptr;
}

// Replaces a band still in progress, stores the fixed ends and turns the scene pass off and the
// overlay pass on until endRubberBand. Nothing shows before the first moveRubberBand.
bool CGfxVwFullViewer::beginRubberBand(float fX0, float fY0, float fX2, float fY2, bool bVertex)
{
    dropRubberBand();
    m_poRubberBand = new CGfxShXORLine;
    // This reference belongs to the viewer and is given back in dropRubberBand.
    m_poRubberBand->ref();
    CGfxSoXORLine *poNode = m_poRubberBand->getShapeNode();
    addOutline(m_poRubberBand, poNode->m_clDepthToDraw, poNode->m_clClearDepth);
    m_afBandStart[0] = fX0;
    m_afBandStart[1] = fY0;
    m_afBandEnd[0] = fX2;
    m_afBandEnd[1] = fY2;
    m_bBandVertex = bVertex;
    m_bScenePass = false;
    m_bOverlayPass = true;
    return false;
}

// The band has two fixed ends and a corner that follows the cursor.
bool CGfxVwFullViewer::beginRubberBandVertex(float fX0, float fY0, float fX2, float fY2)
{
    return beginRubberBand(fX0, fY0, fX2, fY2, true);
}

bool CGfxVwFullViewer::beginRubberBandLine(float fX, float fY)
{
    // The zero end point is a filler: with bVertex false moveRubberBand passes on only the first
    // two points.
    return beginRubberBand(fX, fY, 0.0f, 0.0f, false);
}

bool CGfxVwFullViewer::beginRubberBandVertexAtPixels(int nPx0, int nPy0, int nPx2, int nPy2)
{
    double fX0 = 0, fY0 = 0, fX2 = 0, fY2 = 0;
    const int nCam = getCameraType();
    // Both pixels are converted before anything begins, so a failure leaves an existing band and
    // the pass flags as they were.
    if (pixelToWorld(nCam, float(nPx0), float(nPy0), fX0, fY0)
        || pixelToWorld(nCam, float(nPx2), float(nPy2), fX2, fY2))
        return true;
    return beginRubberBandVertex(float(fX0), float(fY0), float(fX2), float(fY2));
}

bool CGfxVwFullViewer::beginRubberBandLineAtPixel(int nPx, int nPy)
{
    double fX = 0, fY = 0;
    if (pixelToWorld(getCameraType(), float(nPx), float(nPy), fX, fY))
        return true;
    return beginRubberBandLine(float(fX), float(fY));
}

// Returns true if no band has begun.
bool CGfxVwFullViewer::moveRubberBand(float fX, float fY)
{
    if (!m_poRubberBand)
        return true;
    // The moving point sits in the middle so that one array serves both kinds. From (0, 0) to (4,
    // 0) with the cursor at (2, 3), a vertex band runs (0, 0), (2, 3), (4, 0), while a line uses
    // just the first two.
    const float aPoints[3][2]
        = {{m_afBandStart[0], m_afBandStart[1]}, {fX, fY}, {m_afBandEnd[0], m_afBandEnd[1]}};
    m_poRubberBand->getShapeNode()->setPoints(aPoints, m_bBandVertex ? 3u : 2u);
    return m_poRubberBand->setVisible(true);
}

bool CGfxVwFullViewer::moveRubberBandToPixel(int nPx, int nPy)
{
    double fX = 0, fY = 0;
    if (pixelToWorld(getCameraType(), float(nPx), float(nPy), fX, fY))
        return true;
    return moveRubberBand(float(fX), float(fY));
}

// Works without a band too. The pass flags are shared with the zoom box, so ending either one
// resets both.
bool CGfxVwFullViewer::endRubberBand()
{
    dropRubberBand();
    m_bScenePass = true;
    m_bOverlayPass = false;
    return false;
}

// The pixel is ignored; the band ends wherever it was last moved.
bool CGfxVwFullViewer::endRubberBandAtPixel(int, int) { return endRubberBand(); }

// Unlike a rubber band, the box keeps the scene pass on. The pixel is converted first, so a
// failure leaves an earlier box in place.
bool CGfxVwFullViewer::beginZoomBox(int nPx, int nPy)
{
    double fX = 0, fY = 0;
    if (pixelToWorld(getCameraType(), float(nPx), float(nPy), fX, fY))
        return true;
    dropZoomBox();
    m_poZoomBox = new CGfxShXORRect;
    m_poZoomBox->ref();
    CGfxSoXORRect *poNode = m_poZoomBox->getShapeNode();
    addOutline(m_poZoomBox, poNode->m_clDepthToDraw, poNode->m_clClearDepth);
    m_afBoxStart[0] = float(fX);
    m_afBoxStart[1] = float(fY);
    m_bScenePass = true;
    m_bOverlayPass = true;
    return false;
}

bool CGfxVwFullViewer::moveZoomBox(int nPx, int nPy)
{
    double fX = 0, fY = 0;
    // The null test comes first, so without a box nothing is converted and the call fails.
    if (!m_poZoomBox || pixelToWorld(getCameraType(), float(nPx), float(nPy), fX, fY))
        return true;
    // The start corner stays fixed and the cursor gives the opposite one, which may lie on any
    // side of it.
    m_poZoomBox->getShapeNode()->setRect(m_afBoxStart[0], m_afBoxStart[1], float(fX), float(fY));
    return m_poZoomBox->setVisible(true);
}

bool CGfxVwFullViewer::endZoomBox()
{
    dropZoomBox();
    m_bScenePass = true;
    m_bOverlayPass = false;
    return false;
}
