#include "RealTimeDisplay/RtdSoQuadMeshGrid.h"

#include "RealTimeDisplay/RtdGridData.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/details/SoPointDetail.h>
#include <Inventor/elements/SoGLLazyElement.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/system/gl.h>

SO_NODE_SOURCE(CRtdSoQuadMeshGrid)

namespace {

unsigned char toByte(float f) { return static_cast<unsigned char>(int(f * 255.0f)); }

} // namespace

void CRtdSoQuadMeshGrid::initClass() { SO_NODE_INIT_CLASS(CRtdSoQuadMeshGrid, SoShape, "SoShape"); }

CRtdSoQuadMeshGrid::CRtdSoQuadMeshGrid()
{
    SO_NODE_CONSTRUCTOR(CRtdSoQuadMeshGrid);
    SO_NODE_ADD_FIELD(m_clColor, (0.5f, 0.5f, 0.5f));
}

void CRtdSoQuadMeshGrid::setData(CRtdGridData *poGrid)
{
    m_poGrid = poGrid;
    touch();
}

void CRtdSoQuadMeshGrid::setDrawMode(int nMode)
{
    if (nMode == 0 || nMode == 1)
        m_nDrawMode = nMode;
}

std::uint32_t CRtdSoQuadMeshGrid::vertexRows() const
{
    if (!m_poGrid)
        return 0;
    const uint32_t n = m_poGrid->m_nRows;
    return m_nDrawMode == 0 && n != 0 ? n + 1 : n;
}

std::uint32_t CRtdSoQuadMeshGrid::vertexColumns() const
{
    if (!m_poGrid)
        return 0;
    const uint32_t n = m_poGrid->m_nCols;
    return m_nDrawMode == 0 && n != 0 ? n + 1 : n;
}

void CRtdSoQuadMeshGrid::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    m_nDrawMode = static_cast<const CRtdSoQuadMeshGrid *>(poFrom)->m_nDrawMode;
    m_poGrid = nullptr;
}

void CRtdSoQuadMeshGrid::renderSquares()
{
    const uint32_t nRows = vertexRows();
    const uint32_t nCols = vertexColumns();
    for (uint32_t i = 0; i + 1 < nRows; ++i) {
        glBegin(GL_QUAD_STRIP);
        for (uint32_t j = 0; j < nCols; ++j) {
            glVertex3i(GLint(j), GLint(i), 0);
            // Flat shading takes a quad's colour from its last vertex: cell (i, j - 1).
            if (j > 0)
                if (const CRtdGridData::SGridCell *c = m_poGrid->getCell(i, j - 1))
                    glColor3ub(toByte(c->r), toByte(c->g), toByte(c->b));
            glVertex3i(GLint(j), GLint(i + 1), 0);
        }
        glEnd();
    }
}

void CRtdSoQuadMeshGrid::renderCentres()
{
    const uint32_t nRows = vertexRows();
    const uint32_t nCols = vertexColumns();
    auto colour = [this](uint32_t r, uint32_t c) {
        if (const CRtdGridData::SGridCell *p = m_poGrid->getCell(r, c))
            glColor3f(p->r, p->g, p->b);
        else
            glColor3f(1.0f, 0.0f, 0.0f);
    };
    for (uint32_t i = 1; i < nRows; ++i) {
        glBegin(GL_QUAD_STRIP);
        for (uint32_t j = 0; j < nCols; ++j) {
            glNormal3f(0.0f, 0.0f, 1.0f);
            colour(i - 1, j);
            glVertex3f(float(j) + 0.5f, float(i) - 0.5f, 0.0f);
            glNormal3f(0.0f, 0.0f, 1.0f);
            colour(i, j);
            glVertex3f(float(j) + 0.5f, float(i) + 0.5f, 0.0f);
        }
        glEnd();
    }
}

void CRtdSoQuadMeshGrid::GLRender(SoGLRenderAction *poAction)
{
    if (!shouldGLRender(poAction))
        return;
    SoState *poState = poAction->getState();
    poState->push();
    SoGLLazyElement *poLazy = SoGLLazyElement::getInstance(poState);
    poLazy->send(poState, SoLazyElement::ALL_MASK);
    if (drawsSomething()) {
        if (m_nDrawMode == 0) {
            GLint nShade = GL_SMOOTH;
            glGetIntegerv(GL_SHADE_MODEL, &nShade);
            glShadeModel(GL_FLAT);
            renderSquares();
            glShadeModel(GLenum(nShade));
        } else {
            renderCentres();
        }
    }
    // The cells changed the GL colour behind the lazy element's back.
    poLazy->reset(poState, SoLazyElement::DIFFUSE_MASK);
    poState->pop();
}

void CRtdSoQuadMeshGrid::computeBBox(SoAction *, SbBox3f &oBox, SbVec3f &oCenter)
{
    if (!drawsSomething()) {
        oBox.setBounds(SbVec3f(0, 0, 0), SbVec3f(0, 0, 0));
        oCenter.setValue(0.0f, 0.0f, 0.0f);
        return;
    }
    const float fCols = float(m_poGrid->m_nCols);
    const float fRows = float(m_poGrid->m_nRows);
    if (m_nDrawMode == 0)
        oBox.setBounds(SbVec3f(0.0f, 0.0f, 0.0f), SbVec3f(fCols, fRows, 0.0f));
    else
        oBox.setBounds(SbVec3f(0.5f, 0.5f, 0.0f), SbVec3f(fCols - 0.5f, fRows - 0.5f, 0.0f));
    oCenter = oBox.getCenter();
}

void CRtdSoQuadMeshGrid::generatePrimitives(SoAction *poAction)
{
    if (!drawsSomething())
        return;
    const uint32_t nRows = vertexRows();
    const uint32_t nCols = vertexColumns();
    const float fOffset = m_nDrawMode == 0 ? 0.0f : 0.5f;
    // The coordinate index of a pick is the cell: column plus row times the grid's columns.
    const uint32_t nStride = m_poGrid->m_nCols;
    SoPointDetail oDetail;
    SoPrimitiveVertex oVertex;
    oVertex.setDetail(&oDetail);
    for (uint32_t i = 0; i + 1 < nRows; ++i) {
        beginShape(poAction, QUAD_STRIP);
        for (uint32_t j = 0; j < nCols; ++j) {
            oVertex.setPoint(SbVec3f(float(j) + fOffset, float(i) + fOffset, 0.0f));
            shapeVertex(&oVertex);
            oDetail.setCoordinateIndex(int(j + i * nStride));
            oVertex.setPoint(SbVec3f(float(j) + fOffset, float(i) + 1.0f + fOffset, 0.0f));
            shapeVertex(&oVertex);
        }
        endShape();
    }
}
