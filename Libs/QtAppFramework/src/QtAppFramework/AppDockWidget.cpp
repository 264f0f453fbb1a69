/*
 * Gives a dock a context menu for its allowed areas and features, and works out how wide its title
 * bar must be. The constructor makes one action for each choice and keeps it in m_apoActions,
 * indexed by EAction. When a menu is built, the check marks are set from the dock's flags; when an
 * action is triggered, its slot reads the mark back and writes that one flag to the dock. The
 * dock's own flags thus stay the only lasting state.
 */
#include "QtAppFramework/AppDockWidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStyle>

#include <utility>

// The result depends on the present style, font, title and buttons, so it has to be asked for
// again when one of them changes.
int CAppDockWidget::titleWidth() const
{
    // As the dock's own layout counts its title bar: frame, margins, a title bar's height of
    // slack and the buttons, to which the title's text adds its own width.
    const QStyle *poStyle = style();
    const int nFrame = poStyle->pixelMetric(QStyle::PM_DockWidgetFrameWidth, nullptr, this);
    const int nMargin = poStyle->pixelMetric(QStyle::PM_DockWidgetTitleMargin, nullptr, this);
    // With a frame of 1, a margin of 2, a font height of 16 and a title 80 wide, this is 2 + 6 +
    // 16 + 80 = 104 before the buttons.
    int nWidth = 2 * nFrame + 3 * nMargin + fontMetrics().height()
                 + fontMetrics().horizontalAdvance(windowTitle());
    // These are the object names that QDockWidget gives its own title bar buttons. Looking only at
    // direct children keeps out the buttons of a dock nested in the content; a button that is not
    // found adds nothing.
    for (const char *pszButton : {"qt_dockwidget_closebutton", "qt_dockwidget_floatbutton"}) {
        const auto *poButton
            = findChild<QAbstractButton *>(QLatin1String(pszButton), Qt::FindDirectChildrenOnly);
        // isHidden is true only for a button hidden explicitly, so the buttons also count before
        // the dock is first shown, when isVisible would still be false.
        if (poButton && !poButton->isHidden())
            nWidth += poButton->sizeHint().width();
    }
    return nWidth;
}

CAppDockWidget::CAppDockWidget(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,
                               Qt::DockWidgetAreas eAreas)
    : QDockWidget(strTitle, poParent, eFlags)
{
    // The entries must all be filled here, because the menu functions use them without a null
    // check.
    m_apoActions[Top] = createAction(tr("Top"), &CAppDockWidget::onActionTop);
    m_apoActions[Right] = createAction(tr("Right"), &CAppDockWidget::onActionRight);
    m_apoActions[Bottom] = createAction(tr("Bottom"), &CAppDockWidget::onActionBottom);
    m_apoActions[Left] = createAction(tr("Left"), &CAppDockWidget::onActionLeft);
    m_apoActions[Closable] = createAction(tr("Closable"), &CAppDockWidget::onActionClosable);
    m_apoActions[Movable] = createAction(tr("Movable"), &CAppDockWidget::onActionMovable);
    m_apoActions[Floatable] = createAction(tr("Floatable"), &CAppDockWidget::onActionFloatable);
    m_apoActions[VerticalTitleBar]
        = createAction(tr("VerticalTitleBar"), &CAppDockWidget::onActionVerticalTitleBar);
    setContentsMargins(1, 0, 0, 6);
    // Maximum makes the size hint the upper limit: the dock may shrink below it but does not ask
    // to grow beyond it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    setAllowedAreas(eAreas);
}

// The dock is the action's parent and deletes it. The slot hangs on triggered, which setChecked
// does not emit, so setting the marks while a menu is built never changes a flag.
QAction *CAppDockWidget::createAction(const QString &strText, void (CAppDockWidget::*pfnSlot)())
{
    auto *poAction = new QAction(strText, this);
    connect(poAction, &QAction::triggered, this, pfnSlot);
    return poAction;
}

