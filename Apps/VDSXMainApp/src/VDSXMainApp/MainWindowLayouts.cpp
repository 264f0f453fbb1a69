// Layout files and the ping-display set-up of the current sounder.
//
// A layout file is 'N', one byte G, G bytes of window geometry, a big-endian 32-bit length S
// and S bytes of dock state; the older form has no marker and takes the rest of the file as
// state. A length that runs past the end of the file makes the file unreadable: nothing is
// restored from a layout that was cut short.

#include "QtPingDisplay/PingDisplayDock.h"
#include "VDSXMainApp/MainWindow.h"
#include "QtPingDisplay/QtWaterColumnAltDisplay.h"
#include "QtPingDisplay/QtWaterColumnDisplay.h"
#include "VDSXMainApp/StationGlobals.h"
#include "VDSXMainApp/WebView.h"

#include "Platform/RegularFile.h"
#include "Platform/SettingsFile.h"
#include "Platform/SafeSave.h"
#include "QtAppFramework/GeneralStore.h"
#include "QtAppFramework/LoggingManager.h"
#include "QtAppFramework/SettingsManager.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtSnrImgDispIntrfac.h"
#include "QtPingDisplay/QtSnrImgDisplayManager.h"
#include "QtPingDisplay/QtStaveDisplay.h"
#include "RealTimeDisplay/RtdPipeTracker.h"
#include "VDSXRuntime/RuntimeLink.h"
#include "VTUtils/GetToken.h"
#include "VTUtils/SurveyData.h"

#include <QAction>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMargins>
#include <QMessageBox>
#include <QRect>
#include <QSettings>
#include <QUdpSocket>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstring>

namespace {

log4cplus::Logger layoutLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
}

const QString kLayoutExt = QStringLiteral(".dsx5");
constexpr char kLayoutMarker = 'N';

// One rule for the layout extension everywhere: the name ends with it.
QString withLayoutExt(const QString &strName)
{
    return strName.endsWith(kLayoutExt) ? strName : strName + kLayoutExt;
}

QString baseNameOf(const QString &strPath) { return QFileInfo(strPath).completeBaseName(); }

// Copies at most 127 characters and always terminates.
void copyText(char (&szTarget)[128], const QString &strText)
{
    const QByteArray baText = strText.toLocal8Bit().left(int(sizeof(szTarget)) - 1);
    std::memset(szTarget, 0, sizeof(szTarget));
    std::memcpy(szTarget, baText.constData(), size_t(baText.size()));
}

struct SLayoutParts {
    QByteArray baGeometry;
    QByteArray baState;
    bool bMarked = false;
};

// Where a geometry that QWidget::saveGeometry wrote put the window's inside (its geometry, not
// its frame's); false for one it cannot read, and for a maximised or full-screen window, which
// its state places.
bool savedNormalPlace(const QByteArray &baGeometry, QRect &oPlace)
{
    constexpr quint32 kGeometryMagic = 0x1D9D0CB;
    QDataStream oStream(baGeometry);
    oStream.setVersion(QDataStream::Qt_4_0);
    quint32 nMagic = 0;
    quint16 nMajor = 0;
    quint16 nMinor = 0;
    QRect oFrame;
    QRect oNormal;
    qint32 nScreen = 0;
    quint8 nMaximised = 0;
    quint8 nFullScreen = 0;
    oStream >> nMagic >> nMajor >> nMinor >> oFrame >> oNormal >> nScreen >> nMaximised
        >> nFullScreen;
    qint32 nScreenWidth = 0;
    if (nMajor > 1)
        oStream >> nScreenWidth;
    // The first forms have the normal geometry alone, which is the inside too.
    QRect oInside = oNormal;
    if (nMajor > 2)
        oStream >> oInside;
    if (nMagic != kGeometryMagic || nMajor < 1 || nMajor > 3 || oStream.status() != QDataStream::Ok
        || nMaximised != 0 || nFullScreen != 0 || !oInside.isValid())
        return false;
    oPlace = oInside;
    return true;
}

