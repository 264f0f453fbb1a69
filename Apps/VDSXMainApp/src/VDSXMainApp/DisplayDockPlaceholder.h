#pragma once

// Stand-ins for the display docks whose displays are not built yet. Each dock is a real member of
// the ping-display dock family (its group and display id, the settings file, the context menu, the
// palette) that hosts no display; the docks the runtime link talks to carry the signals and slots
// of the real ones, and their slots keep what they were last given.

#include "QtPingDisplay/PingDisplayDock.h"

#include <QString>

// A family dock without a display: nothing to apply, no own settings.
class CPlaceholderDisplayDock : public CPingDisplayDock
{
    Q_OBJECT
public:
    CPlaceholderDisplayDock(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,
                            Qt::DockWidgetAreas eAreas, int nDisplayId, const char *pszGroup);
    void applySettings() override {}
};

#define VDSX_DISPLAY_DOCK_PLACEHOLDER(Name, nDisplayId, pszGroup)                                  \
    class Name : public CPlaceholderDisplayDock                                                    \
    {                                                                                              \
    public:                                                                                        \
        Name(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,                   \
             Qt::DockWidgetAreas eAreas)                                                           \
            : CPlaceholderDisplayDock(strTitle, poParent, eFlags, eAreas, nDisplayId, pszGroup)    \
        {}                                                                                         \
    };

#undef VDSX_DISPLAY_DOCK_PLACEHOLDER

class CQtWaterColumnDisplay : public CPlaceholderDisplayDock
{
    Q_OBJECT
public:
    CQtWaterColumnDisplay(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,
                          Qt::DockWidgetAreas eAreas)
        : CPlaceholderDisplayDock(strTitle, poParent, eFlags, eAreas, 5, "WaterColumn")
    {}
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

// Keeps no settings group of its own.
class CQtWaterColumnAltDisplay : public CPlaceholderDisplayDock
{
    Q_OBJECT
public:
    CQtWaterColumnAltDisplay(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,
                             Qt::DockWidgetAreas eAreas)
        : CPlaceholderDisplayDock(strTitle, poParent, eFlags, eAreas, 5, "")
    {}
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
