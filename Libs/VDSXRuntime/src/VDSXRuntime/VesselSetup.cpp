/*
 * Builds the $GUICONF sentence from a stored vessel set-up and reads single fields of such a
 * sentence into their narrow integer types. The readers keep no state and turn unusable input into
 * a value instead of an error; the port reader rests on the leading-number reader. The merge
 * changes the caller's list in place.
 */
#include "VDSXRuntime/VesselSetup.h"

#include <algorithm>
#include <limits>

QString buildGuiConfSentence(const SVesselSetup &o)
{
    const QString strColon = QStringLiteral(":");
    // The first arg() fills %1 to %4 in one pass; each later call fills the lowest marker left, so
    // the calls must stay in field order.
    return QStringLiteral("$GUICONF,%1,%2,%3,%4,%5,%6,localhost:%7,%8,%9,%10,%11,%12,%13,%14,%15,"
                          "%16\r\n")
        .arg(o.strVessel, o.lstNotStarted.join(strColon), o.lstSounders.join(strColon),
             o.strSounder)
        .arg(o.nSetup5)
        .arg(o.nSetup6)
        .arg(o.nLocalPort)
        .arg(o.nPingState)
        .arg(o.nLogState)
        .arg(o.nWcLogState)
        .arg(o.nLineNumber)
        .arg(o.nLineTime)
        .arg(o.lstSurveys.join(strColon), o.strSurveyFolder, QString::fromStdString(o.strSetup15),
             QString::fromStdString(o.strSetup16));
}

qint16 guiConfState(int nValue)
{
    // The step through qint8 extends the sign: 251 is 0xFB and gives -5, 300 keeps 0x2C and gives
    // 44.
    return static_cast<qint16>(static_cast<qint8>(static_cast<quint8>(nValue & 0xFF)));
}

quint16 guiConfPort(const QString &strField)
{
    const int nValue = leadingInt(strField);
    return nValue < 0 || nValue > std::numeric_limits<quint16>::max()
               ? 0
               : static_cast<quint16>(nValue);
}

qint16 guiConfCounter(int nValue)
{
    if (nValue < std::numeric_limits<qint16>::min() || nValue > std::numeric_limits<qint16>::max())
        return 0;
    return static_cast<qint16>(nValue);
}

int leadingInt(const QString &strText)
{
    const QString strTrimmed = strText.trimmed();
    int nEnd = 0;
    if (nEnd < strTrimmed.size()
        && (strTrimmed[0] == QLatin1Char('-') || strTrimmed[0] == QLatin1Char('+')))
        ++nEnd;
    // isDigit() also takes digits of other scripts; the bound leaves 0 to 9.
    while (nEnd < strTrimmed.size() && strTrimmed[nEnd].isDigit()
           && strTrimmed[nEnd].unicode() < 128)
        ++nEnd;
    bool bOk = false;
    const qlonglong nValue = strTrimmed.left(nEnd).toLongLong(&bOk);
    // No digits, or a number beyond 64 bits, gives 0, while 3000000000 is clamped to 2147483647.
    if (!bOk)
        return 0;
    return static_cast<int>(std::clamp<qlonglong>(nValue, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

void mergeSounderList(QStringList &lstStored, const QStringList &lstReported, bool bSkipEmpty)
{
    for (const QString &strName : lstReported) {
        if (bSkipEmpty && strName.isEmpty())
            continue;
        if (!lstStored.contains(strName))
            lstStored.append(strName);
    }
    std::sort(lstStored.begin(), lstStored.end());
    // Backwards, so that a removal moves no entry still to be visited.
    for (int i = lstStored.size() - 1; i >= 0; --i)
        if (!lstReported.contains(lstStored.at(i)))
            lstStored.removeAt(i);
}
