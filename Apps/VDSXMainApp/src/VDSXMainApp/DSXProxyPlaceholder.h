#pragma once

// Stand-in for the maker's edge-connector proxy until our own implementation lands: no proxy
// object exists, so the status link is never made.

#include <QObject>
#include <QString>

class CDSXProxy : public QObject
{
    Q_OBJECT
public:
    static CDSXProxy *instance() { return nullptr; }
Q_SIGNALS:
    void edgeConnectorStatus(QString strStatus, int nCode);
};
