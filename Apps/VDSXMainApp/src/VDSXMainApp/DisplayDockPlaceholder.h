#pragma once

// Stand-ins for the display docks whose displays are not built yet, and for the sonar-image
// display manager. Each dock is a real member of the ping-display dock family (its group and
// display id, the settings file, the context menu, the palette) that hosts no display; the
// docks the runtime link talks to carry the signals and slots of the real ones, and their
// slots keep what they were last given.

#include "QtPingDisplay/PingDisplayDock.h"

#include <QString>

#include <cstdint>

// The sounder set-up of the sonar-image display.
struct SSnrImgDispSetup {
    int nModel = 0;
    int nSerial = 0;
    int nKind = 2;
    int nRecvPort = 0;
    int nSetup = 0;
    uint8_t nNewFormat = 0;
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

class CQtStaveDisplay : public CPlaceholderDisplayDock
{
    Q_OBJECT
public:
    CQtStaveDisplay(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,
                    Qt::DockWidgetAreas eAreas)
        : CPlaceholderDisplayDock(strTitle, poParent, eFlags, eAreas, 8, "Stave")
    {}

Q_SIGNALS:
    void toggleStaveLogging(bool bOn);
};

class CQtSonarDisplay : public CPlaceholderDisplayDock
{
    Q_OBJECT
public:
    CQtSonarDisplay(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,
                    Qt::DockWidgetAreas eAreas)
        : CPlaceholderDisplayDock(strTitle, poParent, eFlags, eAreas, 9, "Sonar")
    {}
    uint sonarConfig() const { return m_nConfig; }

public Q_SLOTS:
    void onConfigureSIP(uint nConfig) { m_nConfig = nConfig; }

private:
    uint m_nConfig = 0;
};
