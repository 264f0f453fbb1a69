#pragma once

#include "PuSimulator/VesselCourse.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

// One binary position datagram 'Q' as the processing unit sends it to the station's control
// port: latitude in 1/20000000 degree, longitude in 1/10000000 degree, heading in 1/100
// degree, the time of day in milliseconds, model and serial of the sounder and the vessel's
// name, zero-ended.
struct SVesselFix {
    double dLatitude = 0.0;
    double dLongitude = 0.0;
    double dHeading = 0.0;
    quint16 nModel = 7100;
    quint16 nSerial = 41;
    qint32 nTimeMs = 0;
    QString strVessel = QStringLiteral("Alpha");

    QByteArray datagram() const;
};

// A vessel sailing its course: every period it moves on by the time sailed and hands its fix
// to the sender. Parsed from "<lat>,<lon>,<heading>,<knots>".
class CVesselTrack : public QObject
{
    Q_OBJECT
public:
    explicit CVesselTrack(QObject *poParent = nullptr);

    // False, with the reason, for text that is not four numbers in range.
    bool parse(const QString &strTrack, QString *pstrError = nullptr);
    void setIdentity(quint16 nModel, quint16 nSerial, const QString &strVessel);
    // Where each fix goes; the simulator's sender to the station's control port.
    void setSender(std::function<void(const QByteArray &)> fnSend) { m_fnSend = std::move(fnSend); }
    void start(int nPeriodMs = 1000);
    void stop();

    // Moves the vessel on by nMs of sailing and sends the new fix.
    void step(int nMs);
    const SVesselFix &fix() const { return m_oFix; }
    double knots() const { return m_dKnots; }
    // The course the vessel sails; the sounder's pings follow it.
    const SVesselCourse &course() const { return m_oCourse; }

private:
    SVesselFix m_oFix;
    SVesselCourse m_oCourse;
    double m_dKnots = 0.0;
    double m_dSeconds = 0.0;
    int m_nPeriodMs = 1000;
    QTimer *m_poTimer = nullptr;
    std::function<void(const QByteArray &)> m_fnSend;
};
