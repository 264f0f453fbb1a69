// Light and render state: light position and model, environment, draw style, complexity,
// model scale and rotation centre, their overrides and the interactive draw.

#include "Graphics/GfxVwFullViewer.h"

#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoScale.h>
#include <Inventor/nodes/SoTranslation.h>

namespace {
// Indexed by the code given to setLightPosition. Codes 0 to 5 shine towards -z and codes 6 to 11
// repeat the same x and y with z at +1, so code n + 6 is code n lit from behind. The vectors are
// not unit length.
const float kLightDirections[12][3] = {
    {0, 0, -1}, {1, -1, -1}, {0, -1, -1}, {-1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
    {0, 0, 1},  {1, -1, 1},  {0, -1, 1},  {-1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
};
} // namespace

// Reports the last code accepted by setLightPosition. CGfxVwViewer::setLightDirection does not
// update it, so a direction set by hand leaves the old code here.
bool CGfxVwFullViewer::getLightPosition(int &nCode) const
{
    nCode = m_nLightPosition;
    return false;
}

// Returns true and changes nothing for a code outside 0 to 11, which also keeps the table index in
// range. Code 1, for example, points light 0 along (1, -1, -1).
bool CGfxVwFullViewer::setLightPosition(int nCode)
{
    if (nCode < 0 || nCode > 11)
        return true;
    m_nLightPosition = nCode;
    return setLightDirection(0, kLightDirections[nCode][0], kLightDirections[nCode][1],
                             kLightDirections[nCode][2]);
}

bool CGfxVwFullViewer::getLightModel(int &nModel) const
{
    nModel = m_nLightModel;
    return false;
}

// Model 0 shows base colours without lighting and 1 uses Phong lighting; other values are refused
// before the member or the node changes.
bool CGfxVwFullViewer::setLightModel(int nModel)
{
    if (nModel < 0 || nModel > 1)
        return true;
    m_nLightModel = nModel;
    m_poLightModel->model = nModel == 0 ? SoLightModel::BASE_COLOR : SoLightModel::PHONG;
    return false;
}

bool CGfxVwFullViewer::getAmbientIntensity(float &fValue) const
{
    fValue = m_fAmbient;
    return false;
}

bool CGfxVwFullViewer::setAmbientIntensity(float fValue)
{
    // The member serves the getter and the node field drives rendering, so both must be written
    // together. No range is enforced.
    m_fAmbient = fValue;
    m_poEnvironment->ambientIntensity = fValue;
    return false;
}

bool CGfxVwFullViewer::getDrawStyle(int &nStyle) const
{
    nStyle = m_nDrawStyle;
    return false;
}

bool CGfxVwFullViewer::setDrawStyle(int nStyle)
{
    // The order of this table defines the codes: 0 points, 1 lines, 2 filled. The range check
    // below must match its length.
    static const SoDrawStyle::Style kStyles[]
        = {SoDrawStyle::POINTS, SoDrawStyle::LINES, SoDrawStyle::FILLED};
    if (nStyle < 0 || nStyle > 2)
        return true;
    m_nDrawStyle = nStyle;
    m_poDrawStyle->style = kStyles[nStyle];
    return false;
}

bool CGfxVwFullViewer::getComplexityType(int &nType) const
{
    nType = m_nComplexityType;
    return false;
}

bool CGfxVwFullViewer::setComplexityType(int nType)
{
    // As with the draw style, the position in the table is the code: 0 object space, 1 screen
    // space, 2 bounding box.
    static const SoComplexity::Type kTypes[]
        = {SoComplexity::OBJECT_SPACE, SoComplexity::SCREEN_SPACE, SoComplexity::BOUNDING_BOX};
    if (nType < 0 || nType > 2)
        return true;
    m_nComplexityType = nType;
    m_poComplexity->type = kTypes[nType];
    return false;
}

bool CGfxVwFullViewer::getComplexityValue(float &fValue) const
{
    fValue = m_fComplexity;
    return false;
}

bool CGfxVwFullViewer::setComplexityValue(float fValue)
{
    m_fComplexity = fValue;
    m_poComplexity->value = fValue;
    return false;
}

bool CGfxVwFullViewer::getTextureQuality(float &fValue) const
{
    fValue = m_fTextureQuality;
    return false;
}

// Shares the m_poComplexity node with the complexity type and value. The member is also what
// setInteractiveDraw(false) restores from.
bool CGfxVwFullViewer::setTextureQuality(float fValue)
{
    m_fTextureQuality = fValue;
    m_poComplexity->textureQuality = fValue;
    return false;
}

bool CGfxVwFullViewer::getZAxisMode(int &nMode) const
{
    nMode = m_nZAxisMode;
    return false;
}

bool CGfxVwFullViewer::setZAxisMode(int nMode)
{
    if (nMode < 0 || nMode > 1)
        return true;
    m_nZAxisMode = nMode;
    // The mode only takes effect through the scale node, so the stored scale is applied again with
    // the new sign.
    return setModelScale(m_afScale[0], m_afScale[1], m_afScale[2]);
}

bool CGfxVwFullViewer::getModelScale(float &fX, float &fY, float &fZ) const
{
    return getTriple(m_afScale, fX, fY, fZ);
}

// m_afScale keeps the factors as given and only the node gets the flipped z. In mode 1 a scale of
// (1, 1, 2) reaches the node as (1, 1, -2) while getModelScale still returns 2, so repeated mode
// changes do not pile up signs.
bool CGfxVwFullViewer::setModelScale(float fX, float fY, float fZ)
{
    setTriple(m_afScale, fX, fY, fZ);
    m_poScale->scaleFactor.setValue(fX, fY, m_nZAxisMode == 1 ? -fZ : fZ);
    return false;
}

bool CGfxVwFullViewer::getRotationCenter(float &fX, float &fY, float &fZ) const
{
    return getTriple(m_afCentre, fX, fY, fZ);
}

// The two translations must stay exact opposites: a centre of (1, 2, 3) puts (-1, -2, -3) in
// m_poBack. A rotation applied between them then turns about the centre without moving it.
bool CGfxVwFullViewer::setRotationCenter(float fX, float fY, float fZ)
{
    setTriple(m_afCentre, fX, fY, fZ);
    m_poCentre->translation.setValue(fX, fY, fZ);
    m_poBack->translation.setValue(-fX, -fY, -fZ);
    return false;
}

// In Open Inventor a node with its override flag set wins over later nodes of the same kind in the
// traversal, so the viewer's setting beats those in the content.
bool CGfxVwFullViewer::setComplexityOverride(bool bOverride)
{
    m_bComplexityOverride = bOverride;
    m_poComplexity->setOverride(bOverride);
    return false;
}

bool CGfxVwFullViewer::setDrawStyleOverride(bool bOverride)
{
    // Kept apart from the node's flag because setInteractiveDraw forces that flag on and needs
    // this value to put it back.
    m_bDrawStyleOverride = bOverride;
    m_poDrawStyle->setOverride(bOverride);
    return false;
}

bool CGfxVwFullViewer::setEnvironmentOverride(bool bOverride)
{
    m_bEnvironmentOverride = bOverride;
    m_poEnvironment->setOverride(bOverride);
    return false;
}

bool CGfxVwFullViewer::setLightModelOverride(bool bOverride)
{
    m_bLightModelOverride = bOverride;
    m_poLightModel->setOverride(bOverride);
    return false;
}

// Switches to a cheap drawing mode. It writes to the nodes and not to m_nComplexityType or
// m_fTextureQuality, which is what lets the off branch bring those two back.
bool CGfxVwFullViewer::setInteractiveDraw(bool bOn)
{
    m_bInteractiveDraw = bOn;
    if (bOn) {
        m_poDrawStyle->style = SoDrawStyle::LINES;
        // Without the override, draw styles inside the content would replace the line style.
        m_poDrawStyle->setOverride(TRUE);
        m_poComplexity->type = SoComplexity::BOUNDING_BOX;
        m_poComplexity->textureQuality = 0.0f;
        return false;
    }
    m_poDrawStyle->style = SoDrawStyle::FILLED;
    m_poDrawStyle->setOverride(m_bDrawStyleOverride);
    // The setters are called with their own stored values only to copy them back into the node.
    setComplexityType(m_nComplexityType);
    return setTextureQuality(m_fTextureQuality);
}
