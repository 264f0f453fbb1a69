#pragma once

#include <QString>

namespace platform {

// Text that came from outside, made fit for one log line: line breaks, every other control
// character and the Unicode direction controls written as escapes (\n, \r, \t, \xNN,
// \uNNNN), so that no sender can end a line, forge the next one or turn the rest of the line
// around, and cut after nMaxChars with the number of characters left out. A backslash of the
// text is written twice, so that every escape reads back to the one character it stands for.
QString printableText(const QString &strText, int nMaxChars = 1000);

// Whether the text holds a character printableText() writes as an escape other than the
// backslash: a text made printable once holds none, and is left as it is.
bool holdsControls(const QString &strText);

// A message of the program's own that may span lines (a toolkit's reason for ending, say),
// for a terminal: its own line breaks kept, each of its lines made printable, and the lines
// after the first indented, so that they read as lines of one message and none of them can
// pass for a message of its own.
QString printableLines(const QString &strText);

// The text with the query and fragment of each address in it ("scheme://...?...") left out,
// marked "?...": a query may carry a secret of the station's (the key of its own pages), and
// no log or terminal keeps one, whoever quotes the address.
QString withoutQueries(const QString &strText);

// The text cut after nMaxChars (never inside a character) with the number of characters
// left out, and not escaped: for a sender's field quoted in a line that is made printable
// as a whole later.
QString cutText(const QString &strText, int nMaxChars);

} // namespace platform