// Reads either form; false when the file is empty, cut short or claims more than it holds.
bool readLayout(const QByteArray &baAll, SLayoutParts &oParts)
{
    if (baAll.isEmpty())
        return false;
    oParts.bMarked = baAll.at(0) == kLayoutMarker;
    int nPos = oParts.bMarked ? 1 : 0;
    if (nPos >= baAll.size())
        return false;
    const int nGeometry = quint8(baAll.at(nPos++));
    if (baAll.size() - nPos < nGeometry)
        return false;
    oParts.baGeometry = baAll.mid(nPos, nGeometry);
    nPos += nGeometry;
    if (!oParts.bMarked) {
        oParts.baState = baAll.mid(nPos);
        return true;
    }
    if (baAll.size() - nPos < 4)
        return false;
    QDataStream oStream(baAll.mid(nPos, 4));
    qint32 nState = 0;
    oStream >> nState;
    nPos += 4;
    if (nState < 0 || nState > baAll.size() - nPos)
        return false;
    oParts.baState = baAll.mid(nPos, nState);
    return true;
}

void sounderOfLink(CRuntimeLink *poLink, int &nModel, int &nSerial, uint8_t &nFlag)
{
    if (!poLink)
        return;
    uint nLinkModel = 0;
    uint nLinkSerial = 0;
    poLink->getSounderModelSerial(nLinkModel, nLinkSerial);
    nModel = int(nLinkModel);
    nSerial = int(nLinkSerial);
    nFlag = poLink->sounderFlag();
}

} // namespace

int CMainWindow::socketMode(int nPuTcp, int nWcolTcp, int nWcolDist, const QString &strAddress1)
{
    int nMode = 0;
    if (nPuTcp == 0 && nWcolTcp == 0)
        nMode = 1;
    else if (nPuTcp == 1 || nWcolTcp == 1)
        nMode = nWcolDist == 0 ? 2 : 0;
    const QStringList lstParts = strAddress1.split(QLatin1Char(':'));
    if (lstParts.size() > 2) {
        const int nDistributed = nWcolDist != 0 ? 100 : 10;
        if (lstParts.at(2) == QLatin1String("-1")) {
            nMode = nDistributed;
        } else if (lstParts.at(2) == QLatin1String("0")) {
            const int nSum = nPuTcp + nWcolTcp;
            if (nSum == 0)
                nMode = 0;
            else if (nSum == 1)
                nMode = nDistributed;
        }
    }
    return nMode;
}

void CMainWindow::sendSettingsSentence(const char *pszCommand, const QString &strBaseName)
{
    QUdpSocket oSocket;
    oSocket.writeDatagram((QLatin1String(pszCommand) + strBaseName).toLocal8Bit(),
                          QHostAddress::LocalHost, m_oServices.nSaveSettingsPort);
}

QString CMainWindow::layoutLoad(const QString &strPath)
{
    LOG4CPLUS_INFO(layoutLogger(), "CMainWindow::layoutLoad starting");
    QString strError;
    QString strFile = strPath;
    if (!strFile.endsWith(kLayoutExt) && !strFile.endsWith(QLatin1String(".sqa")))
        strFile += kLayoutExt;
    if (!QFileInfo::exists(strFile))
        strFile = QStringLiteral("rarevazid.default.layout.dsx5");
    // Only a plain file of a layout's size: a FIFO would hang the window, a device fill it.
    QByteArray baAll;
    QString strWhy;
    if (!CRegularFile::read(strFile, CRegularFile::kMaxLayoutBytes, baAll, &strWhy)) {
        strError = tr("Failed to open %1\n%2").arg(strFile, strWhy);
        QMessageBox oBox(QMessageBox::Warning, tr("Error"), strError, QMessageBox::Ok, this);
        m_oServices.runDialog(oBox);
    } else {
        SLayoutParts oParts;
        // Geometry and state are restored only from a whole file: half a layout would leave
        // docks where neither layout put them.
        const bool bWhole = readLayout(baAll, oParts);
        // A whole file is announced even when this window refuses its geometry or state: the
        // processing unit's settings of that layout are still the ones the operator chose.
        if (bWhole && oParts.bMarked) {
            sendSettingsSentence("$LOAD_SETTINGS,", baseNameOf(strPath));
            if (m_poNumView)
                m_poNumView->reload();
        }
        const bool bGeometry = bWhole && restoreGeometry(oParts.baGeometry);
        QRect oSaved;
        if (bGeometry && savedNormalPlace(oParts.baGeometry, oSaved))
            placeAsSaved(oSaved);
        if (!bGeometry || !restoreState(oParts.baState, 0)) {
            strError = tr("Error reading %1").arg(strFile);
            QMessageBox oBox(QMessageBox::Warning, tr("Error"), strError, QMessageBox::Ok, this);
            m_oServices.runDialog(oBox);
        }
        setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
        setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    }
    LOG4CPLUS_INFO(layoutLogger(), "CMainWindow::layoutLoad done");
    return strError;
}

