#pragma once

#include "OrvidViewer/OrvidGrid.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// Reads the ship-track files of a survey's "tracks" folder and has the survey's grid draw
// one line per file. Files are written by other programs; this class only reads them.
class CHandleTracks : public QObject
{
    Q_OBJECT
public:
    static CHandleTracks *instance();
    static void destroyInstance();
    // Makes instance() return the given object (not owned); null returns to the station's.
    static void setInstance(CHandleTracks *poTracks);

    CHandleTracks() = default;

    bool showTracks(COrvidGrid *poGrid);
    bool addTracks(COrvidGrid *poGrid, QString &strNames);
    // The track files of the folder not yet drawn, in name order; none when there are none.
    std::optional<QStringList> listNewTrackFiles() const;
    // The ship-track files of the list read into a set; none when one cannot be opened.
    std::optional<STrackLineSet> readTrackFiles(const QStringList &lstFiles);
    // Reads one ship-track file; false when it cannot be opened.
    static bool readTrackFile(const QString &strPath, QRgb nColor, STrackLine &oLine);

    // The station's entry once a survey has opened: shows the tracks of its grid.
    virtual bool showTracksOf(const QString &strSurvey);
    // The station's entry when the survey reports new track files: draws only those.
    virtual bool addTracksOf(const QString &strSurvey);

    QString tracksFolder() const { return m_strTracksFolder; }
    const STrackLineSet &currentSet() const { return m_oCurrentSet; }
    QStringList shownFiles() const { return m_lstShownFiles; }

private:
    QString m_strTracksFolder;
    STrackLineSet m_oCurrentSet;
    QStringList m_lstShownFiles;
};
