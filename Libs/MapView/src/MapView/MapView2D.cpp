/*
 * Builds the map pane with its actions and tool bar, and connects them to a viewer reached through
 * a replaceable interface. The parts given at construction supply the viewer, the dialogs and the
 * projection. Actions and setters ask live() for the viewer and leave the map alone when there is
 * none. Modes exclude one another by unchecking actions, whose toggled signals switch the old mode
 * off in the viewer. Positions pass between degrees and map units through the projection, which
 * counts in hundredths of the viewer's unit.
 */
#include "MapView/MapView2D.h"

#include "MapView/MapViewViewer.h"
#include "MapView/PointCloudExtraction.h"
#include "MapView/QaSurveyManager.h"
#include "MapView/RaRevAzidManager.h"
#include "MapView/ZoomDlg.h"

#include "OrvidViewer/OrvidViewer.h"
#include "Platform/ConfigFolder.h"
#include "Projection/Projection.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QResizeEvent>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper has to stay at global scope,
// outside the unnamed namespace below.
static void initMapViewResources() { Q_INIT_RESOURCE(MapView); }

namespace {
const int kGridOnlyZ = 29; // application setting: grids hold Z and backscatter only

SMapViewParts &storedDefaults()
{
    // Made on first use, so the defaults can be set from any point in the program's start. A view
    // copies them when it is constructed; changing them later does not affect views that already
    // exist.
    static SMapViewParts s_oParts;
    return s_oParts;
}

SMapViewParts completed(SMapViewParts oParts)
{
    if (!oParts.fnMakeViewer)
        oParts.fnMakeViewer = [] { return std::make_unique<CStationMapViewViewer>(); };
    if (!oParts.fnRunZoomDialog)
        oParts.fnRunZoomDialog = [](CZoomDlg &oDlg) { return oDlg.exec(); };
    if (!oParts.fnRunAngleDialog)
        oParts.fnRunAngleDialog = [](QInputDialog &oDlg) { return oDlg.exec(); };
    if (!oParts.fnRunBox)
        oParts.fnRunBox = [](QMessageBox &oBox) { return oBox.exec(); };
    if (!oParts.fnProjection)
        oParts.fnProjection = [] { return CProjection::instance(); };
    return oParts;
}
} // namespace

// What the viewer object asks of the map side: the follow action is this pane's, the rest
// belongs to the survey side when the station gave one.
class CMapView2D::CMapSide : public IViewerMapSide
{
public:
    CMapSide(CMapView2D *poView, IViewerMapSide *poSurveys)
        : m_poView(poView), m_poSurveys(poSurveys)
    {}
    int fileHash(const QString &strPath) override
    {
        // Without a survey side the viewer still gets an answer: -1 for a file hash, 0 for the
        // projection hash, and closing surveys does nothing.
        return m_poSurveys ? m_poSurveys->fileHash(strPath) : -1;
    }
    int projectionHash() override { return m_poSurveys ? m_poSurveys->projectionHash() : 0; }
    void closeAllSurveys() override
    {
        if (m_poSurveys)
            m_poSurveys->closeAllSurveys();
    }
    // Passes the opposite of the present state on to the follow action. The action's toggled
    // signal then does the work, so the button and the viewer stay in step.
    void toggleFollowShip() override { m_poView->toggleFollowShip(!m_poView->isFollowingVessel()); }

private:
    CMapView2D *m_poView;
    IViewerMapSide *m_poSurveys;
};

void CMapView2D::setDefaultParts(const SMapViewParts &oParts) { storedDefaults() = oParts; }

SMapViewParts CMapView2D::defaultParts() { return storedDefaults(); }

CMapView2D::CMapView2D(int nViewNumber, QWidget *poParent)
    : CMapView2D(nViewNumber, storedDefaults(), poParent)
{}

CMapView2D::CMapView2D(int nViewNumber, SMapViewParts oParts, QWidget *poParent)
    : CMapViewPane(poParent), m_oParts(completed(std::move(oParts))), m_nViewNumber(nViewNumber)
{
    // The order matters. The resources are registered before the actions load their icons, and the
    // viewer object exists before any handler can run, because live() dereferences it unchecked. A
    // replacement fnMakeViewer must therefore return an object, though that object's viewer() may
    // be null.
    initMapViewResources();
    setHideTickMs(m_oParts.nStatusTickMs);
    m_ptrViewer = m_oParts.fnMakeViewer();
    constrActions();
    constrToolBar();
    qDebug("before orvid");
    m_poViewer = m_ptrViewer->viewer();
    qDebug("after orvid");
    // Without a viewer the pane still has its tool bar and actions, but its frame gets no layout
    // and the map side is never made.
    if (m_poViewer)
        connectViewer();
}

