/*
 * Plays the processing unit in a comma-separated text protocol over UDP. start() binds six ports;
 * onReadable() records each datagram and passes requests on. A request changes the state in
 * applyRequest(), then the templates stored for its type are expanded with the new state and leave
 * through reply() and sendSentence(), the one place that writes to the station. Scripts drive the
 * same methods: runScript() checks all lines before runNext() carries them out. Timers and sockets
 * need the object's event loop; the recorded list alone is guarded by a mutex.
 */
#include "PuSimulator/SentenceSimulator.h"
#include "PuSimulator/VesselTrack.h"

#include <QDateTime>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QTimer>
#include <QUdpSocket>

#include <cmath>

namespace {
// sendAnnouncement() finds an entry by the number in its second field, so that field serves as the
// key.
const QStringList g_lstAnnouncements = {
    QStringLiteral("$VTDSX,1,5.2.1"),
    QStringLiteral("$VTDSX,19"),
    QStringLiteral("$VTDSX,31,0,0,0,0,0,0,0,0,0,12.5"),
    QStringLiteral("$VTDSX,33"),
    QStringLiteral("$VTDSX,615,0,status"),
    QStringLiteral("$VTDSX,616,0,status"),
    QStringLiteral("$VTDSX,817,0,status"),
    QStringLiteral("$VTDSX,823,Day,bright"),
};

// Drops trailing line ends so they do not cling to the last field. Empty fields are kept, because
// callers address fields by position; Latin-1 maps each byte to one character, so decoding cannot
// fail.
QStringList fieldsOf(const QByteArray &baData)
{
    QByteArray baText = baData;
    while (baText.endsWith('\n') || baText.endsWith('\r'))
        baText.chop(1);
    return QString::fromLatin1(baText).split(QLatin1Char(','));
}

// The line a line request asks for: the number the operator typed, or the next one when the
// field still shows the current line, which is what the line-count button sends.
int requestedLine(const QString &strText, int nCurrent)
{
    static const QRegularExpression s_oDigits(QStringLiteral("^[0-9]{1,4}$"));
    const QString strNumber = strText.trimmed();
    if (!s_oDigits.match(strNumber).hasMatch() || strNumber.toInt() == nCurrent)
        return nCurrent + 1;
    return strNumber.toInt();
}

// The station writes its requests in Latin-1 but reads every sentence it receives as UTF-8:
// a survey or vessel name with a letter outside ASCII must go back the way the station reads it.
QByteArray wireText(const QString &strSentence) { return strSentence.toUtf8(); }
} // namespace

// Fills the default reply table and starts with each sounder not started and the first one in use.
// Templates are kept unexpanded, since their placeholders must take the state at the moment of the
// answer. With an empty sounder list the active name is empty.
CSentenceSimulator::CSentenceSimulator(const SSentenceSimConfig &oConfig, QObject *poParent)
    : QObject(poParent), m_oConfig(oConfig), m_poSender(new QUdpSocket(this))
{
    // The leading 450 is the message number of a reply; the request type follows as the next
    // field.
    const QString strReply = QStringLiteral("$VTDSX,450,");
    const QString strList = strReply + QStringLiteral("450,{vessel},{notstarted},{sounders}");
    m_hashReplies.insert(450, {strList});
    m_hashReplies.insert(455, {strList});
    m_hashReplies.insert(
        451,
        {strReply
         + QStringLiteral("451,{vessel}:{sounder},{sonarport},{pingport},localhost:{configport}")});
    // A started sounder changes the vessel's set-up, which the sounder side announces: that
    // is what brings the station's pinging and logging controls to life.
    m_hashReplies.insert(
        452, {strReply + QStringLiteral("452,{vessel}:{sounder},0"), QStringLiteral("{guiconf}")});
    m_hashReplies.insert(453,
                         {strReply + QStringLiteral("453,{vessel}:{sounder},{ping},{enable}")});
    m_hashReplies.insert(454, {strReply + QStringLiteral("454,{vessel}:{sounder},{log},{enable}")});
    // Water-column logging also switches the station's water-column display: 4 on, 0 off.
    m_hashReplies.insert(469, {strReply + QStringLiteral("469,{vessel}:{sounder},{wclog},{enable}"),
                               strReply + QStringLiteral("470,{wcdisplay}")});
    m_hashReplies.insert(457,
                         {strReply + QStringLiteral("457,{vessel}:{sounder},{line},{enable}")});
    m_hashReplies.insert(461,
                         {strReply + QStringLiteral("461,{vessel}:{sounder},{survey},{folder},1")});
    // The parameter-file exchange of a remote operator: the folder to save into, and the
    // files to load from (the empty middle one is what a careless list holds).
    m_hashReplies.insert(474, {strReply + QStringLiteral("474,D:/pu")});
    m_hashReplies.insert(475, {strReply + QStringLiteral("475,a;;b")});
    m_lstNotStarted = m_oConfig.lstSounders;
    m_strActive = m_oConfig.lstSounders.value(0);
}