// QWidget::restoreGeometry keeps the window's top a title bar's height below the screen's, also
// where no window manager draws one: a window saved at the top came back 20 pixels lower at
// every load and start, its foot off the screen. Here it goes where it was saved, and a place
// saved on a larger screen is brought within this one.
void CMainWindow::placeAsSaved(const QRect &oSaved)
{
    QRect oPlace = oSaved;
    const QRect oRoom = m_oServices.screenArea ? m_oServices.screenArea(oSaved) : QRect();
    const QRect oFrame = frameGeometry();
    const QRect oInside = geometry();
    const QRect oRoomInside = oRoom.marginsRemoved(
        QMargins(oInside.left() - oFrame.left(), oInside.top() - oFrame.top(),
                 oFrame.right() - oInside.right(), oFrame.bottom() - oInside.bottom()));
    if (oRoom.isValid() && oRoomInside.isValid()) {
        // A window as large as the screen keeps its size: its frame, where there is one, then
        // goes past the edges as far as it is wide.
        oPlace.setSize(oPlace.size().boundedTo(oRoom.size()));
        oPlace.moveLeft(std::max(
            oRoomInside.left(), std::min(oPlace.left(), oRoomInside.right() + 1 - oPlace.width())));
        oPlace.moveTop(std::max(
            oRoomInside.top(), std::min(oPlace.top(), oRoomInside.bottom() + 1 - oPlace.height())));
    }
    if (geometry() != oPlace)
        setGeometry(oPlace);
}

QString CMainWindow::layoutSave(const QString &strPath)
{
    if (strPath.isEmpty())
        return tr("No layout file");
    const QString strFile = withLayoutExt(strPath);
    const QByteArray baGeometry = saveGeometry();
    const QByteArray baState = saveState(0);
    QByteArray baLength;
    QDataStream(&baLength, QIODevice::WriteOnly) << qint32(baState.size());
    QByteArray baAll;
    baAll.append(kLayoutMarker);
    baAll.append(char(quint8(std::min(baGeometry.size(), 255))));
    baAll.append(baGeometry.left(255));
    baAll.append(baLength);
    baAll.append(baState);
    // Whole or not at all, and never through a link out of the folder or onto a device.
    QString strWhy;
    if (!CSafeSave::writeFile(strFile, baAll, &strWhy))
        return tr("Error writing to %1\n%2").arg(strFile, strWhy);
    return QString();
}

void CMainWindow::onActionLayoutLoad()
{
    LOG4CPLUS_INFO(layoutLogger(), "CMainWindow::onActionLayoutLoad starting");
    const QString strFile = m_oServices.askFileName(this, tr("Load Preferences"), m_strConfigDir,
                                                    QStringLiteral("*.dsx5"), false);
    if (!strFile.isEmpty()) {
        const QString strError = layoutLoad(strFile);
        if (strError.isNull()) {
            // The save on close then writes the layout just loaded, where the next start
            // looks for the file gui.ini names, and not the one the window started with.
            const QString strFileName = QFileInfo(strFile).fileName();
            m_strLayoutFile = configLayoutPath(strFileName);
            CGfxDockWidget::setDisplaySettingsLayout(baseNameOf(strFile));
            writeGuiIniRuntime(
                {{QStringLiteral("LayoutFile"), strFileName},
                 {QStringLiteral("PingDispFile"), CGfxDockWidget::getDisplaySettingsFileName()}});
        } else {
            logMsg(strError, 4);
        }
    }
    if (CSettingsManager *poManager = CSettingsManager::instance()) {
        poManager->load(m_poSettingsStore);
        poManager->applyAll(true);
    }
    for (const char *pszDock : {"beamDockWidget", "crossTrackDockWidget", "sonarDockWidget",
                                "svpDockWidget", "waterfallDockWidget", "waterClmnDockWidget",
                                "timeSeriesDockWidget", "scopeDockWidget", "staveDockWidget"})
        if (auto *poDock = qobject_cast<CPingDisplayDock *>(displayDock(pszDock)))
            poDock->reloadSettings();
    LOG4CPLUS_INFO(layoutLogger(), "CMainWindow::onActionLayoutLoad done");
}