CMapView2D::~CMapView2D()
{
    qDebug("CMapView2D::~CMapView2D");
    // The manager may already point at another map view by now, so the pointer is cleared only
    // when it is this one.
    if (CRaRevAzidManager::instance()->getMapView() == this)
        CRaRevAzidManager::instance()->setMapView(nullptr);
    // The map side is a member and dies after this body, while the viewer holds a plain pointer to
    // it. It has to be taken back here, before destroyInstance() is called; a side installed by
    // someone else is left in place.
    if (m_poViewer && m_poViewer->mapSide() == m_ptrMapSide.get())
        m_poViewer->setMapSide(nullptr);
    COrvidViewer::destroyInstance();
}

void CMapView2D::connectViewer()
{
    auto *poLayout = new QVBoxLayout(frame());
    poLayout->setContentsMargins(0, 0, 0, 0);
    // This pane owns the map side and the viewer gets only a raw pointer, so the object must stay
    // alive until the destructor detaches it.
    m_ptrMapSide = std::make_unique<CMapSide>(this, m_oParts.poSurveySide);
    m_poViewer->setMapSide(m_ptrMapSide.get());
    m_poViewer->setHostWidget(frame(), poLayout);
    connect(m_poViewer, &COrvidViewer::startCalib, this, &CMapView2D::startCalib);
    connect(m_poViewer, &COrvidViewer::measureDistance, this, &CMapView2D::measureDistance);
    connect(m_poViewer, &COrvidViewer::selectedPolygon, this, &CMapView2D::getPointsFromGrid);
}

IMapViewViewer *CMapView2D::live() const
{
    // Asks for the viewer afresh on each call instead of relying on m_poViewer, so handlers stop
    // acting as soon as viewer() returns null.
    return m_ptrViewer->viewer() ? m_ptrViewer.get() : nullptr;
}

// The action is a child of this pane and is deleted with it. The caller still has to make it
// checkable and connect it. Several actions share the name "mapBtnC", so looking one up by that
// name is ambiguous.
QAction *CMapView2D::makeAction(const QString &strText, const char *pszName, const char *pszIcon,
                                const QString &strStatusTip, const QString &strToolTip)
{
    // writer-checked: every caller names one of the program's resources
    auto *poAction = new QAction(QIcon(QLatin1String(pszIcon)), strText, this);
    poAction->setObjectName(QLatin1String(pszName));
    poAction->setStatusTip(strStatusTip);
    poAction->setToolTip(strToolTip);
    return poAction;
}

