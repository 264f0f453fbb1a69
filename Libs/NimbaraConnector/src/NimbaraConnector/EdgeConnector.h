#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QTimer;

// Client of the local edge-connector service. The helm file exchange also uses it to pack
// one file into its message, which needs nothing of the connector's state.
class CEdgeConnector : public QObject
{
    Q_OBJECT

public:
    explicit CEdgeConnector(QObject *poParent = nullptr);
    ~CEdgeConnector() override;

    // The encoded message of one file (name, folder, vessel "default", the bytes); empty
    // bytes, with a warning, when the encoding comes out empty. The file is not read.
    QByteArray makeDsxData(const QString &strFilePath, const QByteArray &baContent) const;

private:
    QNetworkAccessManager *m_poHttp = nullptr;
    QTimer *m_poErrorResetTimer = nullptr;
    QString m_strHost;
    int m_nPort = 0;
};
