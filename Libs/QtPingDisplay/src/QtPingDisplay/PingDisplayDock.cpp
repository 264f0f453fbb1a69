/*
 * Ties a dock's settings table to its file, its settings page and its display. Values run from the
 * file into the saved-settings map and from there to the display through applySettings; Apply
 * feeds the page's values into the same map, and Cancel only resets the page. The page can be
 * deleted and rebuilt at any time, so it is held by a guarded pointer that is tested before use.
 */
#include "QtPingDisplay/PingDisplayDock.h"

#include "QtPingDisplay/PingDispLoggers.h"
#include "QtPingDisplay/PingOpt2Dlg.h"

#include "Platform/PrintableText.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <utility>

CPingDisplayDock::CPingDisplayDock(const QString &strTitle, QWidget *poParent,
                                   Qt::WindowFlags eFlags, Qt::DockWidgetAreas eAreas,
                                   SFamily oFamily)
    : CGfxDockWidget(strTitle, poParent, eFlags, eAreas),
      m_oSettings(oFamily.nDisplayId, oFamily.strGroup, std::move(oFamily.vecTable), m_mapSettings,
                  m_mapSaved),
      m_strPageTitle(oFamily.strPageTitle), m_strPageObjectName(oFamily.strPageObjectName)
{
    m_nDisplayId = oFamily.nDisplayId;
}

CPingDisplayDock::~CPingDisplayDock()
{
    stopRefreshTimer();
    // The editor records point at properties of the page, so they go before it does.
    m_mapSettings.clear();
    delete m_poPage.data();
}

CPingOpt2Dlg *CPingDisplayDock::settingsPage() const { return m_poPage.data(); }

void CPingDisplayDock::loadSettings()
{
    m_oSettings.loadSettings();
    const QString strRefusal = loadRefusal();
    // A refusal here is only logged; the values just loaded stay in the map.
    if (!strRefusal.isEmpty())
        LOG4CPLUS_WARN(
            pingSettingsLogger(),
            platform::printableText(
                QStringLiteral("%1: [%2] %3").arg(pingDispFilePath(), group(), strRefusal))
                .toStdString());
}

void CPingDisplayDock::reloadSettings()
{
    loadSettings();
    applySettings();
    applySavedSettings();
}

void CPingDisplayDock::createSettingsPage()
{
    // On a rebuild, the old page's records must be gone before the page is deleted.
    m_oSettings.forgetPage();
    delete m_poPage.data();
    m_poPage = new CPingOpt2Dlg(m_poParentWidget, &m_mapSettings, &m_mapSaved);
    m_poSettingsPage = m_poPage.data();
    m_poPage->setObjectName(m_strPageObjectName);
    m_poPage->setWindowTitle(m_strPageTitle);
    m_poPage->setFloating(true);
    m_poPage->hide();
    connect(m_poPage.data(), &CPingOpt2Dlg::applyClicked, this, &CPingDisplayDock::onApply);
    connect(m_poPage.data(), &CPingOpt2Dlg::cancelClicked, this, &CPingDisplayDock::onCancel);
    m_oSettings.fillPage(*m_poPage);
}

bool CPingDisplayDock::saveSettings(const QString &strGroup, bool bWrite)
{
    // The write always goes to this dock's own group, whatever strGroup says.
    if (bWrite)
        return m_oSettings.writeSettings();
    return CGfxDockWidget::saveSettings(strGroup, false);
}

void CPingDisplayDock::applyPalette(int nPaletteMode)
{
    // Mode 1 gives code 3 at brightness 0.5; any other mode gives code 0 at 1.0.
    const SPaletteScheme oScheme = paletteScheme(nPaletteMode);
    applyScheme(oScheme.nCode, oScheme.fBrightness);
}

void CPingDisplayDock::applyScheme(int, float) {}

void CPingDisplayDock::onShowHide()
{
    if (!m_poPage)
        createSettingsPage();
    m_poPage->show();
    if (raisesPage())
        m_poPage->raise();
}

void CPingDisplayDock::onApply()
{
    const QString strRefusal = applyRefusal();
    // An empty text also clears the message of an earlier refused Apply.
    if (m_poPage)
        m_poPage->setRefusal(strRefusal);
    if (!strRefusal.isEmpty())
        return;
    saveSettings(group(), false);
    applySettings();
    requestRepaint();
}

void CPingDisplayDock::onCancel()
{
    if (m_poPage)
        m_poPage->setRefusal(QString());
    revertEditors(group());
}

void CPingDisplayDock::contextMenuEvent(QContextMenuEvent *poEvent)
{
    QMenu oMenu(this);
    addContextMenuEntries(&oMenu);
    if (hasRefreshRateMenu())
        addRefreshRateMenu(&oMenu);
    oMenu.exec(poEvent->globalPos());
}
