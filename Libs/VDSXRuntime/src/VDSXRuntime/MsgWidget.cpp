/*
 * Builds a dock that lists messages through a filtering proxy and clears them with one button. The
 * constructor makes the view, button and proxy, but the table has nothing to show until setModel
 * chains source model, proxy and view. The filter decides which rows show, while dismissing works
 * on the source model itself.
 */
#include "VDSXRuntime/MsgWidget.h"

#include "VDSXRuntime/PuMsgModel.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
enum { DismissedColumn = 3 };
}

bool MySortFilterProxyModel::filterAcceptsRow(int nSourceRow,
                                              const QModelIndex &oSourceParent) const
{
    const QModelIndex oIndex = sourceModel()->index(nSourceRow, DismissedColumn, oSourceParent);
    // The test is on the displayed text and is case-sensitive, so "False" or an empty cell hides
    // the row.
    return sourceModel()->data(oIndex, Qt::DisplayRole).toString().contains(QLatin1String("false"));
}

CMsgWidget::CMsgWidget(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,
                       Qt::DockWidgetAreas eAreas)
    : CAppDockWidget(strTitle, poParent, eFlags, eAreas)
{
    auto *poOuter = new QWidget(this);
    auto *poOuterLayout = new QHBoxLayout(poOuter);
    poOuterLayout->setSpacing(0);
    poOuterLayout->setContentsMargins(0, 4, 0, 4);
    setAllowedAreas(Qt::BottomDockWidgetArea);
    setContentsMargins(1, 0, 0, 0);

    m_poView = new QTableView(this);
    m_poButtons = new QDialogButtonBox(Qt::Horizontal, this);
    // The reject role is what makes the box emit rejected(), and so leads to dismissAll.
    m_poButtons->addButton(QStringLiteral("Dismiss"), QDialogButtonBox::RejectRole);
    connect(m_poButtons, &QDialogButtonBox::rejected, this, &CMsgWidget::dismissAll);

    auto *poInner = new QWidget(poOuter);
    auto *poInnerLayout = new QVBoxLayout(poInner);
    poInnerLayout->setAlignment(Qt::AlignRight);
    poInnerLayout->addWidget(m_poView);
    poInnerLayout->addWidget(m_poButtons);
    poOuterLayout->addWidget(poInner);
    setWidget(poOuter);

    m_poProxy = new MySortFilterProxyModel(this);
    m_poProxy->setDynamicSortFilter(true);
    sizeColumns();
}

void CMsgWidget::sizeColumns()
{
    m_poView->setColumnWidth(0, 80);
    m_poView->setColumnWidth(1, 40);
    m_poView->horizontalHeader()->setStretchLastSection(true);
}

void CMsgWidget::setModel(CPuMsgModel *poModel)
{
    m_poModel = poModel;
    m_poProxy->setSourceModel(poModel);
    m_poView->setModel(m_poProxy);
    // The header has no sections until the view has its model, so hiding and resizing must follow
    // setModel.
    m_poView->hideColumn(DismissedColumn);
    m_poView->resizeColumnsToContents();
}

void CMsgWidget::dismissAll()
{
    if (!m_poModel)
        return;
    // Rows are removed from the source, not the proxy, so those the filter hides go too.
    m_poModel->removeRows(0, m_poModel->rowCount());
    Q_EMIT messsagesDismissed();
}
