// The window on the real runtime link, the link talking to the processing-unit simulator
// over loopback: what the simulator announces shows in the tool bar, and closing ends the
// link's thread in bounded time.

#include "EdgeSettingsFile.h"
#include "MainWindowFixture.h"

#include "PuSimulator/SentenceSimulator.h"
#include "RuntimeFakes.h"

#include "Platform/GuiIni.h"
#include "VDSXRuntime/MXRuntime.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString comboText(CMainWindow *poWindow, const char *pszTip)
{
    QStringList lstItems;
    for (QComboBox *poCombo : poWindow->findChildren<QComboBox *>())
        if (poCombo->toolTip() == QLatin1String(pszTip))
            for (int i = 0; i < poCombo->count(); ++i)
                lstItems << (i == poCombo->currentIndex() ? QStringLiteral("*") : QString())
                                + poCombo->itemText(i);
    return lstItems.join(QLatin1Char(','));
}

QString fieldText(CMainWindow *poWindow, const char *pszTip)
{
    for (QLineEdit *poEdit : poWindow->findChildren<QLineEdit *>())
        if (poEdit->toolTip() == QLatin1String(pszTip))
            return poEdit->text();
    return QString();
}

QString buttonText(CMainWindow *poWindow, const char *pszTip)
{
    for (QToolButton *poButton : poWindow->findChildren<QToolButton *>())
        if (poButton->toolTip() == QLatin1String(pszTip))
            return poButton->text()
                   + (poButton->isChecked() ? QStringLiteral("/on") : QStringLiteral("/off"));
    return QString();
}

} // namespace

TEST(SimulatorWindow, SetupFillsTheToolBarAndClosingEndsTheLink)
{
    QFile::remove(platform::getGuiIniPath());
    SSentenceSimConfig oSim;
    oSim.nPuPort = oSim.nControllerPort = oSim.nServicePort = oSim.nClosingPort = 0;
    CSentenceSimulator oSimulator(oSim);
    QString strError;
    ASSERT_TRUE(oSimulator.start(&strError)) << strError.toStdString();

    SRuntimeConfig oConfig;
    oConfig.oBindAddress = QHostAddress(QHostAddress::LocalHost);
    oConfig.nCtrlPort = oConfig.nDepthPort = 0;
    oConfig.nPuPort = oSimulator.puPort();
    oConfig.nControllerPort = oSimulator.controllerPort();
    oConfig.nSounderServicePort = oSimulator.servicePort();
    oConfig.nClosingPort = oSimulator.closingPort();
    oConfig.nSetupPauseMs = 10;
    oConfig.bHelmServer = false;
    SFakeServices oFakes;
    QPointer<CMXRuntime> poLink;

    const vdsxtest::CScopedEdgeSettings oEdgeSettings;
    CMainWindowFixture oFixture;
    oFixture.services().makeRuntimeLink = [&](int nMode) -> CRuntimeLink * {
        poLink = new CMXRuntime(nMode, oConfig, oFakes.services());
        oSimulator.setStation(QHostAddress(QHostAddress::LocalHost), poLink->ctrlPort());
        return poLink.data();
    };
    CMainWindow *poWindow = oFixture.build({QStringLiteral("-remote")});
    ASSERT_FALSE(poLink.isNull());
    const QPointer<QThread> poThread = poLink->thread();
    ASSERT_NE(poThread, QThread::currentThread());

    QStringList lstRelays;
    QObject::connect(poLink, &CRuntimeLink::relayToMapView, poWindow,
                     [&](int nId, QString str) { lstRelays << QString::number(nId) + ":" + str; });
    poLink->setCurrentVessel(QStringLiteral("Alpha"));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lstRelays.contains(QStringLiteral("450:;")); }));
    oSimulator.sendGuiConf();
    const char *pszSounders = "Echo sounders avaliable for configuration";
    ASSERT_TRUE(vdsxtest::waitFor([&] { return !comboText(poWindow, pszSounders).isEmpty(); }))
        << lstRelays.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] { return fieldText(poWindow, "Current line number") != QLatin1String("0000"); }));
    SCOPED_TRACE(lstRelays.join(QLatin1Char('|')).toStdString());
    // The set-up names both sounders not started and the survey S1 at line 1.
    EXPECT_EQ(comboText(poWindow, pszSounders), QStringLiteral("#MX7100C_40,*#MX7100_41"));
    EXPECT_EQ(comboText(poWindow, "List of surveys logged by current echo sounders"),
              QStringLiteral("*S1"));
    EXPECT_EQ(fieldText(poWindow, "Current line number"), QStringLiteral("0001"));
    EXPECT_EQ(buttonText(poWindow, "Press to toggle Pinging on/off (F10)"),
              QStringLiteral("Not Pinging/off"));

    oFixture.lstAnswers.push_back({QMessageBox::Yes});
    const int nClosingBefore = oSimulator.recordedOn(oSimulator.closingPort()).size();
    poWindow->close();
    oFixture.settle();
    // A remote operator tells the local ports it closes; the link's thread then ends.
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] { return oSimulator.recordedOn(oSimulator.closingPort()).size() > nClosingBefore; }));
    EXPECT_TRUE(
        vdsxtest::waitFor([&] { return !poThread || poThread->isFinished() || poLink.isNull(); }));
}
