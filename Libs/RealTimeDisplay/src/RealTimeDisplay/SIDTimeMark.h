#pragma once

#include <cstdint>

// A time mark of the sonar image: the ping that opened it and the grid row it stands on.
class CSIDTimeMark
{
public:
    virtual ~CSIDTimeMark() = default;

    void reset()
    {
        m_nTime = 0;
        m_nDate = 0;
        m_nRow = -1;
        m_nSpare = -1;
        m_bValid = 0;
    }

    uint32_t m_nTime = 0; // ms of the day, UTC
    uint32_t m_nDate = 0; // yyyymmdd
    int32_t m_nRow = -1;
    int32_t m_nSpare = -1;
    uint8_t m_bValid = 0;
};
