#include "VDSXRuntime/PuMsgModel.h"

#include "Platform/ThreadHandOver.h"

#include <QDateTime>
#include <QThread>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {
log4cplus::Logger messagesLogger()
{
    static const log4cplus::Logger oLogger = [] {
        log4cplus::Logger o = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("MESSAGES"));
        LOG4CPLUS_INFO(o, "MESSAGES::init");
        return o;
    }();
    return oLogger;
}

enum EColumn { ColTime, ColType, ColText, ColDismissed, ColumnCount };

QString flatText(const QString &strText)
{
    QString strFlat = strText;
    strFlat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return strFlat;
}

int typeClass(int nType)
{
    switch (nType) {
    case 1:
    case 11:
    case 101:
    case 111:
        return 1;
    case 2:
    case 12:
    case 102:
    case 112:
        return 2;
    case 3:
    case 13:
    case 103:
    case 113:
    case 123:
    case 1113:
        return 3;
    default:
        return 0;
    }
}
} // namespace

CPuMsgModel::CPuMsgModel(QObject *poParent) : QAbstractTableModel(poParent) { messagesLogger(); }

QString CPuMsgModel::typeText(int nType)
{
    switch (typeClass(nType)) {
    case 1:
        return QStringLiteral("Info");
    case 2:
        return QStringLiteral("Warn.");
    case 3:
        return QStringLiteral("Err.");
    default:
        return QStringLiteral("I");
    }
}

void CPuMsgModel::append(const CPuMsg &oMsg)
{
    if (QThread::currentThread() == thread()) {
        appendHere(oMsg);
        return;
    }
    platform::postTo(this, [this, oMsg] { appendHere(oMsg); });
}

void CPuMsgModel::appendHere(const CPuMsg &oMsg)
{
    const int nClass = typeClass(oMsg.nType);
    m_oLog.write(nClass == 2   ? CNetworkLog::Warn
                 : nClass == 3 ? CNetworkLog::Error
                               : CNetworkLog::Info,
                 QStringLiteral("the processing unit"), typeText(oMsg.nType),
                 flatText(oMsg.strText));
    if (m_lstMsgs.size() >= maxRows()) {
        const int nLast = m_lstMsgs.size() - 1;
        beginRemoveRows(QModelIndex(), nLast, nLast);
        m_lstMsgs.removeLast();
        endRemoveRows();
    }
    beginInsertRows(QModelIndex(), 0, 0);
    m_lstMsgs.prepend(oMsg);
    endInsertRows();
}

void CPuMsgModel::lock(bool bLock)
{
    if (bLock)
        m_oViewMutex.lock();
    else
        m_oViewMutex.unlock();
}

int CPuMsgModel::rowCount(const QModelIndex &oParent) const
{
    return oParent.isValid() ? 0 : m_lstMsgs.size();
}

int CPuMsgModel::columnCount(const QModelIndex &oParent) const
{
    return oParent.isValid() ? 0 : ColumnCount;
}

QVariant CPuMsgModel::data(const QModelIndex &oIndex, int nRole) const
{
    if ((nRole != Qt::DisplayRole && nRole != Qt::EditRole) || !oIndex.isValid()
        || oIndex.row() >= m_lstMsgs.size())
        return QVariant();
    const CPuMsg &oMsg = m_lstMsgs.at(oIndex.row());
    switch (oIndex.column()) {
    case ColTime:
        return QDateTime::fromMSecsSinceEpoch(oMsg.nTime).toString(QStringLiteral("hh:mm:ss"));
    case ColType:
        return typeText(oMsg.nType);
    case ColText:
        return flatText(oMsg.strText);
    case ColDismissed:
        return oMsg.nDismissed != 0;
    default:
        return QVariant();
    }
}

bool CPuMsgModel::setData(const QModelIndex &oIndex, const QVariant &value, int nRole)
{
    if (nRole != Qt::EditRole || !oIndex.isValid() || oIndex.row() >= m_lstMsgs.size())
        return false;
    CPuMsg &oMsg = m_lstMsgs[oIndex.row()];
    switch (oIndex.column()) {
    case ColTime:
        oMsg.nTime = value.toLongLong();
        break;
    case ColType:
        oMsg.nType = value.toInt();
        break;
    case ColText:
        oMsg.strText = value.toString();
        break;
    default:
        return false;
    }
    Q_EMIT dataChanged(oIndex, oIndex);
    return true;
}

QVariant CPuMsgModel::headerData(int nSection, Qt::Orientation eOrientation, int nRole) const
{
    if (eOrientation != Qt::Horizontal || nRole != Qt::DisplayRole)
        return QVariant();
    switch (nSection) {
    case ColTime:
        return QStringLiteral("Time");
    case ColType:
        return QStringLiteral("I/W/E");
    case ColText:
        return QStringLiteral("Message");
    case ColDismissed:
        return QStringLiteral("Dismissed");
    default:
        return QVariant();
    }
}

bool CPuMsgModel::insertRows(int nRow, int nCount, const QModelIndex &oParent)
{
    if (oParent.isValid() || nCount <= 0 || nRow < 0 || nRow > m_lstMsgs.size()
        || m_lstMsgs.size() + nCount > maxRows())
        return false;
    beginInsertRows(QModelIndex(), nRow, nRow + nCount - 1);
    for (int i = 0; i < nCount; ++i)
        m_lstMsgs.insert(nRow, CPuMsg());
    endInsertRows();
    return true;
}

bool CPuMsgModel::removeRows(int nRow, int nCount, const QModelIndex &oParent)
{
    if (oParent.isValid() || m_lstMsgs.isEmpty())
        return false;
    for (CPuMsg &oMsg : m_lstMsgs)
        oMsg.nDismissed = 1;
    Q_EMIT dataChanged(index(0, 0), index(m_lstMsgs.size() - 1, ColumnCount - 1));
    return true;
}

Qt::ItemFlags CPuMsgModel::flags(const QModelIndex &oIndex) const
{
    if (!oIndex.isValid())
        return Qt::ItemIsEnabled;
    return QAbstractTableModel::flags(oIndex) | Qt::ItemIsEditable;
}