void CMapView2D::constrActions()
{
    m_poMeasure
        = makeAction(tr("Measure Distance"), "mapBtnC", ":/uistyle/md/image/ic_straighten_24px.svg",
                     tr("Measure Distance"), tr("Measure Distance"));
    m_poMeasure->setCheckable(true);
    connect(m_poMeasure, &QAction::toggled, this, &CMapView2D::onActionMeasureDistanceToggled);

    m_poDepthUnderCursor
        = makeAction(tr("Toggle Depth Under Cursor"), "actionDepthUnderCursor",
                     ":/uistyle/zeplin/boresight-d.svg", tr("Toggle Depth Under Cursor"),
                     tr("Toggle Depth Under Cursor"));
    m_poDepthUnderCursor->setCheckable(true);
    connect(m_poDepthUnderCursor, &QAction::toggled, this,
            &CMapView2D::onActionDepthUnderCursorToggled);

    m_poPositionUnderCursor
        = makeAction(tr("Toggle Position Under Cursor"), "actionPositionUnderCursor",
                     ":/uistyle/zeplin/boresight-p.svg", tr("Toggle Position Under Cursor"),
                     tr("Toggle Position Under Cursor"));
    m_poPositionUnderCursor->setCheckable(true);
    connect(m_poPositionUnderCursor, &QAction::toggled, this,
            &CMapView2D::onActionPositionUnderCursorToggled);

    m_poPlanMode = makeAction(tr("Toggle Planning mode"), "mapBtnC",
                              ":/uistyle/md/action/ic_timeline_24px.svg",
                              tr("Toggle Planning mode"), QStringLiteral("Planning mode"));
    m_poPlanMode->setCheckable(true);
    connect(m_poPlanMode, &QAction::toggled, this, &CMapView2D::onActionPlanModeToggled);

    m_poUserMode = makeAction(tr("Toggle User Objects mode"), "mapBtnC",
                              ":/uistyle/md/device/ic_widgets_24px.svg",
                              tr("Toggle User Objects mode"), QStringLiteral("User Objects mode"));
    m_poUserMode->setCheckable(true);
    connect(m_poUserMode, &QAction::toggled, this, &CMapView2D::onActionUserModeToggled);

    m_poPointSelection = makeAction(
        tr("Toggle Point Selection mode"), "mapBtnC", ":/uistyle/md/image/ic_grain_24px.svg",
        tr("Toggle Point Selection mode"), QStringLiteral("Point Selection mode"));
    m_poPointSelection->setCheckable(true);
    connect(m_poPointSelection, &QAction::toggled, this,
            &CMapView2D::onActionPointSelectionToggled);

    m_poZoomToWorld = makeAction(tr("Zoom to World"), "actionZoomToWorld",
                                 ":/uistyle/md/action/ic_open_with_24px.svg",
                                 tr("Zoom to World - Display entire survey"), tr("Zoom to World"));
    connect(m_poZoomToWorld, &QAction::triggered, this, &CMapView2D::onActionViewAllToggled);

    m_poZoomToRegion = makeAction(tr("Zoom to Region"), "actionZoomToRegion",
                                  ":/uistyle/md/action/ic_picture_in_picture_24px.svg",
                                  tr("Zoom to Region"), QString());
    connect(m_poZoomToRegion, &QAction::triggered, this, &CMapView2D::onActionZoomToRegionToggled);

    m_poZoomToVessel = makeAction(tr("Move to Vessel"), "actionZoomToVessel",
                                  ":/uistyle/md/maps/ic_directions_boat_24px.svg",
                                  tr("Zoom to Vessel (F3)"), tr("Zoom to Vessel (F3)"));
    m_poZoomToVessel->setShortcut(QKeySequence(Qt::Key_F3));
    connect(m_poZoomToVessel, &QAction::triggered, this, &CMapView2D::onActionZoomToVessel);

    m_poZoomToArea = makeAction(tr("Zoom to Area"), "actionZoomToArea",
                                ":/uistyle/md/action/ic_aspect_ratio_24px.svg", tr("Zoom to area"),
                                tr("Zoom to given area"));
    connect(m_poZoomToArea, &QAction::triggered, this, &CMapView2D::onActionZoomToArea);

    m_poFollow = makeAction(QString(), "actionFollowShip",
                            ":/uistyle/md/device/ic_brightness_auto_24px.svg",
                            tr("Follow Vessel on/off"), tr("Follow Vessel on/off"));
    m_poFollow->setCheckable(true);
    // Connected to toggled, not triggered, so that a change made in code through
    // toggleFollowShip() reaches the viewer just as a click does.
    connect(m_poFollow, &QAction::toggled, this, &CMapView2D::onActionFollowShip);

    m_poToggle3D
        = makeAction(tr("Enable 3D mode"), "mapBtnC", ":/images/ic_3d_rotation_black_24dp.png",
                     tr("Press to toggle 2D/3D mode"), tr("Press to toggle 2D/3D mode"));
    m_poToggle3D->setCheckable(true);
    // Only a user's action emits triggered. Calling setChecked() on this action would change the
    // button but leave the viewer's mode as it was; the same holds for the depth tail action
    // below.
    connect(m_poToggle3D, &QAction::triggered, this, &CMapView2D::onToggle3D);

    m_poTailVis = makeAction(tr("Show/Hide depth tail"), "mapBtnC",
                             ":/uistyle/md/communication/ic_clear_all_24px.svg",
                             tr("Show/Hide depth tail"), tr("Show/Hide depth tail"));
    m_poTailVis->setCheckable(true);
    m_poTailVis->setChecked(true);
    connect(m_poTailVis, &QAction::triggered, this, &CMapView2D::onToggleTailVis);

    m_poTailReset
        = makeAction(tr("Reset depth tail"), "mapBtnC", ":/uistyle/md/action/ic_autorenew_24px.svg",
                     tr("Reset depth tail"), tr("Reset depth tail"));
    m_poTailReset->setText(QStringLiteral("RT"));
    connect(m_poTailReset, &QAction::triggered, this, [this] {
        if (IMapViewViewer *poViewer = live())
            poViewer->setTailVisibility(3, true);
    });

    m_poSavePosition
        = makeAction(tr("Save position"), "mapBtnC", ":/uistyle/md/maps/ic_place_24px.svg",
                     tr("Save current vessel position to ") + platform::getProgramDataDir()
                         + QStringLiteral("savedpos.txt"),
                     tr("Save position to file (F7)"));
    m_poSavePosition->setShortcut(QKeySequence(Qt::Key_F7));
    connect(m_poSavePosition, &QAction::triggered, this, [this] {
        if (IMapViewViewer *poViewer = live())
            poViewer->savePosition();
    });

    // Made without a parent: the tool bar takes ownership when constrToolBar() adds the widget.
    // The same goes for the other two tool buttons, while each menu belongs to its button.
    m_poRotateButton = new QToolButton();
    m_poRotateButton->setObjectName(QStringLiteral("mapBtnC"));
    m_poRotateButton->setIcon(
        QIcon(QStringLiteral(":/uistyle/md/device/ic_screen_rotation_24px.svg")));
    m_poRotateButton->setStatusTip(QStringLiteral("Rotate mode"));
    m_poRotateButton->setToolTip(QStringLiteral("Rotate mode"));
    m_poRotateButton->setPopupMode(QToolButton::InstantPopup);
    m_poRotateMenu = new QMenu(QStringLiteral("Rotate"), m_poRotateButton);
    m_poRotateGroup = new QActionGroup(m_poRotateMenu);
    m_poRotateGroup->setExclusive(true);
    // The position in this array is the mode number sent to setRotateView(), and
    // onActionRotateView() treats 3 as the manual mode. Reordering the texts would change what
    // each entry does.
    const char *const apszRotations[] = {"North up", "Bow up", "Line up", "Manual"};
    for (int nMode = 0; nMode < 4; ++nMode) {
        QAction *poAction = m_poRotateMenu->addAction(QLatin1String(apszRotations[nMode]));
        poAction->setCheckable(true);
        poAction->setData(nMode);
        // "North up" starts checked, but nothing is sent to the viewer for it: the slot is
        // connected afterwards, and to triggered, which setChecked() does not emit.
        poAction->setChecked(nMode == 0);
        m_poRotateGroup->addAction(poAction);
        connect(poAction, &QAction::triggered, this, &CMapView2D::onActionRotateView);
    }
    m_poRotateButton->setMenu(m_poRotateMenu);

    m_poColourButton = new QToolButton();
    m_poColourButton->setObjectName(QStringLiteral("mapBtnC"));
    m_poColourButton->setIcon(QIcon(QStringLiteral(":/images/ic_color_lens_2x.png")));
    m_poColourButton->setStatusTip(tr("Select Terrain propery"));
    m_poColourButton->setToolTip(tr("Select the Terrain propery to view"));
    m_poColourButton->setPopupMode(QToolButton::InstantPopup);
    m_poColourMenu = new QMenu(tr("ColourMapMenu"), m_poColourButton);
    m_poColourMenu->setObjectName(QStringLiteral("ColourMapMenu"));
    addColourTarget(tr("Depth"), 0);
    addColourTarget(tr("Backscatter"), 1);
    // Stays invalid when there is no settings manager. An invalid QVariant reads as false, so in
    // that case the menu gets the full list of colour targets.
    QVariant vOnlyZ;
    if (CSettingsManager *poManager = CSettingsManager::instance())
        poManager->getValue(CSettingsGroup::Application, kGridOnlyZ, vOnlyZ);
    if (!vOnlyZ.toBool())
        createColormapMenu();
    m_poColourButton->setMenu(m_poColourMenu);

    m_poTailColourButton = new QToolButton();
    m_poTailColourButton->setObjectName(QStringLiteral("mapBtnC"));
    m_poTailColourButton->setIcon(QIcon(QStringLiteral(":/uistyle/md/av/ic_loop_24px.svg")));
    m_poTailColourButton->setToolTip(tr("Set tail max/min from tail or grid data"));
    m_poTailColourButton->setCheckable(true);
    connect(m_poTailColourButton, &QToolButton::clicked, this, &CMapView2D::onToggleTailCol);
}

