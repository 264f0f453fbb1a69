#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <memory>

// A settings file the station keeps, for reading and for a checked save. The toolkit never
// opens the kept file itself: it reads and writes a copy in a private folder of this object
// (0700, made for it alone), and only the station's own code reads the kept file (through
// the regular-file check, never blocking) and writes it (CSafeSave::syncSettings, with the
// checks of CSafeSave::writeFile). So a FIFO, a device or a link out of the folder put in
// its place is neither read as values nor written through, not even at the moment between a
// check and a write, and a write of the toolkit's own (its destructor, an event-loop turn)
// changes nothing on disk.
class CSettingsFile : public QSettings
{
public:
    explicit CSettingsFile(const QString &strPath, Format eFormat = IniFormat);
    ~CSettingsFile() override;
    CSettingsFile(const CSettingsFile &) = delete;
    CSettingsFile &operator=(const CSettingsFile &) = delete;

    // The file the toolkit keeps for these names (as it names it on this system), worked out
    // without a settings object: one made to ask for it reads the file at once, unchecked.
    static QString fileForNames(Format eFormat, Scope eScope, const QString &strOrganisation,
                                const QString &strApplication);
    // The user's file of the organisation's program strApplication in the native format (the
    // station's store, the controller's settings), opened as any kept file.
    static std::unique_ptr<const CSettingsFile> openNative(const QString &strOrganisation,
                                                           const QString &strApplication);

    // The kept file (fileName() is the private copy's).
    const QString &path() const { return m_strPath; }
    // Why the kept file was refused when opened (the object then holds no values of it and
    // every save is refused); empty when it was taken.
    const QString &refusal() const { return m_strRefusal; }

    // As the toolkit's own, but first taking what another object in this process saved to the
    // same file since (this object's own waiting changes stay on top): objects that live long
    // (the station's store, the survey data) see a save a dialog made.
    QVariant value(const QString &strKey, const QVariant &vDefault = QVariant()) const;
    bool contains(const QString &strKey) const;
    QStringList allKeys() const;
    QStringList childGroups() const;
    QStringList childKeys() const;

    // Removes the private folders that objects of station processes killed before they ended
    // left (a folder of a live object, of this process or another, is held and stays), older
    // than this process. The folders removed.
    static QStringList removeLeftovers();

protected:
    // Nothing is written at the next turn of the event loop: only a checked save writes.
    bool event(QEvent *poEvent) override;

private:
    friend class CSafeSave;
    struct SCopy;
    CSettingsFile(const QString &strPath, std::unique_ptr<SCopy> poCopy, Format eFormat);

    // The kept file's bytes as taken last (read or saved): what the copy holds but for this
    // object's changes. bTakenExists: whether the kept file was there.
    QByteArray &taken();
    bool &takenExists();
    // Puts oData into the private copy and has the object read it again, dropping any change
    // it holds that is not in oData. False when the copy could not be written.
    bool reloadCopy(const QByteArray &oData, bool bExists);
    // Has the object hold the kept file's values as taken last again, without its changes.
    void dropChanges();
    // Whether the copy was written by the toolkit; its bytes in rData.
    bool readCopy(QByteArray &rData) const;
    // What another object saved is taken from now on only when saved after this call: called
    // before the kept file is read.
    void catchUp();
    // Tells the other objects on the file that it now holds what this object took last.
    void published();
    // Takes what another object on the file saved since this object last read or saved it.
    void takeOthersSaves() const;

    QString m_strPath;
    QString m_strRefusal;
    std::unique_ptr<SCopy> m_poCopy;
};
