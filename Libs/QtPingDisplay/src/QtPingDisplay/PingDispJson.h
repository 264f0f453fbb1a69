#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class CRtdDepthRecord;

// The web pages' messages: the newest cross-track profile and the installation geometry.

// Compact JSON of the record's detections by kind, its depth window and nadir depths; empty
// for a null record. The time stamp is UTC.
QByteArray buildCrossTrackJson(CRtdDepthRecord *poRecord);
// Indented JSON of the transducer, position and attitude sensor positions found in an
// installation datagram's text (from byte 26), the water line and the boat outline. The boat
// is read from the settings tokens again only when the SYSTEM text changes.
QByteArray buildInstallationJson(const QByteArray &oDatagram);
// The station's own word on its data, for the pages to show the same time as its docks:
// {"status":{"nodatasince":"hh:mm:ss"}} since when no data came, an empty text while data comes.
QByteArray buildStationStatusJson(const QString &strNoDataSince);
// The boat outline from the settings tokens, metres; a token of 0 or less gives the default.
QJsonObject buildBoatJson();
