/*
 * Ties a chart's colours to a group in the display-settings file and to a settings page. The
 * constructor registers each setting with its default, lets the file override it and passes the
 * result to the chart through the setting's callback. Later the page edits the values: Apply saves
 * them and runs the callbacks again, Cancel puts the editors back. Colours are kept as 0xAARRGGBB
 * and converted only on their way to the chart.
 */
#include "DemoDock.h"

#include "PropertyBrowser/Property.h"
#include "PropertyBrowser/PropertyBrowser.h"
#include "PropertyBrowser/PropertyEditorFactory.h"
#include "PropertyBrowser/PropertyManager.h"

#include <QColor>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

// The order matters: defaults first, then the file, then the chart. Loading earlier would let the
// defaults overwrite the saved colours.
CDemoDock::CDemoDock(const QString &strTitle, const QString &strGroup, int nDisplayId,
                     CGfxVpViewport *poViewport, const QList<SColorSetting> &lstSettings,
                     QWidget *poParent)
    : CGfxDockWidget(strTitle, poParent), m_strGroup(strGroup), m_lstSettings(lstSettings),
      m_poManager(new CPropertyManager(this))
{
    setObjectName(strGroup);
    m_nDisplayId = nDisplayId;
    setViewport(poViewport);
    for (const SColorSetting &rSetting : m_lstSettings) {
        CProperty *poProperty = m_poManager->addProperty(QMetaType::QColor, tr(rSetting.szLabel));
        // The setting's id must be unique within the dock, or a later setting replaces the earlier
        // entry.
        m_mapSettings[{m_nDisplayId, rSetting.nId}] = SDisplaySetting{
            QLatin1String(rSetting.szKey), SDisplaySetting::kColor,
            QVariant(unsigned(0xFF000000u | rSetting.nDefaultRgb)), poProperty, false};
        setSavedSetting(rSetting.nId, QVariant(unsigned(0xFF000000u | rSetting.nDefaultRgb)));
    }
    loadSettings();
    applySettings();
    applySavedSettings();
    startRefreshTimer();
}

// The chart outlives the dock, so the widget can release the chart's GL objects with its
// context.
CDemoDock::~CDemoDock() { stopRefreshTimer(); }

// A key that is absent leaves the default in place; a value that is not a number reads as 0, which
// is black.
void CDemoDock::loadSettings()
{
    // writer-checked: the demonstration's display settings
    QSettings oFile(getDisplaySettingsPath(), QSettings::IniFormat);
    oFile.beginGroup(m_strGroup);
    for (const SColorSetting &rSetting : m_lstSettings) {
        const QString strKey = QLatin1String(rSetting.szKey);
        if (oFile.contains(strKey))
            setSavedSetting(rSetting.nId, oFile.value(strKey).toUInt());
    }
}

void CDemoDock::applySettings()
{
    for (const SColorSetting &rSetting : m_lstSettings) {
        // The shift in the call below pushes alpha out: 0xFF30C0FF becomes 0x30C0FF00. Each
        // setting needs a callback, as calling an empty std::function throws.
        const QRgb nRgb = getSavedSetting(rSetting.nId).toUInt();
        // The charts take 0xRRGGBBAA.
        rSetting.pfApply((std::uint32_t(nRgb) << 8) & 0xFFFFFF00u);
    }
}

void CDemoDock::createSettingsPage()
{
    auto *poPage = new QWidget(m_poParentWidget, Qt::Tool);
    poPage->setWindowTitle(tr("%1 Settings").arg(windowTitle()));
    auto *poLayout = new QVBoxLayout(poPage);
    auto *poBrowser = new CPropertyBrowser(poPage);
    CProperty *poGroup = m_poManager->addProperty(CPropertyManager::groupTypeId(), tr("Colours"));
    // Shows the properties the constructor registered, so the page and the saved settings share
    // one set.
    for (const SDisplaySetting &rEntry : m_mapSettings)
        poGroup->addSubProperty(rEntry.poProperty);
    poBrowser->setFactoryForManager(m_poManager, new CPropertyEditorFactory(poPage));
    poBrowser->addProperty(poGroup);
    poLayout->addWidget(poBrowser);
    auto *poButtons = new QDialogButtonBox(QDialogButtonBox::Apply | QDialogButtonBox::Cancel);
    connect(poButtons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &CDemoDock::onApply);
    connect(poButtons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
            &CDemoDock::onCancel);
    // The layout gives the button box its parent, the page, which then deletes it.
    poLayout->addWidget(poButtons);
    m_poSettingsPage = poPage;
}

void CDemoDock::onShowHide()
{
    // Built on first use and kept, so later calls only show it again.
    if (!m_poSettingsPage)
        createSettingsPage();
    m_poSettingsPage->show();
    m_poSettingsPage->raise();
}

void CDemoDock::onApply()
{
    // Saving comes first because applySettings() reads the saved values, not the editors.
    saveSettings(m_strGroup, false);
    applySettings();
    requestRepaint();
}

// The chart needs no update here: it was given the saved colours, not the edited ones.
void CDemoDock::onCancel() { revertEditors(m_strGroup); }

void CDemoDock::contextMenuEvent(QContextMenuEvent *poEvent)
{
    QMenu oMenu(this);
    addRefreshRateMenu(&oMenu);
    addContextMenuEntries(&oMenu);
    oMenu.addSeparator();
    addAllowedAreasMenu(&oMenu);
    addFeaturesMenu(&oMenu);
    // exec() blocks until the menu closes, so the menu can live on the stack. It takes screen
    // coordinates.
    oMenu.exec(poEvent->globalPos());
}