QAction *CMapView2D::addColourTarget(const QString &strText, int nTarget)
{
    auto *poAction = new QAction(strText, m_poColourMenu);
    // The target number travels in the action's data; changeColormapSlot() reads it back from the
    // sender, so one slot serves every entry.
    poAction->setData(nTarget);
    connect(poAction, &QAction::triggered, this, &CMapView2D::changeColormapSlot);
    m_poColourMenu->addAction(poAction);
    return poAction;
}

void CMapView2D::createColormapMenu()
{
    // Makes a repeated call harmless: without the flag each call would append the same three
    // entries again.
    if (m_bColourTargetsAdded)
        return;
    addColourTarget(tr("Depth Diff"), 2);
    addColourTarget(tr("Cell Points"), 3);
    addColourTarget(tr("Std Dev"), 4);
    m_bColourTargetsAdded = true;
}

void CMapView2D::constrToolBar()
{
    QToolBar *poBar = toolBar();
    poBar->setObjectName(QStringLiteral("2dBar"));
    poBar->setIconSize(QSize(24, 24));
    poBar->addAction(m_poFollow);
    poBar->addAction(m_poZoomToVessel);
    poBar->addWidget(m_poRotateButton);
    poBar->addAction(m_poZoomToWorld);
    poBar->addAction(m_poZoomToRegion);
    poBar->addAction(m_poZoomToArea);
    poBar->addSeparator();
    poBar->addAction(m_poMeasure);
    poBar->addAction(m_poDepthUnderCursor);
    poBar->addAction(m_poPositionUnderCursor);
    poBar->addSeparator();
    poBar->addWidget(m_poColourButton);
    poBar->addAction(m_poToggle3D);
    poBar->addAction(m_poPlanMode);
    poBar->addAction(m_poUserMode);
    poBar->addAction(m_poPointSelection);
    poBar->addWidget(m_poTailColourButton);
    poBar->addAction(m_poTailVis);
    poBar->addAction(m_poTailReset);
    poBar->addAction(m_poSavePosition);
    poBar->show();
    // The name is given to the button the bar made for the action, not to the action itself. Such
    // a button exists only once the action has been added, so this loop has to follow the
    // addAction() calls.
    for (QAction *poAction :
         {m_poFollow, m_poZoomToVessel, m_poZoomToWorld, m_poZoomToArea, m_poMeasure,
          m_poDepthUnderCursor, m_poPositionUnderCursor, m_poPlanMode, m_poZoomToRegion,
          m_poTailVis, m_poTailReset, m_poSavePosition, m_poPointSelection})
        if (QWidget *poButton = poBar->widgetForAction(poAction))
            poButton->setObjectName(QStringLiteral("mapBtn"));
    m_poModeGroup = new QActionGroup(this);
    m_poModeGroup->setObjectName(QStringLiteral("actionGroupMutEx"));
    // An exclusive group would not let the user switch off its checked action, yet having no mode
    // at all is normal here. excludeOtherModes() therefore does the excluding by hand.
    m_poModeGroup->setExclusive(false);
    for (QAction *poAction : {m_poMeasure, m_poPlanMode, m_poUserMode, m_poZoomToRegion})
        m_poModeGroup->addAction(poAction);
}

