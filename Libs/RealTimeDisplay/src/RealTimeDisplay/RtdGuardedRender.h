#pragma once

#include "RealTimeDisplay/RtdDisplay.h"

#include <exception>
#include <string>

// Runs a display's render so that no failure reaches the window's paint loop: a standard
// exception is logged with its text, anything else with the display's name.
template <typename F>
void rtdGuardedRender(const char *szDisplay, F &&fRender) noexcept
{
    try {
        fRender();
    } catch (const std::exception &e) {
        try {
            CRtdDisplay::logRenderError((std::string("Exception: ") + e.what()).c_str());
        } catch (...) {
            // Building the text can fail too; the paint loop must still go on.
        }
    } catch (...) {
        try {
            CRtdDisplay::logRenderError(
                (std::string("Exception caught in ") + szDisplay + "::render()").c_str());
        } catch (...) {
            // As above.
        }
    }
}