void CMainWindow::onActionLayoutSave()
{
    const QString strName = m_oServices.askFileName(this, tr("Save Preferences"), m_strConfigDir,
                                                    QStringLiteral("*.dsx5"), true);
    if (!strName.isEmpty()) {
        const QString strError = layoutSave(strName);
        if (!strError.isNull()) {
            // The unit keeps its settings under a name only beside a layout of that name:
            // under a name no layout was saved as, nothing would ever load them.
            logMsg(strError, 4);
        } else {
            sendSettingsSentence("$SAVE_SETTINGS,", baseNameOf(strName));
            // gui.ini names the layout only once it is written: a failed save must not make
            // the next start look for a file that is not there.
            const QString strFile = withLayoutExt(strName);
            // The save on close then writes the very file the next start reads.
            const QString strFileName = QFileInfo(strFile).fileName();
            m_strLayoutFile = configLayoutPath(strFileName);
            CGfxDockWidget::setDisplaySettingsLayout(baseNameOf(strFile));
            if (saveDisplaySettings())
                writeGuiIniRuntime(
                    {{QStringLiteral("PingDispFile"), CGfxDockWidget::getDisplaySettingsFileName()},
                     {QStringLiteral("LayoutFile"), strFileName}});
        }
    }
    // A store that could not be written is told as not saved by the save itself.
    if (CSettingsManager *poManager = CSettingsManager::instance())
        poManager->save(m_poSettingsStore);
}

CGfxDockWidget *CMainWindow::displayDock(const char *pszName) const
{
    return findChild<CGfxDockWidget *>(QLatin1String(pszName), Qt::FindDirectChildrenOnly);
}

bool CMainWindow::writeGuiIniRuntime(const QList<QPair<QString, QVariant>> &lstValues)
{
    CSettingsFile oIni(m_strGuiIniPath);
    oIni.beginGroup(QStringLiteral("RUNTIME"));
    for (const auto &oValue : lstValues)
        oIni.setValue(oValue.first, oValue.second);
    oIni.endGroup();
    if (CSafeSave::syncSettings(oIni))
        return true;
    LOG4CPLUS_ERROR(layoutLogger(), "Could not write " << m_strGuiIniPath.toStdString()
                                                       << "; it keeps its earlier values");
    return false;
}

QString CMainWindow::configLayoutPath(const QString &strFileName) const
{
    return m_strConfigDir + QLatin1Char('/') + strFileName;
}

bool CMainWindow::saveDisplaySettings()
{
    const std::pair<const char *, const char *> aDocks[] = {
        {"beamDockWidget", "BeamIntensity"},    {"crossTrackDockWidget", "CrossTrack"},
        {"waterfallDockWidget", "Waterfall"},   {"timeSeriesDockWidget", "TimeSeries"},
        {"waterClmnDockWidget", "WaterColumn"}, {"svpDockWidget", "SoundSpeedProfile"},
        {"scopeDockWidget", "Scope"},           {"sonarDockWidget", "Sonar"},
        {"staveDockWidget", "Stave"},
    };
    bool bSaved = true;
    for (const auto &oDock : aDocks) {
        CGfxDockWidget *poDock = displayDock(oDock.first);
        if (poDock && !poDock->saveSettings(QLatin1String(oDock.second), true)) {
            LOG4CPLUS_ERROR(layoutLogger(),
                            "Could not save the "
                                << oDock.second << " display settings to "
                                << CGfxDockWidget::getDisplaySettingsPath().toStdString()
                                << "; it keeps its earlier values");
            bSaved = false;
        }
    }
    return bSaved;
}