void CMapView2D::excludeOtherModes()
{
    // Works only when called from a slot that an action's signal has started, since sender() is
    // null otherwise. An action being switched off excludes nothing.
    auto *poSender = qobject_cast<QAction *>(sender());
    if (!poSender || !poSender->isChecked())
        return;
    // Each setChecked(false) runs the other mode's own handler at once. With planning on, a click
    // on measuring first leads to togglePlanMode(false, -1), and only then does the measuring
    // handler call toggleMeasDist(true). The handlers call this method only when switched on, so
    // it does not recurse.
    for (QAction *poAction : m_poModeGroup->actions())
        if (poAction != poSender && poAction->isChecked())
            poAction->setChecked(false);
}

void CMapView2D::moveToVessel(bool bMoveClicked, int, int)
{
    IMapViewViewer *poViewer = live();
    if (!poViewer)
        return;
    // Following, or an explicit click, moves the view to the vessel. A call without a click also
    // aligns the view to the heading, even when following is off; a click while not following
    // moves the view and leaves its rotation alone.
    if (m_bFollowVessel || bMoveClicked)
        poViewer->moveToVessel(m_bFollowVessel, 0);
    if (!bMoveClicked)
        poViewer->alignViewToHeading();
}

void CMapView2D::zoomToArea()
{
    CZoomDlg oDlg(this);
    if (m_oParts.fnRunZoomDialog(oDlg) != QDialog::Accepted)
        return;
    // The fields' validator lets an empty or half-typed text through: read as 0 it would
    // move the map to 0N 0E.
    bool bLatOk = false;
    bool bLonOk = false;
    const double dLat = oDlg.latitudeEdit()->text().toFloat(&bLatOk);
    const double dLon = oDlg.longitudeEdit()->text().toFloat(&bLonOk);
    const int nScale = oDlg.scaleBox()->value();
    // The finite check is needed besides the range: "nan" parses as a number, and every comparison
    // with NaN is false, so it would pass both limits. The limits themselves are allowed, so 90
    // and -180 are accepted.
    if (!bLatOk || !bLonOk || !std::isfinite(dLat) || !std::isfinite(dLon) || qAbs(dLat) > 90.0
        || qAbs(dLon) > 180.0) {
        QMessageBox oBox(QMessageBox::Warning, tr("Invalid position"),
                         tr("Position must be within 0.0-90.0 deg N/S and 0.0-180.0 deg E/W.\n "
                            "Use '-' for S and W"),
                         QMessageBox::Ok, this);
        m_oParts.fnRunBox(oBox);
        return;
    }
    try {
        // The conversion is guarded as a whole because this runs inside a slot, and Qt does not
        // support exceptions leaving a slot through its signal delivery.
        CProjection *poProjection = m_oParts.fnProjection();
        if (!poProjection)
            return;
        double dNorthing = 0.0;
        double dEasting = 0.0;
        // A failed conversion leaves the outputs unset: the camera would go nowhere sensible.
        if (poProjection->forward(dLat, dLon, dNorthing, dEasting) != 0) {
            qWarning("CMapView2D::zoomToArea: the position could not be projected");
            return;
        }
        // The projection gives hundredths and returns northing first, while the camera takes whole
        // units with easting first. An easting of 50012345 becomes 500123.45, and a scale of 500
        // is passed as -500.
        if (IMapViewViewer *poViewer = live())
            poViewer->moveCameraTo(dEasting / 100.0, dNorthing / 100.0, -double(nScale));
    } catch (...) {
        qDebug("Exeption in CMapView2D::zoomToArea()");
    }
}

