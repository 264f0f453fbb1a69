#pragma once

#include "Graphics/GfxShShapeSet.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CGfxSbColorMap;
class CGfxShLineSet;
class CGfxShQuadMesh;
class CGfxShTextAligned;
class CGfxVwViewer;

// A horizontal colour bar with a frame, value labels at its ends (two, or four with two more
// at its right end) and an optional title under it, in pixel space. The bar samples the
// colour map at 501 steps from the minimum (left) to the maximum (right). Setters mark
// work; updateNow does it. Its local origin is the lower-left corner of the bar.
class CGclColorScale : public CGfxShShapeSet
{
public:
    enum EDirty {
        kGeometry = 1,
        kScale = 2,
        kPositions = 4,
        kColors = 8,
        kTexts = 16,
    };
    static constexpr int kColumns = 501;
    static constexpr int kLabelChars = 100;

    // The kind has no effect; without a viewport the scale has no labels.
    CGclColorScale(int nKind, CGfxVwViewer *poViewer);

    virtual void update(unsigned int nFlags);
    virtual void updateNow();
    virtual void buildBar();
    virtual void scaleBar();
    virtual void colourBar();
    virtual void updateLabelTexts();
    virtual void placeLabels();
    virtual void placeTitle();
    virtual void setLabelCount(int n);

    void setColorMap(CGfxSbColorMap *poMap, bool bNow);
    void setValueRange(float fMin, float fMax, bool bNow);
    void setFixedColor(std::uint32_t nPacked, bool bNow);
    void setSingleColorMode(int nMode, bool bNow);
    void setThickness(float fThickness, bool bNow);
    void setLength(float fLength, bool bNow);
    void setTitle(const char *szTitle, bool bNow);
    void setForegroundColor(std::uint32_t nPacked);
    void setFrameVisible(bool bVisible);

    // Writes v in the label form of d decimals into the buffer, cut to fit; non-finite and
    // out-of-range values are clamped before the whole-number form.
    static void formatValue(char *szBuffer, std::size_t nSize, float v, int nDecimals);

    CGfxShQuadMesh *getBar() const { return m_poBar; }
    CGfxShLineSet *getFrame() const { return m_poFrame; }
    CGfxShTextAligned *getLabel(int nIndex) const;
    const char *getLabelText(int nIndex) const;
    CGfxShTextAligned *getTitle() const { return m_poTitle; }
    float getLabelSpace() const { return m_fLabelSpace; }
    bool areLabelsReady() const { return m_bLabelsReady; }
    unsigned int getDirtyFlags() const { return m_nDirty; }
    std::uint32_t getFixedColor() const { return m_nFixedColor; }

    // Plain members the owner sets.
    CGfxSbColorMap **m_ppoColorMapHolder = nullptr;
    float m_fThirdValue = 9.9f;
    float m_fFourthValue = 99.9f;
    int m_nDecimals = 2;
    float m_fScaleFactor = 100.0f;

protected:
    ~CGclColorScale() override;

private:
    void releaseLabels();

    CGfxShQuadMesh *m_poBar;
    CGfxShLineSet *m_poFrame;
    CGfxSbColorMap *m_poColorMap = nullptr;
    float m_fMin = 9.9f;
    float m_fMax = 99.9f;
    float m_fThickness = 0.15f;
    float m_fLength = 1.0f;
    CGfxVwViewer *m_poViewer;
    CGfxShShapeSet *m_poLabelSet = nullptr;
    CGfxShTextAligned *m_apoLabels[4] = {};
    char m_aszTexts[4][kLabelChars] = {};
    int m_nLabels = 0;
    bool m_bLabelsReady = false;
    int m_nLabelCount = 2;
    float m_fLabelSpace = 0.0f;
    CGfxShTextAligned *m_poTitle = nullptr;
    std::string m_sTitle;
    int m_nSingleColorMode = 0;
    std::uint32_t m_nFixedColor = 0xBFBFBF00u;
    std::uint32_t m_nForeground = 0xFFFFFF00u;
    unsigned int m_nDirty = 0;
};
