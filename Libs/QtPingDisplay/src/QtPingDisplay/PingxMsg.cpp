#include "QtPingDisplay/PingxMsg.h"

#include <algorithm>

bool pingxMsg::decode_header(uint32_t nLength)
{
    return nLength >= kMinLength && nLength <= kMaxLength;
}

pingxMsg::EResult pingxMsg::feed(const char *pData, std::size_t nSize, const sink &oSink)
{
    while (!m_bFailed && nSize > 0) {
        if (m_nHeaderBytes < 4) {
            const std::size_t nTake = std::min(nSize, 4 - m_nHeaderBytes);
            std::copy(pData, pData + nTake, m_acHeader + m_nHeaderBytes);
            m_nHeaderBytes += nTake;
            pData += nTake;
            nSize -= nTake;
            if (m_nHeaderBytes < 4)
                break;
            const uint32_t nLength = uint32_t(m_acHeader[0]) | uint32_t(m_acHeader[1]) << 8
                                     | uint32_t(m_acHeader[2]) << 16
                                     | uint32_t(m_acHeader[3]) << 24;
            if (!decode_header(nLength)) {
                m_bFailed = true;
                m_nIllegal = nLength;
                break;
            }
            m_nFrameLength = nLength;
            m_oFrame.assign(reinterpret_cast<const char *>(m_acHeader), 4);
        }
        const std::size_t nTake = std::min(nSize, m_nFrameLength - m_oFrame.size());
        m_oFrame.append(pData, nTake);
        pData += nTake;
        nSize -= nTake;
        if (m_oFrame.size() == m_nFrameLength) {
            m_nHeaderBytes = 0;
            std::string oDone;
            oDone.swap(m_oFrame);
            oSink(std::move(oDone));
        }
    }
    return m_bFailed ? EResult::IllegalHeader : EResult::Ok;
}

void pingxMsg::reset()
{
    m_nHeaderBytes = 0;
    m_nFrameLength = 0;
    m_oFrame.clear();
    m_bFailed = false;
    m_nIllegal = 0;
}