void CMapView2D::onActionZoomToArea(bool)
{
    // Acts only when an action's signal started the call. Code that wants the dialog directly has
    // to call zoomToArea(); viewAll() and its slot are divided in the same way.
    if (qobject_cast<QAction *>(sender()))
        zoomToArea();
}

void CMapView2D::viewAll()
{
    if (IMapViewViewer *poViewer = live())
        poViewer->resetView();
}

void CMapView2D::onActionViewAllToggled(bool)
{
    if (qobject_cast<QAction *>(sender()))
        viewAll();
}

void CMapView2D::onActionZoomToRegionToggled(bool)
{
    qDebug("CMapView2D::onActionZoomToRegionToggled");
    if (IMapViewViewer *poViewer = live())
        poViewer->setRegionSelectMode(true);
}

void CMapView2D::onActionZoomToVessel(bool)
{
    if (!qobject_cast<QAction *>(sender()))
        return;
    if (IMapViewViewer *poViewer = live())
        poViewer->centreOnVessel(m_bFollowVessel);
}

void CMapView2D::onActionFollowShip(bool isChecked)
{
    // Stored before the viewer is looked up, so the choice is kept even with no viewer.
    // moveToVessel() and onActionZoomToVessel() read it later.
    m_bFollowVessel = isChecked;
    if (IMapViewViewer *poViewer = live())
        poViewer->moveToVessel(isChecked, isChecked ? 1 : 2);
}

// setChecked() emits toggled only when the state changes, so asking for the present state does not
// move the view again.
void CMapView2D::toggleFollowShip(bool bOn) { m_poFollow->setChecked(bOn); }

void CMapView2D::onActionMeasureDistanceToggled(bool isChecked)
{
    if (isChecked)
        excludeOtherModes();
    if (IMapViewViewer *poViewer = live())
        poViewer->toggleMeasDist(isChecked);
}

void CMapView2D::onActionDepthUnderCursorToggled(bool isChecked)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->setDepthUnderCursor(isChecked);
}

void CMapView2D::onActionPositionUnderCursorToggled(bool isChecked)
{
    IMapViewViewer *poViewer = live();
    if (!poViewer)
        return;
    // Switching off also empties the pane's status text. With no viewer the method has already
    // returned and the text stays as it is.
    poViewer->setPositionUnderCursor(isChecked);
    if (!isChecked)
        setStatusText(QString());
}

void CMapView2D::onActionPlanModeToggled(bool isChecked)
{
    if (isChecked)
        excludeOtherModes();
    // The button passes -1 as the kind of object, where addValtyObject() passes 0 for a line and 1
    // for a polygon.
    if (IMapViewViewer *poViewer = live())
        poViewer->togglePlanMode(isChecked, -1);
}

void CMapView2D::onActionUserModeToggled(bool isChecked)
{
    if (isChecked)
        excludeOtherModes();
    if (IMapViewViewer *poViewer = live())
        poViewer->setUserMode(isChecked, -1);
}

void CMapView2D::onActionPointSelectionToggled(bool isChecked)
{
    if (isChecked)
        excludeOtherModes();
    if (IMapViewViewer *poViewer = live())
        poViewer->togglePointSelection(isChecked);
}

void CMapView2D::onActionCalibModeToggled(bool isChecked)
{
    m_bCalibMode = isChecked;
    // Disabling an action blocks the user but does not uncheck it. A mode still running is ended
    // by excludeOtherModes(), which acts only if a checked action sent this signal; with any other
    // sender the modes stay on behind disabled buttons.
    for (QAction *poAction : {m_poPlanMode, m_poMeasure, m_poUserMode})
        poAction->setEnabled(!isChecked);
    if (isChecked)
        excludeOtherModes();
}

void CMapView2D::addValtyObject(QString strType)
{
    IMapViewViewer *poViewer = live();
    if (!poViewer)
        return;
    // Calibration is switched off before planning is switched on. Only the exact text "LINE"
    // selects a line; any other text, in lower case too, gives a polygon.
    poViewer->toggleCalibMode(false);
    poViewer->togglePlanMode(true, strType == QLatin1String("LINE") ? 0 : 1);
}