CSentenceSimulator::~CSentenceSimulator() = default;

// Each table row pairs a socket member with its port, so one loop fills all six. Binding stops at
// the first failure, and the member is set only after its bind succeeded, which is why the port
// getters test for null. A configured port of 0 lets the system choose, and the getters then tell
// the real one.
bool CSentenceSimulator::start(QString *pstrError)
{
    const QList<QPair<QUdpSocket **, quint16>> lstPorts
        = {{&m_poPu, m_oConfig.nPuPort},           {&m_poController, m_oConfig.nControllerPort},
           {&m_poService, m_oConfig.nServicePort}, {&m_poClosing, m_oConfig.nClosingPort},
           {&m_poLogger, m_oConfig.nLoggerPort},   {&m_poConfigure, m_oConfig.nConfigurePort}};
    for (const auto &oPort : lstPorts) {
        auto *poSocket = new QUdpSocket(this);
        if (!poSocket->bind(m_oConfig.oBind, oPort.second)) {
            // The error text is taken from the socket, so it must be read before the delete.
            if (pstrError)
                *pstrError = QStringLiteral("cannot bind %1:%2: %3")
                                 .arg(m_oConfig.oBind.toString())
                                 .arg(oPort.second)
                                 .arg(poSocket->errorString());
            delete poSocket;
            return false;
        }
        *oPort.first = poSocket;
        connect(poSocket, &QUdpSocket::readyRead, this, [this, poSocket] { onReadable(poSocket); });
    }
    return true;
}

quint16 CSentenceSimulator::puPort() const { return m_poPu ? m_poPu->localPort() : 0; }
quint16 CSentenceSimulator::controllerPort() const
{
    return m_poController ? m_poController->localPort() : 0;
}
quint16 CSentenceSimulator::servicePort() const
{
    return m_poService ? m_poService->localPort() : 0;
}
quint16 CSentenceSimulator::configurePort() const
{
    return m_poConfigure ? m_poConfigure->localPort() : 0;
}

// Gives the column count of a seabed request, or -1 for any other sentence; 0 is a valid count, so
// callers must test for >= 0.
int CSentenceSimulator::seabedColumnsOf(const QByteArray &baSentence)
{
    // "$VTDSX,27,<id>,<inactive>,<columns>,..." in a zero-padded datagram.
    const int nEnd = baSentence.indexOf('\0');
    // The padding has to go first: zero bytes stuck to the last field would make its number
    // unreadable. "$VTDSX,27,A,0,1500" followed by zeros gives 1500.
    const QStringList lstFields = fieldsOf(nEnd < 0 ? baSentence : baSentence.left(nEnd));
    if (lstFields.size() < 5 || lstFields.at(0) != QLatin1String("$VTDSX")
        || lstFields.at(1) != QLatin1String("27"))
        return -1;
    bool bOk = false;
    const int nColumns = lstFields.at(4).toInt(&bOk);
    return bOk && nColumns >= 0 ? nColumns : -1;
}

// Selects by prefix alone, so sentences whose column count seabedColumnsOf() rejects are listed
// too. The comma at the end keeps a message 270 out.
QList<QByteArray> CSentenceSimulator::configureSentences() const
{
    QList<QByteArray> lst;
    for (const QByteArray &ba : recordedOn(configurePort()))
        if (ba.startsWith("$VTDSX,27,"))
            lst << ba;
    return lst;
}

quint16 CSentenceSimulator::closingPort() const
{
    return m_poClosing ? m_poClosing->localPort() : 0;
}

quint16 CSentenceSimulator::loggerPort() const { return m_poLogger ? m_poLogger->localPort() : 0; }

// The address is read at the moment of sending, so replies already waiting for their delay go to
// the new station as well.
void CSentenceSimulator::setStation(const QHostAddress &oAddress, quint16 nPort)
{
    m_oConfig.oStation = oAddress;
    m_oConfig.nStationPort = nPort;
}

// Replaces the whole list for the type. With an empty list a request of that type still changes
// the state but gets no answer.
void CSentenceSimulator::setReplies(int nType, const QStringList &lstTemplates)
{
    m_hashReplies.insert(nType, lstTemplates);
}

