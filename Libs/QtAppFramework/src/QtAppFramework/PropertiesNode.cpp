/*
 * Presents settings as rows of a property browser and reports the operator's edits by id.
 * m_mapProperties leads from an id to its row, and m_mapEnumValues turns an enum row's position
 * into the setting's number and back. An edit travels from the manager's propertyChanged to
 * handlePropertyChanged(), which looks up the id and emits the value, provided the node is active.
 * Changes made by the code itself run inside runQuietly(), whose counter m_nQuiet silences those
 * reports.
 */
#include "QtAppFramework/PropertiesNode.h"

#include "PropertyBrowser/Property.h"
#include "PropertyBrowser/PropertyBrowser.h"
#include "PropertyBrowser/PropertyEditorFactory.h"
#include "PropertyBrowser/PropertyManager.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// Translates a row type of this node into the manager's type id; -1 means that no such row can be
// made, and createRow() then returns null.
int managerType(int nType)
{
    // The position is the row type, so 2 gives QMetaType::Int and 22 gives QMetaType::QColor. The
    // order must follow the node's type constants, and TypeCount must not exceed the 23 entries,
    // or the range check at the end would let an index run past the table.
    static const int s_anTypes[] = {-1,
                                    QMetaType::Bool,
                                    QMetaType::Int,
                                    QMetaType::Double,
                                    QMetaType::QString,
                                    QMetaType::QDate,
                                    QMetaType::QTime,
                                    QMetaType::QDateTime,
                                    QMetaType::QKeySequence,
                                    QMetaType::QChar,
                                    QMetaType::QLocale,
                                    QMetaType::QPoint,
                                    QMetaType::QPointF,
                                    QMetaType::QSize,
                                    QMetaType::QSizeF,
                                    QMetaType::QRect,
                                    QMetaType::QRectF,
                                    -1,
                                    -1,
                                    QMetaType::QSizePolicy,
                                    QMetaType::QFont,
                                    QMetaType::QCursor,
                                    QMetaType::QColor};
    // Groups, enums and flags have ids that the manager itself hands out, so they are settled
    // before the table is consulted.
    if (nType == CPropertiesNode::TypeGroup)
        return CPropertyManager::groupTypeId();
    if (nType == CPropertiesNode::TypeEnum)
        return CPropertyManager::enumTypeId();
    if (nType == CPropertiesNode::TypeFlags)
        return CPropertyManager::flagTypeId();
    return nType > 0 && nType < CPropertiesNode::TypeCount ? s_anTypes[nType] : -1;
}

} // namespace

CPropertiesNode::CPropertiesNode(const QString &strName, QObject *poParent)
    : CSettingsNodeComponent(strName, poParent), m_poBrowser(new CPropertyBrowser),
      m_poManager(new CPropertyManager), m_poFactory(new CPropertyEditorFactory)
{
    m_poBrowser->setFactoryForManager(m_poManager, m_poFactory);
    m_poBrowser->setPropertiesWithoutValueMarked(false);
    m_poBrowser->setRootIsDecorated(true);
    m_poBrowser->setAlternatingRowColors(false);
    m_poBrowser->setHeaderVisible(false);
    setWidget(m_poBrowser);
}

CPropertiesNode::~CPropertiesNode()
{
    // Signals are cut first, so that nothing emitted while browser, factory and manager are torn
    // down reaches this half-destroyed node.
    disconnectBrowser();
    // The browser first: it shows rows of the manager and editors of the factory. A host
    // that was deleted with the page still in it has taken the browser with it.
    delete m_poBrowser.data();
    delete m_poFactory;
    delete m_poManager;
}

CProperty *CPropertiesNode::createRow(int nType, int nId, const QString &strName,
                                      const QString &strDescription, const SEnumName *paNames,
                                      int nNames)
{
    // Both refusals come before anything is stored, so a failed row leaves no entry in the maps.
    const int nManagerType = managerType(nType);
    if (nManagerType < 0)
        return nullptr;
    CProperty *poProperty = m_poManager->addProperty(nManagerType, QString());
    if (!poProperty)
        return nullptr;
    poProperty->setPropertyName(strName);
    poProperty->setStatusTip(strDescription);
    // Ids must be unique on a page. A second row with the same id replaces the first one here, and
    // the first could then neither be read by id nor report its edits.
    m_mapProperties.insert(nId, poProperty);
    // An enum row holds a position, not the setting's number. Names with the values 10 and 20 give
    // the map 0 to 10 and 1 to 20. For flags just the names are used, and their value passes
    // through untranslated.
    if (paNames && nNames > 0 && (nType == TypeEnum || nType == TypeFlags)) {
        QStringList lstNames;
        QMap<int, int> mapValues;
        for (int i = 0; i < nNames; ++i) {
            lstNames << QCoreApplication::translate("CPropertiesNode", paNames[i].pszName);
            mapValues.insert(i, paNames[i].nValue);
        }
        if (nType == TypeEnum) {
            poProperty->setAttribute(QStringLiteral("enumNames"), lstNames);
            m_mapEnumValues.insert(nId, mapValues);
        } else {
            poProperty->setAttribute(QStringLiteral("flagNames"), lstNames);
        }
    }
    return poProperty;
}

