#pragma once

// Recording stand-ins for the viewer, the survey manager and the track handler, installed
// into the window's neighbours for one test and removed again by the guard.

#include "MapView/HandleTracks.h"
#include "MapView/MapView2D.h"
#include "MapView/QaSurveyManager.h"
#include "MapView/RaRevAzidManager.h"
#include "MapView/RaRevAzider.h"
#include "MapView/SettingsMapViewer.h"
#include "MapView/SettingsSurvey.h"
#include "OrvidViewer/CalLinesDlg.h"
#include "OrvidViewer/OrvidViewer.h"
#include "WindowNeighbours.h"

#include "Platform/ConfigFolder.h"
#include "VTUtils/GetToken.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <initializer_list>

struct STokenRow {
    const char *pszName;
    int nType; // 2 integer, 3 text
    const char *pszValue;
};

// Gives the process's settings tokens exactly these values (through the token cache file).
inline bool setTokens(std::initializer_list<STokenRow> lstTokens)
{
    QByteArray baJson = "{\"lastsave\": \"-\", \"version\": \"1\", \"tokens\": [";
    bool bFirst = true;
    for (const STokenRow &oRow : lstTokens) {
        baJson += QByteArray(bFirst ? "" : ",") + "{\"Descr\": \"\", \"Name\": \"" + oRow.pszName
                  + "\", \"Type\": " + QByteArray::number(oRow.nType) + ", \"Value\": \""
                  + oRow.pszValue + "\"}";
        bFirst = false;
    }
    baJson += "]}";
    QDir().mkpath(platform::getProgramDataDir());
    QFile oFile(CGetToken::defaultJsonPath());
    if (!oFile.open(QIODevice::WriteOnly) || oFile.write(baJson) != baJson.size())
        return false;
    oFile.close();
    return g_oGetToken.readJson();
}

class CRecordingViewer : public COrvidViewer
{
public:
    QString activeSurveyGrid() const override { return strGrid; }
    void setSafetyColor(const QString &strSurvey, float fDepth, const QColor &oColor,
                        int nMode) override
    {
        lstCalls << QStringLiteral("safety %1 %2 %3 %4")
                        .arg(strSurvey)
                        .arg(double(fDepth))
                        .arg(oColor.name())
                        .arg(nMode);
    }
    void setLoggingState(bool bLogging) override
    {
        lstCalls << QStringLiteral("logging %1").arg(bLogging);
    }
    void openPlanJob(const QString &strPath) override
    {
        lstCalls << QStringLiteral("plan ") + strPath;
    }
    void setCalLinesDlg(CCalLinesDlg *poDialog) override { poLines = poDialog; }
    void setModeLabel(bool bShow, int nKind) override
    {
        lstCalls << QStringLiteral("mode %1 %2").arg(bShow).arg(nKind);
    }
    void addTIFF(const QString &strPath, int nPosition) override
    {
        lstCalls << QStringLiteral("tiff %1 %2").arg(strPath).arg(nPosition);
    }

    QString strGrid;
    QStringList lstCalls;
    CCalLinesDlg *poLines = nullptr;
};

// Deleted by the window's destructor through destroyInstance(); the calls outlive it.
class CRecordingSurveyManager : public CQaSurveyManager
{
public:
    explicit CRecordingSurveyManager(QStringList *plstCalls) : m_plstCalls(plstCalls) {}
    void closeAllSurveys() override { *m_plstCalls << QStringLiteral("closeAll"); }
    QStringList getLoadedSurveys() const override { return lstLoaded; }
    bool initProjection(const QString &strFile, const QString &strName,
                        const QString &strFolder) override
    {
        *m_plstCalls << QStringLiteral("init %1 %2").arg(strName, strFolder);
        // The window's hash rule is under test, not PROJ: any readable file is taken.
        const int nHash = fileHash(strFile);
        if (nHash == -1 || bRefuse)
            return true;
        m_nProjFileHash = nHash;
        return false;
    }

    QStringList lstLoaded;
    bool bRefuse = false;

private:
    QStringList *m_plstCalls;
};

class CRecordingTracks : public CHandleTracks
{
public:
    bool showTracksOf(const QString &strSurvey) override
    {
        lstCalls << QStringLiteral("tracks ") + strSurvey;
        return true;
    }
    bool addTracksOf(const QString &strSurvey) override
    {
        lstCalls << QStringLiteral("add tracks ") + strSurvey;
        return true;
    }
    QStringList lstCalls;
};

using CRelayNeighbours
    = CWindowNeighbours<CRecordingSurveyManager, CRecordingViewer, CRecordingTracks>;
