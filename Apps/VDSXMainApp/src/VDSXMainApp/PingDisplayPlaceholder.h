#pragma once

// Stand-ins for the ping-display input, control and dock classes until their library lands:
// the same names and calls the main window uses, doing nothing of their own beyond what the
// window relies on (the docks exist, can be placed, stop their refresh and save settings).

#include "QtAppFramework/AppDockWidget.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class CQtWebSocketServer : public QObject
{
    Q_OBJECT
public:
    CQtWebSocketServer(int nPort, QObject *poParent = nullptr);
    int port() const { return m_nPort; }

public Q_SLOTS:
    void dataToWebSockets(QByteArray baData);

private:
    int m_nPort;
};

class CQtPingDisplayInterface : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void sendToPingDispWebSockets(QByteArray baJson);
};

class CQtPingDisplayManager
{
public:
    static CQtPingDisplayManager *instance();
    static void deleteInstance();
    CQtPingDisplayInterface *getInterface() { return &m_oInterface; }

private:
    CQtPingDisplayInterface m_oInterface;
};

class CQtSnrImgDisplayManager
{
public:
    static void deleteInstance();
};

// The process-wide values the display docks read.
extern int g_nDockTitleOffset;
extern QString g_strDisplaySettingsFile;

class CGfxDockWidget : public CAppDockWidget
{
    Q_OBJECT
public:
    CGfxDockWidget(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,
                   Qt::DockWidgetAreas eAreas);
    void stopRefreshTimer() { m_bRefreshStopped = true; }
    bool isRefreshStopped() const { return m_bRefreshStopped; }
    // Keeps the dock's display settings in g_strDisplaySettingsFile.
    virtual void saveSettings();

public Q_SLOTS:
    void onPaletteChanged(int nMode) { m_nPaletteMode = nMode; }

private:
    bool m_bRefreshStopped = false;
    int m_nPaletteMode = 0;
};

#define VDSX_DISPLAY_DOCK_PLACEHOLDER(Name)                                                        \
    class Name : public CGfxDockWidget                                                             \
    {                                                                                              \
    public:                                                                                        \
        Name(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,                   \
             Qt::DockWidgetAreas eAreas)                                                           \
            : CGfxDockWidget(strTitle, poParent, eFlags, eAreas)                                   \
        {}                                                                                         \
    };

VDSX_DISPLAY_DOCK_PLACEHOLDER(CQtCrossTrackDisplay)
VDSX_DISPLAY_DOCK_PLACEHOLDER(CQtWaterfallDisplay)
VDSX_DISPLAY_DOCK_PLACEHOLDER(CQtTimeSeriesDisplay)
VDSX_DISPLAY_DOCK_PLACEHOLDER(CQtSVPDisplay)
VDSX_DISPLAY_DOCK_PLACEHOLDER(CQtScopeDisplay)
#undef VDSX_DISPLAY_DOCK_PLACEHOLDER

// The docks the runtime link talks to carry the signals and slots of the real ones; the
// slots keep what they were last given.
class CQtWaterColumnDisplay : public CGfxDockWidget
{
    Q_OBJECT
public:
    using CGfxDockWidget::CGfxDockWidget;
    bool isLogging() const { return m_bLogging; }

public Q_SLOTS:
    void onSetIsLogging(bool bLogging) { m_bLogging = bLogging; }

Q_SIGNALS:
    void depthPicked(double dDepth);
    void beamPicked(int nBeam);
    void wcdClosed(int nClosed);

private:
    bool m_bLogging = false;
};

class CQtWaterColumnAltDisplay : public CGfxDockWidget
{
    Q_OBJECT
public:
    using CGfxDockWidget::CGfxDockWidget;
    int portCoverage() const { return m_nPort; }
    int starbCoverage() const { return m_nStarb; }

public Q_SLOTS:
    void setPortCoverage(int nAngle) { m_nPort = nAngle; }
    void setStarbCoverage(int nAngle) { m_nStarb = nAngle; }

Q_SIGNALS:
    void wcdClosed(int nClosed);
    void signalUserSetCoverage(int nPort, int nStarboard);
    void requestDefaultCoverage();

private:
    int m_nPort = 0;
    int m_nStarb = 0;
};

class CQtStaveDisplay : public CGfxDockWidget
{
    Q_OBJECT
public:
    using CGfxDockWidget::CGfxDockWidget;

Q_SIGNALS:
    void toggleStaveLogging(bool bOn);
};

class CQtSonarDisplay : public CGfxDockWidget
{
    Q_OBJECT
public:
    using CGfxDockWidget::CGfxDockWidget;
    uint sonarConfig() const { return m_nConfig; }

public Q_SLOTS:
    void onConfigureSIP(uint nConfig) { m_nConfig = nConfig; }

private:
    uint m_nConfig = 0;
};

class CQtBeamIntensityDisplay : public CGfxDockWidget
{
public:
    CQtBeamIntensityDisplay(const QString &strTitle, int, QWidget *poParent, Qt::WindowFlags eFlags,
                            Qt::DockWidgetAreas eAreas)
        : CGfxDockWidget(strTitle, poParent, eFlags, eAreas)
    {}
};
