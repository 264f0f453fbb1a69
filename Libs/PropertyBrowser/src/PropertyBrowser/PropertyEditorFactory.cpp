/*
 * Creates editors and keeps a record of the open ones, so that a manager's change reaches the
 * editors showing that property. createEditor files the editor in m_mapEditors under its property,
 * and watch connects the property's manager once. From then on a value change refreshes the value,
 * an attribute change the whole editor, and a destroyed property detaches its editors.
 */
#include "PropertyBrowser/PropertyEditorFactory.h"

#include "PropertyBrowser/Property.h"
#include "PropertyBrowser/PropertyEditors.h"
#include "PropertyBrowser/PropertyManager.h"

CPropertyEditorFactory::CPropertyEditorFactory(QObject *poParent) : QObject(poParent) {}

QWidget *CPropertyEditorFactory::createEditor(CProperty *poProperty, QWidget *poParent)
{
    CPropertyEditor *poEditor = createPropertyEditor(poProperty, poParent);
    if (!poEditor)
        return nullptr;
    watch(poProperty->manager());
    // A multi-hash, since one property can have several editors open at a time.
    m_mapEditors.insert(poProperty, poEditor);
    connect(poEditor, &QObject::destroyed, this, [this, poEditor](QObject *) {
        // The editor's property may already be gone; find the entry by the editor.
        for (auto it = m_mapEditors.begin(); it != m_mapEditors.end(); ++it) {
            // Only the address is compared; the editor's own class part is already destroyed.
            if (it.value() == poEditor) {
                m_mapEditors.erase(it);
                break;
            }
        }
    });
    return poEditor;
}

void CPropertyEditorFactory::watch(CPropertyManager *poManager)
{
    // A second connection would refresh the editors twice per change.
    if (m_setManagers.contains(poManager))
        return;
    m_setManagers.insert(poManager);
    connect(poManager, &CPropertyManager::valueChanged, this,
            [this](CProperty *poProperty, const QVariant &) { refreshEditors(poProperty, false); });
    connect(poManager, &CPropertyManager::attributeChanged, this,
            [this](CProperty *poProperty, const QString &, const QVariant &) {
                refreshEditors(poProperty, true);
            });
    connect(poManager, &CPropertyManager::propertyDestroyed, this,
            [this](CProperty *poProperty) { detachEditors(poProperty); });
    connect(poManager, &QObject::destroyed, this,
            [this, poManager](QObject *) { m_setManagers.remove(poManager); });
}

void CPropertyEditorFactory::refreshEditors(CProperty *poProperty, bool bAttributes)
{
    const QList<CPropertyEditor *> lstEditors = m_mapEditors.values(poProperty);
    for (CPropertyEditor *poEditor : lstEditors) {
        // Attributes can alter ranges or choices, so the controls are set up again before the
        // value is shown.
        if (bAttributes)
            poEditor->refresh();
        else
            poEditor->refreshValue();
    }
}

void CPropertyEditorFactory::detachEditors(CProperty *poProperty)
{
    const QList<CPropertyEditor *> lstEditors = m_mapEditors.values(poProperty);
    for (CPropertyEditor *poEditor : lstEditors)
        poEditor->detach();
    m_mapEditors.remove(poProperty);
}
