#pragma once

#include <QMainWindow>
#include <QString>

// A parentless main window that a pane embeds to get docks of its own; it saves and
// restores its geometry and dock state in a ".dsx5" layout file.
class CNestedMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    CNestedMainWindow(int nId, void *poOwner);

    int getId() const { return m_nId; }
    void *getOwner() const { return m_poOwner; }

    virtual void log1(const QString &strText, unsigned int nType);

public Q_SLOTS:
    // Both return an empty text on success, otherwise the error text for the operator.
    QString saveLayout(const QString &strFileName);
    QString loadLayout(const QString &strFileName);
    bool noAction();

private:
    int m_nId;
    void *m_poOwner;
};
