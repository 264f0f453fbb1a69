#pragma once

// Stand-ins for the ping-display input, control and dock classes until their library lands:
// the same names and calls the main window uses, doing nothing of their own beyond what the
// window relies on (the docks exist, can be placed, stop their refresh and save settings).

#include "QtAppFramework/AppDockWidget.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <string>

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

// The sounder set-up the main window hands to the ping-display chain.
struct SPingDispSetup {
    int nModel = 0;
    int nSerial = 0;
    int nNumHeads = 0;
    int nRecvPort = 0;
    uint8_t nNewFormat = 0; // 1: the sounder sends tagged datagrams
    int nWcSockMode = 0;    // 0, 1, 2, 10 or 100
    char szStationHost[128] = {};
    char szWcAddress1[128] = {};
    char szWcAddress2[128] = {};
};

// The sounder set-up of the sonar-image display.
struct SSnrImgDispSetup {
    int nModel = 0;
    int nSerial = 0;
    int nKind = 2;
    int nRecvPort = 0;
    int nSetup = 0;
    uint8_t nNewFormat = 0;
};

// Posts a configure request whenever a datagram of the id it is registered for is stored.
class CQtCmndConfigure : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void sendConfigurePingDisp();
};

class CGfxSbHSVColorMap;

// The stand-in keeps what it was last given, so the window's calls can be seen.
class CQtPingDisplayInterface : public QObject
{
    Q_OBJECT
public:
    void registerCommand(CQtCmndConfigure *poCommand, int nSignalId)
    {
        m_poCommand = poCommand;
        m_nCommandId = nSignalId;
    }
    void updateSonarConfig() { ++m_nSonarUpdates; }
    void handleRuntimeChanged() { ++m_nRuntimeChanges; }
    void setCrossTrackColorMap(CGfxSbHSVColorMap *poMap) { m_poColorMap = poMap; }

    CQtCmndConfigure *command() const { return m_poCommand; }
    int commandId() const { return m_nCommandId; }
    int sonarUpdates() const { return m_nSonarUpdates; }
    int runtimeChanges() const { return m_nRuntimeChanges; }
    CGfxSbHSVColorMap *crossTrackColorMap() const { return m_poColorMap; }

Q_SIGNALS:
    void sendToPingDispWebSockets(QByteArray baJson);

private:
    CQtCmndConfigure *m_poCommand = nullptr;
    int m_nCommandId = 0;
    int m_nSonarUpdates = 0;
    int m_nRuntimeChanges = 0;
    CGfxSbHSVColorMap *m_poColorMap = nullptr;
};

class CQtPingDisplayManager
{
public:
    static CQtPingDisplayManager *instance();
    static void deleteInstance();
    CQtPingDisplayInterface *getInterface() { return &m_oInterface; }

    void setupDisplays(void *pData, bool bForce);
    void clearDisplays() { ++m_nClears; }
    void setProjPath(std::string strPath) { m_strProjPath = std::move(strPath); }

    const SPingDispSetup &lastSetup() const { return m_oSetup; }
    int setups() const { return m_nSetups; }
    bool lastForce() const { return m_bForce; }
    int clears() const { return m_nClears; }
    const std::string &projPath() const { return m_strProjPath; }

private:
    CQtPingDisplayInterface m_oInterface;
    SPingDispSetup m_oSetup;
    int m_nSetups = 0;
    bool m_bForce = false;
    int m_nClears = 0;
    std::string m_strProjPath;
};

class CQtSnrImgDisplayManager
{
public:
    static CQtSnrImgDisplayManager *instance();
    static void deleteInstance();
    // The sonar-image port the displays listen on.
    int setupDisplay(void *pData, bool bForce);
    const SSnrImgDispSetup &lastSetup() const { return m_oSetup; }
    int setups() const { return m_nSetups; }

private:
    SSnrImgDispSetup m_oSetup;
    int m_nSetups = 0;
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
    // Keeps the dock's display settings in g_strDisplaySettingsFile, under the dock's object
    // name or the given group.
    virtual void saveSettings();
    void saveSettings(const QString &strGroup, bool bAll);
    // Takes the display settings back from g_strDisplaySettingsFile.
    void reloadSettings() { ++m_nReloads; }
    int reloads() const { return m_nReloads; }
    void setPaletteMode(int nMode) { m_nPaletteMode = nMode; }
    int paletteMode() const { return m_nPaletteMode; }

public Q_SLOTS:
    void onPaletteChanged(int nMode) { m_nPaletteMode = nMode; }

private:
    bool m_bRefreshStopped = false;
    int m_nPaletteMode = 0;
    int m_nReloads = 0;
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
