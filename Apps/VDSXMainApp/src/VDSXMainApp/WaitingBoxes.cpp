#include "VDSXMainApp/WaitingBoxes.h"

#include <QApplication>
#include <QDialog>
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
