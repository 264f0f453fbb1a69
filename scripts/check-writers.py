#!/usr/bin/env python3
"""Lists product code that writes files outside the checked save, and fails on any of it.

The station keeps its files through CSafeSave (Libs/Platform/src/Platform/SafeSave.h): a
temporary file written, flushed to the disk and checked, then renamed over the old one. The
toolkit's own ways of writing report success where a full disk has cut the file short: a
QSaveFile renames a file whose final flush failed, and a QSettings writes from its
destructor and from a posted update without anyone checking. This check reads every source
below Apps/, Libs/ and Tools/ (tests, test support and test helpers excepted) and reports
  - QSaveFile used anywhere,
  - an image saved to a file by name (a QImage's, QPixmap's or QPicture's save(), or the
    save() of whatever a call gives: a grab, a scaled image, a temporary) and QImageWriter
    (encode into a QBuffer and save the bytes through CSafeSave instead),
  - a QFile opened for writing (WriteOnly, ReadWrite, Append, Truncate, NewOnly) or in a mode
    not spelled out at the call, whether named, handed in (QFile &, QFile *), held by a smart
    pointer (make_unique, make_shared) or a temporary,
  - std::ofstream, std::fstream, their wide and basic_ kin and std::filebuf,
  - fopen(), fopen64() and freopen() with a mode that writes or a mode not spelled out, and
    open(), open64(), openat() with O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND or with flags
    not spelled out, and creat(),
  - std::filesystem::copy_file and copy, and a QProcess's output or errors sent to a file,
  - a QSettings object given values (setValue, remove): only a CSettingsFile is saved checked,
    a temporary QSettings given a value, a CSettingsFile given values in a file that never
    passes it to CSafeSave::syncSettings (its changes would never reach the disk), and a plain
    sync() of either (a QSettings writes whatever change waits, unchecked; a CSettingsFile
    writes only its private copy),
and the readers that would take what stands in a kept file's place, a FIFO (which holds the
reader), a device (read for ever) or a link out of its folder, without the regular-file check
(CRegularFile, Libs/Platform/src/Platform/RegularFile.h; CSettingsFile for settings):
  - a QSettings object made (only a CSettingsFile reads its file through the check),
  - a QFile opened for reading by name (one of the program's resources, ":/...", excepted),
  - QFile::copy (CSafeSave::copyFile reads through the check and saves checked),
  - std::ifstream and its kin, fopen() with a mode that only reads, open() that only reads and
    may wait (neither O_NONBLOCK nor O_DIRECTORY), and a QProcess's input read from a file,
and the places that hand a path to code that opens it itself with a blocking open, where a
FIFO holds the thread as well (the toolkit's lock file, the image library, PROJ's search
folders, the ODBC driver manager's data sources, SQLite's database name, the toolkit's
database driver, log4cplus's configurators and appenders and the image readers):
  - a QLockFile made (by name, new, make_unique), TIFFOpen and its kin, PROJ's search paths,
    database path, file finder or file API, SQLDataSources/SQLConnect/SQLDriverConnect/
    SQLBrowseConnect (and their A and W forms), sqlite3_open, a QSqlDatabase's
    setDatabaseName and cloneDatabase, log4cplus's PropertyConfigurator and
    BasicConfigurator, a FileAppender, RollingFileAppender, DailyRollingFileAppender or
    TimeBasedRollingFileAppender made in code, QImageReader, a QImage, QPixmap, QBitmap,
    QIcon, QSvgRenderer or QMovie made from a name (a literal resource, ":...", excepted), an
    image's load() by name, and a QFile handed in by reference opened for reading by name,
each listed below with how its path is checked before (or why it need not be),
unless the file and the kind are on the allow-list below, each with the reason, and the
statement itself carries the mark
    // writer-checked: <how its path is checked>
at the end of its line or in the comment just above it. The allow-list says which files may
hold a kind at all; the mark says which of their openers were checked, so that a second one
added to an allowed file is reported like any other. It fails (exit 1) on any unlisted or
unmarked writer, on an allow-list entry that no longer matches and on a mark that marks
nothing, so that the list stays short.

Usage: scripts/check-writers.py [--quiet] [FILE...]
With files, only those are read (and no allow-list entry is reported unused).
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOP_FOLDERS = ("Apps", "Libs", "Tools")
SKIPPED_FOLDERS = {"tests", "testsupport", "testhelper"}

# (file, kind) -> why it may write as it does. Keep it short: a file the station keeps goes
# through CSafeSave instead.
ALLOWED = {
    ("Libs/Platform/src/Platform/SafeSave.cpp", "open for writing"):
        "the checked save itself: its temporary file, flushed and checked before the rename; "
        "the settings lock, made new (O_EXCL) or not at all",
    # Nothing written here: a descriptor for a library that opens a name itself (the log).
    ("Libs/Platform/src/Platform/RegularFile.cpp", "open for writing"):
        "openToWrite: the checked regular file, opened without waiting or following a link",
    # Not a kept file: what the toolkit reads and writes in place of a settings file, in the
    # settings object's own 0700 folder.
    ("Libs/Platform/src/Platform/SettingsFile.cpp", "open for writing"):
        "a settings object's private copy",
    ("Libs/Platform/src/Platform/SettingsFile.cpp", "QFile for writing"):
        "a settings object's private copy",
    # Logs and traces: appended line by line, never rewritten, so a full disk costs only the
    # lines that do not fit.
    ("Libs/QtAppFramework/src/QtAppFramework/Logger.cpp", "open for writing"):
        "the output window's log file",
    # The one way in for the other traces, debug dumps and logs of a run (the tokens not found,
    # the pick trace, the database operations' log, the style sheet and water column dumps).
    ("Libs/Platform/src/Platform/TraceFile.cpp", "open for writing"):
        "traces, dumps and logs of a run, opened without following a link",
    # No contents: a lock is held on the file, nothing is kept in it.
    ("Libs/Projection/src/Projection/ProjFile.cpp", "open for writing"):
        "the owner file of the process's own folder of PROJ's files, made new and only locked",
    # No contents: a lock is held on the file, nothing is kept in it.
    ("Libs/VTUtils/src/VTUtils/TokenFileLock.cpp", "open for writing"): "the token lock file",
    ("Libs/VTUtils/src/VTUtils/TokenFileLock.cpp", "open with flags not spelled out"):
        "the token lock file, opened read and write without following a link",
    # The checks themselves: a descriptor they opened and checked, in the mode their caller
    # asks; a FIFO opened without waiting and checked as a FIFO of this user's.
    ("Libs/Platform/src/Platform/RegularFile.cpp", "QFile in a mode not spelled out"):
        "the checked descriptor, or one of the program's resources, in the caller's mode",
    ("Libs/Platform/src/Platform/TraceFile.cpp", "QFile in a mode not spelled out"):
        "the trace's checked descriptor, written or appended to",
    ("Libs/Platform/src/Platform/Fifo.cpp", "open with flags not spelled out"):
        "a FIFO of the station's, opened without waiting, refused unless a FIFO of this user's",
    # Stand-ins for the station's peers, writing their own records for the tests to read.
    ("Tools/CalibrationStandIn/main.cpp", "QFile for writing"): "its record of frames",
    ("Tools/PointCloudStandIns/CovTrackIdx.cpp", "QFile for writing"): "its record of arguments",
    ("Tools/PointCloudStandIns/PingxPointCloudGenerator.cpp", "QFile for writing"):
        "its record of arguments and the point clouds it makes up",
    ("Tools/PuSimulator/main.cpp", "QFile for writing"): "its record of what it was sent",
    ("Tools/ViewerStandIn/main.cpp", "open for writing"): "the FIFO it answers the station on",
    ("Tools/ViewerStandIn/main.cpp", "std stream"): "its byte log, when asked for",
    ("Tools/WebPageStub/main.cpp", "QFile for writing"): "its record of requests",
    # Demonstration programs for developers, saving the picture they were asked for.
    ("Tools/ChartDemo/main.cpp", "image saved by name"): "the chart it draws",
    ("Tools/OptionsDemo/DemoWindow.cpp", "image saved by name"): "its pages' pictures",
    ("Tools/PingFeedDemo/main.cpp", "image saved by name"): "the fans it draws",
}

# (file, kind) -> why it may read as it does. A file the station keeps or is handed is read
# through CRegularFile instead.
ALLOWED_READERS = {
    # The kernel's own files: no account can put a FIFO in their place.
    ("Libs/OrvidViewer/src/OrvidViewer/OrvidServerLauncher.cpp", "QFile for reading"):
        "a process's command line in /proc",
    ("Libs/Platform/src/Platform/Processes.cpp", "QFile for reading"):
        "the processes' names and command lines in /proc",
    ("Libs/VDSXRuntime/src/VDSXRuntime/DialogServices.cpp", "QFile for reading"):
        "a disk's removable flag in /sys",
    # Never read: a lock is tried on it, opened without waiting and without following a link.
    ("Libs/Projection/src/Projection/ProjFile.cpp", "open for reading"):
        "the owner file of a left-over folder of PROJ's files, only locked",
    # A settings object's private copy, in its own 0700 folder that nobody else can write.
    ("Libs/Platform/src/Platform/SettingsFile.cpp", "QSettings made"):
        "the toolkit's object on the private copy",
    ("Libs/Platform/src/Platform/SettingsFile.cpp", "QFile for reading"):
        "the private copy, read back to be saved",
    ("Libs/Platform/src/Platform/SafeSave.cpp", "QSettings made"):
        "a link of the save's own to the private copy, read to check it",
    # Stand-ins and demonstration programs: the files a test or a developer names for them.
    ("Tools/CalibrationStandIn/main.cpp", "QFile for reading"): "its record, read back",
    ("Tools/ChartDemo/DemoDock.cpp", "QSettings made"): "the display settings it shows",
    ("Tools/EdgeServiceStandIn/main.cpp", "QFile for reading"): "the script a test gives it",
    ("Tools/LandEmulatorHost/main.cpp", "QFile for reading"): "the files a test gives it",
    ("Tools/PointCloudStandIns/CovTrackIdx.cpp", "QFile::copy"): "its fixtures, into the index",
    ("Tools/PointCloudStandIns/PingxPointCloudGenerator.cpp", "QFile for reading"):
        "the ring a test gives it",
    ("Tools/PuSimulator/main.cpp", "QFile for reading"): "the script a test gives it",
    ("Tools/PuSimulator/src/PuSimulator/PageServer.cpp", "QFile for reading"):
        "the pages of its folder it serves",
    ("Tools/ViewerStandIn/main.cpp", "std stream for reading"): "the script a test gives it",
}

# (file, kind) -> how the path it hands to a library is checked first. The library opens it
# with a blocking open of its own, so it must be a regular file before it gets there.
ALLOWED_OPENERS = {
    ("Apps/VDSXMainApp/src/VDSXMainApp/StationLogging.cpp", "log4cplus configuration"):
        "properties read through CRegularFile::read, never a file name; the files they name "
        "are opened by the station's appenders (LogFileFallback.cpp) through "
        "CRegularFile::openToWrite and handed over as /proc/self/fd/<descriptor>",
    ("Apps/VDSXMainApp/src/VDSXMainApp/MainWindowFirstView.cpp", "QSqlDatabase name"):
        "the token database, named only after CSettingsDbSource::isDatabaseFileRefused found a "
        "regular file of sane size inside the configuration folder",
    ("Libs/VTUtils/src/VTUtils/GetToken.cpp", "QSqlDatabase name"):
        "the token database, opened only after CSettingsDbSource::isDatabaseFileRefused found "
        "a regular file of sane size inside the configuration folder",
    ("Libs/OrvidViewer/src/OrvidViewer/UserObjDB.cpp", "QSqlDatabase name"):
        "the user objects' database, named only when CUserObjDB::isFileRefused finds a regular "
        "file in the configuration folder",
    ("Libs/OrvidViewer/src/OrvidViewer/OrvidObjs.cpp", "QSqlDatabase name"):
        "the user objects' database, named only when CUserObjDB::isFileRefused finds a regular "
        "file in the configuration folder",
    # Icons the toolkit reads by name: names of the program's resources (":/..."), held in a
    # variable on their way.
    ("Apps/VDSXMainApp/src/VDSXMainApp/MainWindowMenus.cpp", "image read by name"):
        "a tool button's icon: addToolButton is given one of the program's resources",
    ("Apps/VDSXMainApp/src/VDSXMainApp/MainWindowStatus.cpp", "image read by name"):
        "a status button's icon: setButtonIcon is given one of the program's resources "
        "(statusIcon, the triangle's icons)",
    ("Apps/VDSXMainApp/src/VDSXMainApp/StatusInformationWidget.cpp", "image read by name"):
        "an indicator's icon: indicatorIcon gives one of the program's resources",
    ("Libs/MapView/src/MapView/MapView2D.cpp", "image read by name"):
        "a map action's icon: makeAction is given one of the program's resources",
    ("Tools/LandEmulatorHost/main.cpp", "log4cplus configuration"):
        "the library's own lines to standard error; no file named",
    ("Libs/OrvidViewer/src/OrvidViewer/OrvidViewerProjection.cpp", "TIFF open"):
        "XTIFFFdOpen on a descriptor that CRegularFile::open opened without waiting and "
        "checked, on a thread the GUI thread waits for a bounded time",
    ("Libs/Projection/src/Projection/ProjFile.cpp", "PROJ search path"):
        "a folder of the process's own holding only files of proj4 that passed the "
        "regular-file check (second names, checked again there; for a file on another disk a "
        "link to the name checked), then the system's",
    ("Libs/VTUtils/src/VTUtils/DBconnection.cpp", "ODBC target"):
        "SQLDriverConnect names the data source only after CRegularFile::readKept accepted the "
        "user's odbc.ini (or found none) and its database file passed isDatabaseFileRefused; "
        "otherwise the driver gets the configuration folder's checked vdsx.db directly",
    ("Libs/VTUtils/src/VTUtils/SettingsDbSource.cpp", "ODBC target"):
        "SQLDataSources runs only after CRegularFile::readKept accepted the user's odbc.ini "
        "or found none; a refused one never reaches the driver manager",
    ("Libs/VTUtils/src/VTUtils/DBoperations.cpp", "SQLite open"):
        "sqlite3_open_v2 gets the file only after CSettingsDbSource::isDatabaseFileRefused "
        "found a regular file of sane size inside the configuration folder",
}

# The toolkit reads a name beginning with ":" from the program's own resources, never from the
# disk: a literal one names no file anyone could swap.
RESOURCE = r"(?:(?:QStringLiteral|QLatin1String|QString)\s*\(\s*)?\":"


def made(strClasses):
    """An object of one of the classes made: named with arguments, a temporary, by new, or by
    make_unique, make_shared or QSharedPointer::create."""
    return re.compile(r"\b(?:%s)\b\s*(?:\w+\s*[\(\{]|\()|\bnew\s+(?:\w+::)*(?:%s)\b"
                      r"|<\s*(?:\w+::)*(?:%s)\s*>\s*(?:::\s*create\s*)?\(" % ((strClasses,) * 3))


OPENER_KINDS = [
    ("QLockFile", made("QLockFile")),
    ("TIFF open", re.compile(r"\bX?TIFF(?:Fd|Client)?Open(?:W|Ext)?\s*\(")),
    ("PROJ search path",
     re.compile(r"\bproj_context_set_(?:search_paths|database_path|file_finder|fileapi)\s*\(")),
    ("ODBC target",
     re.compile(r"\bSQL(?:DataSources|Connect|DriverConnect|BrowseConnect)[AW]?\s*\(")),
    ("SQLite open", re.compile(r"\bsqlite3_open(?:_v2|16)?\s*\(")),
    # The toolkit's database driver opens the name when the connection opens; a clone takes the
    # name of the connection it copies.
    ("QSqlDatabase name", re.compile(r"(?:\.|->)\s*setDatabaseName\s*\(|\bcloneDatabase\s*\(")),
    # log4cplus opens the files its properties name (and a configuration file by name).
    ("log4cplus configuration",
     re.compile(r"\b(?:Property|Basic)Configurator\b\s*(?:\w+\s*)?[\(\{]"
                r"|\b(?:Property|Basic)Configurator::doConfigure\s*\(|\bConfigureAndWatchThread\b"
                r"|\bnew\s+(?:\w+::)*(?:Property|Basic)Configurator\b"
                r"|\bBasicConfigurator\s+\w+\s*;"
                r"|<\s*(?:\w+::)*(?:Property|Basic)Configurator\s*>\s*\(")),
    # An appender made in code opens the file it is given by name, with a blocking open.
    ("log4cplus appender",
     made(r"(?:(?:Daily|TimeBased)?Rolling)?FileAppender")),
    ("image read by name", re.compile(r"\bQImageReader\b(?!>)")),
]
OPENER_KIND_NAMES = {strKind for strKind, _ in OPENER_KINDS}

# An image, icon, drawing or animation made from one name (and at most a format): not from
# sizes, data or another image's part; one of the program's resources excepted.
IMAGE_CLASSES = "QImage|QPixmap|QBitmap|QIcon|QSvgRenderer|QMovie"
IMAGE_BY_NAME = re.compile(
    r"(?:\b(?:%s)\s*(?:\w+\s*)?|<\s*(?:%s)\s*>\s*)[\(\{]\s*(?!%s)"
    r"(?![^;,(){}]*(?:\bconst\b|&|\w\s+\w|\w\s*\*\s*\w))"
    r"(?P<arg>[^;,(){}]+(?:\([^;(){}]*\))?[^;,(){}]*)(?:,\s*(?:\"[^\"]*\"|nullptr)\s*)?[\)\}]"
    % (IMAGE_CLASSES, IMAGE_CLASSES, RESOURCE))
# What is plainly no name: a size or a rectangle, a number, another image.
NOT_A_NAME = re.compile(r"\s*(?:\d|Q(?:Image|Pixmap|Bitmap|Icon|Size|Rect)\b"
                        r"|(?!(?:m_)?(?:str|psz|s[A-Z]))[\w.>()-]*(?:[sS]ize|[rR]ect))")

KINDS = [
    ("QSaveFile", re.compile(r"\bQSaveFile\b(?!>)")),
    ("std stream",
     re.compile(r"\b(?:std::)?(?:w?o?fstream|basic_o?fstream|w?filebuf|basic_filebuf)\b")),
    ("image saved by name", re.compile(r"\bQImageWriter\b(?!>)")),
    # Whatever a call gives saved by name: a grab, a converted or scaled image, a temporary.
    ("image saved by name", re.compile(r"\)\s*(?:\.|->)\s*save\s*\(\s*(?!&)", re.S)),
    ("file copied", re.compile(r"\bcopy_file\s*\(|\b(?:filesystem|fs)::copy\s*\(")),
    ("process output to a file",
     re.compile(r"\bsetStandard(?:Output|Error)File\s*\(\s*"
                r"(?!QProcess::nullDevice\s*\(\s*\)|QString\s*\(\s*\)|\{\s*\}\s*[,\)])")),
]

READ_KINDS = [
    ("QFile::copy", re.compile(r"\bQFile::copy\s*\(")),
    ("std stream for reading", re.compile(r"\b(?:std::)?(?:w?ifstream|basic_ifstream)\b")),
    ("process input from a file",
     re.compile(r"\bsetStandardInputFile\s*\(\s*"
                r"(?!QProcess::nullDevice\s*\(\s*\)|QString\s*\(\s*\)|\{\s*\}\s*[,\)])")),
    ("QSettings made",
     re.compile(r"\bQSettings\s+\w+\s*[\(\{]|(?<!::)\bQSettings\s*\(|\bnew\s+QSettings\b"
                r"|make_unique<QSettings>")),
]
READER_KINDS = ({strKind for strKind, _ in READ_KINDS}
                | {"QFile for reading", "fopen for reading", "open for reading"})

WRITE_MODE = re.compile(r"\b(?:WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b")
# A mode that only reads, spelled out; anything else (a variable, a call) may write.
READ_MODE = re.compile(r"(?:\s|\||\(|\)|\b(?:QIODevice|QIODeviceBase|QFile|QFileDevice)::"
                       r"|\b(?:ReadOnly|Text|Unbuffered|ExistingOnly|OpenMode|OpenModeFlag)\b)*")
WRITE_FLAGS = re.compile(r"\bO_(?:WRONLY|RDWR|CREAT|TRUNC|APPEND)\b")
NO_WAIT_FLAGS = re.compile(r"\bO_(?:NONBLOCK|DIRECTORY|PATH)\b")
QFILE_VAR = re.compile(
    r"\bQFile\s*[*&]?\s*(\w+)\s*[\(\{;=,\)\[]"
    r"|(\w+)\s*(?:=|\(|\{)\s*(?:new\s+QFile\b|(?:std::)?make_(?:unique|shared)<QFile>"
    r"|QSharedPointer<QFile>::create\b)"
    r"|(?:unique_ptr|shared_ptr|QScopedPointer|QSharedPointer|QPointer)<QFile>\s*[*&]?\s*(\w+)")
QFILE_TEMPORARY = re.compile(r"\bQFile\s*[\(\{](?P<name>[^;]*?)[\)\}]\s*\.\s*open\s*\(", re.S)
IMAGE_VAR = re.compile(
    r"\b(?:QImage|QPixmap|QPicture|QBitmap|QIcon|QSvgRenderer|QMovie)\s*[*&]?\s*(\w+)\s*"
    r"[\(\{;=,\)]"
    r"|(\w+)\s*=\s*(?:new\s+(?:QImage|QPixmap|QSvgRenderer|QMovie)\b"
    r"|std::make_(?:unique|shared)<(?:QImage|QPixmap|QSvgRenderer|QMovie)>)")
QSETTINGS_VAR = re.compile(
    r"\bQSettings\s*\*?\s*(\w+)\s*[\(\{;=]"
    r"|(\w+)\s*(?:=|\()\s*(?:new\s+QSettings\b|std::make_unique<QSettings>)"
    r"|std::unique_ptr<QSettings>\s+(\w+)")
CSETTINGSFILE_VAR = re.compile(
    r"\bCSettingsFile\s*[*&]?\s*(\w+)\s*[\(\{;=]"
    r"|(\w+)\s*(?:=|\()\s*(?:new\s+CSettingsFile\b|std::make_unique<(?:const\s+)?CSettingsFile>)"
    r"|std::unique_ptr<(?:const\s+)?CSettingsFile>\s+(\w+)")
QSETTINGS_TEMPORARY = re.compile(r"\bQSettings\s*\([^;]*?\)\s*\.\s*(?:setValue|remove)\s*\(",
                                 re.S)

# The mark an allowed opener carries, at the end of its line or in the comment just above the
# statement it begins: the allow-list names a file and a kind, the mark says which of the
# file's openers of that kind were checked, so that another one added later is not let through.
MARK = re.compile(r"//.*?\bwriter-checked:\s*\S")
MARK_HOWTO = "// writer-checked: <how its path is checked>"


def strip_comments(strText):
    """The text with comments and string contents blanked, lines kept in place."""
    def blank(oMatch):
        strPart = oMatch.group(0)
        if strPart.startswith("/"):
            return re.sub(r"[^\n]", " ", strPart)
        return strPart
    return re.sub(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"", blank, strText, flags=re.S)


def line_of(strText, nOffset):
    return strText.count("\n", 0, nOffset) + 1


def variables(oPattern, strText):
    return {strName for oMatch in oPattern.finditer(strText) for strName in oMatch.groups()
            if strName}


def call_args(strCode, nParen):
    """The arguments of the call whose "(" stands at nParen, split at its own commas."""
    lstArgs, nDepth, nStart, nAt = [], 0, nParen + 1, nParen
    while nAt < len(strCode) and nAt < nParen + 4000:
        ch = strCode[nAt]
        if ch == "\"":
            nAt = strCode.find("\"", nAt + 1)
            while nAt > 0 and strCode[nAt - 1] == "\\":
                nAt = strCode.find("\"", nAt + 1)
            if nAt < 0:
                break
        elif ch in "([{":
            nDepth += 1
        elif ch in ")]}":
            nDepth -= 1
            if nDepth == 0:
                strLast = strCode[nStart:nAt]
                return lstArgs + [strLast] if strLast.strip() or lstArgs else lstArgs
        elif ch == "," and nDepth == 1:
            lstArgs.append(strCode[nStart:nAt])
            nStart = nAt + 1
        elif ch == ";":
            break
        nAt += 1
    return []


def qfile_open_kind(lstArgs, bResource):
    """What a QFile's open() with these arguments does: one argument is the mode of a file
    opened by its name, more open a descriptor or a stream the caller has opened."""
    if not lstArgs:
        return None
    strMode = lstArgs[0] if len(lstArgs) == 1 else lstArgs[1]
    if WRITE_MODE.search(strMode):
        return "QFile for writing"
    if not READ_MODE.fullmatch(strMode):
        return "QFile in a mode not spelled out"
    if len(lstArgs) == 1 and not bResource:
        return "QFile for reading"
    return None


def qfile_opens(strCode, strHeaderCode):
    lstFound = []
    for strVar in variables(QFILE_VAR, strCode) | variables(QFILE_VAR, strHeaderCode):
        bResource = bool(re.search(r"\bQFile\s+%s\s*[\(\{]\s*%s" % (strVar, RESOURCE), strCode))
        for oOpen in re.finditer(r"\b%s\s*(?:\.|->)\s*open\s*\(" % strVar, strCode):
            strKind = qfile_open_kind(call_args(strCode, oOpen.end() - 1), bResource)
            if strKind:
                lstFound.append((strKind, line_of(strCode, oOpen.start())))
    for oOpen in QFILE_TEMPORARY.finditer(strCode):
        strKind = qfile_open_kind(call_args(strCode, oOpen.end() - 1),
                                  bool(re.match(r"\s*" + RESOURCE, oOpen.group("name"))))
        if strKind:
            lstFound.append((strKind, line_of(strCode, oOpen.start())))
    return lstFound


def c_opens(strCode, strHeaderCode):
    """fopen() and its kin by their mode, the system's open() and its kin by their flags; a
    mode or flags not spelled out at the call may write."""
    lstFound = []
    for oCall in re.finditer(r"\b(?:fopen|fopen64|freopen|freopen64)\s*\(", strCode):
        lstArgs = call_args(strCode, oCall.end() - 1)
        if len(lstArgs) < 2:
            continue
        oMode = re.fullmatch(r"\s*\"([^\"]*)\"\s*", lstArgs[1])
        strKind = ("fopen in a mode not spelled out" if not oMode
                   else "fopen for writing" if re.search(r"[wa+]", oMode.group(1))
                   else "fopen for reading")
        lstFound.append((strKind, line_of(strCode, oCall.start())))
    # A class of the file's own may have an open() of its own, called without "::".
    bOwnOpen = bool(re.search(r"(?:[\w*&>]\s+|\w::)open\s*\(", re.sub(
        r"\b(?:return|else|case)\s+", "", strCode + strHeaderCode)))
    for oCall in re.finditer(r"\b(open|open64|openat|openat64|creat|creat64)\s*\(", strCode):
        strBefore = strCode[max(0, oCall.start() - 120):oCall.start()].rstrip()
        bGlobal = strBefore.endswith("::") and not re.search(r"\w::$", strBefore)
        if not bGlobal and (strBefore.endswith((".", "->", "::"))
                            or (re.search(r"[\w*&>]$", strBefore)
                                and not re.search(r"\b(?:return|else|case)$", strBefore))):
            continue
        lstArgs = call_args(strCode, oCall.end() - 1)
        strName = oCall.group(1)
        nFlags = 2 if strName.startswith("openat") else 1
        if strName.startswith("creat"):
            if len(lstArgs) >= 2:
                lstFound.append(("open for writing", line_of(strCode, oCall.start())))
            continue
        if len(lstArgs) <= nFlags:
            continue
        strFlags = lstArgs[nFlags]
        bKnown = not re.sub(r"\bO_\w+\b|[\s|()]|\b\d+\b", "", strFlags)
        if not bKnown and not bGlobal and bOwnOpen:
            continue
        if WRITE_FLAGS.search(strFlags):
            lstFound.append(("open for writing", line_of(strCode, oCall.start())))
        elif not bKnown:
            lstFound.append(("open with flags not spelled out", line_of(strCode, oCall.start())))
        if (bKnown and not NO_WAIT_FLAGS.search(strFlags)
                and (re.search(r"\bO_RDONLY\b", strFlags) or not WRITE_FLAGS.search(strFlags))):
            lstFound.append(("open for reading", line_of(strCode, oCall.start())))
    return lstFound


def images_by_name(strCode, strHeaderCode):
    setImages = variables(IMAGE_VAR, strCode) | variables(IMAGE_VAR, strHeaderCode)
    lstFound = []
    for oMade in IMAGE_BY_NAME.finditer(strCode):
        strArg = oMade.group("arg").strip()
        if strArg not in setImages and not NOT_A_NAME.match(strArg):
            lstFound.append(("image read by name", line_of(strCode, oMade.start())))
    # Loaded from a name, not from a device or from bytes: "load(&oBuffer, ...)".
    for strVar in setImages:
        lstFound += [("image read by name", line_of(strCode, o.start()))
                     for o in re.finditer(r"\b%s\s*(?:\.|->)\s*(?:load|setFileName|addFile)\s*"
                                          r"\(\s*(?!&|%s)" % (strVar, RESOURCE), strCode)]
    # Saved to a device (a buffer in memory) is no file: "save(&oBuffer, ...)".
    for strVar in setImages:
        lstFound += [("image saved by name", line_of(strCode, o.start()))
                     for o in re.finditer(r"\b%s\s*(?:\.|->)\s*save\s*\(\s*(?!&)" % strVar,
                                          strCode)]
    return lstFound


def settings_changes(strCode, strHeaderCode):
    lstFound = []
    setPlain = variables(QSETTINGS_VAR, strCode) | variables(QSETTINGS_VAR, strHeaderCode)
    setChecked = (variables(CSETTINGSFILE_VAR, strCode)
                  | variables(CSETTINGSFILE_VAR, strHeaderCode))
    for strVar in setPlain | setChecked:
        lstFound += [("QSettings synced unchecked", line_of(strCode, o.start()))
                     for o in re.finditer(r"\b%s\s*(?:\.|->)\s*sync\s*\(" % strVar, strCode)]
        oChange = re.search(r"\b%s\s*(?:\.|->)\s*(?:setValue|remove)\s*\(" % strVar, strCode)
        if oChange and (strVar in setPlain or not re.search(
                r"syncSettings\s*\(\s*\*?\s*%s\s*\)" % strVar, strCode)):
            lstFound.append(("QSettings without a checked sync", line_of(strCode, oChange.start())))
    lstFound += [("QSettings without a checked sync", line_of(strCode, o.start()))
                 for o in QSETTINGS_TEMPORARY.finditer(strCode)]
    return lstFound


def marked_lines(strRaw, strText):
    """{line of a mark: lines of the statement it marks}. A mark at the end of a line marks
    that line's statement; one in a comment of its own, the statement just below the comment."""
    lstRaw, lstCode = strRaw.split("\n"), strText.split("\n")
    dictMarks = {}
    for nIndex, strLine in enumerate(lstRaw):
        if not MARK.search(strLine):
            continue
        nFirst = nIndex
        if not lstCode[nIndex].strip():
            nFirst = nIndex + 1
            while (nFirst < len(lstRaw) and lstRaw[nFirst].strip()
                   and not lstCode[nFirst].strip()):
                nFirst += 1
            if nFirst >= len(lstRaw) or not lstRaw[nFirst].strip():
                dictMarks[nIndex + 1] = set()
                continue
        nLast = nFirst
        while (nLast < len(lstCode) - 1 and nLast < nFirst + 12
               and not lstCode[nLast].rstrip().endswith((";", "{", "}"))):
            nLast += 1
        dictMarks[nIndex + 1] = set(range(nFirst + 1, nLast + 2))
    return dictMarks


