#pragma once

// The texts a window shows cut: labels, check boxes and buttons narrower (or, wrapped, lower)
// than their text needs, and names in the first column of its trees that the view elides.
// Each entry names the text with the room it needs and the room it has.

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QTreeView>

namespace vdsxtest {

inline QString cutEntry(const QString &strText, int nNeeded, int nGiven)
{
    return QStringLiteral("\"%1\" (%2 > %3)").arg(strText).arg(nNeeded).arg(nGiven);
}

inline void cutTreeNames(QTreeView *poTree, const QModelIndex &oParent, QStringList &rCut)
{
    QAbstractItemModel *poModel = poTree->model();
    for (int nRow = 0; poModel && nRow < poModel->rowCount(oParent); ++nRow) {
        const QModelIndex oIndex = poModel->index(nRow, 0, oParent);
        const QString strText = oIndex.data(Qt::DisplayRole).toString();
        const QRect oCell = poTree->visualRect(oIndex);
        if (!strText.isEmpty() && oCell.isValid()) {
            // What the view's own delegate asks for the row, with the view's own options.
            const QSize oNeeded = poTree->sizeHintForIndex(oIndex);
            // Wrapped, a name needs its height; on one line, its width.
            if (poTree->wordWrap() && oNeeded.height() > oCell.height())
                rCut << cutEntry(strText, oNeeded.height(), oCell.height());
            else if (!poTree->wordWrap() && oNeeded.width() > oCell.width())
                rCut << cutEntry(strText, oNeeded.width(), oCell.width());
        }
        if (poTree->isExpanded(oIndex))
            cutTreeNames(poTree, oIndex, rCut);
    }
}

inline QStringList cutTexts(QWidget *poRoot)
{
    QStringList lstCut;
    for (QLabel *poLabel : poRoot->findChildren<QLabel *>()) {
        if (!poLabel->isVisibleTo(poRoot) || poLabel->text().isEmpty())
            continue;
        if (poLabel->wordWrap()) {
            const int nNeeded = poLabel->heightForWidth(poLabel->width());
            if (nNeeded > poLabel->height())
                lstCut << cutEntry(poLabel->text(), nNeeded, poLabel->height());
        } else if (poLabel->sizeHint().width() > poLabel->width()) {
            lstCut << cutEntry(poLabel->text(), poLabel->sizeHint().width(), poLabel->width());
        }
    }
    for (QAbstractButton *poButton : poRoot->findChildren<QAbstractButton *>()) {
        if (poButton->isVisibleTo(poRoot) && !poButton->text().isEmpty()
            && poButton->sizeHint().width() > poButton->width())
            lstCut << cutEntry(poButton->text(), poButton->sizeHint().width(), poButton->width());
    }
    for (QTreeView *poTree : poRoot->findChildren<QTreeView *>()) {
        if (poTree->isVisibleTo(poRoot))
            cutTreeNames(poTree, poTree->rootIndex(), lstCut);
    }
    return lstCut;
}

} // namespace vdsxtest
