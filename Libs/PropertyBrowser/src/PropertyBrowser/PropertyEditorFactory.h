#pragma once

#include <QMultiHash>
#include <QObject>
#include <QSet>

class CProperty;
class CPropertyEditor;
class CPropertyManager;
class QWidget;

// Makes the in-place editors of a browser and keeps every open editor in step with its row,
// so a value changed elsewhere (a setting loaded, an apply) shows in an editor that is open.
class CPropertyEditorFactory : public QObject
{
    Q_OBJECT
public:
    explicit CPropertyEditorFactory(QObject *poParent = nullptr);

    // The editor for the row's type, or null for a group row.
    QWidget *createEditor(CProperty *poProperty, QWidget *poParent);
    int openEditorCount() const { return m_mapEditors.size(); }

private:
    void watch(CPropertyManager *poManager);
    void refreshEditors(CProperty *poProperty, bool bAttributes);
    void detachEditors(CProperty *poProperty);

    QMultiHash<CProperty *, CPropertyEditor *> m_mapEditors;
    QSet<CPropertyManager *> m_setManagers;
};