def writers(strPath):
    """(kind, line) of every writer in one source file, and {mark's line: lines it marks}."""
    with open(strPath, encoding="utf-8", errors="replace") as oFile:
        strRaw = oFile.read()
    strText = strip_comments(strRaw)
    strCode = re.sub(r"^[ \t]*#[ \t]*include[^\n]*|^[ \t]*class[ \t]+\w+[ \t]*;", "", strText,
                     flags=re.M)
    # A member is declared in the class's header.
    strHeader = os.path.splitext(strPath)[0] + ".h"
    strHeaderCode = ""
    if strHeader != strPath and os.path.exists(strHeader):
        with open(strHeader, encoding="utf-8", errors="replace") as oFile:
            strHeaderCode = strip_comments(oFile.read())
    lstFound = []
    for strKind, oPattern in KINDS + READ_KINDS + OPENER_KINDS:
        lstFound += [(strKind, line_of(strCode, o.start())) for o in oPattern.finditer(strCode)]
    lstFound += qfile_opens(strCode, strHeaderCode)
    lstFound += c_opens(strCode, strHeaderCode)
    lstFound += images_by_name(strCode, strHeaderCode)
    lstFound += settings_changes(strCode, strHeaderCode)
    return lstFound, marked_lines(strRaw, strText)