void CMapView2D::selectValtyObjects(QString strIds)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->selectValtyObjects(strIds);
}

void CMapView2D::onActionPlanningNewLine() { addValtyObject(QStringLiteral("LINE")); }

void CMapView2D::onActionPlanningNewPoly() { addValtyObject(QStringLiteral("POLYGON")); }

void CMapView2D::onActionRotateView(bool)
{
    IMapViewViewer *poViewer = live();
    auto *poAction = qobject_cast<QAction *>(sender());
    if (!poViewer || !poAction)
        return;
    const int nMode = poAction->data().toInt();
    int nAngle = 0;
    // Only the manual mode asks for an angle; the others send 0. Cancelling the dialog does not
    // cancel the change of mode: the viewer is then given mode 3 with angle 0.
    if (nMode == 3) {
        QInputDialog oDlg(this);
        oDlg.setInputMode(QInputDialog::IntInput);
        oDlg.setWindowTitle(tr("Set rotation angle"));
        oDlg.setLabelText(tr("Degrees:"));
        oDlg.setIntRange(0, 359);
        oDlg.setIntStep(1);
        oDlg.setIntValue(0);
        if (m_oParts.fnRunAngleDialog(oDlg) == QDialog::Accepted)
            nAngle = oDlg.intValue();
    }
    poViewer->setRotateView(nMode, nAngle);
}

void CMapView2D::changeColormapSlot()
{
    if (auto *poAction = qobject_cast<QAction *>(sender()))
        Q_EMIT changeColormap(poAction->data().toInt());
}

void CMapView2D::onToggle3D(bool checked)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->toggle3D(checked);
}

void CMapView2D::onToggleTailCol(bool checked)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->toggleTailColorMode(checked);
}

void CMapView2D::onToggleTailVis(bool checked)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->setTailVisibility(checked ? 2 : 1, false);
}

// This and the following setters, down to onNewProjection(), hand their value straight to the
// viewer and keep no copy. A value set while there is no viewer is lost and must be set again
// later.
void CMapView2D::set2DBackgroundColor(QColor col)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->setBackgroundColor(col);
}

void CMapView2D::setCogVectorColor(QColor col)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->setCogVectorColor(col);
}

void CMapView2D::setCogVectorVisLen(bool isVisible, int nLen, int nOp)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->setCogVectorLength(isVisible, nLen, nOp);
}

void CMapView2D::setDepthTailCount(int nCount)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->setDepthTailCount(nCount);
}

void CMapView2D::setDepthTailPntSize(int nSize)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->setDepthTailPointSize(nSize);
}

void CMapView2D::setDepthTailVisibility(bool isVisible)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->setTailVisibility(isVisible ? 2 : 0, !isVisible);
}

void CMapView2D::setGraticuleColor(const QColor &col)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->setGraticuleColor(col);
}

void CMapView2D::setGraticuleFormat(EFormat eFormat)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->setGraticuleFormat(int(eFormat));
}

void CMapView2D::setGraticuleVisibility(bool isVisible)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->setGraticuleVisible(isVisible);
}

void CMapView2D::setLightDirection(int nDir)
{
    qDebug("Setting light dir to %d", nDir);
    if (IMapViewViewer *poViewer = live())
        poViewer->setLightDirection(nDir);
}

void CMapView2D::setLoggingLabelVisibility(bool isVisible)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->setLoggingLabelVisible(isVisible);
}

void CMapView2D::setPlanColor(int nType, QColor color)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->setPlanColor(nType, color);
}

void CMapView2D::setPlanVisibility(bool isVisible)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->setPlanVisible(isVisible);
}

void CMapView2D::setRealtimeTrackColor(QColor col)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->setRealtimeTrackColor(col);
}

void CMapView2D::setS57MapVisibility(bool isVisible)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->setMapsVisible(isVisible);
}

void CMapView2D::setShipColor(QColor col)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->setShipColor(col);
}

void CMapView2D::setShowTrack(bool bOn)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->setShowTrack(bOn);
}

void CMapView2D::onNewProjection(QString strPath)
{
    qDebug("CMapView2D::onNewProjection %s", qPrintable(strPath));
    if (IMapViewViewer *poViewer = live())
        poViewer->updateProj(strPath);
}

void CMapView2D::resizeEvent(QResizeEvent *poEvent)
{
    if (IMapViewViewer *poViewer = live())
        poViewer->onHostResized(poEvent->size());
}

void CMapView2D::rubberBandRequested() { Q_EMIT hereIsTheRubberband(m_lstRubberband); }

void CMapView2D::reloadSelection()
{
    Q_EMIT msgToFile(QStringLiteral("CMapView2D::reloadSelection - Init"));
    if (m_oLastRubberband.size() < 2)
        Q_EMIT msgToFile(
            QStringLiteral("CMapView2D::reloadSelection - WARNING : Invalid lastRubberband"));
    else
        Q_EMIT msgToFile(QStringLiteral("CMapView2D::getProcessPoints - Init"));
}

