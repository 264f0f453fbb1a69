#pragma once

#include <QString>

#include <cstdio>

class QFile;

// Traces, debug dumps and logs of a run: files no one keeps, mostly under fixed names in the
// temporary folder, which other users share. Each is opened without following a link planted
// at its name, so a trace can neither truncate nor append to whatever the link points at;
// without waiting, and only when it is a regular file of this account or made anew, so that
// a FIFO, a device or another account's file planted at its name neither holds the station
// nor takes the trace (told once, with the name); and closed on exec, so no helper holds it.
namespace platform {

// Opens oFile (its file name) for writing, begun anew or appended to. False when the name
// is refused (see above) or the file cannot be opened; oFile stays closed then.
bool openTraceFile(QFile &oFile, bool bAppend);

// The same as a C stream, for writers that format with printf; null on failure.
std::FILE *openTraceStream(const QString &strPath, bool bAppend);

} // namespace platform
