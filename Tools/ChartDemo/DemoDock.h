#pragma once

#include "Graphics/GfxDockWidget.h"

#include <cstdint>
#include <functional>

class CPropertyBrowser;
class CPropertyManager;
class CProperty;
class CGfxVpViewport;

// A demo display dock: one chart, a colour setting per chart element saved in the dock's
// group of the display-settings file, and a settings page (property browser with Apply and
// Cancel) opened from the dock's context menu.
class CDemoDock : public CGfxDockWidget
{
    Q_OBJECT
public:
    struct SColorSetting {
        int nId;
        const char *szKey;
        const char *szLabel;
        std::uint32_t nDefaultRgb;
        std::function<void(std::uint32_t)> pfApply;
    };

    CDemoDock(const QString &strTitle, const QString &strGroup, int nDisplayId,
              CGfxVpViewport *poViewport, const QList<SColorSetting> &lstSettings,
              QWidget *poParent);
    ~CDemoDock() override;

    void applySettings() override;
    void createSettingsPage() override;
    QWidget *settingsPage() const { return m_poSettingsPage; }

public Q_SLOTS:
    void onShowHide();
    void onApply();
    void onCancel();

protected:
    void contextMenuEvent(QContextMenuEvent *poEvent) override;

private:
    void loadSettings();

    QString m_strGroup;
    QList<SColorSetting> m_lstSettings;
    CPropertyManager *m_poManager;
};
