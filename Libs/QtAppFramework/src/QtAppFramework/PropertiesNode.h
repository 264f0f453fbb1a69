#pragma once

#include "PropertyBrowser/PropertyBrowser.h"
#include "QtAppFramework/SettingsNodeComponent.h"

#include <QMap>
#include <QPointer>
#include <QVariant>

class CProperty;
class CPropertyEditorFactory;
class CPropertyManager;

// One name of an enumeration or flags row and the value an enumeration row stores for it.
struct SEnumName {
    const char *pszName;
    int nValue;
};

// A settings page showing rows of a property tree, addressed by property ids. It creates the
// rows, reports the selected row's name and description, and turns an edit of a row into
// `propertyValueChanged` (in setting terms: an enumeration row reports the value stored for the
// chosen name, not its position). Folding and unfolding rows is view state only and never
// reported as an edit.
class CPropertiesNode : public CSettingsNodeComponent
{
    Q_OBJECT
public:
    // Row type codes of the add operations.
    enum EType {
        TypeGroup = 0,
        TypeBool,
        TypeInt,
        TypeDouble,
        TypeString,
        TypeDate,
        TypeTime,
        TypeDateTime,
        TypeKeySequence,
        TypeChar,
        TypeLocale,
        TypePoint,
        TypePointF,
        TypeSize,
        TypeSizeF,
        TypeRect,
        TypeRectF,
        TypeEnum,
        TypeFlags,
        TypeSizePolicy,
        TypeFont,
        TypeCursor,
        TypeColor,
        TypeCount
    };

    explicit CPropertiesNode(const QString &strName, QObject *poParent = nullptr);
    ~CPropertiesNode() override;

    // A top-level row; null for an unknown type code.
    CProperty *addProperty(int nType, int nId, const QString &strName,
                           const QString &strDescription, const SEnumName *paNames = nullptr,
                           int nNames = 0);
    // A row under the group row nParentId; null when that row does not exist or is no group row.
    CProperty *addSubProperty(int nParentId, int nType, int nId, const QString &strName,
                              const QString &strDescription, const SEnumName *paNames = nullptr,
                              int nNames = 0);
    CProperty *findProperty(int nId) const { return m_mapProperties.value(nId); }
    QVariant propertyValue(int nId) const;
    void setPropertyValue(int nId, const QVariant &vValue);

    CPropertyBrowser *browser() const { return m_poBrowser; }
    CPropertyManager *manager() const { return m_poManager; }
    bool isActive() const { return m_bActive; }
    void showInfo(QWidget *poPage) override;
    using CSettingsNodeComponent::apply;

    virtual void collapseAll();
    virtual void collapseItem(CBrowserItem *poItem);

Q_SIGNALS:
    void propertyValueChanged(int nPropertyId, QVariant &vValue);

public Q_SLOTS:
    void init() override;
    void apply(bool bForce) override;
    void cancel() override;
    void activate() override;
    void deactivate() override;
    void handleBrowserItemChanged(CBrowserItem *poBrowserItem, bool bEdit);
    void handleBrowserItemChanged(CBrowserItem *poBrowserItem);
    void handleBrowserItemExpanded(CBrowserItem *poBrowserItem);
    void handleBrowserItemCollapsed(CBrowserItem *poBrowserItem);
    void handlePropertyChanged(CProperty *poProperty);

protected:
    virtual void loadProperties() = 0;
    virtual void applyProperties(bool bForce) = 0;
    virtual void cancelProperties() = 0;

    // Shows a value in a row without it coming back as an edit.
    void setPropertyValueQuietly(int nId, const QVariant &vValue);

private:
    CProperty *createRow(int nType, int nId, const QString &strName, const QString &strDescription,
                         const SEnumName *paNames, int nNames);
    void connectBrowser();
    void disconnectBrowser();
    template <class F>
    void runQuietly(F fnWork);

    QPointer<CPropertyBrowser> m_poBrowser;
    CPropertyManager *m_poManager;
    CPropertyEditorFactory *m_poFactory;
    QMap<int, CProperty *> m_mapProperties;
    QMap<int, QMap<int, int>> m_mapEnumValues;
    bool m_bActive = false;
    bool m_bBrowserConnected = false;
    int m_nQuiet = 0;
};
