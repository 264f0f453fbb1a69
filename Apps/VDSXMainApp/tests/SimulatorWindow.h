#pragma once

// The window on the real runtime link, the link talking to the processing-unit simulator over
// loopback ports of its own, and the helpers that read the tool bar.

#include "LocalPorts.h"
#include "EdgeSettingsFile.h"
#include "MainWindowFixture.h"

#include "PuSimulator/DatagramSounder.h"
#include "PuSimulator/SentenceSimulator.h"
#include "RuntimeFakes.h"

#include "Platform/GuiIni.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "RealTimeDisplay/RtdBuffer.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "VDSXRuntime/MXRuntime.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QToolButton>
#include <QUdpSocket>

#include <memory>

inline QString comboText(CMainWindow *poWindow, const char *pszTip)
{
    QStringList lstItems;
    for (QComboBox *poCombo : poWindow->findChildren<QComboBox *>())
        if (poCombo->toolTip() == QLatin1String(pszTip))
            for (int i = 0; i < poCombo->count(); ++i)
                lstItems << (i == poCombo->currentIndex() ? QStringLiteral("*") : QString())
                                + poCombo->itemText(i);
    return lstItems.join(QLatin1Char(','));
}

inline QString fieldText(CMainWindow *poWindow, const char *pszTip)
{
    for (QLineEdit *poEdit : poWindow->findChildren<QLineEdit *>())
        if (poEdit->toolTip() == QLatin1String(pszTip))
            return poEdit->text();
    return QString();
}

inline QString buttonText(CMainWindow *poWindow, const char *pszTip)
{
    for (QToolButton *poButton : poWindow->findChildren<QToolButton *>())
        if (poButton->toolTip() == QLatin1String(pszTip))
            return poButton->text()
                   + (poButton->isChecked() ? QStringLiteral("/on") : QStringLiteral("/off"));
    return QString();
}

inline QString buttonState(CMainWindow *poWindow, const char *pszTip)
{
    for (QToolButton *poButton : poWindow->findChildren<QToolButton *>())
        if (poButton->toolTip() == QLatin1String(pszTip))
            return buttonText(poWindow, pszTip)
                   + (poButton->isEnabled() ? QStringLiteral("/enabled")
                                            : QStringLiteral("/disabled"));
    return QString();
}

inline QToolButton *button(CMainWindow *poWindow, const char *pszTip)
{
    for (QToolButton *poButton : poWindow->findChildren<QToolButton *>())
        if (poButton->toolTip() == QLatin1String(pszTip))
            return poButton;
    return nullptr;
}

constexpr const char *kSounders = "Echo sounders avaliable for configuration";
constexpr const char *kPing = "Press to toggle Pinging on/off (F10)";
constexpr const char *kLog = "Press to toggle Logging on/off (F2)";
constexpr const char *kWcLog = "Press to toggle WCol Logging on/off";

inline qint64 depthStores(CRtdDepthBuffer &oDepth)
{
    CRtdBufferLock oLock(oDepth);
    return qint64(oDepth.getStoreCount());
}

// The simulator on loopback ports of its own, and a window whose runtime link is a real one
// talking to it; the link's relays are recorded as they reach the window's thread.
class CSimulatorWindow
{
public:
    // The set-up names "<strSurveyRoot>/Alpha/S1" as the vessel's survey folder (the
    // simulator's own root when empty).
    explicit CSimulatorWindow(quint16 nPingPort = 0, const QString &strSurveyRoot = QString())
        : oSimulator(simConfig(nPingPort, strSurveyRoot))
    {
        QFile::remove(platform::getGuiIniPath());
        bStarted = oSimulator.start(&strError);
        oConfig.oBindAddress = QHostAddress(QHostAddress::LocalHost);
        oConfig.nCtrlPort = oConfig.nDepthPort = 0;
        oConfig.nPuPort = oSimulator.puPort();
        oConfig.nControllerPort = oSimulator.controllerPort();
        oConfig.nSounderServicePort = oSimulator.servicePort();
        oConfig.nClosingPort = oSimulator.closingPort();
        oConfig.nSetupPauseMs = 10;
        oConfig.bHelmServer = false;
        oFixture.services().makeRuntimeLink = [this](int nMode) -> CRuntimeLink * {
            poLink = new CMXRuntime(nMode, oConfig, oFakes.services());
            oSimulator.setStation(QHostAddress(QHostAddress::LocalHost), poLink->ctrlPort());
            return poLink.data();
        };
    }

    // Builds the window, records the relays and makes Alpha the link's vessel.
    bool open(const QStringList &lstArgs)
    {
        poWindow = oFixture.build(lstArgs);
        if (poLink.isNull() || poLink->thread() == QThread::currentThread())
            return false;
        poThread = poLink->thread();
        QObject::connect(poLink, &CRuntimeLink::relayToMapView, poWindow,
                         [this](int nId, const QString &str) {
                             lstRelays << QString::number(nId) + QLatin1Char(':') + str;
                         });
        poLink->setCurrentVessel(QStringLiteral("Alpha"));
        return vdsxtest::waitFor([this] { return lstRelays.contains(QStringLiteral("450:;")); });
    }

    // Sends the unit's set-up; true once the tool bar lists both sounders, none started.
    bool sendSetup()
    {
        oSimulator.sendGuiConf();
        return vdsxtest::waitFor([this] {
            return comboText(poWindow, kSounders) == QLatin1String("#MX7100C_40,*#MX7100_41");
        });
    }

    // Presses "Start Selected Echo Sounder"; false when the tool bar has no such button.
    bool clickStart()
    {
        QToolButton *poStart = button(poWindow, "Start Selected Echo Sounder");
        if (!poStart)
            return false;
        poStart->click();
        return true;
    }

    QList<QByteArray> requests() const { return oSimulator.recordedOn(oSimulator.puPort()); }
    std::string relays() const { return lstRelays.join(QLatin1Char('|')).toStdString(); }

    CSentenceSimulator oSimulator;
    QString strError;
    bool bStarted = false;
    SRuntimeConfig oConfig;
    SFakeServices oFakes;
    QPointer<CMXRuntime> poLink;
    QPointer<QThread> poThread;
    // Outlives the window, which may still take relays while it is deleted.
    QStringList lstRelays;
    // A remote start keeps its mode only with the edge connector's settings.
    const vdsxtest::CScopedEdgeSettings oEdgeSettings;
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = nullptr;

private:
    static SSentenceSimConfig simConfig(quint16 nPingPort, const QString &strSurveyRoot)
    {
        SSentenceSimConfig oSim;
        if (!strSurveyRoot.isEmpty())
            oSim.strSurveyRoot = strSurveyRoot;
        oSim.nPuPort = oSim.nControllerPort = oSim.nServicePort = oSim.nClosingPort = 0;
        oSim.nLoggerPort = 0;
        oSim.nPingPort = nPingPort;
        return oSim;
    }
};