def sources():
    for strTop in TOP_FOLDERS:
        for strDir, lstDirs, lstFiles in os.walk(os.path.join(ROOT, strTop)):
            lstDirs[:] = sorted(d for d in lstDirs if d not in SKIPPED_FOLDERS)
            for strName in sorted(lstFiles):
                if strName.endswith((".cpp", ".h", ".c", ".hpp", ".cc")):
                    yield os.path.relpath(os.path.join(strDir, strName), ROOT)


def allowance(strFile, strKind):
    return (ALLOWED.get((strFile, strKind)) or ALLOWED_READERS.get((strFile, strKind))
            or ALLOWED_OPENERS.get((strFile, strKind)))


def refusal(strFile, nLine, strKind, bMarked):
    """What to print for a writer, reader or opener not let through."""
    if allowance(strFile, strKind):
        return ("UNMARKED %s:%d: %s not marked as checked: the allow-list lets this file have %s "
                "only where marked; check its path first, then put \"%s\" on the line above it"
                % (strFile, nLine, strKind, strKind, MARK_HOWTO))
    if strKind in OPENER_KIND_NAMES:
        strText = ("OPENER   %s:%d: %s hands a path to a library that opens it; check the path "
                   "first and list how" % (strFile, nLine, strKind))
    elif strKind in READER_KINDS:
        strText = "READER   %s:%d: %s outside the regular-file check" % (strFile, nLine, strKind)
    else:
        strText = "WRITER   %s:%d: %s outside CSafeSave" % (strFile, nLine, strKind)
    if bMarked:
        return strText + (" (it is marked writer-checked, but the allow-list in "
                          "scripts/check-writers.py has no entry for this file and kind)")
    return strText