CProperty *CPropertiesNode::addProperty(int nType, int nId, const QString &strName,
                                        const QString &strDescription, const SEnumName *paNames,
                                        int nNames)
{
    CProperty *poProperty = nullptr;
    // Building a row is no edit, even on a page that is already active.
    runQuietly([&] {
        poProperty = createRow(nType, nId, strName, strDescription, paNames, nNames);
        if (poProperty)
            m_poBrowser->addProperty(poProperty);
    });
    return poProperty;
}

CProperty *CPropertiesNode::addSubProperty(int nParentId, int nType, int nId,
                                           const QString &strName, const QString &strDescription,
                                           const SEnumName *paNames, int nNames)
{
    CProperty *poParent = m_mapProperties.value(nParentId);
    // The parent must have been added before and must be a row without a value of its own, such as
    // a group; otherwise nothing is created.
    if (!poParent || poParent->hasValue())
        return nullptr;
    CProperty *poProperty = nullptr;
    runQuietly([&] {
        poProperty = createRow(nType, nId, strName, strDescription, paNames, nNames);
        if (poProperty)
            poParent->addSubProperty(poProperty);
    });
    return poProperty;
}

QVariant CPropertiesNode::propertyValue(int nId) const
{
    const CProperty *poProperty = m_mapProperties.value(nId);
    if (!poProperty)
        return QVariant();
    const QVariant vValue = poProperty->value();
    // Other rows give their value as it is; an enum row's position still has to be translated.
    if (poProperty->propertyType() != CPropertyManager::enumTypeId())
        return vValue;
    const auto it = m_mapEnumValues.constFind(nId);
    const int nIndex = vValue.toInt();
    // With the values 10 and 20, position 1 gives 20. An enum row made without names, or a
    // position outside the map, gives the position itself.
    return it == m_mapEnumValues.constEnd() ? nIndex : it->value(nIndex, nIndex);
}

void CPropertiesNode::setPropertyValue(int nId, const QVariant &vValue)
{
    CProperty *poProperty = m_mapProperties.value(nId);
    if (!poProperty)
        return;
    const auto it = m_mapEnumValues.constFind(nId);
    if (poProperty->propertyType() == CPropertyManager::enumTypeId()
        && it != m_mapEnumValues.constEnd()) {
        // The reverse of propertyValue(): with the values 10 and 20, a 20 selects position 1. The
        // map is walked in order of position, so if two names share a number, the first is
        // selected.
        for (auto itValue = it->constBegin(); itValue != it->constEnd(); ++itValue) {
            if (itValue.value() == vValue.toInt()) {
                poProperty->setValue(itValue.key());
                return;
            }
        }
    }
    // A value that fits no row position is offered as it is; the row refuses what it cannot show.
    poProperty->setValue(vValue);
}

void CPropertiesNode::setPropertyValueQuietly(int nId, const QVariant &vValue)
{
    runQuietly([&] { setPropertyValue(nId, vValue); });
}

template <class F>
void CPropertiesNode::runQuietly(F fnWork)
{
    // A counter rather than a flag, because quiet calls nest: a row added while init() is loading
    // takes it from 1 to 2 and back to 1, and reports stay off until the outer call ends. The work
    // must return normally for the count to come down again.
    ++m_nQuiet;
    fnWork();
    --m_nQuiet;
}

void CPropertiesNode::showInfo(QWidget *poPage)
{
    // A request for a page that is not this node's browser is ignored.
    if (poPage != m_poBrowser)
        return;
    // The current row is reported again without opening its editor, as the page is merely being
    // shown.
    if (CBrowserItem *poItem = m_poBrowser->currentItem()) {
        handleBrowserItemChanged(poItem, false);
        return;
    }
    const QList<CBrowserItem *> lstTop = m_poBrowser->topLevelItems();
    if (lstTop.isEmpty())
        return;
    // Making the first row current is enough: the browser's signal then leads to the handler that
    // sends the information. That takes a connected browser, so the node must be active by now.
    m_poBrowser->setExpanded(lstTop.first(), true);
    m_poBrowser->setCurrentItem(lstTop.first());
}

