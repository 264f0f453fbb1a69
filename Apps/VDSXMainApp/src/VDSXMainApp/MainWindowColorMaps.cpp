// Colour maps of the survey grids and the safety contour, a colour band from the sea surface
// down to a configured depth in the active grid's depth map.

#include "VDSXMainApp/MainWindow.h"
#include "VDSXMainApp/StationGlobals.h"

#include "MapView/ColorMappingPane.h"
#include "OrvidViewer/OrvidViewer.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"
#include "VTUtils/GetToken.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QDebug>
#include <QTreeView>

#include <iterator>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

// Picks the colour map the operator asks for and switches the safety band of the active survey
// grid on or off. A target index becomes a map name, which openColorMap() finds under its group in
// the colour mapping pane's tree and hands to the viewer as a model index. The safety band goes
// straight to the viewer instead, under the name of the active survey grid. Both paths use the
// same viewer instance and return without an error when the pane, the map or the grid is missing.
log4cplus::Logger colourLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
}

// The colour-map names of the toolbar's colour targets, by index.
const char *const kGridMaps[] = {"Depth", "Reflect", "Depth Diff", "CellPoints", "StdDeviation.Zt"};

} // namespace

void CMainWindow::openColorMap(QString strGroup, QString strName, bool bOpenDialog)
{
    LOG4CPLUS_INFO(colourLogger(), "CMainWindow::openColorMap starting");
    QTreeView *poTree = m_poColorMappingPane ? m_poColorMappingPane->treeView() : nullptr;
    QAbstractItemModel *poModel = poTree ? poTree->model() : nullptr;
    if (!poModel)
        return;
    const Qt::MatchFlags eFlags = Qt::MatchFixedString | Qt::MatchRecursive;
    const QModelIndexList lstGroups
        = poModel->match(poModel->index(0, 0), Qt::DisplayRole, strGroup, -1, eFlags);
    if (lstGroups.isEmpty())
        return;
    const QModelIndex oGroup = lstGroups.first();
    // The search starts at the group itself and, being recursive, runs on into the groups after
    // it, so a map of the same name elsewhere can turn up. The loop takes the first hit one or two
    // levels below this group. MatchFixedString ignores case.
    const QModelIndexList lstMaps = poModel->match(oGroup, Qt::DisplayRole, strName, -1, eFlags);
    QModelIndex oMap;
    for (const QModelIndex &oHit : lstMaps)
        if (oHit.parent() == oGroup || oHit.parent().parent() == oGroup) {
            oMap = oHit;
            break;
        }
    if (!oMap.isValid())
        return;
    poTree->setCurrentIndex(oMap);
    if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
        poViewer->openColorMap(poTree->currentIndex(), bOpenDialog);
    LOG4CPLUS_INFO(colourLogger(), "CMainWindow::openColorMap done");
}

// The table has five names, so 0 to 4 are valid; an index such as -1 is ignored.
void CMainWindow::onColorChanged(int nIndex)
{
    qDebug() << "Colormap index changed to " << nIndex;
    if (nIndex >= 0 && nIndex < int(std::size(kGridMaps)))
        openColorMap(QStringLiteral("Grid"), QString::fromLatin1(kGridMaps[nIndex]), false);
}

void CMainWindow::setColorMapGridDepth() { onColorChanged(0); }
void CMainWindow::setColorMapGridReflect() { onColorChanged(1); }
void CMainWindow::setColorMapGridCellPoints() { onColorChanged(3); }
void CMainWindow::setColorMapGridStdDeviation() { onColorChanged(4); }

void CMainWindow::onSafetyCorrEnabled(bool bOn)
{
    qDebug() << "Safety Contours toggled to " << bOn;
    COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    // An empty name covers both no viewer and no active grid, so past the test below poViewer is
    // known to be non-null.
    const QString strSurvey = poViewer ? poViewer->activeSurveyGrid() : QString();
    if (strSurvey.isEmpty())
        return;
    if (!bOn) {
        poViewer->setSafetyColor(strSurvey, 0.0f, QColor(), 1);
        return;
    }
    qDebug() << "Add safety contour";
    QVariant vColor;
    if (CSettingsManager *poSettings = CSettingsManager::instance())
        poSettings->getValue(CSettingsGroup::MapViewer, kSafetyColorSetting, vColor, false);
    // A setting that holds nothing gives the white band.
    const QColor oColor = !vColor.isValid() ? QColor(Qt::white) : vColor.value<QColor>();
    const float fDepth
        = float(g_oGetToken.getTokValueInt("RERUDAZ_SAFETY_CONTOUR_RANGE_MAX") / 100);
    poViewer->setSafetyColor(strSurvey, fDepth, oColor, 0);
}
