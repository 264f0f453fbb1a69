#pragma once

#include "Graphics/GfxVwViewer.h"

#include <cstdint>
#include <memory>

class SbRotation;
class SbVec3f;
class SoClipPlane;
class SoComplexity;
class SoDrawStyle;
class SoEnvironment;
class SoGLRenderAction;
class SoLightModel;
class SoRotation;
class SoScale;
class SoSelection;
class SoTranslation;
class SoSFBool;
class SoSFFloat;
class CGfxShXORLine;
class CGfxShXORRect;

// A viewer with a complete scene frame: render state (light model, environment, draw
// style, complexity), a model scale and rotation about a centre, six clip planes, a
// selection over the content and an overlay scene drawn in a pass of its own. It also
// pans, rotates and zooms the current camera, each with one step of undo. Pixel
// arguments are window pixels, y up. Bool results are true on failure.
class CGfxVwFullViewer : public CGfxVwViewer
{
public:
    CGfxVwFullViewer();
    ~CGfxVwFullViewer() override;

    void render() override;
    void releaseGLContext() override;
    bool addNode(SoNode *poNode) override;
    bool removeNode(SoNode *poNode) override;
    bool viewAllCamera(int nCamera, SoNode *poNode, float fSlack, bool bResetAngle) override;

    // Pan.
    virtual bool panBy(float fDx, float fDy);
    virtual bool beginPan(int nPx, int nPy);
    virtual bool panTo(int nPx, int nPy);
    virtual bool endPan();
    virtual bool panHome();
    virtual bool undoPan();
    virtual bool canUndoPan() const;
    // Rotation of the model (degrees).
    virtual bool rotateAboutAxis(int nAxis, float fDegrees);
    virtual bool rotateModel(const SbVec3f &oAxis, float fDegrees);
    virtual bool resetModelRotation();
    virtual bool beginTrackball(int nPx, int nPy);
    // Rotates on every (nSkip + 1)-th call, counted over all viewers.
    virtual bool trackballTo(int nPx, int nPy, unsigned int nSkip);
    virtual bool endTrackball();
    virtual bool undoRotation();
    virtual bool canUndoRotation() const { return m_bRotationUndo; }
    // Zoom.
    virtual bool zoomIn(float fPercent);
    virtual bool zoomOut(float fPercent);
    virtual bool resetZoom();
    virtual bool zoomToPixelBox(int nPx0, int nPy0, int nPx1, int nPy1);
    virtual bool zoomToBox(float fX0, float fY0, float fX1, float fY1, int nKind);
    virtual bool undoZoom();
    virtual bool canUndoZoom() const;
    // Light: position codes 0..11, model 0 unlit or 1 lit.
    virtual bool getLightPosition(int &nCode) const;
    virtual bool setLightPosition(int nCode);
    virtual bool getLightModel(int &nModel) const;
    virtual bool setLightModel(int nModel);
    virtual bool getAmbientIntensity(float &fValue) const;
    virtual bool setAmbientIntensity(float fValue);
    // Selection: mode 1 single, 2 add, 3 toggle.
    virtual bool deselectAll();
    virtual bool deselect(SoNode *poNode);
    virtual bool isSelected(SoNode *poNode) const;
    virtual bool pickAndSelect(CGfxSbPickedShape &oResult, int x, int y, float fRadius);
    virtual bool pickAndSelect(int x, int y, float fRadius);
    virtual bool selectNode(SoNode *poNode);
    virtual bool getHighlightColor(std::uint32_t &nPacked) const;
    virtual bool getHighlightColor(float &fR, float &fG, float &fB) const;
    virtual bool setHighlightColor(std::uint32_t nPacked);
    virtual bool setHighlightColor(float fR, float fG, float fB);
    // 0 plain, 1 box highlight, 2 line highlight.
    virtual bool getRenderActionType(int &nType) const;
    virtual bool setRenderActionType(int nType);
    virtual bool getSelectionMode(int &nMode) const;
    virtual bool setSelectionMode(int nMode);
    // Clip planes 0..5: -z at z, +z at z, +x at x, -x at x, -y at y, +y at y.
    virtual bool getClipPlane(int nIndex, float &fValue) const;
    virtual bool setClipPlane(int nIndex, float fValue);
    virtual bool setClipPlaneOn(int nIndex, bool bOn);
    virtual bool isClipPlaneOn(int nIndex, bool &bOn) const;
    // Render state.
    virtual bool getComplexityType(int &nType) const;
    virtual bool setComplexityType(int nType);
    virtual bool getComplexityValue(float &fValue) const;
    virtual bool setComplexityValue(float fValue);
    virtual bool getTextureQuality(float &fValue) const;
    virtual bool setTextureQuality(float fValue);
    virtual bool getZAxisMode(int &nMode) const;
    virtual bool setZAxisMode(int nMode);
    virtual bool getModelScale(float &fX, float &fY, float &fZ) const;
    virtual bool setModelScale(float fX, float fY, float fZ);
    // 0 points, 1 lines, 2 filled.
    virtual bool getDrawStyle(int &nStyle) const;
    virtual bool setDrawStyle(int nStyle);
    virtual bool getRotationCenter(float &fX, float &fY, float &fZ) const;
    virtual bool setRotationCenter(float fX, float fY, float fZ);
    virtual bool getRotationSpeed(int &nCode) const;
    // 0 full, 1 half, 2 quarter speed; other codes are ignored.
    virtual bool setRotationSpeed(int nCode);
    virtual bool isComplexityOverride() const { return m_bComplexityOverride; }
    virtual bool setComplexityOverride(bool bOverride);
    virtual bool isDrawStyleOverride() const { return m_bDrawStyleOverride; }
    virtual bool setDrawStyleOverride(bool bOverride);
    virtual bool isEnvironmentOverride() const { return m_bEnvironmentOverride; }
    virtual bool setEnvironmentOverride(bool bOverride);
    virtual bool isLightModelOverride() const { return m_bLightModelOverride; }
    virtual bool setLightModelOverride(bool bOverride);
    virtual bool isInteractiveDraw() const { return m_bInteractiveDraw; }
    virtual bool setInteractiveDraw(bool bOn);
    virtual bool getRubberBandColor(std::uint32_t &nPacked) const;
    virtual bool getRubberBandColor(float &fR, float &fG, float &fB) const;
    virtual bool setRubberBandColor(std::uint32_t nPacked);
    virtual bool setRubberBandColor(float fR, float fG, float fB);
    // Rubber bands (world units or window pixels): a line from a start point, or a vertex
    // moving between two fixed ends; drawn alone over the last frame until ended.
    virtual bool beginRubberBandVertex(float fX0, float fY0, float fX2, float fY2);
    virtual bool beginRubberBandLine(float fX, float fY);
    virtual bool beginRubberBandVertexAtPixels(int nPx0, int nPy0, int nPx2, int nPy2);
    virtual bool beginRubberBandLineAtPixel(int nPx, int nPy);
    virtual bool moveRubberBand(float fX, float fY);
    virtual bool moveRubberBandToPixel(int nPx, int nPy);
    virtual bool endRubberBand();
    virtual bool endRubberBandAtPixel(int nPx, int nPy);
    // The zoom box, drawn over the scene.
    virtual bool beginZoomBox(int nPx, int nPy);
    virtual bool moveZoomBox(int nPx, int nPy);
    virtual bool endZoomBox();
    virtual bool getCurrentCameraPosition(float &fX, float &fY, float &fZ) const;
    virtual bool setCurrentCameraPosition(float fX, float fY, float fZ);
    virtual bool removeAllNodes();
    virtual bool addOverlayNode(SoNode *poNode);
    virtual bool removeOverlayNode(SoNode *poNode);
    virtual bool isOverlayPass() const { return m_bOverlayPass; }
    virtual bool setOverlayPass(bool bOn);

