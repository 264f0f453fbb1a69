/*
 * Brings up Coin and the layer's own classes once per process, under a mutex, and may publish one
 * shared font through an atomic pointer that the getters read without the lock.
 */
#include "Graphics/GfxLibrary.h"

#include "Graphics/GfxSbFont.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInteraction.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <Inventor/nodes/SoSeparator.h>

#include <atomic>
#include <mutex>

namespace {
std::mutex g_oInitMutex;
bool g_bInitDone = false;
std::atomic<CGfxSbFont *> g_poDefaultFont{nullptr};
} // namespace

void initGfxLibrary(bool bDefaultFont)
{
    std::lock_guard<std::mutex> oLock(g_oInitMutex);
    if (g_bInitDone)
        return;
    // Coin's database comes first, since the other two set-ups and the class registrations below
    // build on its type system.
    SoDB::init();
    SoInteraction::init();
    SoNodeKit::init();
    SoSeparator::setNumRenderCaches(0);
    int nCount = 0;
    const SGfxClassInit *pInits = gfxClassInits(nCount);
    for (int i = 0; i < nCount; ++i)
        if (pInits[i].pfInit)
            pInits[i].pfInit();
    g_bInitDone = true;
    if (bDefaultFont) {
        // Referenced once and never released: the font lives until the process ends.
        auto *poFont = new CGfxSbFont;
        poFont->ref();
        poFont->setName("defaultFont");
        poFont->setSize(11);
        // Stored only once name and size are set, so a reader sees either null or a finished font.
        g_poDefaultFont.store(poFont);
    }
}

CGfxSbFont *getDefaultFont() { return g_poDefaultFont.load(); }

int getDefaultFontSize()
{
    const CGfxSbFont *poFont = getDefaultFont();
    return poFont ? poFont->getSize() : 12;
}
