#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class CSettingsFile;

// Saving files so that a full or read-only disk never costs the old contents and never
// passes for success. A full disk does not always show when bytes are handed over: the
// toolkit's buffered writes fail only at the final flush, which its commit does not check,
// and the settings class then renames a cut-short file over the old one and reports no
// error. These helpers check what the toolkit leaves unchecked.
class CSafeSave
{
public:
    // Writes oData to strPath through a temporary file renamed over it, checking every
    // write and the flush to the disk; the folder is flushed after the rename, so that a power
    // cut cannot bring the old file back. The new file keeps the old one's mode and, when the
    // station runs as root, its owner. A link in the folder is saved through: its target is
    // replaced. On failure the old file (or none) stays, strError (when given) says why, and
    // false is returned.
    // How failures are told: each file by its name, or, for a stream of new files in one
    // folder (ping pictures), the folder's first failure by its name and the later ones only
    // counted, until a file of the folder saves again.
    enum class EReport { EachFile, FirstInFolder };
    static bool writeFile(const QString &strPath, const QByteArray &oData,
                          QString *pstrError = nullptr, EReport eReport = EReport::EachFile);

    // Copies strFrom to strTo as writeFile writes (a failed write is told and listed as any
    // save's): the source is read through the regular-file check (at most nMaxBytes; one of
    // the program's resources, ":/...", as it is), so that no FIFO or device is read and no
    // link out of its folder followed. A source that cannot be read leaves strTo as it was
    // and is warned of, with both names, once until it is read again; strTo is no file that
    // failed to save then, as nothing of it was lost.
    static bool copyFile(const QString &strFrom, const QString &strTo, qint64 nMaxBytes,
                         QString *pstrError = nullptr);

    // Saves a settings file: the object's changes are merged into the file as it is now on
    // disk (as the toolkit merges them, under the same lock, so that two stations on one
    // folder do not undo each other's keys), the toolkit writes that into the object's private
    // copy, and the copy's bytes, once checked to hold every key and value the object holds,
    // are written as writeFile writes. On failure the file stays as it was and the object
    // holds its values again, so that a refused change is not saved later as if it had been.
    // Call it outside any group. A refused file (see CSettingsFile::refusal) is told once, not
    // at each save, until it is saved again.
    static bool syncSettings(CSettingsFile &oSettings);

    // Every save above refuses a file that is not a regular one in its folder (see
    // CRegularFile) and reports each failure: a warning, then the handler (when set; called
    // in the saving thread) with the file and the reason.
    using FailureHandler = std::function<void(const QString &strPath, const QString &strReason)>;
    static void setFailureHandler(FailureHandler fnHandler);
    // The files whose last save failed, in the order they first failed.
    static QStringList unsavedFiles();

    // Removes what saves cut short by a kill left in strFolder: the names the saves above give
    // their temporary, kept and checked files (with a marker of their own, so that no file of
    // the operator's is taken for one) and the lock a settings save left beside its file (empty, or
    // held by a process of this computer that is gone),
    // older than this process. The names removed.
    static QStringList removeLeftovers(const QString &strFolder);

    // Called (when set) after each step of every save above that leaves the files on disk in
    // another state, with the file and the step's name: "opened", "written", "flushed",
    // "committed"; "synced" (the object's private copy written, the kept file not yet),
    // "dropped" (the object holds the file's values again after a failure). Lets a test
    // process cut a save short at each step in turn.
    using StepHook = std::function<void(const QString &strPath, const char *pszStep)>;
    static void setStepHook(StepHook fnHook);
};
