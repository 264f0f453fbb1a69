/*
 * Checks datagram lengths against inclusive limits and turns the frame decoder's verdict into a
 * result.
 */
#include "QtPingDisplay/PingxMsg.h"

bool pingxMsg::decode_header(uint32_t nLength)
{
    return nLength >= kMinLength && nLength <= kMaxLength;
}

pingxMsg::EResult pingxMsg::feed(const char *pData, std::size_t nSize, const sink &oSink)
{
    return m_oDecoder.feed(pData, nSize, oSink) ? EResult::Ok : EResult::IllegalHeader;
}
