#pragma once

// Stand-in for the 3D viewer object until the viewer integration lands: instance() returns
// null, so every caller takes its "no viewer" path.

#include <QObject>
#include <QString>

class COrvidViewer : public QObject
{
    Q_OBJECT
public:
    static COrvidViewer *instance(const QString &strName);
    static void destroyInstance();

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
