#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>

class QUdpSocket;

// Where the sentence side listens and whom it talks to. Defaults are the station's.
struct SSentenceSimConfig {
    QHostAddress oBind = QHostAddress(QHostAddress::LocalHost);
    quint16 nPuPort = 4002;
    quint16 nControllerPort = 14002;
    quint16 nServicePort = 4811;
    quint16 nClosingPort = 4817;
    // The station's logger-control sentences arrive here; they are only recorded.
    quint16 nLoggerPort = 4001;
    QHostAddress oStation = QHostAddress(QHostAddress::LocalHost);
    quint16 nStationPort = 25035;
    QString strVessel = QStringLiteral("Alpha");
    // The folder the set-up names as the vessel's survey folder lies in, before the vessel's
    // name ("<root>/<vessel>/<survey>").
    QString strSurveyRoot = QStringLiteral("/data");
    QStringList lstSounders = {QStringLiteral("MX7100_41"), QStringLiteral("MX7100C_40")};
    // The ping-data port the sounder sends to, as a selection reply names it; 0 without a
    // datagram side.
    quint16 nPingPort = 0;
    // The seabed-image port a selection reply names (0: the station's default).
    quint16 nSonarImagePort = 0;
    // Where the station's configure sentences ("$VTDSX,27") arrive; 0: any free port. A
    // selection reply names it as "localhost:<port>".
    quint16 nConfigurePort = 0;
};

// One datagram that reached the simulator, exactly as it arrived, and the port it arrived on.
struct SSimDatagram {
    quint16 nPort = 0;
    QByteArray baData;
};

// The sentence side of the processing-unit simulator: it answers the station's requests on
// the processing-unit port like the processing unit ("$VTDSX,450,<type>,<vessel>:<sounder>,..."),
// answers coverage queries on the controller port with the 401 parameter list, and sends
// set-up, processing-unit message, timing-unit and announcement sentences to the station's
// control port. Replies come from templates per request type, which scripts replace; the
// defaults carry a list, select, start, ping, log, line and survey cycle. Faults: silence,
// garbage, bursts and delayed replies.
class CSentenceSimulator : public QObject
{
    Q_OBJECT
public:
    explicit CSentenceSimulator(const SSentenceSimConfig &oConfig, QObject *poParent = nullptr);
    ~CSentenceSimulator() override;

    // Binds the listening ports (the logger and configure ports among them); false with a
    // reason when one cannot be bound.
    bool start(QString *pstrError = nullptr);
    quint16 puPort() const;
    quint16 controllerPort() const;
    quint16 servicePort() const;
    quint16 closingPort() const;
    quint16 loggerPort() const;
    quint16 configurePort() const;
    // The columns a configure sentence ("$VTDSX,27,...") asks the seabed rows to have, or -1
    // for anything else.
    static int seabedColumnsOf(const QByteArray &baSentence);
    // The configure sentences received, each as it arrived (100 bytes, zero-padded).
    QList<QByteArray> configureSentences() const;
    void setStation(const QHostAddress &oAddress, quint16 nPort);

    // Reply templates of one request type; an empty list answers nothing. Placeholders:
    // {vessel}, {sounder} (the one the request names), {sounders}, {notstarted}; the states
    // as the processing unit codes them, {ping} 4 pinging or 5 not, {log} 6 logging or 7 not,
    // {status} the unit's status word, PINGING while it pings and OFF otherwise,
    // {wclog} 8 water-column logging or 9 not; {enable} 1 when {sounder} is started, else 0;
    // {line} the line number in four digits (a line request sets the number it carries, or
    // counts on when it carries the current one); {surveys}, {survey} and its {folder}; {arg} the
    // request's arguments; {guiconf} the whole set-up sentence; {pingport} the ping-data port;
    // {sonarport} the seabed-image port; {configport} the port configure sentences go to.
    void setReplies(int nType, const QStringList &lstTemplates);
    QStringList replies(int nType) const;
    void setCoverage(int nPort, int nStarboard);

