#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class QLabel;
class QLineEdit;
class QMainWindow;

// The main window's status-bar fields: labelled read-only text items addressed by id, and a
// row of small coloured box indicators addressed by position (counted from 1). The widgets
// belong to the status bar once added.
class StatusInformationWidget : public QObject
{
    Q_OBJECT
public:
    struct SStatusItem {
        QLineEdit *poField = nullptr;
        QLabel *poLabel = nullptr;
    };

    explicit StatusInformationWidget(QObject *poMainWindow);

    SStatusItem addStatusItem(int nId, const QString &strLabel, int nMaxWidth,
                              const QString &strText, bool bVisible);
    void setStatusItemText(int nId, const QString &strText);
    void setStatusItemVisible(int nId, bool bVisible);
    SStatusItem statusItem(int nId) const { return m_mapItems.value(nId); }

    void addIndicator(const QString &strToolTip, int nPosition);
    void setIndicatorState(const QString &strToolTip, int nPosition, int nState);
    const QList<QLabel *> &indicators() const { return m_lstIndicators; }

    // The resource of the box picture of a state; grey for any unknown state.
    static QString indicatorIcon(int nState);

private:
    QMainWindow *m_poMainWindow;
    QMap<int, SStatusItem> m_mapItems;
    QList<QLabel *> m_lstIndicators;
};
