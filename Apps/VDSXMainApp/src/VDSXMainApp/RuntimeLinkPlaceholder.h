#pragma once

// What the main window uses of the sounder runtime link until the link is wired to it: the
// relays it disconnects at close, the thread-safe request path and the closing calls. The
// link object lives in the window's runtime thread.

#include <QObject>
#include <QString>
#include <QStringList>

class CRuntimeLinkPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Queues one request sentence; callable from any thread.
    Q_INVOKABLE virtual void sendRequestToMxexec(int nCode, QString strText) = 0;
    // Tells the local ports that this operator station closes.
    Q_INVOKABLE virtual void sendClosing() = 0;

public Q_SLOTS:
    virtual void shutdown() = 0;
    virtual void onDropSounder() {}

Q_SIGNALS:
    void relayToMapView(int nCode, QString strText);
    void sigUpdateTiqon(QStringList lstItems, int *pnValues);
};
