/*
 * Lays out a tree with a button below it and points the tree at the data model of the "vorn"
 * viewer. The constructor leaves the tree without a model, so updateModel() has to run before any
 * rows appear, and again to pick up a viewer made later.
 */
#include "MapView/ColorMappingPane.h"

#include "OrvidViewer/OrvidViewer.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTreeView>

CColorMappingPane::CColorMappingPane(QWidget *poParent) : QWidget(poParent)
{
    setObjectName(QStringLiteral("m_poPaneColorMapping"));
    setWindowTitle(tr("Form"));
    resize(250, 439);
    m_poHorizontalLayoutForm = new QHBoxLayout(this);
    m_poHorizontalLayoutForm->setObjectName(QStringLiteral("m_poHorizontalLayoutForm"));
    m_poHorizontalLayoutForm->setSpacing(0);
    m_poHorizontalLayoutForm->setContentsMargins(0, 0, 1, 2);
    m_poGroupBox = new QGroupBox(tr("Survey Items"), this);
    m_poGroupBox->setObjectName(QStringLiteral("groupBox"));
    m_poGridLayoutGroupBox = new QGridLayout(m_poGroupBox);
    m_poGridLayoutGroupBox->setObjectName(QStringLiteral("m_poGridLayoutGroupBox"));
    m_poGridLayoutGroupBox->setSpacing(6);
    m_poGridLayoutGroupBox->setContentsMargins(4, 4, 4, 4);
    m_poTreeView = new QTreeView(m_poGroupBox);
    m_poTreeView->setObjectName(QStringLiteral("m_poTreeViewSurveyItems"));
    m_poTreeView->header()->setVisible(false);
    m_poGridLayoutGroupBox->addWidget(m_poTreeView, 0, 0, 1, 2);
    // The spacer takes the first column of the row below the tree and expands, which keeps the
    // button at its own width on the right. The tree spans both columns.
    m_poSpacer = new QSpacerItem(148, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_poGridLayoutGroupBox->addItem(m_poSpacer, 1, 0);
    m_poPushButtonColorMap = new QPushButton(tr("Edit Colour Map..."), m_poGroupBox);
    m_poPushButtonColorMap->setObjectName(QStringLiteral("m_poPushButtonColorMap"));
    m_poGridLayoutGroupBox->addWidget(m_poPushButtonColorMap, 1, 1);
    m_poHorizontalLayoutForm->addWidget(m_poGroupBox);
    connect(m_poPushButtonColorMap, &QPushButton::clicked, this,
            &CColorMappingPane::onEditColorMap);
    m_poEmptyModel = new QStandardItemModel(this);
}

void CColorMappingPane::updateModel()
{
    COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    QStandardItemModel *poModel = poViewer ? poViewer->getDataModel() : nullptr;
    // A view does not own its model, so switching deletes neither one: the empty model belongs to
    // the pane and serves again. Setting it also removes the rows of a model shown earlier.
    m_poTreeView->setModel(poModel ? poModel : m_poEmptyModel);
}

void CColorMappingPane::expandAll() { m_poTreeView->expandAll(); }

void CColorMappingPane::collapseAll() { m_poTreeView->collapseAll(); }
