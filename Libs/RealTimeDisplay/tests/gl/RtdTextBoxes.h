#pragma once

// Where a display's texts land: every shown, non-empty screen-aligned text of a viewer with
// the box its glyphs take in the viewer's pixels (origin at the lower left), measured from
// the scene as it renders. The render tests check with them that no two texts run into each
// other and that none is cut by the edge of the view.
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxShShape.h"
#include "Graphics/GfxVwViewer.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbString.h>
#include <Inventor/SoPath.h>
#include <Inventor/SoSceneManager.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/misc/SoChildList.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoText2.h>

#include <algorithm>
#include <string>
#include <vector>

struct SRtdTextBox {
    std::string sText;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// True when every shape on the way to the text, the text included, is shown.
inline bool rtdShownOnWay(const std::vector<SoNode *> &aWay)
{
    for (SoNode *poNode : aWay) {
        if (!poNode->isOfType(CGfxShShape::getClassTypeId()))
            continue;
        bool bVisible = false;
        static_cast<CGfxShShape *>(poNode)->isVisible(bVisible);
        if (!bVisible)
            return false;
    }
    return true;
}

// Calls fn with every screen-aligned text below the path's tail, also those that are hidden
// parts of kits (axes, legends and marks), with the whole path to it and the nodes on that
// path. The walk keeps its own list of the nodes: an SoPath answers only up to the first kit.
template <typename Fn>
void rtdForEachText(SoPath &oPath, std::vector<SoNode *> &aWay, const Fn &fn)
{
    SoNode *poNode = aWay.back();
    if (poNode->isOfType(CGfxShTextAligned::getClassTypeId()))
        fn(static_cast<CGfxShTextAligned *>(poNode), oPath, aWay);
    const SoChildList *poChildren = poNode->getChildren();
    for (int i = 0; poChildren && i < poChildren->getLength(); ++i) {
        oPath.append(i);
        aWay.push_back((*poChildren)[i]);
        rtdForEachText(oPath, aWay, fn);
        aWay.pop_back();
        oPath.pop();
    }
}

// The width the glyphs of a string take: Coin's box of a screen-aligned text runs a fixed
// stretch past the last glyph, which the box of the string written twice has as well.
inline float rtdGlyphWidth(CGfxVwViewer &oViewer, SoNode *poFont, const SbString &sText)
{
    auto measure = [&](const SbString &s) {
        auto *poProbe = new SoSeparator;
        poProbe->ref();
        if (poFont)
            poProbe->addChild(poFont);
        auto *poText = new SoText2;
        poText->string.setValue(s);
        poProbe->addChild(poText);
        SoGetBoundingBoxAction oAction(oViewer.getSceneManager()->getViewportRegion());
        oAction.apply(poProbe);
        const SbBox3f oBox = oAction.getBoundingBox();
        poProbe->unref();
        return oBox.isEmpty() ? 0.0f : oBox.getMax()[0] - oBox.getMin()[0];
    };
    SbString sTwice(sText);
    sTwice += sText;
    // Alone, without the viewer's camera, the text measures in units of half the view.
    return std::max(0.0f, measure(sTwice) - measure(sText)) * oViewer.getWidth(0) * 0.5f;
}

inline std::vector<SRtdTextBox> rtdTextBoxes(CGfxVwViewer &oViewer)
{
    std::vector<SRtdTextBox> aBoxes;
    auto *poPath = new SoPath(oViewer.getRoot());
    poPath->ref();
    std::vector<SoNode *> aWay{oViewer.getRoot()};
    rtdForEachText(
        *poPath, aWay,
        [&](CGfxShTextAligned *poText, SoPath &oPath, const std::vector<SoNode *> &aOnWay) {
            const SbString sText = poText->getShapeNode()->string[0];
            const std::string s = sText.getString();
            if (s.find_first_not_of(' ') == std::string::npos || !rtdShownOnWay(aOnWay))
                return;
            // The whole path from the viewer's root: its camera places the text in pixels.
            SoGetBoundingBoxAction oAction(oViewer.getSceneManager()->getViewportRegion());
            oAction.apply(&oPath);
            const SbBox3f oBox = oAction.getBoundingBox();
            if (oBox.isEmpty())
                return;
            const float fWidth
                = rtdGlyphWidth(oViewer, poText->getPart("appearance.font", FALSE), sText);
            const float x0 = oBox.getMin()[0] + 0.5f, y0 = oBox.getMin()[1] + 0.5f;
            aBoxes.push_back({s, x0, y0, x0 + fWidth, oBox.getMax()[1] - 0.5f});
        });
    poPath->unref();
    return aBoxes;
}