QStringList CSentenceSimulator::replies(int nType) const { return m_hashReplies.value(nType); }

// Sets what the next coverage sentence reports; a 262 sentence from the station may overwrite
// either angle later.
void CSentenceSimulator::setCoverage(int nPort, int nStarboard)
{
    m_nPortAngle = nPort;
    m_nStarbAngle = nStarboard;
}

// Returns a copy made under the lock, so the caller can walk it while further datagrams arrive.
QList<SSimDatagram> CSentenceSimulator::recorded() const
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    return m_lstRecorded;
}

QList<QByteArray> CSentenceSimulator::recordedOn(quint16 nPort) const
{
    QList<QByteArray> lstData;
    for (const SSimDatagram &o : recorded())
        if (o.nPort == nPort)
            lstData.append(o.baData);
    return lstData;
}

void CSentenceSimulator::onReadable(QUdpSocket *poSocket)
{
    // Drains the socket: Qt does not signal again while a datagram is left unread.
    while (poSocket->hasPendingDatagrams()) {
        const QByteArray baData = poSocket->receiveDatagram().data();
        const quint16 nPort = poSocket->localPort();
        {
            // The lock ends before the signal below. A slot that calls recorded() would otherwise
            // wait for a mutex its own thread holds.
            std::lock_guard<std::mutex> oLock(m_oMutex);
            m_lstRecorded.append({nPort, baData});
        }
        // Listeners hear of a request before it changes the state or is answered.
        Q_EMIT datagramReceived(nPort, baData);
        // The service, closing and logger ports have no branch: what arrives there is recorded and
        // signalled, nothing more.
        if (poSocket == m_poPu)
            onPuRequest(baData);
        else if (poSocket == m_poController)
            onControllerSentence(baData);
        else if (poSocket == m_poConfigure && seabedColumnsOf(baData) >= 0)
            Q_EMIT seabedColumnsAsked(seabedColumnsOf(baData));
    }
}

// Takes a request apart and passes it to answer(). For "$VTDSX,450,V,457,MX7100_41,12" the type is
// 457, the sounder MX7100_41, the text "12" and the argument "MX7100_41,12". Sentences that are
// too short, of another number or with a type that is no number are dropped without a reply.
void CSentenceSimulator::onPuRequest(const QByteArray &baData)
{
    // "$VTDSX,450,<vessel>,<type>[,<arguments>]"
    const QStringList lstFields = fieldsOf(baData);
    if (lstFields.size() < 4 || lstFields.at(0) != QLatin1String("$VTDSX")
        || lstFields.at(1) != QLatin1String("450"))
        return;
    bool bOk = false;
    const int nType = lstFields.at(3).toInt(&bOk);
    if (!bOk)
        return;
    // Everything after the type, sounder included, is joined again for the {arg} placeholder.
    const QString strArg = lstFields.mid(4).join(QLatin1Char(','));
    // A station that has no sounder yet sends the field empty: the request is for the one in
    // use.
    const QString strWire = lstFields.value(4);
    const QString strSounder = strWire.isEmpty() ? m_strActive : sounderNamed(strWire);
    answer(nType, strSounder, strArg, lstFields.value(5));
}

// The state changes first and the templates are expanded afterwards, so a reply to a start or
// toggle reports the result and not the state before it.
void CSentenceSimulator::answer(int nType, const QString &strSounder, const QString &strArg,
                                const QString &strText)
{
    applyRequest(nType, strSounder, strText);
    for (const QString &strTemplate : m_hashReplies.value(nType))
        reply(expand(strTemplate, strSounder, strArg));
}

// The station sends the C and P variants under their model codes; replies name the sounder
// as the vessel's lists do, or the station would not know it.
QString CSentenceSimulator::sounderNamed(const QString &strWire) const
{
    // Each known name is turned into its wire form and compared: "MX7105_41" matches a listed
    // "MX7100C_41", and the listed name is returned. A name that matches none comes back
    // unchanged, and isStarted() is then false for it.
    for (const QString &strName : m_oConfig.lstSounders) {
        QString strCoded = strName;
        strCoded.replace(QLatin1String("7100C"), QLatin1String("7105"));
        strCoded.replace(QLatin1String("7100P"), QLatin1String("7101"));
        if (strCoded == strWire)
            return strName;
    }
    return strWire;
}

// Being absent from the not-started list is not enough: an unknown or empty name is absent too,
// hence the first test.
bool CSentenceSimulator::isStarted(const QString &strSounder) const
{
    return m_oConfig.lstSounders.contains(strSounder) && !m_lstNotStarted.contains(strSounder);
}

