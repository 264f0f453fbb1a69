/*
 * Fills the main window's status bar with text items and coloured boxes and keeps pointers to them
 * for later updates. Text items are found by id in a map, boxes by their place in a list, so an
 * item has to be added before its text, visibility or state can be set. Updates to an unknown id
 * or position are ignored.
 */
#include "VDSXMainApp/StatusInformationWidget.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>

namespace {
QPixmap boxPixmap(const QString &strIcon)
{
    // writer-checked: indicatorIcon names one of the program's resources
    return QIcon(strIcon).pixmap(10, QIcon::Active, QIcon::Off);
}
} // namespace

// The window is not made this object's parent, so whoever creates the object has to delete it. The
// cast gives null for anything but a QMainWindow; items are then still recorded, but put in no
// status bar and left without an owner.
StatusInformationWidget::StatusInformationWidget(QObject *poMainWindow)
    : m_poMainWindow(qobject_cast<QMainWindow *>(poMainWindow))
{}

StatusInformationWidget::SStatusItem
StatusInformationWidget::addStatusItem(int nId, const QString &strLabel, int nMaxWidth,
                                       const QString &strText, bool bVisible)
{
    SStatusItem oItem;
    oItem.poLabel = new QLabel(strLabel);
    oItem.poField = new QLineEdit(strText);
    oItem.poField->setReadOnly(true);
    oItem.poField->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    oItem.poField->setMinimumWidth(10);
    oItem.poField->setMaximumWidth(nMaxWidth);
    oItem.poField->setMaximumHeight(15);
    oItem.poField->setContentsMargins(0, 0, 0, 0);
    oItem.poField->setAlignment(Qt::AlignLeft);
    oItem.poLabel->setVisible(bVisible);
    oItem.poField->setVisible(bVisible);
    // Every item gets the same two object names, so a single item can be found only through its
    // id.
    oItem.poLabel->setObjectName(QStringLiteral("lblStatus"));
    oItem.poField->setObjectName(QStringLiteral("edtStatus"));
    if (m_poMainWindow) {
        m_poMainWindow->statusBar()->addPermanentWidget(oItem.poLabel, 0);
        m_poMainWindow->statusBar()->addPermanentWidget(oItem.poField, 0);
    }
    m_mapItems.insert(nId, oItem);
    return oItem;
}

void StatusInformationWidget::setStatusItemText(int nId, const QString &strText)
{
    const auto it = m_mapItems.constFind(nId);
    if (it == m_mapItems.constEnd())
        return;
    it->poField->setText(strText);
    it->poField->adjustSize();
}

void StatusInformationWidget::setStatusItemVisible(int nId, bool bVisible)
{
    const auto it = m_mapItems.constFind(nId);
    if (it == m_mapItems.constEnd())
        return;
    it->poLabel->setVisible(bVisible);
    it->poField->setVisible(bVisible);
}

QString StatusInformationWidget::indicatorIcon(int nState)
{
    switch (nState) {
    case 1:
        return QStringLiteral(":/images/Box_Green.ico");
    case 2:
        return QStringLiteral(":/images/Box_Yellow.ico");
    case 3:
        return QStringLiteral(":/images/Box_Blue.ico");
    case 4:
        return QStringLiteral(":/images/Box_Red.ico");
    default:
        return QStringLiteral(":/images/Box_Grey.ico");
    }
}

// Every box starts grey. With two boxes present, position 3 gives index 2 and appends, position 9
// is cut to 2 as well, and position 0 gives -1, which is raised to 0.
void StatusInformationWidget::addIndicator(const QString &strToolTip, int nPosition)
{
    // Positions come from the timing-unit status in order; one out of range is clamped so a
    // malformed report cannot index outside the list.
    const int nIndex = qBound(0, nPosition - 1, m_lstIndicators.size());
    auto *poLabel = new QLabel(strToolTip);
    poLabel->setPixmap(boxPixmap(indicatorIcon(0)));
    poLabel->setToolTip(strToolTip);
    m_lstIndicators.insert(nIndex, poLabel);
    if (m_poMainWindow)
        m_poMainWindow->statusBar()->addPermanentWidget(poLabel, 0);
}

void StatusInformationWidget::setIndicatorState(const QString &strToolTip, int nPosition,
                                                int nState)
{
    // Unlike in addIndicator, a position out of range is not clamped, as that would recolour some
    // other indicator's box.
    const int nIndex = nPosition - 1;
    if (nIndex < 0 || nIndex >= m_lstIndicators.size())
        return;
    QLabel *poLabel = m_lstIndicators.at(nIndex);
    poLabel->setPixmap(boxPixmap(indicatorIcon(nState)));
    poLabel->setToolTip(strToolTip);
}
