#pragma once

#include "QtAppFramework/AppDockWidget.h"

#include <QSortFilterProxyModel>

class CPuMsgModel;
class QTableView;
class QDialogButtonBox;

// Shows the rows whose "Dismissed" column reads false.
class MySortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int nSourceRow, const QModelIndex &oSourceParent) const override;
};

// The "Messages" dock: the processing-unit messages not yet dismissed, and a "Dismiss"
// button that dismisses them all.
class CMsgWidget : public CAppDockWidget
{
    Q_OBJECT
public:
    explicit CMsgWidget(const QString &strTitle, QWidget *poParent = nullptr,
                        Qt::WindowFlags eFlags = {},
                        Qt::DockWidgetAreas eAreas = Qt::AllDockWidgetAreas);

    void setModel(CPuMsgModel *poModel);
    QTableView *tableView() const { return m_poView; }
    MySortFilterProxyModel *proxy() const { return m_poProxy; }
    QDialogButtonBox *buttonBox() const { return m_poButtons; }

Q_SIGNALS:
    void messsagesDismissed();

private:
    void dismissAll();
    void sizeColumns();

    QTableView *m_poView = nullptr;
    QDialogButtonBox *m_poButtons = nullptr;
    MySortFilterProxyModel *m_poProxy = nullptr;
    CPuMsgModel *m_poModel = nullptr;
};
