#pragma once

#include "QtAppFramework/SettingsGroup.h"

#include <QPointer>
#include <QVariant>

#include <functional>

class COrvidDataManager;
class COrvidViewer;

// The settings of the survey display: how grids, their track lines and the survey overlays
// are shown. A written value is kept and pushed onto every grid loaded in the viewer.
class CSettingsSurvey : public CSettingsGroup
{
    Q_OBJECT
public:
    enum ESetting {
        GridGroup = 0,
        GridVisibility = 1,
        GridOperation = 8,
        DepthFactor = 9,
        GridVariable = 10,
        LodOverride = 16,
        PointsColorMapColor = 20,
        PointsColorMap = 21,
        TrackLineColor = 27,
        TrackLineWidth = 28,
        TrackLineTrackVisibility = 29,
        TrackLineCoverageVisibility = 30,
        PositionSystemSensorId0 = 43,
        PositionSystemLineColor0 = 44,
        HightlightColor = 75,
        SettingCount = 78
    };

    // Takes the viewer's data manager unless one is given (tests); none in lite mode.
    CSettingsSurvey(int nId, const QString &strName, QObject *poParent = nullptr,
                    std::function<COrvidDataManager *()> fnDataManager = {});
    ~CSettingsSurvey() override;

    void settingName(int nId, const char *&pszName) override;
    void afterApply() override {}
    void readValue(int nId, QVariant &rValue) override;
    void writeValue(int nId, QVariant &rValue) override;

Q_SIGNALS:
    void gridChanged();
    void updateProcessingPoints();

private:
    void initDefaults();
    void refreshFromManager(int nId);
    void pushToGrids(int nId, const QVariant &vValue);
    COrvidDataManager *dataManager() const;

    std::function<COrvidDataManager *()> m_fnDataManager;
    QVariant m_avValues[SettingCount];
};