// Changes the state a request asks for and sends nothing. Types without a case, such as the list
// request 450, leave the state alone and are just answered.
void CSentenceSimulator::applyRequest(int nType, const QString &strSounder, const QString &strText)
{
    // Acquisition follows only a started sounder; any other is answered with its state as is.
    const bool bStarted = isStarted(strSounder);
    switch (nType) {
    // Selecting makes the sounder the one in use but leaves it unstarted; 452 does both.
    case 451:
        m_strActive = strSounder;
        break;
    case 452:
        m_strActive = strSounder;
        m_lstNotStarted.removeAll(strSounder);
        break;
    // The request carries no wanted state, so each one flips the flag and a repeated request
    // undoes the first. The flag belongs to the unit, not to a sounder: two started sounders
    // toggle the same one.
    case 453:
        if (bStarted)
            m_nPing = m_nPing ? 0 : 1;
        break;
    case 454:
        if (bStarted)
            m_nLog = m_nLog ? 0 : 1;
        break;
    case 469:
        if (bStarted)
            m_nWcLog = m_nWcLog ? 0 : 1;
        break;
    // The new number depends on the current one, so a request with the current line or no usable
    // number moves on by one.
    case 457:
        if (bStarted)
            m_nLine = requestedLine(strText, m_nLine);
        break;
    case 461:
        // A survey the sounder does not log into is refused: the answer names the current one.
        if (m_lstSurveys.contains(strText))
            m_strSurvey = strText;
        break;
    default:
        break;
    }
}

// Replaces the placeholders one after another over the whole text and returns the bytes to send. A
// value that itself contains a later placeholder is therefore expanded too, and a placeholder not
// known here stays as written. A new one added here becomes usable in replies and in the script's
// "every" lines alike.
QByteArray CSentenceSimulator::expand(const QString &strTemplate, const QString &strSounder,
                                      const QString &strArg) const
{
    QString strText = strTemplate;
    strText.replace(QLatin1String("{vessel}"), m_oConfig.strVessel);
    strText.replace(QLatin1String("{sounders}"), m_oConfig.lstSounders.join(QLatin1Char(':')));
    strText.replace(QLatin1String("{notstarted}"), m_lstNotStarted.join(QLatin1Char(':')));
    strText.replace(QLatin1String("{sounder}"), strSounder);
    strText.replace(QLatin1String("{ping}"), QString::number(pingState()));
    strText.replace(QLatin1String("{status}"),
                    m_nPing ? QStringLiteral("PINGING") : QStringLiteral("OFF"));
    strText.replace(QLatin1String("{log}"), QString::number(logState()));
    strText.replace(QLatin1String("{wclog}"), QString::number(wcLogState()));
    strText.replace(QLatin1String("{wcdisplay}"),
                    m_nWcLog ? QStringLiteral("4") : QStringLiteral("0"));
    // Tells whether the named sounder is started, not whether the request had an effect.
    strText.replace(QLatin1String("{enable}"),
                    isStarted(strSounder) ? QStringLiteral("1") : QStringLiteral("0"));
    strText.replace(QLatin1String("{line}"), lineText());
    strText.replace(QLatin1String("{surveys}"), m_lstSurveys.join(QLatin1Char(':')));
    strText.replace(QLatin1String("{survey}"), m_strSurvey);
    strText.replace(QLatin1String("{folder}"), surveyFolder());
    strText.replace(QLatin1String("{arg}"), strArg);
    strText.replace(QLatin1String("{pingport}"), QString::number(m_oConfig.nPingPort));
    strText.replace(QLatin1String("{sonarport}"), QString::number(m_oConfig.nSonarImagePort));
    strText.replace(QLatin1String("{configport}"), QString::number(configurePort()));
    // guiConf() is UTF-8 already; decoding it here keeps the final conversion from encoding it
    // twice.
    strText.replace(QLatin1String("{guiconf}"), QString::fromUtf8(guiConf()));
    return wireText(strText);
}

