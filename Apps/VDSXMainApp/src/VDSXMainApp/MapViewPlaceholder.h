#pragma once

// Stand-ins for the map views until their library lands: the map viewer as an empty central
// widget with the signals and slots the main window connects, and the map-viewer settings
// group without settings. The survey side is the map-view library's.

#include "MapView/PointCloudExtraction.h"
#include "MapView/HandleTracks.h"
#include "MapView/QaSurveyManager.h"
#include "MapView/SettingsSurvey.h"
#include "OrvidViewer/OrvidViewer.h"
#include "QtAppFramework/SettingsGroup.h"

#include <QObject>
#include <QPointer>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class CMapView2D : public QObject
{
    Q_OBJECT
public:
    CMapView2D();
    void onActionCalibModeToggled(bool) {}
    void toggleFollowShip(bool) {}
public Q_SLOTS:
    void getPointsFromGrid(std::vector<Vantrel::Vorn::Orvid::PositionData> vecPolygon);
    void gePointData();
Q_SIGNALS:
    void sigSetStatusText(QString strText, int nDelay);

private:
    CPointCloudExtraction m_oExtraction;
};

class CRaRevAzidManager
{
public:
    static CRaRevAzidManager *instance();
    CMapView2D *getMapView() const { return nullptr; }
};

class CRaRevAzider : public QWidget
{
    Q_OBJECT
public:
    CRaRevAzider(int, int, void *poOwner, int, QWidget *poParent = nullptr);
    ~CRaRevAzider() override;

public Q_SLOTS:
    void updateStatus(const QString &, int, int, bool, bool) {}
    void receiveReloadSelectionSig_fromMainW() {}

Q_SIGNALS:
    void toggleLine(bool bOn, const QString &strName);
    void gridChanged();
    void changeColormap(int nIndex);
    void safetyCorrEnabled(bool bOn);
    void calibTriggered(bool bOn);
    void startCalib(QStringList lstParams, QPoint &oFrom, QPoint &oTo);
    void measureDistance(QPoint &oFrom, QPoint &oTo);
    void onNewProjection(QString strFile);

private:
    // The viewer embedded here, and what it is given of the map side.
    QPointer<COrvidViewer> m_poViewer;
    std::unique_ptr<IViewerMapSide> m_ptrMapSide;
};

class CColorMappingPane : public QWidget
{
    Q_OBJECT
public:
    explicit CColorMappingPane(QWidget *poParent = nullptr) : QWidget(poParent) {}
public Q_SLOTS:
    void updateModel() {}
};

class CSettingsMapViewer : public CSettingsGroup
{
    Q_OBJECT
public:
    CSettingsMapViewer(int nId, const QString &strName, QObject *poParent = nullptr)
        : CSettingsGroup(nId, strName, poParent)
    {}
    void settingName(int, const char *&pszName) override { pszName = nullptr; }
    void readValue(int, QVariant &) override {}
    void writeValue(int, QVariant &) override {}
};
