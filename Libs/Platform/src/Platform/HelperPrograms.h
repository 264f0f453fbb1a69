#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The station names its helper programs as they are called on the processing computers
// ("MxInterface.exe", "Tavrix.exe", "WatchDog.exe", "ErrorMsg.exe", ...). This table turns
// such a name into the program that stands for it here, from "helpers.ini" in the
// configuration folder: one group per helper name, matched without regard to case, with
//
//   [Tavrix.exe]
//   Program=/opt/tavrix/bin/tavrix      ; a bare name is looked up on PATH, a relative
//                                       ; path is taken from the configuration folder
//   Arguments=--quiet, --port=14002     ; placed before the arguments the caller gives
//   WorkingFolder=/opt/tavrix/bin       ; empty: what the caller asks for
//
// A helper without a group is the name without ".exe", found on PATH (as written, else in
// lower case).

namespace platform {

struct SHelperProgram {
    QString strProgram; // what to start; the bare name when nothing was found
    QStringList lstArguments;
    QString strWorkingDir;
};

// Full path of "helpers.ini".
QString getHelpersIniPath();

// The program that stands for the helper name.
SHelperProgram helperProgram(const QString &strHelperName);

// The name under which the helper's process runs here (the file name of its program), to
// find or end it by name. With Qt::CaseSensitive the helper name must be spelled exactly as
// its group in the table, or, without a group, as its program on PATH (no lower-case
// fallback): ending a helper by name keeps the exact-name rule.
QString helperProcessName(const QString &strHelperName,
                          Qt::CaseSensitivity cs = Qt::CaseInsensitive);

} // namespace platform