// Handles two messages: 262 sets angles and 261 asks for them. Both end in the same coverage
// sentence, so a setting is confirmed by the values now held.
void CSentenceSimulator::onControllerSentence(const QByteArray &baData)
{
    const QStringList lstFields = fieldsOf(baData);
    if (lstFields.size() < 3 || lstFields.at(0) != QLatin1String("$VTDSX"))
        return;
    if (lstFields.at(1) == QLatin1String("262")) {
        // Settings start at the fourth field as name=value pairs:
        // "RUNT_PARAM_PU_ANGLE_PORT_RX1=60" sets the port angle to 60. Other names are skipped,
        // and a value that is no whole number reads as 0.
        for (const QString &strSetting : lstFields.mid(3)) {
            const int nValue = strSetting.section(QLatin1Char('='), 1).toInt();
            if (strSetting.startsWith(QLatin1String("RUNT_PARAM_PU_ANGLE_PORT_RX1=")))
                m_nPortAngle = nValue;
            else if (strSetting.startsWith(QLatin1String("RUNT_PARAM_PU_ANGLE_STARB_RX1=")))
                m_nStarbAngle = nValue;
        }
        sendCoverage(lstFields.at(2));
    } else if (lstFields.at(1) == QLatin1String("261")) {
        sendCoverage(lstFields.at(2));
    }
}

// Goes through reply(), so the scripted delay holds for coverage answers too.
void CSentenceSimulator::sendCoverage(const QString &strSounder)
{
    reply(wireText(
        QStringLiteral("$VTDSX,401,%1,[{\"id\":\"RUNT_PARAM_PU_ANGLE_PORT_RX1\",\"value\":\"%2\"},"
                       "{\"id\":\"RUNT_PARAM_PU_ANGLE_STARB_RX1\",\"value\":\"%3\"}]")
            .arg(strSounder)
            .arg(m_nPortAngle)
            .arg(m_nStarbAngle)));
}

void CSentenceSimulator::reply(const QByteArray &baSentence)
{
    // The sentence was expanded before the wait, so a delayed reply shows the state at the
    // request, not at the sending. Passing this as the context cancels waiting replies when the
    // object is destroyed.
    if (m_nDelayMs > 0)
        QTimer::singleShot(m_nDelayMs, this, [this, baSentence] { sendSentence(baSentence); });
    else
        sendSentence(baSentence);
}

// Silence is tested at the moment of sending, so it also holds back replies that were already
// waiting. The bytes go out as given, with no line end added.
void CSentenceSimulator::sendSentence(const QByteArray &baSentence)
{
    if (!m_bSilent)
        m_poSender->writeDatagram(baSentence, m_oConfig.oStation, m_oConfig.nStationPort);
}

// The flags travel as pairs of codes: 4 or 5 for pinging, 6 or 7 for logging, 8 or 9 for
// water-column logging, the lower one meaning on.
int CSentenceSimulator::pingState() const { return m_nPing ? 4 : 5; }
int CSentenceSimulator::logState() const { return m_nLog ? 6 : 7; }
int CSentenceSimulator::wcLogState() const { return m_nWcLog ? 8 : 9; }
// The three parts are filled in by one call, so a percent sign in a name is not taken for a
// marker.
QString CSentenceSimulator::surveyFolder() const
{
    return QStringLiteral("%1/%2/%3")
        .arg(m_oConfig.strSurveyRoot, m_oConfig.strVessel, m_strSurvey);
}

QString CSentenceSimulator::lineText() const
{
    return QStringLiteral("%1").arg(m_nLine, 4, 10, QLatin1Char('0'));
}

// The set-up gives each state negative while the sounder in use cannot act on it.
QByteArray CSentenceSimulator::guiConf() const
{
    // An unstarted sounder that is not pinging shows -5. Below, each arg() call fills the lowest
    // markers left, so their numbers follow the order of the calls and not of the fields: the ping
    // port is %10 and the sonar image port %11, though the latter stands first in the sentence.
    // Adding a field means renumbering with care.
    const int nSign = isStarted(m_strActive) ? 1 : -1;
    // Fields 5 to 7 are the sounder's set-up as a selection reply gives it.
    return wireText(QStringLiteral("$GUICONF,%1,%2,%3,%4,%11,%10,localhost:%12,%5,%6,%7,%8,30,%9,")
                        .arg(m_oConfig.strVessel, m_lstNotStarted.join(QLatin1Char(':')),
                             m_oConfig.lstSounders.join(QLatin1Char(':')), m_strActive)
                        .arg(nSign * pingState())
                        .arg(nSign * logState())
                        .arg(nSign * wcLogState())
                        .arg(lineText(), m_lstSurveys.join(QLatin1Char(':')))
                        .arg(m_oConfig.nPingPort)
                        .arg(m_oConfig.nSonarImagePort)
                        .arg(configurePort()))
           + wireText(surveyFolder());
}

// Sent at once, unlike the {guiconf} in a reply, which waits for the scripted delay.
void CSentenceSimulator::sendGuiConf() { sendSentence(guiConf()); }

