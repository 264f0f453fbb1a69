#pragma once

#include "VTUtils/SentenceText.h"

#include <string>

// One "$VTDSX" status sentence (fields, then LF CR), or in NMEA mode any "$" sentence ending
// CR LF, taken apart into comma-separated fields. Field 0 is the talker word and is never
// delivered; field n is the text after the n-th comma, up to the next comma or the checksum
// or line end. The getters return false on success and true on failure (invalid sentence,
// missing or empty field).
class CVtdsxDatagram
{
public:
    explicit CVtdsxDatagram(const char *szSentence, bool bNmea = false);
    virtual ~CVtdsxDatagram();
    CVtdsxDatagram(const CVtdsxDatagram &) = delete;
    CVtdsxDatagram &operator=(const CVtdsxDatagram &) = delete;

    // Appends the field's characters to strField.
    bool getField(int nField, std::string &strField) const;
    // Sets *pnValue to 0, then to the field's leading decimal integer (0 when it has none;
    // clamped to the int range).
    bool getInt(int nField, int *pnValue) const;
    // Sets *pfValue to 0, then to the field's leading decimal number.
    bool getFloat(int nField, float *pfValue) const;

    bool isValid() const { return m_oText.isValid(); }
    bool hasChecksum() const { return m_oText.hasChecksum(); }
    bool checksumOk() const { return m_oText.checksumOk(); }
    int length() const { return static_cast<int>(m_oText.length()); }

private:
    // The field NUL-terminated in szNumber; false when missing, empty or 256 characters long.
    bool numberField(int nField, char (&szNumber)[256]) const;

    CSentenceText m_oText;
};
