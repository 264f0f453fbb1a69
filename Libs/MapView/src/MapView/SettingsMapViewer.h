#pragma once

#include "QtAppFramework/SettingsGroup.h"

#include <QVariant>

// The map view's display settings (group "MapViewer", id 16): each value applied goes at once
// to the 2D map view when there is one; the tail thinning goes into "gui.ini".
class CSettingsMapViewer : public CSettingsGroup
{
    Q_OBJECT
public:
    enum ESetting {
        GraticuleColour = 4,
        GraticuleVisibility = 5,
        GraticuleLabelFormat = 6,
        BackgroundColour2D = 15,
        S57MapVisibility = 17,
        DepthTailVisibility = 18,
        DepthTailPointSize = 19,
        DepthTailCount = 20,
        HiResTail = 21,
        SafetyContourVisibility = 22,
        SafetyContourColor = 23,
        CogVectorVisibility = 24,
        CogVectorLength = 25,
        CogVectorColor = 26,
        ShipColor = 27,
        RealtimeTrack = 28,
        RealtimeTrackColor = 29,
        LoggingLabel = 30,
        LightDirection = 32,
        PlanLineColor = 33,
        PlanActLineEndColor = 39,
        PlanVisibility = 40,
        MapVisibility = 41,
        UserObjPointCol = 42,
        UserObjPolyCol = 44,
        SettingCount = 45
    };

    CSettingsMapViewer(int nId, const QString &strName, QObject *poParent = nullptr);
    ~CSettingsMapViewer() override;

    void settingName(int nId, const char *&pszName) override;
    void afterApply() override {}
    void readValue(int nId, QVariant &rValue) override;
    void writeValue(int nId, QVariant &rValue) override;

private:
    QColor storedColour(int nId) const;

    QVariant m_aValues[SettingCount];
};
