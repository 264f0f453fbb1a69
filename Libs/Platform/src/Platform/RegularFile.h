#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QtGlobal>

class QFile;

// The station's own files are plain files in their folders. A name that has become a FIFO
// would block the thread that opens it, a device would be read for ever or overwritten by a
// save, and a symbolic link out of the folder would let a save replace whatever it points
// at. Every reader and writer of such a file asks here first, without opening it.
class CRegularFile
{
public:
    // Settings files (INI) and JSON caches are a few kilobytes; anything this big is not one.
    static constexpr qint64 kMaxSettingsBytes = qint64(16) * 1024 * 1024;
    // Window layouts carry the dock state of every view.
    static constexpr qint64 kMaxLayoutBytes = qint64(64) * 1024 * 1024;

    // Why strPath may not be read or saved: empty when nothing is there, or when it is a
    // regular file of at most nMaxBytes (no limit when negative) reached through no link
    // that leaves its folder.
    static QString refusal(const QString &strPath, qint64 nMaxBytes);

    // Why the SQLite database at strDatabase may not be handed to the library: refusal() of
    // the database and of each file the library opens beside it ("-journal", "-wal", "-shm"),
    // which it opens on its own, a hot journal's check at every first read included: a FIFO
    // there would hold the thread for good. The text names the file refused. Empty when none is.
    static QString databaseRefusal(const QString &strDatabase, qint64 nMaxBytes);

    // A lock file holds a process id, a program and a computer name: a few dozen bytes.
    static constexpr qint64 kMaxLockBytes = 4096;

    // Why the lock file at strPath may not be taken: the toolkit's lock reads a line of any
    // length from it with a blocking read, and removes it when it takes it for stale, so
    // anything but a small regular file (a link included, even one within the folder) would
    // hold the thread or have the lock delete what is not its own. Empty when nothing is
    // there or it is such a file.
    static QString lockRefusal(const QString &strPath);

    // A descriptor of strPath opened for nAccess (O_WRONLY or O_RDWR), made when missing, for
    // a writer that a library opens by name itself (a log, its lock): what is opened is the
    // regular file checked as refusal does, never a FIFO, device or link put in its place
    // since, and the open never waits. The library then opens "/proc/self/fd/<descriptor>",
    // which is that file whatever takes its name. -1, with strError (when given) saying why,
    // otherwise. The caller closes it.
    static int openToWrite(const QString &strPath, int nAccess, QString *pstrError = nullptr);

    // open for a file the operator names (a chart, an image to show), which may lie anywhere:
    // a link to it is followed wherever it leads, but what it leads to must still be a regular
    // file of at most nMaxBytes, opened without waiting. The station's own files go through
    // open, which refuses a link out of their folder.
    static bool openNamed(QFile &oFile, qint64 nMaxBytes, QString *pstrError = nullptr);

    // The whole file, read without ever waiting on a writer (see open). False when the file is
    // missing, refused or unreadable; strError (when given) then says why.
    static bool read(const QString &strPath, qint64 nMaxBytes, QByteArray &rData,
                     QString *pstrError = nullptr);

    // Opens oFile (its file name) for reading as read() reads: never waiting on a writer, and
    // only a regular file of at most nMaxBytes (no limit when negative) reached through no
    // link out of its folder; for readers that stream a file (lines, records). One of the
    // program's resources (":/...") opens as it is. eMode: ReadOnly, with Text where lines
    // are read. False, with oFile closed and strError (when given) saying why, otherwise.
    static bool open(QFile &oFile, qint64 nMaxBytes, QString *pstrError = nullptr,
                     QIODevice::OpenMode eMode = QIODevice::ReadOnly);

    // read for a file the station keeps or is handed (a settings or JSON file, a template, a
    // projection description): a file that is not there gives false silently; one refused or
    // unreadable gives false and is warned of once with its name and why, until it is read
    // again.
    static bool readKept(const QString &strPath, qint64 nMaxBytes, QByteArray &rData);

    // Whether this refusal of strPath is news, to be told: a file read at each use would
    // otherwise fill the log with the same line. True again when the reason changes or after
    // an empty reason (the file was taken) in between.
    static bool firstRefusal(const QString &strPath, const QString &strWhy);

    // Why oData is no text file (a settings, properties or projection file): a control byte
    // other than tab, line feed or carriage return, which no writer of such a file puts there
    // and random or binary data holds at once. Empty when it is text.
    static QString textRefusal(const QByteArray &oData);

    // Why a settings object may not take strPath (empty when it may): see refusal and read.
    // A file that is no text (see textRefusal) is refused too, so that its garble is neither
    // read as values nor saved back with them. When taken, its bytes are in rData and rbExists
    // tells whether there was a file (a settings object may create one). Each refusal is
    // warned of once, until the file is taken again. CSettingsFile opens settings files so.
    static QString takeSettings(const QString &strPath, QByteArray &rData, bool &rbExists);
};