void CPropertiesNode::handleBrowserItemChanged(CBrowserItem *poBrowserItem, bool bEdit)
{
    const CProperty *poProperty = poBrowserItem ? poBrowserItem->property() : nullptr;
    // Without a row, line breaks go out instead, so that the panel does not keep the text of the
    // row shown before. The texts are local copies because the receiving slot takes them by
    // non-const reference.
    QString strTitle = poProperty ? poProperty->propertyName() : QStringLiteral("\n");
    QString strDescription = poProperty ? poProperty->statusTip() : QStringLiteral("\n");
    if (bEdit && poBrowserItem)
        m_poBrowser->editItem(poBrowserItem);
    Q_EMIT settingInfo(strTitle, strDescription);
}

void CPropertiesNode::handleBrowserItemChanged(CBrowserItem *poBrowserItem)
{
    // A row chosen in the browser opens its editor at once, which showInfo() avoids by passing
    // false.
    handleBrowserItemChanged(poBrowserItem, true);
}

// Folding is how the operator looks at the page, not a value: a group row shares its id with
// no setting it could write, so nothing is reported.
void CPropertiesNode::handleBrowserItemExpanded(CBrowserItem *) {}
void CPropertiesNode::handleBrowserItemCollapsed(CBrowserItem *) {}

void CPropertiesNode::handlePropertyChanged(CProperty *poProperty)
{
    // Drops changes made by the code itself and those of rows that hold no value, such as groups.
    if (m_nQuiet > 0 || !poProperty || !poProperty->hasValue())
        return;
    // The map runs from id to row, so the id is found by searching. A property that createRow()
    // did not register matches no entry and is not reported.
    for (auto it = m_mapProperties.constBegin(); it != m_mapProperties.constEnd(); ++it) {
        if (it.value() == poProperty) {
            // Read through propertyValue() so that receivers get an enum's number rather than its
            // position.
            QVariant vValue = propertyValue(it.key());
            Q_EMIT propertyValueChanged(it.key(), vValue);
            Q_EMIT settingValueChanged();
            return;
        }
    }
}

void CPropertiesNode::collapseAll()
{
    for (CBrowserItem *poItem : m_poBrowser->topLevelItems())
        collapseItem(poItem);
}

void CPropertiesNode::collapseItem(CBrowserItem *poItem)
{
    if (!poItem)
        return;
    // Children are closed before their parent, so the inner rows are still folded when the
    // operator opens the outer one again.
    for (CBrowserItem *poChild : poItem->children())
        collapseItem(poChild);
    m_poBrowser->setExpanded(poItem, false);
}

void CPropertiesNode::connectBrowser()
{
    // The flag keeps a second activate() from connecting twice, which would report one edit two
    // times.
    if (m_bBrowserConnected)
        return;
    m_bBrowserConnected = true;
    // The handler has two overloads, so the one with a single argument has to be picked by name.
    connect(m_poBrowser, &CPropertyBrowser::currentItemChanged, this,
            QOverload<CBrowserItem *>::of(&CPropertiesNode::handleBrowserItemChanged));
    connect(m_poBrowser, &CPropertyBrowser::expanded, this,
            &CPropertiesNode::handleBrowserItemExpanded);
    connect(m_poBrowser, &CPropertyBrowser::collapsed, this,
            &CPropertiesNode::handleBrowserItemCollapsed);
    // Values are watched at the manager, not the browser, so a setPropertyValue() from code counts
    // as a change too; setPropertyValueQuietly() is there for the other case.
    connect(m_poManager, &CPropertyManager::propertyChanged, this,
            &CPropertiesNode::handlePropertyChanged);
}

void CPropertiesNode::disconnectBrowser()
{
    if (!m_bBrowserConnected)
        return;
    m_bBrowserConnected = false;
    // Cuts whatever runs from these two objects to this node, so a connection added elsewhere
    // between them would go as well and would have to be made again.
    disconnect(m_poBrowser, nullptr, this, nullptr);
    disconnect(m_poManager, nullptr, this, nullptr);
}

void CPropertiesNode::activate()
{
    connectBrowser();
    m_bActive = true;
}

void CPropertiesNode::deactivate()
{
    disconnectBrowser();
    m_bActive = false;
}

void CPropertiesNode::init()
{
    // Loading fills the rows with stored values; without the quiet run an active page would report
    // each changed value as an edit.
    runQuietly([this] { loadProperties(); });
}

void CPropertiesNode::apply(bool bForce)
{
    // Any row that is changed while the values are applied is not reported back as a fresh edit.
    runQuietly([this, bForce] { applyProperties(bForce); });
}

void CPropertiesNode::cancel()
{
    // Putting old values back into the rows is no edit either, so it is kept quiet in the same
    // way.
    runQuietly([this] { cancelProperties(); });
}
