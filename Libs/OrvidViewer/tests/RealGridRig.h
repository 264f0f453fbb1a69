#pragma once

// A viewer object with the real data manager on a stand-in process, hosted in a widget, its
// overlay list in a temporary folder. Grid state shared between viewers is reset before and
// after, and the viewer is the process's instance while the rig lives.

#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"

#include "ViewerRig.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

struct SRealGridRig {
    explicit SRealGridRig(const QString &strScript = QString())
        : oStandIn(VDSX_VIEWER_STAND_IN, strScript)
    {
        SOrvidViewerParts oParts = oWorld.parts();
        oParts.fnMakeDataManager = [] { return new COrvidDataManager(); };
        oParts.fnRunDialog = [this](QDialog &oDialog) {
            return fnRunDialog ? fnRunDialog(oDialog) : int(QDialog::Rejected);
        };
        auto *poLayout = new QVBoxLayout(&oHost);
        COrvidGrid::resetSharedState();
        ptrViewer
            = std::make_unique<COrvidViewer>(nullptr, QString::fromStdString(oStandIn.pipeName()),
                                             oParts, orvidviewertest::shortTimings());
        COrvidViewer::setInstance(ptrViewer.get());
        ptrViewer->setHostWidget(&oHost, poLayout);
        poData = ptrViewer->getDataManager();
        poData->setLastTiffsPath(oDir.filePath(QStringLiteral("lastTiffs.txt")));
    }
    ~SRealGridRig()
    {
        COrvidViewer::setInstance(nullptr);
        ptrViewer.reset();
        COrvidGrid::resetSharedState();
    }
    SRealGridRig(const SRealGridRig &) = delete;
    SRealGridRig &operator=(const SRealGridRig &) = delete;

    orvidtest::CStandInProcess oStandIn;
    CViewerWorld oWorld;
    QWidget oHost;
    std::unique_ptr<COrvidViewer> ptrViewer;
    COrvidDataManager *poData = nullptr;
    QTemporaryDir oDir;
    // Runs the viewer object's dialogs (the colour editor); unset, each is cancelled.
    std::function<int(QDialog &)> fnRunDialog;
};
