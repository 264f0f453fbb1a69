/*
 * Gives a display dock its graphics widget, its refresh-rate actions and its settings bookkeeping.
 * m_mapSettings holds the current entries with their editors, and m_mapSaved holds the saved
 * values under the same keys. saveSettings moves values from the editors into both maps and
 * optionally the file, applySavedSettings fills the editors from m_mapSaved, and revertEditors
 * fills them from the entries. A chosen rate goes from the menu action to the widget and then to
 * the refreshRateChanged hook.
 */
#include "Graphics/GfxDockWidget.h"

#include "Graphics/GfxWidget.h"

#include "Platform/ConfigFolder.h"
#include "Platform/SettingsFile.h"
#include "Platform/SafeSave.h"
#include "PropertyBrowser/Property.h"

#include <QAction>
#include <QColor>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QSettings>

namespace {
// Refresh intervals in milliseconds, in the same order as the labels in the constructor: 1000 is 1
// Hz and 100 is 10 Hz.
const int kRates[4] = {1000, 500, 200, 100};

QString &displaySettingsFileName()
{
    // One name shared by all docks, so changing it redirects the later file access of each of
    // them.
    static QString s_strName = QStringLiteral("pingdisp.ini");
    return s_strName;
}

QColor toColor(const QVariant &vValue)
{
    if (vValue.canConvert<QColor>())
        return vValue.value<QColor>();
    return QColor();
}
} // namespace

CGfxDockWidget::CGfxDockWidget(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,
                               Qt::DockWidgetAreas eAreas)
    : CAppDockWidget(strTitle, poParent, eFlags, eAreas), m_poParentWidget(poParent),
      m_poGfxWidget(new CGfxWidget)
{
    setWidget(m_poGfxWidget);
    const QString astrTexts[4] = {tr("1 Hz"), tr("2 Hz"), tr("5 Hz"), tr("10 Hz")};
    for (int i = 0; i < 4; ++i) {
        // Parented to the dock, so the actions outlive the temporary menus that show them.
        m_apoRateActions[i] = new QAction(astrTexts[i], this);
        connect(m_apoRateActions[i], &QAction::triggered, this,
                &CGfxDockWidget::onActionRefreshRate);
    }
}

CGfxDockWidget::~CGfxDockWidget()
{
    m_mapSettings.clear();
    m_mapSaved.clear();
}

QString CGfxDockWidget::getDisplaySettingsFileName() { return displaySettingsFileName(); }

void CGfxDockWidget::setDisplaySettingsFileName(const QString &strName)
{
    displaySettingsFileName() = strName;
}

void CGfxDockWidget::setDisplaySettingsLayout(const QString &strLayoutBaseName)
{
    // A base name of "main" gives "main_ping.ini".
    displaySettingsFileName() = strLayoutBaseName + QStringLiteral("_ping.ini");
}

QString CGfxDockWidget::getDisplaySettingsPath()
{
    return QDir(platform::getProgramDataDir()).filePath(displaySettingsFileName());
}

void CGfxDockWidget::refreshRateChanged(int) {}

void CGfxDockWidget::applyPalette(int) {}

QAction *CGfxDockWidget::getRateAction(int nIndex) const
{
    return nIndex >= 0 && nIndex < 4 ? m_apoRateActions[nIndex] : nullptr;
}

// Both maps are updated before the file is synced, so they hold the new values even when false is
// returned. With bWrite false nothing is written and the result is true.
bool CGfxDockWidget::saveSettings(const QString &strGroup, bool bWrite)
{
    CSettingsFile oFile(getDisplaySettingsPath());
    oFile.beginGroup(strGroup);
    for (auto it = m_mapSettings.begin(); it != m_mapSettings.end(); ++it) {
        SDisplaySetting &rEntry = it.value();
        // An entry with an editor takes the editor's value; one without keeps its own.
        QVariant vValue = rEntry.poProperty ? rEntry.poProperty->value() : rEntry.vValue;
        if (rEntry.nKind == SDisplaySetting::kColor)
            vValue = QVariant(static_cast<unsigned int>(toColor(vValue).rgb()));
        rEntry.vValue = vValue;
        if (bWrite)
            oFile.setValue(rEntry.strKey, vValue);
        m_mapSaved[it.key()] = vValue;
    }
    oFile.endGroup();
    return !bWrite || CSafeSave::syncSettings(oFile);
}

