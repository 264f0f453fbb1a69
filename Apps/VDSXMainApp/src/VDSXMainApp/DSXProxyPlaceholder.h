#pragma once

// Our own stand-in for the edge-connector proxy of the remote operator: one process-wide
// object that relays the edge connector's status and hands out the station's edge-connector
// client. It carries only what the main window uses of it.

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class CNimbaraConnector;

class CDSXProxy : public QObject
{
    Q_OBJECT
public:
    // Makes the proxy on the first call (the remote operator asks with 1) and returns it.
    static CDSXProxy *instance(int nKind);
    // The proxy when one was made, else null; never makes one.
    static CDSXProxy *instance();

    // The edge-connector client the proxy works with; null when it has none.
    std::shared_ptr<CNimbaraConnector> getNimbaraConnectorInstance() const;
    void setNimbaraConnectorInstance(std::shared_ptr<CNimbaraConnector> pConnector);
    // Tells the edge connector which vessels the operator follows; the answer is not used.
    bool sendActiveVessels() { return true; }
    // The folder name below the grids folder under which a vessel's surveys arrive; empty when
    // the proxy does not know the name.
    QString getVesselPathName(const QString &strName) const
    {
        return m_mapVesselPaths.value(strName);
    }
    void setVesselPathName(const QString &strName, const QString &strPath)
    {
        m_mapVesselPaths.insert(strName, strPath);
    }

Q_SIGNALS:
    void edgeConnectorStatus(QString strStatus, int nCode);

private:
    explicit CDSXProxy(QObject *poParent);

    std::shared_ptr<CNimbaraConnector> m_pConnector;
    QMap<QString, QString> m_mapVesselPaths;
};
