#pragma once

#include "Graphics/GfxDockWidget.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"

#include <QPointer>

#include <cstdint>

// The display a dock hosts, asked of the manager's interface by kind: null without an
// interface or when the factory makes none of the kind (through a bridge of another class).
// The interface owns the display; when it goes, the dock's pointer is cleared and its
// viewport dropped, so the dock goes empty rather than dangle.
template <class TBridge, class TDisplay>
QPointer<CQtPingDisplayInterface> takeDockDisplay(CGfxDockWidget &oDock, int nKind,
                                                  TDisplay *&rpoDisplay)
{
    rpoDisplay = nullptr;
    CQtPingDisplayManager *poManager = CQtPingDisplayManager::instance();
    QPointer<CQtPingDisplayInterface> poInterface = poManager ? poManager->getInterface() : nullptr;
    if (!poInterface)
        return poInterface;
    auto *poBridge = dynamic_cast<TBridge *>(poInterface->createDisplay(nKind, true));
    if (!poBridge)
        return poInterface;
    rpoDisplay = poBridge->display();
    QObject::connect(poInterface.data(), &QObject::destroyed, &oDock, [&oDock, &rpoDisplay] {
        rpoDisplay = nullptr;
        oDock.setViewport(nullptr);
    });
    return poInterface;
}