// The time of sending, in milliseconds since 1970, is put between the id and the code. The free
// text comes last, so commas inside it do not shift the other fields.
void CSentenceSimulator::sendPuMessage(const QString &strId, int nCode, const QString &strFirst,
                                       const QString &strSecond)
{
    sendSentence(wireText(QStringLiteral("$VTDSX,470,%1,%2,%3,%4,%5")
                              .arg(strId)
                              .arg(QDateTime::currentMSecsSinceEpoch())
                              .arg(nCode)
                              .arg(strFirst, strSecond)));
}

// Writes the number of names, then a name and state for each: names a and b with states 1 and 0
// give "$PTVTD,2,a,1,b,0". A name without a matching state gets 0.
void CSentenceSimulator::sendTiqon(const QStringList &lstNames, const QList<int> &lstStates)
{
    QString strSentence = QStringLiteral("$PTVTD,%1").arg(lstNames.size());
    for (int i = 0; i < lstNames.size(); ++i)
        strSentence += QStringLiteral(",%1,%2").arg(lstNames.at(i)).arg(lstStates.value(i));
    sendSentence(wireText(strSentence));
}

// A number that is not in the table sends nothing and reports no error.
void CSentenceSimulator::sendAnnouncement(int nMessage)
{
    for (const QString &strSentence : g_lstAnnouncements)
        if (strSentence.section(QLatin1Char(','), 1, 1).toInt() == nMessage)
            sendSentence(wireText(strSentence));
}

void CSentenceSimulator::setSilent(bool bSilent) { m_bSilent = bSilent; }
void CSentenceSimulator::setDelayMs(int nMs) { m_nDelayMs = nMs; }

// Sends datagrams of 1 to 64 pseudo-random bytes. The seed is a member that carries on between
// calls, so equal starting seeds give the same sequence and a failure can be repeated.
void CSentenceSimulator::sendGarbage(int nCount)
{
    for (int i = 0; i < nCount; ++i) {
        QByteArray baGarbage;
        const int nLength = 1 + static_cast<int>(m_nGarbageSeed % 64);
        for (int j = 0; j < nLength; ++j) {
            m_nGarbageSeed = m_nGarbageSeed * 1103515245u + 12345u;
            // Takes bits 16 to 23, because the low bits of such a generator repeat after a short
            // period.
            baGarbage.append(static_cast<char>((m_nGarbageSeed >> 16) & 0xFF));
        }
        sendSentence(baGarbage);
    }
}

// Sends back to back without returning to the event loop, so nothing that arrives is handled until
// the burst is out.
void CSentenceSimulator::sendBurst(const QByteArray &baSentence, int nCount)
{
    for (int i = 0; i < nCount; ++i)
        sendSentence(baSentence);
}

// Sends once immediately and then at the period. Each call adds a timer of its own that runs until
// this object is destroyed, also after the script has finished.
void CSentenceSimulator::sendEvery(const QString &strTemplate, int nPeriodMs)
{
    // Filled in at each sending: a status follows the unit's state as it changes.
    const auto send
        = [this, strTemplate] { sendSentence(expand(strTemplate, m_strActive, QString())); };
    send();
    auto *poTimer = new QTimer(this);
    connect(poTimer, &QTimer::timeout, this, send);
    poTimer->start(nPeriodMs);
}

// The text is kept apart from the parser, so a command changed in runLine() must be changed here
// by hand.
QString CSentenceSimulator::scriptHelp()
{
    return QStringLiteral(
        "send <text>                 send a sentence to the station (\\n: a line feed)\n"
        "guiconf                     send the vessel set-up sentence\n"
        "announce <n>                send message 1, 19, 31, 33, 615, 616, 817 or 823\n"
        "pumsg <id> <code> <first> <text...>  send a processing-unit message (470)\n"
        "tiqon <name>=<state>...     send a timing-unit status\n"
        "reply <type> <template>     answer request <type> with the template (first one replaces)\n"
        "noreply <type>              answer request <type> with nothing\n"
        "silence on|off              send nothing at all\n"
        "delay <ms>                  delay every reply\n"
        "garbage <count>             send random bytes\n"
        "burst <count> <text>        send a sentence many times\n"
        "every <ms> <text>           send a sentence now and then at that period, as a unit\n"
        "                            repeats its status; the reply placeholders ({status},\n"
        "                            {ping}, {line}...) are filled in at each sending\n"
        "request <type> [<sounder> [<text>]]  act on a request as if another station had sent\n"
        "                            it, and send the station its replies\n"
        "wait <ms>                   pause the script\n"
        "position <lat> <lon> <heading>  send the vessel's position datagram ('Q')\n");
}

