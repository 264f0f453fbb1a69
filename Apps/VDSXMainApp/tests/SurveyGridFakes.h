#pragma once

// Recording stand-ins for the survey side of the window: a survey manager that keeps the
// projection hash of what it loaded and refuses grids without a readable projection, a
// viewer that keeps the GeoTIFF overlays it was given, and a track reader that may throw.
// The guard installs them for one window and takes the viewer and tracks out again.

#include "MapView/HandleTracks.h"
#include "MapView/QaSurveyManager.h"
#include "OrvidViewer/OrvidViewer.h"
#include "WindowNeighbours.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <ostream>
#include <stdexcept>

// Failures show texts as texts.
inline void PrintTo(const QString &str, std::ostream *poStream)
{
    *poStream << '"' << str.toStdString() << '"';
}

namespace surveygrids {

// Deleted by the window's destructor through destroyInstance(); the calls outlive it.
class CGridSurveyManager : public CQaSurveyManager
{
public:
    explicit CGridSurveyManager(QStringList *plstCalls) : m_plstCalls(plstCalls) {}
    bool surveyLoadGrid(const QString &strGrid, bool bRealTime) override
    {
        *m_plstCalls << QStringLiteral("load %1 %2").arg(strGrid).arg(bRealTime);
        const int nHash = fileHash(strGrid + QStringLiteral("/dsx_projv6.txt"));
        if (nHash == -1 || lstRefused.contains(strGrid))
            return false;
        m_nProjFileHash = nHash;
        lstLoaded << strGrid;
        return true;
    }
    bool surveyGridClose(const QString &strSurvey) override
    {
        *m_plstCalls << QStringLiteral("close ") + strSurvey;
        if (lstKept.contains(strSurvey))
            return false;
        lstLoaded.removeAll(strSurvey);
        return true;
    }
    QStringList getLoadedSurveys() const override { return lstLoaded; }
    // Any readable file is a projection here: the window's rules are under test, not PROJ.
    bool initProjection(const QString &strFile, const QString &, const QString &) override
    {
        const int nHash = fileHash(strFile);
        if (nHash == -1)
            return true;
        m_nProjFileHash = nHash;
        return false;
    }
    void closeAllSurveys() override { *m_plstCalls << QStringLiteral("closeAll"); }

    QStringList lstLoaded;
    QStringList lstRefused; // grids whose projection the manager does not take
    QStringList lstKept;    // surveys whose close is refused

private:
    QStringList *m_plstCalls;
};

class CGridViewer : public COrvidViewer
{
public:
    QString activeSurveyGrid() const override { return strGrid; }
    void setSafetyColor(const QString &strSurvey, float fDepth, const QColor &oColor,
                        int nMode) override
    {
        lstCalls << QStringLiteral("safety %1 %2 %3 %4")
                        .arg(strSurvey)
                        .arg(double(fDepth))
                        .arg(oColor.isValid() ? oColor.name() : QStringLiteral("invalid"))
                        .arg(nMode);
    }
    void addTIFF(const QString &strPath, int nInteractive) override
    {
        lstCalls << QStringLiteral("tiff %1 %2").arg(strPath).arg(nInteractive);
        if (!lstTiffs.contains(strPath))
            lstTiffs << strPath;
    }
    void unloadTiff(const QString &strPath) override
    {
        lstCalls << QStringLiteral("unload ") + strPath;
        lstTiffs.removeAll(strPath);
    }
    void getTiffPaths(QStringList &lstPaths) const override { lstPaths << lstTiffs; }
    void openPlanJob(const QString &) override {}

    QString strGrid;
    QStringList lstTiffs;
    QStringList lstCalls;
};

class CGridTracks : public CHandleTracks
{
public:
    bool showTracksOf(const QString &strSurvey) override
    {
        lstCalls << QStringLiteral("tracks ") + strSurvey;
        if (bThrow)
            throw std::runtime_error("track file broken");
        return true;
    }
    QStringList lstCalls;
    bool bThrow = false;
};

using CGridNeighbours = CWindowNeighbours<CGridSurveyManager, CGridViewer, CGridTracks>;

inline bool writeFile(const QString &strPath, const QByteArray &baContent)
{
    QDir().mkpath(QFileInfo(strPath).path());
    QFile oFile(strPath);
    return oFile.open(QIODevice::WriteOnly) && oFile.write(baContent) == baContent.size();
}

inline QByteArray readFile(const QString &strPath)
{
    QFile oFile(strPath);
    return oFile.open(QIODevice::ReadOnly) ? oFile.readAll() : QByteArray();
}

} // namespace surveygrids
