#include "VDSXMainApp/WaitingBoxes.h"

#include "Platform/X11Windows.h"

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

void closeWaitingBoxes()
{
    // A menu that closes opens no other; the bound only guards against one that will not.
    for (int i = 0; i < 16 && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
    QList<QPointer<QDialog>> lstDialogs;
    for (QWidget *poWidget : QApplication::topLevelWidgets())
        if (auto *poDialog = qobject_cast<QDialog *>(poWidget); poDialog && poDialog->isVisible())
            lstDialogs << poDialog;
    // Rejecting one box may delete another (its owner returns and goes away).
    for (const QPointer<QDialog> &poDialog : qAsConst(lstDialogs))
        if (poDialog)
            poDialog->reject();
}

namespace {

// The shown windows of one kind, lowest first as they are stacked now, so that raising them in
// turn keeps each where it was among them.
template <class TWindow>
QList<QWidget *> shownInStackingOrder(const QWidget *poBut)
{
    QList<QWidget *> lstShown;
    for (QWidget *poWidget : QApplication::topLevelWidgets())
        if (qobject_cast<TWindow *>(poWidget) && poWidget->isVisible() && poWidget != poBut)
            lstShown << poWidget;
    if (lstShown.size() < 2 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return lstShown;
    // The server's stacking holds what this program asked of it so far.
    QGuiApplication::sync();
    QList<quint64> lstIds;
    for (QWidget *poWidget : qAsConst(lstShown))
        lstIds << quint64(poWidget->winId());
    QList<QWidget *> lstOrdered;
    for (quint64 nId : platform::stackingOrder(lstIds))
        for (QWidget *poWidget : qAsConst(lstShown))
            if (quint64(poWidget->winId()) == nId && !lstOrdered.contains(poWidget))
                lstOrdered << poWidget;
    return lstOrdered;
}

} // namespace

void raiseWindowBelowBoxes(QWidget *poWindow)
{
    poWindow->raise();
    // A floating dock (a page dock among them) belongs above the window as much as a box: it
    // is ticked in the View menu, and under the window the operator could not find it.
    for (QWidget *poDock : shownInStackingOrder<QDockWidget>(poWindow))
        poDock->raise();
    for (QWidget *poBox : shownInStackingOrder<QDialog>(poWindow))
        poBox->raise();
}

namespace {

QWidget *shownMainWindow()
{
    for (QWidget *poWidget : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(poWidget) && poWidget->isVisible())
            return poWidget;
    return nullptr;
}

} // namespace

void handKeyboardBack(QWidget *poBefore)
{
    QWidget *poBack = QApplication::activeModalWidget();
    if (!poBack && poBefore && poBefore->isVisible())
        poBack = poBefore->window();
    if (!poBack)
        poBack = shownMainWindow();
    if (!poBack)
        return;
    raiseWindowBelowBoxes(poBack);
    poBack->activateWindow();
    // At the server before anything else runs: keys pressed meanwhile wait for the window
    // instead of going to the screen.
    QGuiApplication::sync();
}

void activateUnlessBoxWaits(QWidget *poWindow)
{
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    poWindow->setWindowState(poWindow->windowState() | Qt::WindowActive);
    poWindow->activateWindow();
}
