#pragma once

// The parameters of a camera, to save and restore a view.
class CGfxSbCameraSettings
{
public:
    virtual ~CGfxSbCameraSettings() = default;

    float m_fAspectRatio = 1.0f;
    float m_fFarDistance = 10.0f;
    float m_fFocalDistance = 5.5f;
    float m_fNearDistance = 1.0f;
    float m_fHeight = 2.0f;
    float m_fPosition[3] = {0.0f, 0.0f, 1.0f};
    float m_fOrientation[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
