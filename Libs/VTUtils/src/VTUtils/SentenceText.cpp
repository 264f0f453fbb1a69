/*
 * Copies one sentence, judges its form and locates fields in the copy. The constructor runs
 * checkValidity first, then sets the end of the field area, which findField uses as its limit.
 */
#include "VTUtils/SentenceText.h"

#include <cstdlib>
#include <cstring>

CSentenceText::CSentenceText(const char *szSentence, char cEnding, const char *szTalker)
{
    if (!szSentence) {
        // A null sentence becomes an empty, invalid one of length 0.
        m_pText = std::make_unique<char[]>(1);
        m_pEnd = m_pText.get();
        return;
    }
    std::size_t n = 0;
    while (szSentence[n] != cEnding && szSentence[n] != '\0')
        ++n;
    // Counts the character that stopped the scan, so validity and checksum positions can be taken
    // from the end.
    m_nLength = n + 1;
    m_pText = std::make_unique<char[]>(m_nLength + 1);
    std::memcpy(m_pText.get(), szSentence, m_nLength);
    m_pText[m_nLength] = '\0';

    checkValidity(szTalker);
    if (!m_bValid)
        m_pEnd = m_pText.get() + m_nLength;
    else if (m_nLength >= 5 && m_pText[m_nLength - 5] == '*')
        readChecksum();
    else
        m_pEnd = m_pText.get() + m_nLength - 2;
}

void CSentenceText::checkValidity(const char *szTalker)
{
    const char *p = m_pText.get();
    m_bValid = m_nLength >= 3 && p[0] == '$';
    if (m_bValid && szTalker)
        m_bValid = p[m_nLength - 2] == '\n' && p[m_nLength - 1] == '\r' && std::strstr(p, szTalker);
}

// Called only for a valid copy with '*' fifth from the end. In "$A,B*hh" plus two line-end
// characters the length is 9 and the star is at 4, so the XOR runs over positions 1 to 3.
void CSentenceText::readChecksum()
{
    const char *p = m_pText.get();
    const std::size_t nStar = m_nLength - 5;
    m_pEnd = p + nStar;
    m_bHasChecksum = true;
    // Only the two characters after the '*' count, whatever follows them.
    const char szDigits[3] = {p[nStar + 1], p[nStar + 2], '\0'};
    const long nGiven = std::strtol(szDigits, nullptr, 16);
    unsigned char cXor = 0;
    for (std::size_t i = 1; i < nStar; ++i)
        cXor ^= static_cast<unsigned char>(p[i]);
    m_bChecksumOk = nGiven == cXor;
}

bool CSentenceText::findField(int nField, const char **ppBegin, const char **ppEnd) const
{
    if (!m_bValid || nField < 1)
        return false;
    const char *p = m_pText.get();
    int nCommas = 0;
    while (p < m_pEnd && nCommas < nField) {
        if (*p == ',')
            ++nCommas;
        ++p;
    }
    // The text ran out before enough commas were seen.
    if (nCommas < nField)
        return false;
    const char *q = p;
    while (q < m_pEnd && *q != ',')
        ++q;
    if (q == p)
        return false;
    *ppBegin = p;
    *ppEnd = q;
    return true;
}
