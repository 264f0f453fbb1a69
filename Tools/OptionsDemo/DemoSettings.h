#pragma once

#include "QtAppFramework/AppPropertiesNode.h"
#include "QtAppFramework/SettingsGroup.h"

#include <QVariant>

#include <vector>

// A settings group of the demo with one setting of every row type; applying a setting prints
// it, standing for the running program that would take it.
class CDemoSettings : public CSettingsGroup
{
    Q_OBJECT
public:
    enum EId {
        Heading = 0,
        ShowGrid,
        LineWidth,
        Opacity,
        ExportAddress,
        SurveyDate,
        WatchStart,
        LastCalibration,
        SnapshotKey,
        DecimalSeparator,
        NumberFormat,
        WindowPosition,
        OriginOffset,
        IconSize,
        MarkerSize,
        PlotArea,
        SurveyBounds,
        DepthScale,
        VisibleLayers,
        PanelPolicy,
        LabelFont,
        PickCursor,
        TrackColour,
        Count
    };
    explicit CDemoSettings(QObject *poParent = nullptr);

    void settingName(int nId, const char *&pszName) override;
    void readValue(int nId, QVariant &rValue) override;
    void writeValue(int nId, QVariant &rValue) override;

private:
    std::vector<QVariant> m_avValues;
};

// Which rows a demo page shows.
enum class EDemoRows { All, Geometry, Choices };

class CDemoPage : public CAppPropertiesNode
{
    Q_OBJECT
public:
    CDemoPage(const QString &strTitle, EDemoRows eRows, QObject *poParent = nullptr);
};
