#pragma once

#include "Graphics/GfxDisplaySetting.h"

#include <QDockWidget>
#include <QMap>
#include <QVariant>

// The dock's maps, as its base keeps them: the settings on the page and the values the
// display is given.
using TSettingEditorMap = QMap<SDisplaySettingKey, SDisplaySetting>;
using TSavedSettingsMap = QMap<SDisplaySettingKey, QVariant>;
// A heading inside a group; it parents the settings after it and is never saved.
constexpr int kSubgroupKind = 6;

class CBrowserItem;
class CProperty;
class CPropertyBrowser;
class CPropertyEditorFactory;
class CPropertyManager;
class QAbstractButton;
class QDialogButtonBox;
class QLabel;
class QScrollArea;

// The settings page of a ping-display dock: a floating dock window with the dock's display
// settings in groups and an Apply and a Cancel button. It knows nothing of files or displays:
// it registers every setting in the dock's editor map and reports the operator's buttons.
class CPingOpt2Dlg : public QDockWidget
{
    Q_OBJECT
public:
    // Both maps stay owned by the dock; the saved-settings map is kept but not used here.
    CPingOpt2Dlg(QWidget *poParent, TSettingEditorMap *poEditors, TSavedSettingsMap *poSaved);
    ~CPingOpt2Dlg() override;

    CProperty *addGroup(const QString &strName);
    // `vRange` is a two-element list (minimum, maximum) for integers and doubles, and the
    // text for choices (separated by ";") and text settings. A subgroup heading is not
    // entered in the editor map; the returned property is the parent of what follows.
    CProperty *addSetting(CProperty *poParent, const QString &strLabel, SDisplaySetting oSetting,
                          const SDisplaySettingKey &oKey, const QVariant &vRange = QVariant());
    void expandProperty(CProperty *poProperty);

    CPropertyManager *propertyManager() const { return m_poPropertyManager; }
    CPropertyBrowser *browser() const { return m_poBrowser; }
    QDialogButtonBox *buttonBox() const { return m_poButtonBox; }
    // Why the last Apply was refused, shown above the buttons; an empty text hides the line.
    void setRefusal(const QString &strText);
    QString refusal() const;
    TSettingEditorMap *settingEditors() const { return m_poEditors; }
    TSavedSettingsMap *savedSettings() const { return m_poSaved; }

Q_SIGNALS:
    void applyClicked();
    void cancelClicked();

public Q_SLOTS:
    void handleButtonClick(QAbstractButton *poButton);

public:
    virtual void acceptSettings();
    virtual void rejectSettings();
    virtual void collapseAll();
    virtual void collapseItem(CBrowserItem *poItem);

private:
    void buildForm();
    CProperty *createProperty(const QString &strLabel, const SDisplaySetting &oSetting,
                              const QVariant &vRange);

    TSettingEditorMap *m_poEditors;
    TSavedSettingsMap *m_poSaved;
    QScrollArea *m_ScrollArea = nullptr;
    QDialogButtonBox *m_poButtonBox = nullptr;
    QLabel *m_poRefusal = nullptr;
    CPropertyManager *m_poPropertyManager = nullptr;
    CPropertyEditorFactory *m_poFactory = nullptr;
    CPropertyBrowser *m_poBrowser = nullptr;
};
