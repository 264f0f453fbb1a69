#pragma once

#include <QString>

namespace platform {

// Text that came from outside, made fit for one log line: line breaks and every other
// control character written as escapes (\n, \r, \t, \xNN, \uNNNN), so that no sender can
// end a line or forge the next one, and cut after nMaxChars with the number of characters
// left out.
QString printableText(const QString &strText, int nMaxChars = 1000);

} // namespace platform
