#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;
class QTimer;

// One request as the stand-in received it, with its envelope taken apart.
struct SEdgeRequest {
    QString strMethod;
    QString strTarget;
    QMap<QString, QString> mapHeaders; // names in lower case
    QByteArray baBody;
    bool bEnvelope = false;     // the body held {"data": Base64, "properties": {"Topic": ...}}
    QStringList lstBodyMembers; // the names of the body's members
    QString strTopic;
    QJsonObject oRecord; // the record's text members; "Data" holds the payload's Base64
    QString strAnswer;   // what the stand-in did with it: "200", "500", "hang", "close", ...

    QByteArray payload() const;
    // One JSON object: method, target, headers, body (cut at 64 KiB), answer, envelope (the
    // record's members, its data as the Base64 text that came, cut at 64 KiB, with the payload's
    // size and SHA-256, so that what arrived can be compared with what was sent).
    QJsonObject toJson() const;
};

// What the stand-in does with the next requests.
struct SEdgeScriptStep {
    // Hang: the request is read and never answered. Huge: 200 with a body of nValue bytes,
    // written as the client takes it. Slow: the request is read at nValue bytes a second,
    // then answered 200. Chunked: 200 with a chunked body that never ends. Early: the body is
    // never read past the head; 200 once the system holds the whole request (or takes no
    // more of it). EarlyClose then closes the connection too, which the system turns into a
    // reset while bytes of it lie unread.
    enum class EAction { Status, Close, Silence, Hang, Huge, Slow, Chunked, Early, EarlyClose };
    EAction eAction = EAction::Status;
    qint64 nValue = 200; // the status, the silence in ms, the huge body's length or the rate
    int nCount = 1;      // how many requests it applies to
    // How the request was answered, in the words of the script.
    QString answerText() const;
};

// The local edge-connector service as the station's tests and demos need it: HTTP/1.1 on
// the loopback address, every request recorded and answered 200 unless the script says
// otherwise ("status 500 3", "close 2", "silence 300 1", "hang 2", "huge 40000000000 1",
// "slow 16000 1", "chunked 1", "early 2", "earlyclose 1", one step a line). A step is taken as a
// request's head arrives. As the request asks, the connection is closed after each answer.
class CEdgeServiceStandIn : public QObject
{
    Q_OBJECT
public:
    explicit CEdgeServiceStandIn(QObject *poParent = nullptr);
    ~CEdgeServiceStandIn() override;

    // Listens on the address and port (0: any free one); false when it cannot.
    bool listen(const QHostAddress &oAddress = QHostAddress::LocalHost, quint16 nPort = 1337);
    quint16 port() const;
    // Stops taking connections, as a service that went down; listen() takes them again.
    void stopListening();
    // Steps taken in order once the ones before them are used up; false on a bad line.
    bool addScript(const QString &strScript);
    void addStep(const SEdgeScriptStep &oStep) { m_lstScript.append(oStep); }
    void clearScript() { m_lstScript.clear(); }
    const QList<SEdgeRequest> &requests() const { return m_lstRequests; }
    void clearRequests() { m_lstRequests.clear(); }
    // Off: a request is only signalled, then forgotten (a long run keeps nothing).
    void setKeepRequests(bool bKeep) { m_bKeepRequests = bKeep; }
    // Connections open now, answered or not.
    int openConnections() const { return m_mapConnections.size(); }

    static constexpr int kMaxHeaderBytes = 64 * 1024;
    // Read at a time until a request's head is whole: a step that leaves the body unread has
    // taken no more of it than this.
    static constexpr int kHeadReadBytes = 4096;
    static constexpr qint64 kMaxBodyBytes = qint64(512) * 1024 * 1024;

Q_SIGNALS:
    void requestReceived(const SEdgeRequest &oRequest);

private:
    struct SConnection {
        QByteArray baBuffer;
        qint64 nBodyLength = -1; // -1 while the header is read
        SEdgeRequest oRequest;
        SEdgeScriptStep oStep;
        qint64 nHugeLeft = 0;     // bytes of a huge body still to write; -1: chunks without end
        QTimer *poSlow = nullptr; // reads a slow request's body a tick at a time
        bool bDeaf = false;       // answers early: nothing more is read
        qint64 nEarlyHeld = 0;    // of the request, held by the system at the last tick
    };
    static constexpr int kEarlyTickMs = 20;
    void onNewConnection();
    void onReadyRead(QTcpSocket *poSocket);
    bool readHeader(SConnection &oConn);
    void finishRequest(QTcpSocket *poSocket, SConnection &oConn);
    void answer(QTcpSocket *poSocket, SConnection &oConn, const SEdgeScriptStep &oStep);
    void writeHuge(QTcpSocket *poSocket);
    void startSlow(QTcpSocket *poSocket, SConnection &oConn);
    void answerEarly(QTcpSocket *poSocket, SConnection &oConn);
    void readSlow(QTcpSocket *poSocket);
    bool takeRequests(QTcpSocket *poSocket);
    SEdgeScriptStep takeStep();

    QTcpServer *m_poServer = nullptr;
    QMap<QTcpSocket *, SConnection> m_mapConnections;
    QList<SEdgeScriptStep> m_lstScript;
    QList<SEdgeRequest> m_lstRequests;
    bool m_bKeepRequests = true;
};

// The envelope of a body taken apart, without the station's record class.
bool decodeEdgeEnvelope(const QByteArray &baBody, SEdgeRequest &oRequest);