    void getModelRotation(SbVec3f &oAxis, float &fRadians) const;
    bool isScenePass() const { return m_bScenePass; }
    CGfxShShape *getRubberBandKit() const;
    CGfxShShape *getZoomBoxKit() const;
    SoSeparator *getOverlayRoot() const { return m_poOverlay; }
    float getDefaultHeight(int nCamera) const;

private:
    struct SPan {
        float afStart[3] = {0, 0, 0};
        float fDx = 0, fDy = 0;
        bool bPanning = false;
        bool bOffsetStored = false;
        int nLastX = 0, nLastY = 0;
    };
    struct SZoom {
        float fSavedHeight = 0;
        float fDx = 0, fDy = 0;
        bool bHeightSaved = false;
        bool bMoved = false;
    };

    void buildScene();
    void applyState();
    void setModelRotation(const SbRotation &oRotation);
    SbVec3f projectTrackball(int nPx, int nPy) const;
    bool saveZoom(bool bMoved);
    static std::uint32_t packColor(const float afColor[3]);
    static void unpackColor(std::uint32_t nPacked, float afColor[3]);
    // Scale, centre and colours are kept as three floats and handed over as three.
    static bool getTriple(const float afFrom[3], float &f0, float &f1, float &f2);
    static void setTriple(float afTo[3], float f0, float f1, float f2);
    // Styles a new outline kit and puts it into the overlay scene.
    void addOutline(CGfxShShape *poKit, SoSFFloat &oDepth, SoSFBool &oClearDepth);
    void dropRubberBand();
    void dropZoomBox();
    bool beginRubberBand(float fX0, float fY0, float fX2, float fY2, bool bVertex);

