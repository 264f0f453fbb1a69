#pragma once

#include "Graphics/GfxSbCameraSettings.h"
#include "Graphics/GfxSbPickedShape.h"
#include "Graphics/GfxVpSingle.h"

class SbBox3f;
class SbSphere;
class SoCamera;
class SoDirectionalLight;
class SoNode;
class SoSeparator;
class SoSwitch;

// A single viewport with its own small scene: a camera switch (0 perspective,
// 1 orthographic) and a switched headlight under a root separator. It converts window
// pixels (y up) to world units, frames the scene and picks. Operations returning bool
// return true on failure (bad camera or light index, missing part) and change nothing.
class CGfxVwViewer : public CGfxVpSingle
{
public:
    CGfxVwViewer();
    ~CGfxVwViewer() override;

    void setWindowRegion(int x, int y, int w, int h) override;

    virtual bool getCameraType(int &nType) const;
    virtual int getCameraType() const { return m_nCameraType; }
    virtual bool setCameraType(int nType);
    virtual bool isLightOn(int nIndex, bool &bOn) const;
    virtual bool setLightOn(int nIndex, bool bOn);
    virtual bool getLightDirection(int nIndex, float &fX, float &fY, float &fZ) const;
    virtual bool setLightDirection(int nIndex, float fX, float fY, float fZ);
    virtual bool containsPixel(int x, int y) const;
    virtual bool pixelToWorld(int nCamera, float fPx, float fPy, float fDistance, double &fWx,
                              double &fWy);
    // nKind: 0 far, 1 focal, 2 near distance of the camera.
    virtual bool pixelToWorldAt(int nCamera, float fPx, float fPy, int nKind, double &fWx,
                                double &fWy);
    virtual bool pixelToWorld(int nCamera, float fPx, float fPy, double &fWx, double &fWy);
    virtual bool pixelsToWorldWidthAt(int nCamera, float fPixels, int nKind, double &fOut);
    virtual bool pixelsToWorldWidth(int nCamera, float fPixels, float fDistance, double &fOut);
    virtual bool pixelsToWorldWidth(int nCamera, float fPixels, double &fOut);
    virtual bool pixelsToWorldHeightAt(int nCamera, float fPixels, int nKind, double &fOut);
    virtual bool pixelsToWorldHeight(int nCamera, float fPixels, float fDistance, double &fOut);
    virtual bool pixelsToWorldHeight(int nCamera, float fPixels, double &fOut);
    // The nearest shape under the window pixel (x, y); the point in the local coordinates
    // of the reported shape.
    virtual void pick(CGfxSbPickedShape &oResult, int x, int y, float fRadius);
    virtual bool getBoundingBox(SoNode *poNode, SbBox3f &oBox);
    virtual bool getBoundingBox(SbBox3f &oBox);
    virtual bool getBoundingSphere(SoNode *poNode, SbSphere &oSphere);
    virtual bool getBoundingSphere(SbSphere &oSphere);
    virtual bool viewAll(int nCamera, SoNode *poNode, float fSlack, bool bResetAngle);
    virtual bool viewAll(SoNode *poNode, float fSlack, bool bResetAngle);
    virtual bool viewAll(int nCamera, float fSlack, bool bResetAngle);
    virtual bool viewAll(float fSlack, bool bResetAngle);
    virtual bool addNode(SoNode *poNode);
    virtual bool removeNode(SoNode *poNode);
    virtual bool getCameraSettings(int nCamera, CGfxSbCameraSettings &oSettings);
    virtual CGfxSbCameraSettings getCameraSettings(int nCamera);
    virtual bool setCameraSettings(int nCamera, const CGfxSbCameraSettings &oSettings);
    virtual bool scaleHeight(int nCamera, float fFactor);
    virtual bool viewAllCamera(int nCamera, SoNode *poNode, float fSlack, bool bResetAngle);
    virtual bool getAspectRatio(int nCamera, float &fValue) const;
    virtual bool setAspectRatio(int nCamera, float fValue);
    virtual bool getFarDistance(int nCamera, float &fValue) const;
    virtual bool setFarDistance(int nCamera, float fValue);
    virtual bool getFocalDistance(int nCamera, float &fValue) const;
    virtual bool setFocalDistance(int nCamera, float fValue);
    // The orthographic camera's height, the perspective camera's height angle (radians).
    virtual bool getCameraHeight(int nCamera, float &fValue) const;
    virtual bool setCameraHeight(int nCamera, float fValue);
    virtual bool getNearDistance(int nCamera, float &fValue) const;
    virtual bool setNearDistance(int nCamera, float fValue);
    virtual bool getOrientation(int nCamera, float &fX, float &fY, float &fZ, float &fAngle) const;
    virtual bool setOrientation(int nCamera, float fX, float fY, float fZ, float fAngle);
    // Pixel width / pixel height, 0 for a zero height.
    virtual bool getPixelAspect(float &fAspect) const;
    virtual bool getCameraPosition(int nCamera, float &fX, float &fY, float &fZ) const;
    virtual bool setCameraPosition(int nCamera, float fX, float fY, float fZ);
    virtual bool pointAt(int nCamera, float fX, float fY, float fZ);

    SoSeparator *getRoot() const { return m_poRoot; }
    SoCamera *getCamera(int nCamera) const;
    // The camera position stored at construction and at the last view-all.
    bool getHomePosition(int nCamera, float &fX, float &fY, float &fZ) const;

private:
    bool distanceOf(int nCamera, int nKind, float &fDistance) const;
    // Visible width and height at the distance.
    bool visibleSize(int nCamera, float fDistance, double &fWidth, double &fHeight) const;

    SoSeparator *m_poRoot = nullptr;
    SoSwitch *m_poCameraSwitch = nullptr;
    SoCamera *m_apoCameras[2] = {nullptr, nullptr};
    float m_afHome[2][3] = {{0, 0, 0}, {0, 0, 0}};
    SoSwitch *m_poLightSwitch = nullptr;
    SoDirectionalLight *m_poLight = nullptr;
    int m_nCameraType = 1;
    bool m_bLightOn = true;
};
