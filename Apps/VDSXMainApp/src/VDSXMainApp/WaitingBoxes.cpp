#include "VDSXMainApp/WaitingBoxes.h"

#include <QApplication>
#include <QDialog>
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

void raiseWindowBelowBoxes(QWidget *poWindow)
{
    poWindow->raise();
    for (QWidget *poWidget : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(poWidget) && poWidget->isVisible() && poWidget != poWindow)
            poWidget->raise();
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