void CMainWindow::pingDisplaySetup(bool bReset, bool)
{
    CQtPingDisplayManager *poManager = CQtPingDisplayManager::instance();
    int nPort = m_nPingDispPort;
    if (m_nMode == 1) {
        poManager->clearDisplays();
        if (m_bRemotePortRead)
            return;
        m_bRemotePortRead = true;
        CSettingsFile oIni(m_strGuiIniPath);
        const int nRemotePort
            = oIni.value(QStringLiteral("REMOTESETTINGS/PingDispPort"), 0).toInt();
        if (nRemotePort != 0)
            nPort = nRemotePort;
    }
    SPingDispSetup oSetup;
    oSetup.nRecvPort = nPort;
    oSetup.nWcSockMode = socketMode(
        g_oGetToken.getTokValueInt("DALCOM_PU_TCP"), g_oGetToken.getTokValueInt("DALCOM_WCOL_TCP"),
        g_oGetToken.getTokValueInt("DALCOM_WCOL_DIST"), m_strSetupText1);
    LOG4CPLUS_INFO(layoutLogger(), "Socket mode is " << oSetup.nWcSockMode);
    copyText(oSetup.szWcAddress1, m_strSetupText1);
    copyText(oSetup.szWcAddress2, m_strSetupText2);
    if (m_nMode == 1) {
        oSetup.nNewFormat = 1;
        oSetup.nModel = 7100;
        oSetup.nSerial = 666;
        oSetup.nNumHeads = 1;
        copyText(oSetup.szStationHost, QStringLiteral("127.0.0.1"));
    } else {
        sounderOfLink(m_poRuntime, oSetup.nModel, oSetup.nSerial, oSetup.nNewFormat);
        copyText(oSetup.szStationHost, m_strSounderHost);
        CSurveyData oSurvey;
        oSurvey.load(
            QStringLiteral("MX%1_%2").arg(oSetup.nModel).arg(oSetup.nSerial).toStdString());
        oSetup.nNumHeads = std::clamp(oSurvey.getNumHeads(), 1, 2);
    }
    g_nActiveSounderModel = oSetup.nModel;
    g_nActiveSounderSerial = oSetup.nSerial;
    poManager->setupDisplays(&oSetup, bReset);
}

int CMainWindow::sideScanDisplaySetup(bool bReset, bool)
{
    if (m_nMode == 1)
        return m_nSonarImgPort;
    SSnrImgDispSetup oSetup;
    sounderOfLink(m_poRuntime, oSetup.nModel, oSetup.nSerial, oSetup.nNewFormat);
    oSetup.nKind = 2;
    oSetup.nRecvPort = m_nSonarImgPort;
    oSetup.nSetup = m_nSetupThird;
    CQtSnrImgDisplayManager::instance()->setupDisplay(&oSetup, bReset);
    return m_nSonarImgPort;
}

void CMainWindow::startRealTimeDispays(QString currsounder)
{
    pingDisplaySetup(m_bRuntimeUp);
    sideScanDisplaySetup(m_bRuntimeUp);
    // The seabed dock's automatic amplitude step reads the ping chain's depth buffer.
    if (CQtSnrImgDispIntrfac *poSonar = CQtSnrImgDisplayManager::instance()->getInterface())
        poSonar->setDepthBuffer(CQtPingDisplayManager::instance()->getInterface()->depthBuffer());
    m_bRuntimeUp = false;
    if (m_poRuntime) {
        auto visible = [](const QWidget *poDock) { return poDock && poDock->isVisible(); };
        const auto request = [this](int nType) {
            QMetaObject::invokeMethod(m_poRuntime, "sendRequestToMxexec", Qt::QueuedConnection,
                                      Q_ARG(int, nType), Q_ARG(QString, QStringLiteral("1")));
        };
        if (visible(m_poWcolDock))
            request(465);
        if (visible(m_poWcolAltDock))
            request(465);
        if (visible(m_poStaveDock))
            request(466);
    }
    if (!m_lstShownSounders.contains(currsounder) && m_poStartAction)
        m_poStartAction->setVisible(false);
    if (m_poNumView)
        m_poNumView->load(numDisplayUrl(m_strSounderHost));
}

void CMainWindow::pingDisplayConfigure()
{
    CQtPingDisplayManager::instance()->getInterface()->updateSonarConfig();
}

void CMainWindow::pingDispCmdRuntime()
{
    CQtPingDisplayManager::instance()->getInterface()->handleRuntimeChanged();
}

// The stored palette mode, not the text: the docks know modes, not names.
void CMainWindow::onPaletteChanged(QString)
{
    for (const char *pszDock : {"beamDockWidget", "crossTrackDockWidget", "timeSeriesDockWidget",
                                "svpDockWidget", "waterClmnDockWidget", "waterfallDockWidget"})
        if (CGfxDockWidget *poDock = displayDock(pszDock))
            poDock->applyPalette(m_nPaletteMode);
}

void CMainWindow::logMsg(const QString &strText, unsigned int nType)
{
    if (CLoggingManager *poManager = CLoggingManager::instance())
        poManager->log(strText, nType, 1);
    LOG4CPLUS_INFO(layoutLogger(), strText.toStdString());
}

void CMainWindow::measureSlot(QPoint &oFrom, QPoint &oTo)
{
    if (m_poRuntime)
        m_poRuntime->measureDistance(oFrom, oTo);
}
