#pragma once

#include <QString>
#include <QStringList>

#include <string>

// The runtime link's entry per vessel and sounder (key "vessel:sounder").
struct SEchoSounderEntry {
    bool bStarted = false;
    qint64 nReserved = 0;
    QString strText;
    qint32 nIndex = 0;
};

// The stored vessel set-up, as the "$GUICONF" sentence describes it.
struct SVesselSetup {
    QString strVessel = QStringLiteral("default");
    QString strSounder;
    QStringList lstSounders;
    QStringList lstNotStarted;
    qint16 nPingState = -5;
    qint16 nLogState = -7;
    qint16 nWcLogState = -7;
    qint16 nLineNumber = 0;
    qint16 nLineTime = 30;
    QStringList lstSurveys;
    QString strSurveyFolder;
    // The sounder's ports as the sentence gives them (fields 5 and 6, and the port of the local
    // endpoint in field 7): a replayed set-up hands them on as they came.
    quint16 nSetup5 = 0;
    quint16 nSetup6 = 0;
    quint16 nLocalPort = 0;
    std::string strSetup15;
    std::string strSetup16;
};

// The "$GUICONF" sentence of a stored set-up, ending CR LF.
QString buildGuiConfSentence(const SVesselSetup &oSetup);

// A state field of the sentence: the low byte of its integer, as a signed 8-bit value.
qint16 guiConfState(int nValue);
// A port field of the sentence: the leading number when it is a port, else 0.
quint16 guiConfPort(const QString &strField);
// A counter field of the sentence: the integer when it fits in 16 bits, else 0.
qint16 guiConfCounter(int nValue);

// The sentence's integer reading: the leading decimal number, 0 when there is none.
int leadingInt(const QString &strText);

// The sounder list merge: R's names added to L once, L sorted, names R does not hold removed.
// bSkipEmpty leaves empty names out (the not-started lists).
void mergeSounderList(QStringList &lstStored, const QStringList &lstReported, bool bSkipEmpty);
