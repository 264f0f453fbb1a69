/*
 * Counts the depth-tail records given to one process-wide sink and discards their bytes.
 */
#include "QtPingDisplay/PingTailSinkPlaceholder.h"

#include <QByteArray>

CPingTailSinkPlaceholder &CPingTailSinkPlaceholder::instance()
{
    static CPingTailSinkPlaceholder oSink;
    return oSink;
}

void CPingTailSinkPlaceholder::processRTDepths(const QByteArray &) { ++m_nCount; }
