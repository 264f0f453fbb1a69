#pragma once

#include <cstddef>
#include <memory>

// The syntax the text sentences share: "$" and a talker word, comma-separated fields, an
// optional "*hh" checksum and a two-character line end. Holds a private copy of one
// sentence, decides whether it is well-formed and finds its fields; the sentence parsers
// build their getters on it. Every lookup stays inside the copy, whatever bytes arrived.
class CSentenceText
{
public:
    // Copies szSentence up to and including the first cEnding (or its terminating NUL).
    // With szTalker the copy must end in LF then CR and contain szTalker to be valid.
    CSentenceText(const char *szSentence, char cEnding, const char *szTalker);
    CSentenceText(const CSentenceText &) = delete;
    CSentenceText &operator=(const CSentenceText &) = delete;

    bool isValid() const { return m_bValid; }
    bool hasChecksum() const { return m_bHasChecksum; }
    bool checksumOk() const { return m_bChecksumOk; }
    // Characters copied, the one that ended the scan included.
    std::size_t length() const { return m_nLength; }

    // The non-empty field after the nField-th comma (nField >= 1): true and [*ppBegin,
    // *ppEnd) when it exists.
    bool findField(int nField, const char **ppBegin, const char **ppEnd) const;

private:
    void checkValidity(const char *szTalker);
    void readChecksum();

    std::unique_ptr<char[]> m_pText;
    std::size_t m_nLength = 0;
    const char *m_pEnd = nullptr; // first character that belongs to no field
    bool m_bValid = false;
    bool m_bHasChecksum = false;
    bool m_bChecksumOk = false;
};
