#pragma once

#include "VTUtils/SentenceText.h"

#include <string>

// One "$PQDSX" command sentence of the survey and map tools: the talker word, a command
// keyword in field 1 and the command's arguments in the fields after it, ending LF CR. Same
// syntax as the status sentence; getField returns false on success and true on failure.
class CQaDatagram
{
public:
    explicit CQaDatagram(const char *szSentence);
    virtual ~CQaDatagram();
    CQaDatagram(const CQaDatagram &) = delete;
    CQaDatagram &operator=(const CQaDatagram &) = delete;

    // Empties strField, then stores the field in it.
    bool getField(int nField, std::string &strField) const;
    // The number of the keyword in field 1 (exact, case-sensitive match), or -1.
    int getCommand() const;

    // The keyword of a command number, or nullptr when the number has none.
    static const char *keyword(int nCommand);

    bool isValid() const { return m_oText.isValid(); }
    bool hasChecksum() const { return m_oText.hasChecksum(); }
    bool checksumOk() const { return m_oText.checksumOk(); }
    int length() const { return static_cast<int>(m_oText.length()); }

private:
    CSentenceText m_oText;
};