    // Every datagram received so far, in order.
    QList<SSimDatagram> recorded() const;
    QList<QByteArray> recordedOn(quint16 nPort) const;

    void sendSentence(const QByteArray &baSentence);
    QByteArray guiConf() const;
    void sendGuiConf();
    void sendPuMessage(const QString &strId, int nCode, const QString &strFirst,
                       const QString &strSecond);
    void sendTiqon(const QStringList &lstNames, const QList<int> &lstStates);
    // Messages 1, 19, 31, 33, 615, 616, 817 and 823 with plausible fields.
    void sendAnnouncement(int nMessage);

    void setSilent(bool bSilent);
    void setDelayMs(int nMs);
    void sendGarbage(int nCount);
    void sendBurst(const QByteArray &baSentence, int nCount);
    // Sends the sentence now and then every period, for as long as the simulator lives; the
    // placeholders of setReplies are filled in at each sending, for the sounder in use.
    void sendEvery(const QString &strTemplate, int nPeriodMs);
    static constexpr int kShortestPeriodMs = 10;

    // Runs a script, one command a line (see the tool's help); false with a reason for a
    // line it does not understand, before anything runs. scriptFinished() tells the end.
    bool runScript(const QString &strScript, QString *pstrError = nullptr);
    static QString scriptHelp();

Q_SIGNALS:
    void datagramReceived(quint16 nPort, QByteArray baData);
    // A configure sentence asked for seabed rows of this many columns.
    void seabedColumnsAsked(int nColumns);
    void scriptFinished();

private:
    void onReadable(QUdpSocket *poSocket);
    void onPuRequest(const QByteArray &baData);
    // Acts on a request and sends the station its replies.
    void answer(int nType, const QString &strSounder, const QString &strArg,
                const QString &strText);
    void onControllerSentence(const QByteArray &baData);
    void reply(const QByteArray &baSentence);
    QByteArray expand(const QString &strTemplate, const QString &strSounder,
                      const QString &strArg) const;
    void applyRequest(int nType, const QString &strSounder, const QString &strText);
    QString sounderNamed(const QString &strWire) const;
    bool isStarted(const QString &strSounder) const;
    int pingState() const;
    int logState() const;
    int wcLogState() const;
    QString lineText() const;
    QString surveyFolder() const;
    void sendCoverage(const QString &strSounder);
    bool runLine(const QString &strLine, QString *pstrError, bool bExecute);
    void runNext();

    SSentenceSimConfig m_oConfig;
    QUdpSocket *m_poPu = nullptr;
    QUdpSocket *m_poController = nullptr;
    QUdpSocket *m_poService = nullptr;
    QUdpSocket *m_poClosing = nullptr;
    QUdpSocket *m_poLogger = nullptr;
    QUdpSocket *m_poConfigure = nullptr;
    QUdpSocket *m_poSender = nullptr;
    QHash<int, QStringList> m_hashReplies;
    mutable std::mutex m_oMutex;
    QList<SSimDatagram> m_lstRecorded;

    QString m_strActive;
    QStringList m_lstSurveys = {QStringLiteral("S1"), QStringLiteral("S2")};
    QString m_strSurvey = QStringLiteral("S1");
    QStringList m_lstNotStarted;
    int m_nPing = 0;
    int m_nLog = 0;
    int m_nWcLog = 0;
    int m_nLine = 1;
    // Coverage angles as the station counts them: each side's angle positive toward that
    // side (the water-column dock sends its port line's angle positive, and a negative one
    // would put that line on the starboard side).
    int m_nPortAngle = 65;
    int m_nStarbAngle = 65;
    bool m_bSilent = false;
    int m_nDelayMs = 0;
    quint32 m_nGarbageSeed = 1;

    QStringList m_lstScript;
    QSet<int> m_setScriptReplies;
    int m_nScriptLine = 0;
};