def main():
    bQuiet = "--quiet" in sys.argv[1:]
    lstGiven = [os.path.relpath(os.path.abspath(a), ROOT) for a in sys.argv[1:] if a != "--quiet"]
    nUnlisted = 0
    setUsed = set()
    lstStaleMarks = []
    for strFile in lstGiven or sources():
        lstFound, dictMarks = writers(os.path.join(ROOT, strFile))
        setMarkedUsed = set()
        for strKind, nLine in sorted(set(lstFound)):
            lstMarks = [n for n, setLines in dictMarks.items() if nLine in setLines]
            setMarkedUsed.update(lstMarks)
            strReason = allowance(strFile, strKind)
            if strReason and lstMarks:
                setUsed.add((strFile, strKind))
                if not bQuiet:
                    print("allowed  %s:%d: %s (%s)" % (strFile, nLine, strKind, strReason))
                continue
            nUnlisted += 1
            print(refusal(strFile, nLine, strKind, bool(lstMarks)))
        lstStaleMarks += [(strFile, n) for n in sorted(set(dictMarks) - setMarkedUsed)]
    lstStale = [] if lstGiven else sorted(
        (set(ALLOWED) | set(ALLOWED_READERS) | set(ALLOWED_OPENERS)) - setUsed)
    for strFile, strKind in lstStale:
        print("STALE    allow-list entry %s: %s matches nothing" % (strFile, strKind))
    for strFile, nLine in lstStaleMarks:
        print("STALE    %s:%d: a writer-checked mark on no writer, reader or opener; it marks "
              "the statement that ends its line or that begins just below its comment"
              % (strFile, nLine))
    if nUnlisted or lstStale or lstStaleMarks:
        print("check-writers: %d writer(s) or reader(s) outside the checked save and read, %d "
              "stale allow-list entr(y/ies) or mark(s); save through CSafeSave "
              "(Platform/SafeSave.h), read through CRegularFile (Platform/RegularFile.h); where "
              "a path is checked before it is handed on, list the file and kind in "
              "scripts/check-writers.py and mark the call \"%s\""
              % (nUnlisted, len(lstStale) + len(lstStaleMarks), MARK_HOWTO))
        return 1
    if not bQuiet:
        print("check-writers: every file is written through CSafeSave and read through the "
              "regular-file check")
    return 0


if __name__ == "__main__":
    sys.exit(main())
