#pragma once

#include <string>

// A character translation table loaded from a small binary file. Only the first 100 bytes
// of the file are read; the table is kept for callers that translate message texts.
class CTranslateChar
{
public:
    static constexpr int nTableSize = 4100;
    static constexpr int nFileBytes = 100;

    explicit CTranslateChar(const std::string &strFileName);
    virtual ~CTranslateChar() = default;

    bool isLoaded() const { return m_bLoaded; }
    const unsigned char *table() const { return m_acTable; }

private:
    unsigned char m_acTable[nTableSize] = {};
    bool m_bLoaded = false;
};
