#!/usr/bin/env python3
"""Lists product code that writes files outside the checked save, and fails on any of it.

The station keeps its files through CSafeSave (Libs/Platform/src/Platform/SafeSave.h): a
temporary file written, flushed to the disk and checked, then renamed over the old one. The
toolkit's own ways of writing report success where a full disk has cut the file short: a
QSaveFile renames a file whose final flush failed, and a QSettings writes from its
destructor and from a posted update without anyone checking. This check reads every source
below Apps/, Libs/ and Tools/ (tests, test support and test helpers excepted) and reports
  - QSaveFile used anywhere,
  - a QImage, QPixmap or QPicture saved to a file by name (save() or a grab() saved at once)
    and QImageWriter (encode into a QBuffer and save the bytes through CSafeSave instead),
  - a QFile opened for writing (WriteOnly, ReadWrite, Append),
  - std::ofstream or std::fstream,
  - fopen() with a mode that writes, and open()/openat() with O_WRONLY, O_RDWR or O_CREAT,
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
  - std::ifstream, fopen() with a mode that only reads, and open() with O_RDONLY that may
    wait (neither O_NONBLOCK nor O_DIRECTORY),
and the places that hand a path to code that opens it itself with a blocking open, where a
FIFO holds the thread as well (the toolkit's lock file, the image library, PROJ's search
folders, the ODBC driver manager's data sources, SQLite's database name, the toolkit's
database driver, log4cplus's appenders and the image readers):
  - a QLockFile made, TIFFOpen and its kin, PROJ's search paths, database path, file finder
    or file API, SQLDataSources/SQLConnect/SQLDriverConnect/SQLBrowseConnect, sqlite3_open,
    a QSqlDatabase's setDatabaseName, log4cplus's PropertyConfigurator (it opens the files its
    properties name), QImageReader, a QImage made from a name and an image's load() by name,
    and a QFile handed in by reference (QFile &) opened for reading by name,
each listed below with how its path is checked before (or why it need not be),
unless the file and the kind are on the allow-list below, each with the reason. It fails
(exit 1) on any unlisted writer, and on an allow-list entry that no longer matches, so that
the list stays short.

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

OPENER_KINDS = [
    ("QLockFile", re.compile(r"\bQLockFile\s*(?:\w+\s*)?[\(\{]")),
    ("TIFF open", re.compile(r"\bX?TIFF(?:Fd|Client)?Open(?:W|Ext)?\s*\(")),
    ("PROJ search path",
     re.compile(r"\bproj_context_set_(?:search_paths|database_path|file_finder|fileapi)\s*\(")),
    ("ODBC target", re.compile(r"\bSQL(?:DataSources|Connect|DriverConnect|BrowseConnect)\s*\(")),
    ("SQLite open", re.compile(r"\bsqlite3_open(?:_v2|16)?\s*\(")),
    # The toolkit's database driver opens the name when the connection opens.
    ("QSqlDatabase name", re.compile(r"(?:\.|->)\s*setDatabaseName\s*\(")),
    # log4cplus opens the files its properties name (and a configuration file by name).
    ("log4cplus configuration",
     re.compile(r"\bPropertyConfigurator\b\s*(?:\w+\s*)?[\(\{]"
                r"|\bPropertyConfigurator::doConfigure\s*\(|\bConfigureAndWatchThread\b")),
    ("image read by name", re.compile(r"\bQImageReader\b(?!>)")),
    # A QImage made from one name (and at most a format): not from sizes, data or another
    # image's part; one of the program's resources (":/...") excepted.
    ("image read by name",
     re.compile(r"\bQImage\s*(?:\w+\s*)?[\(\{]\s*(?!\s*(?:QStringLiteral\s*\(\s*)?\":/)"
                r"(?![^;,(){}]*(?:\bconst\b|&|\w\s+\w))"
                r"[^;,(){}]+(?:\([^;(){}]*\))?[^;,(){}]*(?:,\s*(?:\"[^\"]*\"|nullptr)\s*)?[\)\}]")),
]
OPENER_KIND_NAMES = {strKind for strKind, _ in OPENER_KINDS}

KINDS = [
    ("QSaveFile", re.compile(r"\bQSaveFile\b(?!>)")),
    ("std stream", re.compile(r"\b(?:std::)?o?fstream\b")),
    ("fopen for writing", re.compile(r"\bfopen\s*\([^;]*?,\s*\"[^\"]*[wa+][^\"]*\"")),
    ("open for writing",
     re.compile(r"\b(?:::)?open(?:at)?\s*\([^;]*?\bO_(?:WRONLY|RDWR|CREAT)\b", re.S)),
    ("image saved by name", re.compile(r"\bQImageWriter\b(?!>)")),
    ("image saved by name",
     re.compile(r"\b(?:grab\w*|toImage|toPixmap)\s*\([^;]*?\)\s*\.\s*save\s*\(\s*(?!&)", re.S)),
]

READ_KINDS = [
    ("QFile::copy", re.compile(r"\bQFile::copy\s*\(")),
    ("std stream for reading", re.compile(r"\b(?:std::)?ifstream\b")),
    ("fopen for reading", re.compile(r"\bfopen\s*\([^;]*?,\s*\"[^\"wa+]*\"")),
    ("open for reading",
     re.compile(r"\b(?:::)?open(?:at)?\s*\((?:(?!\bO_(?:NONBLOCK|DIRECTORY|WRONLY|RDWR|CREAT)\b)"
                r"[^;])*?\bO_RDONLY\b(?:(?!\bO_(?:NONBLOCK|DIRECTORY)\b)[^;])*?\)\s*[;,)]",
                re.S)),
    ("QSettings made",
     re.compile(r"\bQSettings\s+\w+\s*[\(\{]|(?<!::)\bQSettings\s*\(|\bnew\s+QSettings\b"
                r"|make_unique<QSettings>")),
]
READER_KINDS = {strKind for strKind, _ in READ_KINDS} | {"QFile for reading"}
RESOURCE_QFILE = r"\bQFile\s+%s\s*[\(\{]\s*(?:QStringLiteral\s*\(\s*|QLatin1String\s*\(\s*)?\":/"

WRITE_MODE = re.compile(r"\b(?:WriteOnly|ReadWrite|Append)\b")
QFILE_VAR = re.compile(
    r"\bQFile\s*\*?\s*(\w+)\s*[\(\{;=]"
    r"|\bQFile\s*&\s*(\w+)\s*[,\)=]"
    r"|(\w+)\s*=\s*(?:new\s+QFile\b|std::make_unique<QFile>)"
    r"|std::unique_ptr<QFile>\s+(\w+)")
IMAGE_VAR = re.compile(
    r"\b(?:QImage|QPixmap|QPicture)\s*[*&]?\s*(\w+)\s*[\(\{;=,\)]"
    r"|(\w+)\s*=\s*(?:new\s+(?:QImage|QPixmap)\b|std::make_unique<(?:QImage|QPixmap)>)")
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


def writers(strPath):
    """(kind, line) of every writer in one source file."""
    with open(strPath, encoding="utf-8", errors="replace") as oFile:
        strText = strip_comments(oFile.read())
    strCode = re.sub(r"^[ \t]*#[ \t]*include[^\n]*|^[ \t]*class[ \t]+\w+[ \t]*;", "", strText,
                     flags=re.M)
    lstFound = []
    for strKind, oPattern in KINDS:
        lstFound += [(strKind, line_of(strCode, o.start())) for o in oPattern.finditer(strCode)]
    # A member is declared in the class's header.
    strHeader = os.path.splitext(strPath)[0] + ".h"
    strHeaderCode = ""
    if strHeader != strPath and os.path.exists(strHeader):
        with open(strHeader, encoding="utf-8", errors="replace") as oFile:
            strHeaderCode = strip_comments(oFile.read())
    for strVar in variables(QFILE_VAR, strCode) | variables(QFILE_VAR, strHeaderCode):
        for oOpen in re.finditer(r"\b%s\s*(?:\.|->)\s*open\s*\(([^;]*?)\)\s*[;)|&]" % strVar,
                                 strCode, re.S):
            if WRITE_MODE.search(oOpen.group(1)):
                lstFound.append(("QFile for writing", line_of(strCode, oOpen.start())))
            # Opened on a descriptor the caller opened (and checked) itself, or a resource.
            elif (re.match(r"\s*(?:QIODevice|QFile)::", oOpen.group(1))
                  and not re.search(RESOURCE_QFILE % strVar, strCode)):
                lstFound.append(("QFile for reading", line_of(strCode, oOpen.start())))
    for strKind, oPattern in READ_KINDS + OPENER_KINDS:
        lstFound += [(strKind, line_of(strCode, o.start())) for o in oPattern.finditer(strCode)]
    # Loaded from a name, not from a device or from bytes: "load(&oBuffer, ...)".
    for strVar in variables(IMAGE_VAR, strCode) | variables(IMAGE_VAR, strHeaderCode):
        lstFound += [("image read by name", line_of(strCode, o.start()))
                     for o in re.finditer(r"\b%s\s*(?:\.|->)\s*load\s*\(\s*(?!&|\":/)" % strVar,
                                          strCode)]
    # Saved to a device (a buffer in memory) is no file: "save(&oBuffer, ...)".
    for strVar in variables(IMAGE_VAR, strCode) | variables(IMAGE_VAR, strHeaderCode):
        lstFound += [("image saved by name", line_of(strCode, o.start()))
                     for o in re.finditer(r"\b%s\s*(?:\.|->)\s*save\s*\(\s*(?!&)" % strVar,
                                          strCode)]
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


def sources():
    for strTop in TOP_FOLDERS:
        for strDir, lstDirs, lstFiles in os.walk(os.path.join(ROOT, strTop)):
            lstDirs[:] = sorted(d for d in lstDirs if d not in SKIPPED_FOLDERS)
            for strName in sorted(lstFiles):
                if strName.endswith((".cpp", ".h", ".c", ".hpp", ".cc")):
                    yield os.path.relpath(os.path.join(strDir, strName), ROOT)


def main():
    bQuiet = "--quiet" in sys.argv[1:]
    lstGiven = [os.path.relpath(os.path.abspath(a), ROOT) for a in sys.argv[1:] if a != "--quiet"]
    nUnlisted = 0
    setUsed = set()
    for strFile in lstGiven or sources():
        for strKind, nLine in sorted(set(writers(os.path.join(ROOT, strFile)))):
            strReason = (ALLOWED.get((strFile, strKind)) or ALLOWED_READERS.get((strFile, strKind))
                         or ALLOWED_OPENERS.get((strFile, strKind)))
            if strReason:
                setUsed.add((strFile, strKind))
                if not bQuiet:
                    print("allowed  %s:%d: %s (%s)" % (strFile, nLine, strKind, strReason))
                continue
            nUnlisted += 1
            if strKind in OPENER_KIND_NAMES:
                print("OPENER   %s:%d: %s hands a path to a library that opens it; check the path "
                      "first and list how" % (strFile, nLine, strKind))
            elif strKind in READER_KINDS:
                print("READER   %s:%d: %s outside the regular-file check" % (strFile, nLine,
                                                                           strKind))
            else:
                print("WRITER   %s:%d: %s outside CSafeSave" % (strFile, nLine, strKind))
    lstStale = [] if lstGiven else sorted(
        (set(ALLOWED) | set(ALLOWED_READERS) | set(ALLOWED_OPENERS)) - setUsed)
    for strFile, strKind in lstStale:
        print("STALE    allow-list entry %s: %s matches nothing" % (strFile, strKind))
    if nUnlisted or lstStale:
        print("check-writers: %d writer(s) or reader(s) outside the checked save and read, %d "
              "stale allow-list entr(y/ies); save through CSafeSave (Platform/SafeSave.h), read "
              "through CRegularFile (Platform/RegularFile.h)" % (nUnlisted, len(lstStale)))
        return 1
    if not bQuiet:
        print("check-writers: every file is written through CSafeSave and read through the "
              "regular-file check")
    return 0


if __name__ == "__main__":
    sys.exit(main())
