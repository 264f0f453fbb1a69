/*
 * Builds a small dialog with a list above a button box and wires the box to accept and reject. The
 * widgets are children of the dialog, which deletes them.
 */
#include "OrvidViewer/CalLinesDlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

CCalLinesDlg::CCalLinesDlg(QWidget *poParent) : QDialog(poParent)
{
    setObjectName(QStringLiteral("CalLines"));
    resize(337, 272);
    auto *poLayout = new QVBoxLayout(this);
    poLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_poLines = new QListWidget(this);
    m_poLines->setObjectName(QStringLiteral("lines"));
    poLayout->addWidget(m_poLines);
    m_poButtons = new QDialogButtonBox(this);
    m_poButtons->setObjectName(QStringLiteral("buttonBox"));
    m_poButtons->setLayoutDirection(Qt::LeftToRight);
    m_poButtons->setOrientation(Qt::Horizontal);
    m_poButtons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_poButtons->setCenterButtons(true);
    poLayout->addWidget(m_poButtons);
    // The context is named by hand, as tr() would look the text up under the class's own name.
    setWindowTitle(QCoreApplication::translate("CalLines", "Select Lines"));
    connect(m_poButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_poButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // An explicit hide outlasts the showing of the dialog, which would otherwise show the box
    // along with it.
    m_poButtons->hide();
    m_poLines->setSelectionMode(QAbstractItemView::ExtendedSelection);
}
