#pragma once

// Reading the viewer stand-in's log of received messages back as messages.
#include "OrvidClient/OrvidSchema.h"
#include "StandInProcess.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace orvidtest {

// The messages of type T in a stand-in's log text, in arrival order, decoded from their bytes
// (header skipped). Only whole lines count: the stand-in may be writing the last one.
template <class T>
std::vector<T> loggedMessages(const QString &strLog)
{
    static const QRegularExpression oHex(QStringLiteral("\"hex\":\"([0-9a-f]*)\""));
    const QString strType = QStringLiteral("\"type\":\"%1\"")
                                .arg(QString::fromStdString(T::s_oMetadata.strQualifiedName));
    QStringList lstLines = strLog.split(QLatin1Char('\n'));
    lstLines.removeLast();
    std::vector<T> vec;
    for (const QString &strLine : qAsConst(lstLines)) {
        if (!strLine.contains(strType))
            continue;
        const QByteArray baBytes = QByteArray::fromHex(oHex.match(strLine).captured(1).toLatin1());
        Vorn::Orvid::Codec::CCompactReader oReader(
            reinterpret_cast<const uint8_t *>(baBytes.constData()), size_t(baBytes.size()));
        Vorn::Orvid::Codec::read<Vantrel::Vorn::Orvid::MessageHeader>(oReader);
        vec.push_back(Vorn::Orvid::Codec::read<T>(oReader));
    }
    return vec;
}

// The same, read from a running stand-in's log.
template <class T>
std::vector<T> loggedMessages(const CStandInProcess &oStandIn)
{
    return loggedMessages<T>(oStandIn.logText());
}

} // namespace orvidtest
