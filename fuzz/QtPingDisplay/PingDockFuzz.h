#pragma once

// The world of a settings entry that feeds one dock: the ping-display settings world and the
// dock, titled as the station titles it, made on the entry's first call (before its first
// input, so that a loaded machine cannot make the set-up look like a hang of that input) and
// never destroyed: the application object must not outlive Qt's own statics at exit.
#include "PingSettingsFuzzApp.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/PingOpt2Dlg.h"

#include <QString>

#include <memory>

template <typename D>
struct SPingDockFuzz {
    SPingDockFuzz(const char *szName, const char *szTitle)
        : oApp(szName), poDock(std::make_unique<D>(QString::fromLatin1(szTitle)))
    {}

    // The entry's one world; szName must live as long as the process (a literal).
    static D &dock(const char *szName, const char *szTitle)
    {
        static SPingDockFuzz &s_oWorld = *new SPingDockFuzz(szName, szTitle);
        return *s_oWorld.poDock;
    }

    CPingSettingsFuzzApp oApp;
    std::unique_ptr<D> poDock;
};

// A display's settings map through its page as the operator's dialog takes it: loaded
// from the file, a page filled from it, saved, its colours applied, the editors put back.
inline void passThroughPage(CPingDispSettings &oSettings)
{
    oSettings.loadSettings();
    CPingOpt2Dlg oPage(nullptr, &oSettings.settingEditors(), &oSettings.savedSettings());
    oSettings.fillPage(oPage);
    oSettings.saveSettings(false);
    oSettings.applyColors();
    oSettings.revertSettings();
}