// Checks the whole script before any of it runs: one wrong line means nothing is sent, and the
// error names the line, counted from 1 with blank and comment lines included.
bool CSentenceSimulator::runScript(const QString &strScript, QString *pstrError)
{
    const QStringList lstLines = strScript.split(QLatin1Char('\n'));
    for (int i = 0; i < lstLines.size(); ++i) {
        QString strError;
        if (!runLine(lstLines.at(i), &strError, false)) {
            if (pstrError)
                *pstrError = QStringLiteral("line %1: %2").arg(i + 1).arg(strError);
            return false;
        }
    }
    m_lstScript = lstLines;
    m_nScriptLine = 0;
    // Forgets which types the previous script had answered, so the first "reply" of this one
    // replaces the list again.
    m_setScriptReplies.clear();
    // Starting through the event loop lets the caller return first, so even a script without waits
    // cannot finish before this call has ended.
    QTimer::singleShot(0, this, [this] { runNext(); });
    return true;
}

// Runs lines until a wait or the end. The index moves on before the line is handled, so the timer
// of a "wait 500" resumes at the line after it; the error pointer is null because runScript() has
// checked each line.
void CSentenceSimulator::runNext()
{
    while (m_nScriptLine < m_lstScript.size()) {
        const QString strLine = m_lstScript.at(m_nScriptLine++).trimmed();
        if (strLine.startsWith(QLatin1String("wait "))) {
            QTimer::singleShot(strLine.mid(5).toInt(), this, [this] { runNext(); });
            return;
        }
        runLine(strLine, nullptr, true);
    }
    Q_EMIT scriptFinished();
}

