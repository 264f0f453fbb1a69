#pragma once

// The viewer object a window under test finds: the real object on a viewer stand-in process
// of its own.

#include "OrvidViewer/OrvidGrid.h"
#include "OrvidViewer/OrvidViewer.h"
#include "OrvidViewerFakes.h"
#include "StandInProcess.h"

#include <QDialog>
#include <QMessageBox>
#include <QStringList>

#include <functional>
#include <memory>

// The viewer object the window finds, on a stand-in of its own that answers a terrain with
// the grid extension's reports. Boxes and ends of the process are only recorded.
struct SViewerOnStandIn {
    // fnMakePlanning makes the viewer's planning bridge; empty: the station's own. The
    // stand-in follows strMoreScript's rules too (the operator's input, say).
    explicit SViewerOnStandIn(std::function<CPlanningInterf *(bool)> fnMakePlanning = nullptr,
                              const QString &strMoreScript = QString())
        : oStandIn(VDSX_VIEWER_STAND_IN,
                   QStringLiteral("CreateGridEngineTerrain extent 50000000,664000000,50100000,"
                                  "664100000\nCreateGridEngineTerrain range -80,-30\n")
                       + strMoreScript)
    {
        COrvidGrid::resetSharedState();
        SOrvidViewerParts oParts;
        oParts.fnMakePlanning = std::move(fnMakePlanning);
        oParts.fnRunBox = [this](QMessageBox &oBox) {
            lstBoxes << oBox.windowTitle() + QLatin1Char('|') + oBox.text();
            return int(QMessageBox::Ok);
        };
        oParts.fnRunDialog = [](QDialog &) { return int(QDialog::Rejected); };
        oParts.fnExitProcess
            = [this](int nCode) { lstBoxes << QStringLiteral("exit %1").arg(nCode); };
        oParts.fnEndEventLoop
            = [this](int nCode) { lstBoxes << QStringLiteral("end loop %1").arg(nCode); };
        ptrViewer
            = std::make_unique<COrvidViewer>(nullptr, QString::fromStdString(oStandIn.pipeName()),
                                             oParts, orvidviewertest::shortTimings());
        COrvidViewer::setInstance(ptrViewer.get());
    }
    ~SViewerOnStandIn()
    {
        COrvidViewer::setInstance(nullptr);
        ptrViewer.reset();
        COrvidGrid::resetSharedState();
    }
    SViewerOnStandIn(const SViewerOnStandIn &) = delete;
    SViewerOnStandIn &operator=(const SViewerOnStandIn &) = delete;

    orvidtest::CStandInProcess oStandIn;
    QStringList lstBoxes;
    std::unique_ptr<COrvidViewer> ptrViewer;
};
