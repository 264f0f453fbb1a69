#pragma once

#include "RealTimeDisplay/RtdImageSink.h"

class SoGLRenderAction;

// Immediate-mode quad strips inside one node render: the constructor pushes the Coin state
// and sends all lazy state (with flat shading when asked, the GL shade model saved); the
// destructor restores the shade model, makes Coin send its diffuse colour again and pops.
class CRtdGLImageSink : public IRtdImageSink
{
public:
    CRtdGLImageSink(SoGLRenderAction *poAction, bool bFlat);
    ~CRtdGLImageSink() override;
    CRtdGLImageSink(const CRtdGLImageSink &) = delete;
    CRtdGLImageSink &operator=(const CRtdGLImageSink &) = delete;

    void beginStrip() override;
    void endStrip() override;
    void colorBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
    void colorBytes(uint8_t r, uint8_t g, uint8_t b) override;
    void colorFloats(float r, float g, float b) override;
    void vertex(float x, float y) override;
    void vertex(int x, int y) override;

private:
    SoGLRenderAction *m_poAction;
    bool m_bFlat;
    int m_nSavedShadeModel = 0;
};
