#pragma once

// Stand-in for the 3D viewer object until the viewer integration lands: instance() returns
// null unless an object was installed (tests install a recording one), so every caller takes
// its "no viewer" path in the station.

#include <QColor>
#include <QObject>
#include <QString>
#include <QWidget>

// The calibration lines the viewer lists while a calibration runs.
class CCalLinesDlg : public QWidget
{
    Q_OBJECT
public:
    explicit CCalLinesDlg(QWidget *poParent = nullptr) : QWidget(poParent) {}
};

class COrvidViewer : public QObject
{
    Q_OBJECT
public:
    static COrvidViewer *instance(const QString &strName);
    static void destroyInstance();
    // Makes instance() return the given object (not owned); null returns to no viewer.
    static void setInstance(COrvidViewer *poViewer);

    // The survey id (its folder path) of the grid the data manager holds active; empty when
    // none is.
    virtual QString activeSurveyGrid() const { return QString(); }
    virtual void setSafetyColor(const QString &strSurvey, float fDepth, const QColor &oColor,
                                int nMode)
    {}
    virtual void setLoggingState(bool bLogging) {}
    virtual void openPlanJob(const QString &strPath) {}
    virtual void addTIFF(const QString &strPath, int nPosition) {}
    virtual void setCalLinesDlg(CCalLinesDlg *poDialog) {}
    virtual void initViewer(bool bReinit) {}
    // The mode overlay: 0 "SLAVE-MODE", 1 "SIMULATOR", 2 "REPLAY", 3 "Passive Sonar" are
    // shown (or removed when bShow is false); 4 and 5 clear the passive state and the label,
    // 6 clears the label; other kinds change nothing.
    virtual void setModeLabel(bool bShow, int nKind) {}

    void askSaveObjects() {}
    void readGeoJsonFile(const QString &) {}
    void saveGeoJsonFile(const QString &) {}
    void addTerrainFromJson(const QString &) {}
    void addObjectsFromDatabase() {}
    void saveObjectsToDatabase() {}
    void loadSavedPos() {}
    void removeAllObjects() {}
    void addFromGeoid(const QString &) {}
    void getViewCenter(double &x, double &y) const { x = y = 0.0; }

public Q_SLOTS:
    void setScale(int) {}
    void planningMenuAction(int) {}

Q_SIGNALS:
    void restartDSXGui();
    void scaleUpdated(int nScale);
    void sigSetStatusText(QString strText, int nDelay);
    void sigPlanToVessel(QString strPlan);
    void stopCalib();
    void sigPlanToMain(QString strText);
    void sigTogPing();
    void sigTogLog();
    void sigNewLine();
};