// Parses one line and, with bExecute, carries it out. The check and the run share this code, so
// anything with an effect must stand behind bExecute, or the check would already do it. Blank
// lines and lines starting with '#' count as correct.
bool CSentenceSimulator::runLine(const QString &strLine, QString *pstrError, bool bExecute)
{
    const QString strTrimmed = strLine.trimmed();
    if (strTrimmed.isEmpty() || strTrimmed.startsWith(QLatin1Char('#')))
        return true;
    const QString strCommand = strTrimmed.section(QLatin1Char(' '), 0, 0);
    // The rest keeps its inner spaces for sentences and templates; the word list drops repeated
    // spaces and serves the commands with separate arguments.
    const QString strRest = strTrimmed.section(QLatin1Char(' '), 1);
    const QStringList lstWords = strRest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool bNumber = false;
    // Parsed ahead for the commands that begin with a number; the others ignore it.
    const int nFirst = lstWords.value(0).toInt(&bNumber);
    auto fail = [&](const QString &strWhy) {
        if (pstrError)
            *pstrError = strWhy;
        return false;
    };
    if (strCommand == QLatin1String("send") || strCommand == QLatin1String("guiconf")) {
        if (strCommand == QLatin1String("send") && strRest.isEmpty())
            return fail(QStringLiteral("send needs a sentence"));
        // "\n" in a sentence stands for a line feed: the parameter texts are lines.
        if (bExecute)
            strCommand == QLatin1String("send") ? sendSentence(
                wireText(QString(strRest).replace(QLatin1String("\\n"), QLatin1String("\n"))))
                                                : sendGuiConf();
    } else if (strCommand == QLatin1String("position")) {
        SVesselFix oFix;
        bool bLat = false, bLon = false, bHeading = false;
        oFix.dLatitude = lstWords.value(0).toDouble(&bLat);
        oFix.dLongitude = lstWords.value(1).toDouble(&bLon);
        oFix.dHeading = lstWords.value(2).toDouble(&bHeading);
        // A heading of 360 is refused, since that direction is written as 0.
        if (!bLat || !bLon || !bHeading || std::fabs(oFix.dLatitude) > 90.0
            || std::fabs(oFix.dLongitude) > 180.0 || oFix.dHeading < 0.0 || oFix.dHeading >= 360.0)
            return fail(QStringLiteral("position <lat> <lon> <heading>"));
        // The first sounder names the model and serial ("MX7100_41").
        const QString strSounder = m_oConfig.lstSounders.value(0);
        // Keeps only the digits before the underscore: "MX7100C_41" gives model 7100 and, from the
        // part after it, serial 41.
        oFix.nModel = quint16(strSounder.section(QLatin1Char('_'), 0, 0)
                                  .remove(QRegularExpression(QStringLiteral("[^0-9]")))
                                  .toUInt());
        oFix.nSerial = quint16(strSounder.section(QLatin1Char('_'), 1).toUInt());
        oFix.strVessel = m_oConfig.strVessel;
        // Milliseconds since midnight UTC: 01:00 gives 3600000.
        oFix.nTimeMs = QDateTime::currentDateTimeUtc().time().msecsSinceStartOfDay();
        if (bExecute)
            sendSentence(oFix.datagram());
    } else if (strCommand == QLatin1String("silence")) {
        if (strRest != QLatin1String("on") && strRest != QLatin1String("off"))
            return fail(QStringLiteral("silence takes on or off"));
        if (bExecute)
            setSilent(strRest == QLatin1String("on"));
    } else if (strCommand == QLatin1String("tiqon")) {
        QStringList lstNames;
        QList<int> lstStates;
        // A pair without '=' or with a state that is no number gets state 0.
        for (const QString &strPair : lstWords) {
            lstNames.append(strPair.section(QLatin1Char('='), 0, 0));
            lstStates.append(strPair.section(QLatin1Char('='), 1).toInt());
        }
        if (bExecute)
            sendTiqon(lstNames, lstStates);
    } else if (!bNumber || nFirst < 0) {
        // The branches below rely on nFirst being a number of 0 or more. A command whose first
        // word is not a number, as with "silence on", has to be handled above this test.
        return fail(QStringLiteral("unknown command or missing number: %1").arg(strTrimmed));
    } else if (strCommand == QLatin1String("announce")) {
        if (bExecute)
            sendAnnouncement(nFirst);
    } else if (strCommand == QLatin1String("pumsg")) {
        // The id has passed the number test above; the code is tested here, and the words from the
        // fourth on form the text.
        bool bCode = false;
        lstWords.value(1).toInt(&bCode);
        if (lstWords.size() < 4 || !bCode)
            return fail(QStringLiteral("pumsg <id> <code> <first> <text>"));
        if (bExecute)
            sendPuMessage(lstWords.at(0), lstWords.at(1).toInt(), lstWords.at(2),
                          lstWords.mid(3).join(QLatin1Char(' ')));
    } else if (strCommand == QLatin1String("reply")) {
        const QString strTemplate = strRest.section(QLatin1Char(' '), 1);
        if (strTemplate.isEmpty())
            return fail(QStringLiteral("reply <type> <template>"));
        if (bExecute) {
            // The first "reply" for a type drops the templates in force and later ones add to it,
            // so two such lines make one request bring two sentences.
            if (!m_setScriptReplies.contains(nFirst))
                m_hashReplies[nFirst].clear();
            m_setScriptReplies.insert(nFirst);
            m_hashReplies[nFirst].append(strTemplate);
        }
    } else if (strCommand == QLatin1String("request")) {
        // The processing unit tells every station what one of them asked for: a station that
        // comes up while the sounder runs hears its selection, start and pinging this way.
        if (bExecute) {
            const QString strWire = lstWords.value(1);
            const QString strSounder = strWire.isEmpty() ? m_strActive : sounderNamed(strWire);
            // Words are joined with commas to form the argument a station would have sent:
            // "request 457 MX7100_41 12" gives "MX7100_41,12".
            answer(nFirst, strSounder, lstWords.mid(1).join(QLatin1Char(',')), lstWords.value(2));
        }
    } else if (strCommand == QLatin1String("noreply")) {
        // Only the answer is taken away: requests of this type still change the state.
        if (bExecute)
            setReplies(nFirst, {});
    } else if (strCommand == QLatin1String("delay")) {
        if (bExecute)
            setDelayMs(nFirst);
    } else if (strCommand == QLatin1String("garbage")) {
        if (bExecute)
            sendGarbage(nFirst);
    } else if (strCommand == QLatin1String("burst")) {
        const QString strSentence = strRest.section(QLatin1Char(' '), 1);
        if (strSentence.isEmpty())
            return fail(QStringLiteral("burst <count> <text>"));
        if (bExecute)
            sendBurst(wireText(strSentence), nFirst);
    } else if (strCommand == QLatin1String("every")) {
        const QString strSentence = strRest.section(QLatin1Char(' '), 1);
        // The lower bound keeps a period of 0 from filling the event loop with sendings.
        if (!bNumber || nFirst < kShortestPeriodMs || strSentence.isEmpty())
            return fail(QStringLiteral("every <ms of at least %1> <text>").arg(kShortestPeriodMs));
        if (bExecute)
            sendEvery(strSentence, nFirst);
    } else if (strCommand != QLatin1String("wait")) {
        // "wait" needs just its number, which was checked above; the pause itself is made in
        // runNext().
        return fail(QStringLiteral("unknown command: %1").arg(strCommand));
    }
    return true;
}