void CGfxDockWidget::applySavedSettings()
{
    for (auto it = m_mapSettings.begin(); it != m_mapSettings.end(); ++it) {
        const SDisplaySetting &rEntry = it.value();
        QVariant vValue = m_mapSaved.value(it.key());
        // A key with no saved value yields an invalid variant; the check keeps it from being
        // turned into a colour made from 0.
        if (rEntry.nKind == SDisplaySetting::kColor && vValue.isValid())
            vValue = QColor::fromRgb(static_cast<QRgb>(vValue.toUInt()));
        if (rEntry.poProperty)
            rEntry.poProperty->setValue(vValue);
    }
}

// The values put back are those held in the entries in memory, with packed colours unpacked to
// QColor for the editor.
void CGfxDockWidget::revertEditors(const QString &strGroup)
{
    CSettingsFile oFile(getDisplaySettingsPath());
    oFile.beginGroup(strGroup);
    for (auto it = m_mapSettings.begin(); it != m_mapSettings.end(); ++it) {
        const SDisplaySetting &rEntry = it.value();
        if (!rEntry.poProperty)
            continue;
        if (rEntry.nKind == SDisplaySetting::kColor && rEntry.vValue.isValid())
            rEntry.poProperty->setValue(QColor::fromRgb(static_cast<QRgb>(rEntry.vValue.toUInt())));
        else
            rEntry.poProperty->setValue(rEntry.vValue);
    }
    oFile.endGroup();
}

// The connection is made by name at run time because this class does not declare onShowHide
// itself; the subclass does.
void CGfxDockWidget::addContextMenuEntries(QMenu *poMenu)
{
    QAction *poAction = poMenu->addAction(tr("Settings"));
    // Every display dock declares the slot; it makes its page on first use.
    connect(poAction, SIGNAL(triggered()), this, SLOT(onShowHide()));
}

void CGfxDockWidget::setViewport(CGfxVpViewport *poViewport)
{
    m_poGfxWidget->setViewport(poViewport);
}

void CGfxDockWidget::startRefreshTimer(bool bClearTimer)
{
    m_poGfxWidget->startRefreshTimer(bClearTimer);
}

void CGfxDockWidget::stopRefreshTimer() { m_poGfxWidget->stopRefreshTimer(); }

void CGfxDockWidget::requestRepaint() { m_poGfxWidget->update(); }

void CGfxDockWidget::setRefreshEnabled(bool bEnabled)
{
    if (bEnabled)
        m_poGfxWidget->startRefreshTimer(false);
    else
        m_poGfxWidget->stopRefreshTimer();
}

void CGfxDockWidget::setSavedSetting(int nSettingId, const QVariant &vValue)
{
    // The key includes m_nDisplayId, so a subclass must set its id before it stores or reads saved
    // settings.
    m_mapSaved[SDisplaySettingKey{m_nDisplayId, nSettingId}] = vValue;
}

QVariant CGfxDockWidget::getSavedSetting(int nSettingId) const
{
    return m_mapSaved.value(SDisplaySettingKey{m_nDisplayId, nSettingId});
}

void CGfxDockWidget::addRefreshRateMenu(QMenu *poMenu)
{
    QMenu *poRates = poMenu->addMenu(tr("Refresh Rate"));
    for (int i = 0; i < 4; ++i) {
        QAction *poAction = m_apoRateActions[i];
        poAction->setCheckable(true);
        // onActionRefreshRate reads the interval back from this data, so the menu has to be built
        // before an action is triggered.
        poAction->setData(kRates[i]);
        // Compared afresh on each build, so the tick shows the widget's present interval; an
        // interval outside kRates leaves all four unticked.
        poAction->setChecked(kRates[i] == m_poGfxWidget->getRefreshInterval());
        poRates->addAction(poAction);
    }
}

void CGfxDockWidget::onActionRefreshRate()
{
    auto *poAction = qobject_cast<QAction *>(sender());
    // sender() is null when the slot is called directly and not through a signal.
    if (!poAction)
        return;
    const int nInterval = poAction->data().toInt();
    m_poGfxWidget->setRefreshInterval(nInterval);
    refreshRateChanged(nInterval);
}

void CGfxDockWidget::contextMenuEvent(QContextMenuEvent *poEvent)
{
    QMenu oMenu(this);
    addRefreshRateMenu(&oMenu);
    oMenu.addSeparator();
    addAllowedAreasMenu(&oMenu);
    addFeaturesMenu(&oMenu);
    // exec returns only once the menu is closed, so a menu on the stack is enough.
    oMenu.exec(poEvent->globalPos());
}