// The check marks follow the dock's flags each time a menu is built, both ways, so that a
// flag changed elsewhere is never shown stale.
void CAppDockWidget::addAllowedAreasMenu(QMenu *poMenu)
{
    if (!poMenu)
        return;
    const Qt::DockWidgetAreas eAreas = allowedAreas();
    const std::pair<EAction, Qt::DockWidgetArea> aoAreas[] = {{Top, Qt::TopDockWidgetArea},
                                                              {Right, Qt::RightDockWidgetArea},
                                                              {Bottom, Qt::BottomDockWidgetArea},
                                                              {Left, Qt::LeftDockWidgetArea}};
    QMenu *poSub = poMenu->addMenu(tr("Allowed Areas"));
    for (const auto &oEntry : aoAreas) {
        QAction *poAction = m_apoActions[oEntry.first];
        // Actions are made without a check state; once checkable, a click flips the mark that
        // toggleArea reads.
        poAction->setCheckable(true);
        poAction->setChecked(eAreas.testFlag(oEntry.second));
        // Adding an action to a menu does not hand over its ownership, so the same action can go
        // into the next menu after this one is gone.
        poSub->addAction(poAction);
    }
}

// Works as addAllowedAreasMenu does, with the dock's feature flags in place of its areas.
void CAppDockWidget::addFeaturesMenu(QMenu *poMenu)
{
    if (!poMenu)
        return;
    const QDockWidget::DockWidgetFeatures eFeatures = features();
    const std::pair<EAction, QDockWidget::DockWidgetFeature> aoFeatures[]
        = {{Closable, QDockWidget::DockWidgetClosable},
           {Movable, QDockWidget::DockWidgetMovable},
           {Floatable, QDockWidget::DockWidgetFloatable},
           {VerticalTitleBar, QDockWidget::DockWidgetVerticalTitleBar}};
    QMenu *poSub = poMenu->addMenu(tr("Features"));
    for (const auto &oEntry : aoFeatures) {
        QAction *poAction = m_apoActions[oEntry.first];
        poAction->setCheckable(true);
        poAction->setChecked(eFeatures.testFlag(oEntry.second));
        poSub->addAction(poAction);
    }
}

void CAppDockWidget::contextMenuEvent(QContextMenuEvent *poEvent)
{
    // The menu can live on the stack because exec returns only after a choice or a dismissal; the
    // chosen action's slot has run by then.
    QMenu oMenu(this);
    addAllowedAreasMenu(&oMenu);
    addFeaturesMenu(&oMenu);
    oMenu.exec(poEvent->globalPos());
}

// Qt flips the check mark before it emits triggered, so isChecked already holds the wanted state.
// Only the one flag changes: with left and right allowed, a click on Left clears its mark and
// leaves right alone.
void CAppDockWidget::toggleArea(EAction eAction, Qt::DockWidgetArea eArea)
{
    QAction *poAction = m_apoActions[eAction];
    if (!poAction)
        return;
    Qt::DockWidgetAreas eAreas = allowedAreas();
    eAreas.setFlag(eArea, poAction->isChecked());
    setAllowedAreas(eAreas);
}

void CAppDockWidget::toggleFeature(EAction eAction, QDockWidget::DockWidgetFeature eFeature)
{
    QAction *poAction = m_apoActions[eAction];
    if (!poAction)
        return;
    // The features are read again at the click, so a flag changed while the menu was open is kept
    // and not overwritten with an older set.
    QDockWidget::DockWidgetFeatures eFeatures = features();
    eFeatures.setFlag(eFeature, poAction->isChecked());
    setFeatures(eFeatures);
}

// Each slot must pair its action with the same Qt flag as the menu tables above, or a click would
// change another flag than the one its mark shows.
void CAppDockWidget::onActionTop() { toggleArea(Top, Qt::TopDockWidgetArea); }
void CAppDockWidget::onActionRight() { toggleArea(Right, Qt::RightDockWidgetArea); }
void CAppDockWidget::onActionBottom() { toggleArea(Bottom, Qt::BottomDockWidgetArea); }
void CAppDockWidget::onActionLeft() { toggleArea(Left, Qt::LeftDockWidgetArea); }
void CAppDockWidget::onActionClosable()
{
    toggleFeature(Closable, QDockWidget::DockWidgetClosable);
}
void CAppDockWidget::onActionMovable() { toggleFeature(Movable, QDockWidget::DockWidgetMovable); }
void CAppDockWidget::onActionFloatable()
{
    toggleFeature(Floatable, QDockWidget::DockWidgetFloatable);
}
void CAppDockWidget::onActionVerticalTitleBar()
{
    toggleFeature(VerticalTitleBar, QDockWidget::DockWidgetVerticalTitleBar);
}
