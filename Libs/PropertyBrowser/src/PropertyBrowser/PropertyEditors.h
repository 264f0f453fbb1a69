#pragma once

#include <QVariant>
#include <QWidget>

class CProperty;
class QHBoxLayout;

// The in-place editor of one row. An editor shows the row's value when it opens and whenever
// the row changes elsewhere, without reporting that back as an edit; what the operator does
// in it goes into the row at once (check boxes, lists, arrow steps) or when typing ends
// (`commit`, which the view calls as the editor closes). Only an edit reaches the row: an
// editor closed untouched writes nothing, so a value the widget can only show rounded,
// clamped or defaulted stays as the row holds it.
class CPropertyEditor : public QWidget
{
    Q_OBJECT
public:
    CPropertyEditor(CProperty *poProperty, QWidget *poParent);

    CProperty *property() const { return m_poProperty; }
    // The row is gone: the editor stays inert until the view closes it.
    void detach() { m_poProperty = nullptr; }
    // Shows the row's attributes (ranges, names) and value.
    void refresh();
    // Shows the row's value alone; an edit in progress keeps its widgets.
    void refreshValue();
    void commit();

protected:
    virtual QVariant editorValue() const = 0;
    virtual void showValue(const QVariant &vValue) = 0;
    virtual void showAttributes() {}
    // Takes in text typed but not yet confirmed (spin boxes hold it back until then).
    virtual void takeTypedText() {}
    // Inner widgets call this on every change; it is ignored while the editor itself shows a value.
    void edited();
    // A change to hand over later, at `commit` (typing in progress).
    void markEdited();
    QVariant attribute(const char *pszName) const;
    QHBoxLayout *boxLayout() const { return m_poLayout; }

private:
    CProperty *m_poProperty;
    QHBoxLayout *m_poLayout;
    bool m_bShowing = false;
    bool m_bDirty = false;
};

// The editor for the row's type, showing its value, or null for a row without value.
CPropertyEditor *createPropertyEditor(CProperty *poProperty, QWidget *poParent);
