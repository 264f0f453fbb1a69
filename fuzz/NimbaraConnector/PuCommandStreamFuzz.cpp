// Bytes a command client of the land emulator sends, cut into segments where the input says:
// the framing never buffers past its bounds and never hands out a datagram that is not
// exactly the length it declared.
#include "NimbaraConnector/PuCommandStream.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    const int nCut = 1 + pData[0] % 64;
    const QByteArray baAll(reinterpret_cast<const char *>(pData + 1), int(nSize - 1));
    CPuCommandStream oStream;
    for (int nPos = 0; nPos < baAll.size(); nPos += nCut) {
        for (const QByteArray &baDatagram : oStream.feed(baAll.mid(nPos, nCut))) {
            const quint32 nDeclared = qFromLittleEndian<quint32>(baDatagram.constData());
            if (quint32(baDatagram.size()) != nDeclared || nDeclared < CPuCommandStream::kMinLength
                || nDeclared > CPuCommandStream::kMaxLength)
                __builtin_trap();
        }
        if (quint32(oStream.bufferedBytes()) > CPuCommandStream::kMaxLength)
            __builtin_trap();
    }
    return 0;
}
