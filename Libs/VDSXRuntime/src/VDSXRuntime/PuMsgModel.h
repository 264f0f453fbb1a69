#pragma once

#include "VDSXRuntime/NetworkLog.h"

#include <QAbstractTableModel>
#include <QList>
#include <QMutex>
#include <QString>

// One processing-unit message.
struct CPuMsg {
    qint64 nTime = 0; // ms since 1970-01-01 UTC
    qint32 nType = 0;
    QString strSource;
    QString strText;
    QString strSpare;
    qint32 nDismissed = 0;
};

// The processing-unit messages, newest in row 0, capped at maxRows(): a full table drops its
// oldest row. The model lives in the GUI thread; append() from any other thread is queued
// into it in call order, so views only ever see changes made in their own thread.
class CPuMsgModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CPuMsgModel(QObject *poParent = nullptr);

    void append(const CPuMsg &oMsg);
    // Held by the main window while it attaches the model to the dock.
    void lock(bool bLock);

    int rowCount(const QModelIndex &oParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &oParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &oIndex, int nRole = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &oIndex, const QVariant &value,
                 int nRole = Qt::EditRole) override;
    QVariant headerData(int nSection, Qt::Orientation eOrientation,
                        int nRole = Qt::DisplayRole) const override;
    bool insertRows(int nRow, int nCount, const QModelIndex &oParent = QModelIndex()) override;
    // Marks every message dismissed; the rows stay.
    bool removeRows(int nRow, int nCount, const QModelIndex &oParent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &oIndex) const override;

    static int maxRows() { return 2049; }
    static QString typeText(int nType);
    const CPuMsg &message(int nRow) const { return m_lstMsgs.at(nRow); }

private:
    void appendHere(const CPuMsg &oMsg);

    QList<CPuMsg> m_lstMsgs;
    QMutex m_oViewMutex;
    // The list keeps every message; the log the first few of each kind a minute, so that a
    // unit that floods the station does not flood its log as well.
    CNetworkLog m_oLog{"MESSAGES", 5};
};
