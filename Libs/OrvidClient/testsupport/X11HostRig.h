// What the tests that embed a viewer stand-in on a real X server share: the xcb platform
// chosen before the application exists, short pipe and host-window waits, and a shown
// top-level window holding the host window the way the station's dock holds it.
#pragma once

#include "OrvidClient/MessageClient.h"
#include "OrvidClient/OrvidHostWindow.h"
#include "StandInProcess.h"
#include "TestEnvironment.h"

#include <QGuiApplication>
#include <QSize>
#include <QStringList>
#include <QtGlobal>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace orvidtest {

// Chosen before the shared main makes the application, which keeps a platform already set.
inline const bool g_bXcbChosen = [] {
    if (std::getenv("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}();

inline Vorn::Orvid::QtClient::SPipeTimings fastOpen()
{
    return standInOpen(vdsxtest::scaledMs(2000), std::chrono::milliseconds(1000));
}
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

// A viewer stand-in of the given program making that many child windows, with a client on
// its pipes and a shown host window to embed them in.
struct SEmbeddedStandIn {
    CStandInProcess oStandIn;
    std::shared_ptr<Vorn::Orvid::QtClient::MessageClient> ptrClient;
    SShownHost oShown;
    std::vector<uint32_t> vecChildren;

    SEmbeddedStandIn(const QString &strProgram, int nChildren, const QSize &oSize)
        : oStandIn(strProgram, QString(), {QStringLiteral("--x11-children=%1").arg(nChildren)}),
          ptrClient(std::make_shared<Vorn::Orvid::QtClient::MessageClient>(
              oStandIn.pipeName(), fastOpen(), kShortWaits)),
          oShown(oSize)
    {}

    // Embeds the stand-in's windows once the host shows; false when the client has no pipes
    // or the host never showed.
    bool embed()
    {
        if (!ptrClient->dispatcher()
            || !QTest::qWaitForWindowExposed(&oShown.oTop, int(vdsxtest::scaledMs(5000))))
            return false;
        oShown.poHost->init(ptrClient, {});
        vecChildren = oStandIn.loggedChildWindows();
        return true;
    }
};

// The X errors Qt reports for its own connection while it lives (the server tells of a failed
// request later, in its stream of events).
class CXErrors
{
public:
    CXErrors() : m_fnPrevious(qInstallMessageHandler(&CXErrors::handle)) { s_lstSeen.clear(); }
    ~CXErrors() { qInstallMessageHandler(m_fnPrevious); }
    CXErrors(const CXErrors &) = delete;
    CXErrors &operator=(const CXErrors &) = delete;

    // Reads the server's stream up to the present: a window shown now is exposed only after
    // everything the server said before.
    QStringList seen() const
    {
        QWidget oProbe;
        oProbe.resize(20, 20);
        oProbe.show();
        if (!QTest::qWaitForWindowExposed(&oProbe, int(vdsxtest::scaledMs(5000))))
            return s_lstSeen + QStringList{QStringLiteral("(the probe window never showed)")};
        return s_lstSeen;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &strText)
    {
        if (strText.contains(QLatin1String("XCB error")))
            s_lstSeen << strText;
    }
    static inline QStringList s_lstSeen;
    QtMessageHandler m_fnPrevious;
};

} // namespace orvidtest

#define SKIP_WITHOUT_X11()                                                                         \
    if (QGuiApplication::platformName() != QLatin1String("xcb"))                                   \
    GTEST_SKIP() << "needs the xcb platform (DISPLAY is not set); run under scripts/test.sh or "   \
                    "Xvfb"