void CMapView2D::timeSeriesActive(bool bActive) { m_bTimeSeriesActive = bActive; }

void CMapView2D::splitSurveyLine()
{
    COrvidViewer *poViewer = m_ptrViewer->viewer();
    if (!poViewer)
        return;
    // The connection lasts for one pick: selectedPosition() removes it again. The signal and slot
    // are matched by their text at run time, so a changed signature still compiles and then fails
    // to connect.
    connect(poViewer, SIGNAL(selectedPosition(double, double)), this,
            SLOT(selectedPosition(double, double)));
    m_ptrViewer->toggleSplitLineMode(true);
}

void CMapView2D::selectedPosition(double x, double y)
{
    // The pick mode is ended first, whatever follows, so that a missing projection or a failed
    // conversion does not leave the viewer waiting for further picks.
    if (COrvidViewer *poViewer = m_ptrViewer->viewer()) {
        disconnect(poViewer, SIGNAL(selectedPosition(double, double)), this,
                   SLOT(selectedPosition(double, double)));
        m_ptrViewer->toggleSplitLineMode(false);
    }
    CProjection *poProjection = m_oParts.fnProjection();
    if (!m_oParts.fnSendQaSentence || !poProjection)
        return;
    // x is east and y is north, while inverse() takes north first and in hundredths. For x =
    // 500123.45 and y = 6500000.5 it is given 650000050 and 50012345, the reverse of the division
    // in zoomToArea().
    double dLat = 0.0;
    double dLon = 0.0;
    // A position that cannot be converted back would split the line somewhere else.
    if (poProjection->inverse(100.0 * y, 100.0 * x, dLat, dLon) != 0) {
        qWarning("CMapView2D::selectedPosition: the position could not be converted");
        return;
    }
    // Format 'f' keeps small angles from being written with an exponent, and arg() with a plain %1
    // uses a decimal point whatever the locale. Latitude 59.5 is sent as 59.5000000000. The two
    // string pieces join into one POSITION_LONGITUDE key.
    m_oParts.fnSendQaSentence(
        QStringLiteral("$PQDSX,SURVEY_LINE_OPERATION,SPLIT,POSITION_LATITUDE=%1;POSITION_"
                       "LONGITUDE=%2\n\r")
            .arg(dLat, 0, 'f', 10)
            .arg(dLon, 0, 'f', 10));
}

// The point-cloud extraction is its own component; these two slots are where it starts and
// where it picks up the generator's output.
CPointCloudExtraction &CMapView2D::extraction()
{
    // Made on first use and then kept, so both slots work on the same object and the signal is
    // connected once.
    if (!m_ptrExtraction) {
        SExtractionParts oParts;
        // The survey manager is looked up each time the extraction asks, not captured here: it may
        // not exist yet when the extraction is made, and an empty string is returned until it
        // does.
        oParts.fnSurveyName = [] {
            CQaSurveyManager *poManager = CQaSurveyManager::existing();
            return poManager ? poManager->getSurveyName() : QString();
        };
        oParts.fnCurrentSurvey = [] {
            const CQaSurveyManager *poManager = CQaSurveyManager::existing();
            return poManager ? poManager->getCurrentSurvey() : QString();
        };
        m_ptrExtraction
            = std::make_unique<CPointCloudExtraction>(oParts, m_oParts.oExtractionTimings);
        // Relays the extraction's status texts as this pane's own signal, so listeners need to
        // know only the pane.
        connect(m_ptrExtraction.get(), &CPointCloudExtraction::sigSetStatusText, this,
                [this](const QString &strText, int nDelay) {
                    Q_EMIT sigSetStatusText(strText, nDelay);
                });
    }
    return *m_ptrExtraction;
}

void CMapView2D::getPointsFromGrid(std::vector<Vantrel::Vorn::Orvid::PositionData> vecPolygon)
{
    // An empty selection bounds no points: nothing to ask the operator for.
    if (vecPolygon.empty())
        return;
    extraction().getPointsFromGrid(vecPolygon);
}

// May be the first call to reach the extraction, in which case extraction() creates it here.
void CMapView2D::gePointData() { extraction().gePointData(); }

void CMapView2D::getProcessPoints(QPolygon)
{
    Q_EMIT msgToFile(QStringLiteral("CMapView2D::getProcessPoints - Init"));
}

void CMapView2D::getProcessPointsForHalfRegion(QPolygon)
{
    Q_EMIT msgToFile(QStringLiteral("CMapView2D::getProcessPointsForHalfRegion - Init"));
}