    SoSeparator *m_poOverlay = nullptr;
    SoSwitch *m_poOverlaySwitch = nullptr;
    SoLightModel *m_poLightModel = nullptr;
    SoEnvironment *m_poEnvironment = nullptr;
    SoDrawStyle *m_poDrawStyle = nullptr;
    SoComplexity *m_poComplexity = nullptr;
    SoTranslation *m_poCentre = nullptr;
    SoRotation *m_poRotation = nullptr;
    SoTranslation *m_poBack = nullptr;
    SoScale *m_poScale = nullptr;
    SoSwitch *m_poContentSwitch = nullptr;
    SoClipPlane *m_apoClip[6] = {};
    float m_afClip[6] = {1, -1, -1, 1, 1, -1};
    SoSelection *m_poSelection = nullptr;
    SoSeparator *m_poContent = nullptr;
    std::unique_ptr<SoGLRenderAction> m_apoActions[4];
    int m_nActionType = 0;
    bool m_bScenePass = true;
    bool m_bOverlayPass = false;
    float m_afRubberBand[3] = {0.65f, 0.65f, 0.65f};
    float m_afDefaultHeight[2] = {0, 0};
    int m_nLightPosition = 0;
    int m_nLightModel = 1;
    float m_fAmbient = 0.1f;
    int m_nDrawStyle = 2;
    int m_nComplexityType = 0;
    float m_fComplexity = 0.5f;
    int m_nZAxisMode = 0;
    float m_fTextureQuality = 0.5f;
    float m_afScale[3] = {1, 1, 1};
    bool m_bComplexityOverride = false;
    bool m_bDrawStyleOverride = false;
    bool m_bEnvironmentOverride = false;
    bool m_bLightModelOverride = false;
    bool m_bInteractiveDraw = false;
    float m_afCentre[3] = {0, 0, 0};
    float m_afHighlight[3] = {1, 1, 0};
    int m_nSelectionMode = 1;
    float m_afTrackball[3] = {0, 0, 0};
    int m_nSpeedCode = 0;
    float m_fSpeed = 1.0f;
    std::unique_ptr<SbRotation> m_poRotationBackup;
    bool m_bDragging = false;
    bool m_bRotationUndo = false;
    CGfxShXORLine *m_poRubberBand = nullptr;
    CGfxShXORRect *m_poZoomBox = nullptr;
    float m_afBandStart[2] = {0, 0};
    float m_afBandEnd[2] = {0, 0};
    bool m_bBandVertex = false;
    float m_afBoxStart[2] = {0, 0};
    SPan m_aPan[2];
    SZoom m_aZoom[2];
};
