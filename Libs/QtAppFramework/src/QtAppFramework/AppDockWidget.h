#pragma once

#include <QDockWidget>

class QAction;
class QMenu;

// The base of every dock of the station: its context menu lets the operator choose where
// the dock may be placed and which dock features it has.
class CAppDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit CAppDockWidget(const QString &strTitle, QWidget *poParent = nullptr,
                            Qt::WindowFlags eFlags = {},
                            Qt::DockWidgetAreas eAreas = Qt::AllDockWidgetAreas);

    // The width at which the title bar shows the dock's title whole beside its buttons.
    int titleWidth() const;

    void addAllowedAreasMenu(QMenu *poMenu);
    void addFeaturesMenu(QMenu *poMenu);

public Q_SLOTS:
    void onActionTop();
    void onActionRight();
    void onActionBottom();
    void onActionLeft();
    void onActionClosable();
    void onActionMovable();
    void onActionFloatable();
    void onActionVerticalTitleBar();

protected:
    void contextMenuEvent(QContextMenuEvent *poEvent) override;

private:
    enum EAction {
        Top,
        Right,
        Bottom,
        Left,
        Closable,
        Movable,
        Floatable,
        VerticalTitleBar,
        ActionCount
    };
    QAction *createAction(const QString &strText, void (CAppDockWidget::*pfnSlot)());
    void toggleArea(EAction eAction, Qt::DockWidgetArea eArea);
    void toggleFeature(EAction eAction, QDockWidget::DockWidgetFeature eFeature);

    QAction *m_apoActions[ActionCount] = {};
};
