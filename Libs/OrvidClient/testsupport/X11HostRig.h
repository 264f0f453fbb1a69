// What the tests that embed a viewer stand-in on a real X server share: the xcb platform
// chosen before the application exists, short pipe and host-window waits, and a shown
// top-level window holding the host window the way the station's dock holds it.
#pragma once

#include "OrvidClient/MessageClient.h"
#include "OrvidClient/OrvidHostWindow.h"

#include <QGuiApplication>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdlib>

namespace orvidtest {

// Chosen before the shared main makes the application, which keeps a platform already set.
inline const bool g_bXcbChosen = [] {
    if (std::getenv("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}();

inline const Vorn::Orvid::QtClient::SPipeTimings kFastOpen{100, std::chrono::milliseconds(20),
                                                           std::chrono::milliseconds(1000)};
inline const Vorn::Orvid::QtClient::SShutdownWaits kShortWaits{std::chrono::milliseconds(200),
                                                               std::chrono::milliseconds(200)};
inline const Vorn::Orvid::QtClient::SHostWindowWaits kHostWaits{
    std::chrono::milliseconds(3000),
    Vorn::Orvid::QtClient::SDestroyWaits{10, std::chrono::milliseconds(400), 1}};

// A shown top-level window holding the host window, the way the station's dock holds it.
struct SShownHost {
    QWidget oTop;
    Vorn::Orvid::QtClient::OrvidHostWindow *poHost;
    explicit SShownHost(const QSize &oSize)
        : poHost(new Vorn::Orvid::QtClient::OrvidHostWindow(nullptr, kHostWaits))
    {
        auto *poLayout = new QVBoxLayout(&oTop);
        poLayout->setContentsMargins(0, 0, 0, 0);
        poLayout->addWidget(poHost);
        poHost->setPixelRatioSource([] { return 1.0; });
        oTop.resize(oSize);
        oTop.show();
    }
};

} // namespace orvidtest

#define SKIP_WITHOUT_X11()                                                                         \
    if (QGuiApplication::platformName() != QLatin1String("xcb"))                                   \
    GTEST_SKIP() << "needs the xcb platform (DISPLAY is not set); run under scripts/test.sh or "   \
                    "Xvfb"
