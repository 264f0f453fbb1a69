#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

class CSettingsFile;

// The grid dimensions kept in a grid folder's "GridIndex.properties".
struct SGridIndexInfo {
    int DY = 0;
    int DX = 0;
    int NoY = 0;
    int NoX = 0;
};

// Per-sounder survey set-up (current survey, projection, grid size, previous surveys with
// the line reached) and the data folders common to all sounders, kept in "SurveyInfo.ini"
// of the configuration folder. Used for one load or change and then let go.
class CSurveyData
{
public:
    CSurveyData();
    virtual ~CSurveyData();
    CSurveyData(const CSurveyData &) = delete;
    CSurveyData &operator=(const CSurveyData &) = delete;

    bool load(const std::string &strSounderName);
    // Writes the survey set-up to "SurveyInfo.ini"; false (and the file as it was) when it
    // could not be saved whole.
    bool save();

    std::string getRawDataRoot();
    std::string getGridDataRoot();
    int getNumHeads();
    // Each writes its path and saves the file; false when the save failed.
    bool setRawDataRoot(const std::string &strPath);
    bool setGridDataRoot(const std::string &strPath);
    bool setCommonDataPath(const std::string &strPath);
    // Copies the current projection's set-up file into the current survey's grid folder
    // (never over an existing copy) and returns the copy's path.
    std::string copyProjectionSetup();

    const QString &currentSurvey() const { return m_strCurrentSurvey; }
    const QString &projection() const { return m_strProjection; }
    const QString &comment() const { return m_strComment; }
    const QStringList &previousSurveys() const { return m_oPreviousSurveys; }
    int currentLine() const { return m_nCurrentLine; }
    int gridSize() const { return m_nGridSize; }
    int gridCells() const { return m_nGridCells; }

    void setCurrentSurvey(const QString &strSurvey) { m_strCurrentSurvey = strSurvey; }
    void setProjection(const QString &strProjection) { m_strProjection = strProjection; }
    void setComment(const QString &strComment) { m_strComment = strComment; }
    void setPreviousSurveys(const QStringList &oSurveys) { m_oPreviousSurveys = oSurveys; }
    void setCurrentLine(int nLine) { m_nCurrentLine = nLine; }
    void setGridSize(int nSize) { m_nGridSize = nSize; }

private:
    QString gridDataRoot();
    QString sounderGroup() const { return QString::fromStdString(m_strSounderName); }
    void readSounderGroup();
    int modelCellSize();

    std::unique_ptr<CSettingsFile> m_poSettings;
    std::string m_strSounderName;
    QString m_strRawDataRoot;
    QString m_strCurrentSurvey;
    QString m_strProjection;
    QString m_strComment;
    QStringList m_oPreviousSurveys;
    int m_nCurrentLine = 0;
    int m_nGridSize = 0;
    int m_nGridCells = 0;
};

// Reads DY, DX, NoY and NoX of "<folder>/GridIndex.properties" into oOut; keys that are
// absent leave their field as it was. False when the file cannot be opened.
bool readGridIndexProperties(SGridIndexInfo &oOut, std::string strFolder);

// Collapses every run of '/' and every run of '\' to one (a mixed run stays as it is).
std::string removeDuplicateSeparators(const std::string &strPath);
