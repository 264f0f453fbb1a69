/*
 * Provides the in-place editors, one class per kind of value, on a common base that moves values
 * between controls and property. createPropertyEditor picks the class by property type and calls
 * refresh, which applies attributes such as ranges and choices and then the value. A change in a
 * control goes through edited(), or through markEdited() and a later commit(), to editorValue()
 * and into the property, whose value is then read back. While controls are being filled m_bShowing
 * shuts that path, and m_bDirty tells whether there is something to write.
 */
#include "PropertyBrowser/PropertyEditors.h"

#include "PropertyBrowser/Property.h"
#include "PropertyBrowser/PropertyManager.h"
#include "PropertyBrowser/PropertyText.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QSignalBlocker>
#include <QSizePolicy>
#include <QSpinBox>
#include <QToolButton>

#include <limits>

CPropertyEditor::CPropertyEditor(CProperty *poProperty, QWidget *poParent)
    : QWidget(poParent), m_poProperty(poProperty), m_poLayout(new QHBoxLayout(this))
{
    m_poLayout->setContentsMargins(0, 0, 0, 0);
    m_poLayout->setSpacing(2);
    // Without a filled background the cell's text would show through behind the controls.
    setAutoFillBackground(true);
}

void CPropertyEditor::refresh()
{
    if (!m_poProperty)
        return;
    // Setting ranges, lists and values makes the controls emit their change signals; with this
    // flag up edited() and markEdited() ignore them, so showing a value does not write it back.
    m_bShowing = true;
    // Attributes go first because a control fits a value to its present limits: a spin box still
    // at its default range of 0 to 99 would turn 500 into 99.
    showAttributes();
    showValue(m_poProperty->value());
    m_bShowing = false;
    m_bDirty = false;
}

// Leaves ranges and lists as they are. Text typed but not yet committed is replaced by the
// property's value.
void CPropertyEditor::refreshValue()
{
    if (!m_poProperty)
        return;
    m_bShowing = true;
    showValue(m_poProperty->value());
    m_bShowing = false;
    m_bDirty = false;
}

void CPropertyEditor::commit()
{
    if (!m_poProperty || m_bShowing)
        return;
    // Typed text that changes the value arrives here as an edit.
    takeTypedText();
    // Reading the typed text can fire valueChanged, and edited() then runs a complete commit
    // inside this one. In that case m_bDirty is false again here and the value is not written
    // twice.
    if (!m_poProperty || !m_bDirty)
        return;
    // An invalid variant means the controls hold nothing usable, such as an unreadable colour; the
    // property is left alone and refreshValue() brings its value back.
    const QVariant vValue = editorValue();
    if (vValue.isValid())
        m_poProperty->setValue(vValue);
    // The row may have refused or fitted the value; show what it holds.
    refreshValue();
}

// For controls whose change is a finished choice, like a check box or a list: it is written at
// once.
void CPropertyEditor::edited()
{
    if (m_bShowing)
        return;
    m_bDirty = true;
    commit();
}

// For controls that report each keystroke: the change is noted, and writing waits for commit().
void CPropertyEditor::markEdited()
{
    if (!m_bShowing)
        m_bDirty = true;
}

// Without a property the result is an invalid variant, which the callers' conversions turn into 0
// or an empty list.
QVariant CPropertyEditor::attribute(const char *pszName) const
{
    return m_poProperty ? m_poProperty->attributeValue(QString::fromLatin1(pszName)) : QVariant();
}

namespace {

class CCheckEditor : public CPropertyEditor
{
public:
    CCheckEditor(CProperty *poProperty, QWidget *poParent)
        : CPropertyEditor(poProperty, poParent), m_poBox(new QCheckBox(this))
    {
        boxLayout()->addWidget(m_poBox);
        connect(m_poBox, &QCheckBox::toggled, this, [this] { edited(); });
    }

protected:
    QVariant editorValue() const override { return m_poBox->isChecked(); }
    void showValue(const QVariant &vValue) override
    {
        m_poBox->setChecked(vValue.toBool());
        // Toggling the box updates this label as well, because commit() ends by showing the
        // property's value again.
        m_poBox->setText(vValue.toBool() ? tr("True") : tr("False"));
    }

private:
    QCheckBox *m_poBox;
};

class CIntEditor : public CPropertyEditor
{
public:
    CIntEditor(CProperty *poProperty, QWidget *poParent)
        : CPropertyEditor(poProperty, poParent), m_poBox(new QSpinBox(this))
    {
        // With tracking off, typing 250 gives one change when typing ends instead of one each for
        // 2, 25 and 250.
        m_poBox->setKeyboardTracking(false);
        boxLayout()->addWidget(m_poBox);
        connect(m_poBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { edited(); });
    }

protected:
    QVariant editorValue() const override { return m_poBox->value(); }
    void showValue(const QVariant &vValue) override { m_poBox->setValue(vValue.toInt()); }
    // Turns pending text into the box's value; if that differs, valueChanged leads to edited().
    void takeTypedText() override { m_poBox->interpretText(); }
    void showAttributes() override
    {
        m_poBox->setRange(attribute("minimum").toInt(), attribute("maximum").toInt());
        m_poBox->setSingleStep(attribute("singleStep").toInt());
    }

private:
    QSpinBox *m_poBox;
};

class CDoubleEditor : public CPropertyEditor
{
public:
    CDoubleEditor(CProperty *poProperty, QWidget *poParent)
        : CPropertyEditor(poProperty, poParent), m_poBox(new QDoubleSpinBox(this))
    {
        m_poBox->setKeyboardTracking(false);
        boxLayout()->addWidget(m_poBox);
        connect(m_poBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                [this] { edited(); });
    }

protected:
    QVariant editorValue() const override { return m_poBox->value(); }
    void showValue(const QVariant &vValue) override { m_poBox->setValue(vValue.toDouble()); }
    void takeTypedText() override { m_poBox->interpretText(); }
    void showAttributes() override
    {
        // The box rounds to these decimals: with 2, a value of 0.126 shows as 0.13. Merely opening
        // and closing the editor leaves 0.126 in the property, because nothing was marked as
        // edited.
        m_poBox->setDecimals(attribute("decimals").toInt());
        m_poBox->setRange(attribute("minimum").toDouble(), attribute("maximum").toDouble());
        m_poBox->setSingleStep(attribute("singleStep").toDouble());
    }

private:
    QDoubleSpinBox *m_poBox;
};

// Text and single characters: typed, so they go into the row when typing ends.
class CTextEditor : public CPropertyEditor
{
public:
    CTextEditor(CProperty *poProperty, QWidget *poParent, int nMaxLength)
        : CPropertyEditor(poProperty, poParent), m_poEdit(new QLineEdit(this))
    {
        // Zero leaves the line edit's own limit in place; createByType passes 1 for a single
        // character.
        if (nMaxLength > 0)
            m_poEdit->setMaxLength(nMaxLength);
        boxLayout()->addWidget(m_poEdit);
        setFocusProxy(m_poEdit);
        connect(m_poEdit, &QLineEdit::textChanged, this, [this] { markEdited(); });
        // Return or loss of focus writes the text; without an earlier textChanged the commit finds
        // nothing to do.
        connect(m_poEdit, &QLineEdit::editingFinished, this, [this] { commit(); });
    }

protected:
    QVariant editorValue() const override { return m_poEdit->text(); }
    void showValue(const QVariant &vValue) override
    {
        const QString strText = vValue.toString();
        // setText moves the cursor to the end and clears the undo history, so it is skipped when
        // the text already matches.
        if (m_poEdit->text() != strText)
            m_poEdit->setText(strText);
    }

private:
    QLineEdit *m_poEdit;
};

class CDateTimeEditor : public CPropertyEditor
{
public:
    CDateTimeEditor(CProperty *poProperty, QWidget *poParent, int nType)
        : CPropertyEditor(poProperty, poParent), m_nType(nType)
    {
        // The date and time widgets derive from QDateTimeEdit, so one pointer and one signal serve
        // the three types.
        if (nType == QMetaType::QDate)
            m_poEdit = new QDateEdit(this);
        else if (nType == QMetaType::QTime)
            m_poEdit = new QTimeEdit(this);
        else
            m_poEdit = new QDateTimeEdit(this);
        m_poEdit->setKeyboardTracking(false);
        boxLayout()->addWidget(m_poEdit);
        setFocusProxy(m_poEdit);
        connect(m_poEdit, &QDateTimeEdit::dateTimeChanged, this, [this] { edited(); });
    }

protected:
    // Returns the property's own type, so a date row is not handed a time along with its date.
    QVariant editorValue() const override
    {
        if (m_nType == QMetaType::QDate)
            return m_poEdit->date();
        if (m_nType == QMetaType::QTime)
            return m_poEdit->time();
        return m_poEdit->dateTime();
    }
    void takeTypedText() override { m_poEdit->interpretText(); }
    void showValue(const QVariant &vValue) override
    {
        if (m_nType == QMetaType::QDate)
            m_poEdit->setDate(vValue.toDate());
        else if (m_nType == QMetaType::QTime)
            m_poEdit->setTime(vValue.toTime());
        else
            m_poEdit->setDateTime(vValue.toDateTime());
    }

private:
    int m_nType;
    QDateTimeEdit *m_poEdit;
};

class CKeySequenceEditor : public CPropertyEditor
{
public:
    CKeySequenceEditor(CProperty *poProperty, QWidget *poParent)
        : CPropertyEditor(poProperty, poParent), m_poEdit(new QKeySequenceEdit(this))
    {
        boxLayout()->addWidget(m_poEdit);
        setFocusProxy(m_poEdit);
        // Sent when the recording of a sequence is over, so a shortcut of several key strokes is
        // written once as a whole.
        connect(m_poEdit, &QKeySequenceEdit::editingFinished, this, [this] { edited(); });
    }

protected:
    QVariant editorValue() const override { return m_poEdit->keySequence(); }
    void showValue(const QVariant &vValue) override
    {
        m_poEdit->setKeySequence(vValue.value<QKeySequence>());
    }

private:
    QKeySequenceEdit *m_poEdit;
};

// A list of choices: enumeration names, cursor shapes or locales.
class CChoiceEditor : public CPropertyEditor
{
public:
    CChoiceEditor(CProperty *poProperty, QWidget *poParent)
        : CPropertyEditor(poProperty, poParent), m_poCombo(new QComboBox(this))
    {
        boxLayout()->addWidget(m_poCombo);
        setFocusProxy(m_poCombo);
        connect(m_poCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this] { edited(); });
    }

protected:
    QComboBox *combo() const { return m_poCombo; }
    QVariant editorValue() const override
    {
        // With nothing selected the invalid variant keeps commit() from writing.
        return m_poCombo->currentIndex() < 0 ? QVariant() : m_poCombo->currentData();
    }
    void showValue(const QVariant &vValue) override
    {
        // A value missing from the list makes findData return -1, which clears the selection
        // rather than showing a wrong entry.
        m_poCombo->setCurrentIndex(m_poCombo->findData(vValue));
    }

private:
    QComboBox *m_poCombo;
};

class CEnumEditor : public CChoiceEditor
{
public:
    using CChoiceEditor::CChoiceEditor;

protected:
    void showAttributes() override
    {
        const QStringList lstNames = attribute("enumNames").toStringList();
        // Clearing and refilling changes the current index, but this runs inside refresh(), where
        // such signals are ignored, and showValue() selects the right entry afterwards.
        combo()->clear();
        // The entry's position is its value: with the names Low, Mid and High, the value 2 selects
        // High.
        for (int i = 0; i < lstNames.size(); ++i)
            combo()->addItem(lstNames.at(i), i);
    }
};

class CCursorEditor : public CChoiceEditor
{
public:
    CCursorEditor(CProperty *poProperty, QWidget *poParent) : CChoiceEditor(poProperty, poParent)
    {
        // Filling the list selects its first entry: that is no choice of the operator's.
        const QSignalBlocker oQuiet(combo());
        // The position in this list is stored as the entry's data and later compared with the
        // cursor's shape number, so the names must stand in the order of Qt::CursorShape.
        const QStringList lstNames = cursorShapeNames();
        for (int i = 0; i < lstNames.size(); ++i)
            combo()->addItem(lstNames.at(i), i);
    }

protected:
    void showValue(const QVariant &vValue) override
    {
        // Differs from the base class because the variant holds a QCursor while the entries hold
        // ints; the inherited editorValue() hands back the shape number.
        combo()->setCurrentIndex(combo()->findData(int(vValue.value<QCursor>().shape())));
    }
};

class CLocaleEditor : public CChoiceEditor
{
public:
    CLocaleEditor(CProperty *poProperty, QWidget *poParent) : CChoiceEditor(poProperty, poParent)
    {
        // Runs in the constructor, where m_bShowing does not yet guard the list, so the signals
        // are blocked here instead.
        const QSignalBlocker oQuiet(combo());
        const QList<QLocale> lstLocales = QLocale::matchingLocales(
            QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyCountry);
        for (const QLocale &oLocale : lstLocales)
            addLocale(oLocale);
        // Sorts by the shown text. The data moves along with its entry, so lookups by locale name
        // still work.
        combo()->model()->sort(0);
    }

protected:
    void showValue(const QVariant &vValue) override
    {
        const QLocale oLocale = vValue.toLocale();
        // A locale that is not listed is appended, so it can be shown instead of leaving the box
        // blank.
        if (combo()->findData(oLocale.name()) < 0)
            addLocale(oLocale);
        combo()->setCurrentIndex(combo()->findData(oLocale.name()));
    }

private:
    void addLocale(const QLocale &oLocale)
    {
        // An entry reads like "German, Germany" and carries the name "de_DE", which is what
        // editorValue() returns.
        combo()->addItem(QStringLiteral("%1, %2").arg(QLocale::languageToString(oLocale.language()),
                                                      QLocale::countryToString(oLocale.country())),
                         oLocale.name());
    }
};

// Points, sizes and rectangles: one spin box per coordinate.
class CVectorEditor : public CPropertyEditor
{
public:
    CVectorEditor(CProperty *poProperty, QWidget *poParent, int nType)
        : CPropertyEditor(poProperty, poParent), m_nType(nType)
    {
        // Floating-point types get two decimals and whole-number types none, so one kind of spin
        // box serves all six types.
        const bool bFloat = nType == QMetaType::QPointF || nType == QMetaType::QSizeF
                            || nType == QMetaType::QRectF;
        QStringList lstPrefixes;
        if (nType == QMetaType::QPoint || nType == QMetaType::QPointF)
            lstPrefixes = QStringList{QStringLiteral("x "), QStringLiteral("y ")};
        else if (nType == QMetaType::QSize || nType == QMetaType::QSizeF)
            lstPrefixes = QStringList{QStringLiteral("w "), QStringLiteral("h ")};
        else
            lstPrefixes = QStringList{QStringLiteral("x "), QStringLiteral("y "),
                                      QStringLiteral("w "), QStringLiteral("h ")};
        const bool bSize = nType != QMetaType::QPoint && nType != QMetaType::QPointF;
        for (int i = 0; i < lstPrefixes.size(); ++i) {
            // Picks out widths and heights: both boxes of a size, boxes 2 and 3 of a rectangle,
            // none of a point.
            const bool bExtent = bSize && (lstPrefixes.size() == 2 || i >= 2);
            QDoubleSpinBox *poBox = new QDoubleSpinBox(this);
            poBox->setDecimals(bFloat ? 2 : 0);
            // Widths and heights cannot go below 0. The limit of 1e9 stays within a 32-bit int, so
            // rounding for the whole-number types does not overflow.
            poBox->setRange(bExtent ? 0.0 : -1e9, 1e9);
            poBox->setPrefix(lstPrefixes.at(i));
            poBox->setKeyboardTracking(false);
            boxLayout()->addWidget(poBox);
            // A change in one box writes the whole value: a new x goes out together with the y
            // that is shown.
            connect(poBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                    [this] { edited(); });
            m_lstBoxes << poBox;
        }
    }
    void takeTypedText() override
    {
        // Every box is read before editorValue() puts the parts together, so text pending in one
        // is not lost.
        for (QDoubleSpinBox *poBox : m_lstBoxes)
            poBox->interpretText();
    }

protected:
    QVariant editorValue() const override
    {
        auto v = [this](int i) { return m_lstBoxes.at(i)->value(); };
        // The whole-number types take ints, while the boxes give doubles.
        auto n = [this](int i) { return qRound(m_lstBoxes.at(i)->value()); };
        switch (m_nType) {
        case QMetaType::QPoint:
            return QPoint(n(0), n(1));
        case QMetaType::QPointF:
            return QPointF(v(0), v(1));
        case QMetaType::QSize:
            return QSize(n(0), n(1));
        case QMetaType::QSizeF:
            return QSizeF(v(0), v(1));
        case QMetaType::QRect:
            return QRect(n(0), n(1), n(2), n(3));
        default:
            return QRectF(v(0), v(1), v(2), v(3));
        }
    }
    void showValue(const QVariant &vValue) override
    {
        QList<double> lstValues;
        switch (m_nType) {
        case QMetaType::QPoint:
        case QMetaType::QPointF:
            // toPointF() also converts a QPoint, and toSizeF() and toRectF() do the same for their
            // whole-number forms, so each pair shares a branch.
            lstValues = {vValue.toPointF().x(), vValue.toPointF().y()};
            break;
        case QMetaType::QSize:
        case QMetaType::QSizeF:
            lstValues = {vValue.toSizeF().width(), vValue.toSizeF().height()};
            break;
        default: {
            const QRectF oRect = vValue.toRectF();
            lstValues = {oRect.x(), oRect.y(), oRect.width(), oRect.height()};
        }
        }
        // Between these calls the boxes hold a mix of old and new parts; m_bShowing keeps that mix
        // from being committed.
        for (int i = 0; i < m_lstBoxes.size() && i < lstValues.size(); ++i)
            m_lstBoxes.at(i)->setValue(lstValues.at(i));
    }

private:
    int m_nType;
    QList<QDoubleSpinBox *> m_lstBoxes;
};

// A button whose menu has one checkable entry per flag name. Each toggle is written at once, and
// the button's text lists the flags set.
class CFlagsEditor : public CPropertyEditor
{
public:
    CFlagsEditor(CProperty *poProperty, QWidget *poParent)
        : CPropertyEditor(poProperty, poParent), m_poButton(new QToolButton(this)),
          m_poMenu(new QMenu(this))
    {
        m_poButton->setPopupMode(QToolButton::InstantPopup);
        m_poButton->setMenu(m_poMenu);
        m_poButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        boxLayout()->addWidget(m_poButton);
        setFocusProxy(m_poButton);
    }

protected:
    QVariant editorValue() const override
    {
        int nFlags = 0;
        const QList<QAction *> lstActions = m_poMenu->actions();
        // Entry i stands for bit i: with the first and third entries checked the result is 1 | 4 =
        // 5.
        for (int i = 0; i < lstActions.size(); ++i)
            nFlags |= lstActions.at(i)->isChecked() ? (1 << i) : 0;
        return nFlags;
    }
    void showValue(const QVariant &vValue) override
    {
        const QList<QAction *> lstActions = m_poMenu->actions();
        // The reverse of editorValue(): 5 checks entries 0 and 2 and clears the others.
        for (int i = 0; i < lstActions.size(); ++i)
            lstActions.at(i)->setChecked(vValue.toInt() & (1 << i));
        m_poButton->setText(flagsText(vValue.toInt(), attribute("flagNames").toStringList()));
    }
    void showAttributes() override
    {
        // Removes the earlier entries, so a changed list of names does not pile up behind the old
        // one; showValue() sets the check marks afterwards.
        m_poMenu->clear();
        const QStringList lstNames = attribute("flagNames").toStringList();
        // Stops at 31 entries because bit 31 is the sign bit of an int.
        for (int i = 0; i < lstNames.size() && i < 31; ++i) {
            QAction *poAction = m_poMenu->addAction(lstNames.at(i));
            poAction->setCheckable(true);
            connect(poAction, &QAction::toggled, this, [this] { edited(); });
        }
    }

private:
    QToolButton *m_poButton;
    QMenu *m_poMenu;
};

// Two lists for the policies followed by two boxes for the stretch factors; in both arrays index 0
// is horizontal and index 1 vertical.
class CSizePolicyEditor : public CPropertyEditor
{
public:
    CSizePolicyEditor(CProperty *poProperty, QWidget *poParent)
        : CPropertyEditor(poProperty, poParent)
    {
        for (int i = 0; i < 2; ++i) {
            QComboBox *poCombo = new QComboBox(this);
            // Filled before the signal is connected, so the selection of the first entry does not
            // count as an edit.
            for (int nPolicy : sizePolicyValues())
                poCombo->addItem(sizePolicyName(nPolicy), nPolicy);
            boxLayout()->addWidget(poCombo);
            connect(poCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    [this] { edited(); });
            m_apoPolicy[i] = poCombo;
        }
        for (int i = 0; i < 2; ++i) {
            QSpinBox *poBox = new QSpinBox(this);
            // QSizePolicy keeps a stretch factor within 0 to 255.
            poBox->setRange(0, 255);
            poBox->setKeyboardTracking(false);
            boxLayout()->addWidget(poBox);
            connect(poBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { edited(); });
            m_apoStretch[i] = poBox;
        }
    }

protected:
    QVariant editorValue() const override
    {
        // The lists carry the policy's enumeration value as data, so their order on screen does
        // not matter.
        QSizePolicy oPolicy(QSizePolicy::Policy(m_apoPolicy[0]->currentData().toInt()),
                            QSizePolicy::Policy(m_apoPolicy[1]->currentData().toInt()));
        oPolicy.setHorizontalStretch(m_apoStretch[0]->value());
        oPolicy.setVerticalStretch(m_apoStretch[1]->value());
        return oPolicy;
    }
    void showValue(const QVariant &vValue) override
    {
        const QSizePolicy oPolicy = vValue.value<QSizePolicy>();
        m_apoPolicy[0]->setCurrentIndex(m_apoPolicy[0]->findData(int(oPolicy.horizontalPolicy())));
        m_apoPolicy[1]->setCurrentIndex(m_apoPolicy[1]->findData(int(oPolicy.verticalPolicy())));
        m_apoStretch[0]->setValue(oPolicy.horizontalStretch());
        m_apoStretch[1]->setValue(oPolicy.verticalStretch());
    }

private:
    QComboBox *m_apoPolicy[2] = {};
    QSpinBox *m_apoStretch[2] = {};
};

class CFontEditor : public CPropertyEditor
{
public:
    CFontEditor(CProperty *poProperty, QWidget *poParent)
        : CPropertyEditor(poProperty, poParent), m_poFamily(new QFontComboBox(this)),
          m_poSize(new QSpinBox(this)), m_poBold(new QToolButton(this)),
          m_poItalic(new QToolButton(this))
    {
        m_poSize->setRange(1, 512);
        m_poSize->setKeyboardTracking(false);
        m_poBold->setText(QStringLiteral("B"));
        m_poItalic->setText(QStringLiteral("I"));
        for (QToolButton *poButton : {m_poBold, m_poItalic}) {
            poButton->setCheckable(true);
            connect(poButton, &QToolButton::toggled, this, [this] { edited(); });
        }
        boxLayout()->addWidget(m_poFamily, 1);
        boxLayout()->addWidget(m_poSize);
        boxLayout()->addWidget(m_poBold);
        boxLayout()->addWidget(m_poItalic);
        connect(m_poFamily, &QFontComboBox::currentFontChanged, this, [this] { edited(); });
        connect(m_poSize, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { edited(); });
    }

protected:
    QVariant editorValue() const override
    {
        // Only what the operator touched changes: the list may show a stand-in for a family
        // it does not know, and a pixel-sized font shows a nominal point size.
        QFont oFont = m_oShown;
        // Compared with the family the list showed after showValue(), not with the font's own, so
        // a substitute shown for an unknown family is not written into the font.
        if (m_poFamily->currentFont().family() != m_strShownFamily)
            oFont.setFamily(m_poFamily->currentFont().family());
        // A font set to 14 pixels has a point size of -1 and shows as 10: left at 10 it keeps its
        // pixels, changed to 12 it becomes a 12-point font.
        if (m_poSize->value() != m_nShownSize)
            oFont.setPointSize(m_poSize->value());
        // setBold(false) would turn a light or medium weight into normal.
        if (m_poBold->isChecked() != m_oShown.bold())
            oFont.setBold(m_poBold->isChecked());
        oFont.setItalic(m_poItalic->isChecked());
        return oFont;
    }
    void showValue(const QVariant &vValue) override
    {
        // Keeps the complete font as the base for editorValue(), so settings without a control
        // here, such as underline, survive an edit.
        m_oShown = vValue.value<QFont>();
        m_poFamily->setCurrentFont(m_oShown);
        // Read back from the list because it may have settled on another family than the one asked
        // for.
        m_strShownFamily = m_poFamily->currentFont().family();
        m_nShownSize = m_oShown.pointSize() > 0 ? m_oShown.pointSize() : 10;
        m_poSize->setValue(m_nShownSize);
        m_poBold->setChecked(m_oShown.bold());
        m_poItalic->setChecked(m_oShown.italic());
    }

private:
    QFontComboBox *m_poFamily;
    QSpinBox *m_poSize;
    QToolButton *m_poBold;
    QToolButton *m_poItalic;
    QFont m_oShown;
    QString m_strShownFamily;
    int m_nShownSize = 0;
};

class CColorEditor : public CPropertyEditor
{
public:
    CColorEditor(CProperty *poProperty, QWidget *poParent)
        : CPropertyEditor(poProperty, poParent), m_poEdit(new QLineEdit(this)),
          m_poButton(new QToolButton(this))
    {
        m_poButton->setText(QStringLiteral("..."));
        boxLayout()->addWidget(m_poEdit, 1);
        boxLayout()->addWidget(m_poButton);
        setFocusProxy(m_poEdit);
        connect(m_poEdit, &QLineEdit::textChanged, this, [this] { markEdited(); });
        connect(m_poEdit, &QLineEdit::editingFinished, this, [this] { commit(); });
        connect(m_poButton, &QToolButton::clicked, this, [this] { pick(); });
    }

protected:
    QVariant editorValue() const override
    {
        // Takes colour names as well as hex forms, with blanks around them ignored. Unreadable
        // text gives an invalid variant, so commit() writes nothing and shows the old colour
        // again.
        const QColor oColor(m_poEdit->text().trimmed());
        return oColor.isValid() ? QVariant(oColor) : QVariant();
    }
    void showValue(const QVariant &vValue) override
    {
        const QColor oColor = vValue.value<QColor>();
        // Opaque red reads #ff0000, half-transparent red #80ff0000; the longer form keeps the
        // alpha value from being lost when the text is read back.
        m_poEdit->setText(oColor.name(oColor.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb));
    }

private:
    void pick()
    {
        // The view may close this editor while the dialog runs.
        QPointer<CColorEditor> poGuard(this);
        const QColor oChosen = QColorDialog::getColor(QColor(m_poEdit->text()), this, QString(),
                                                      QColorDialog::ShowAlphaChannel);
        // Once the guard is null no member may be touched. Cancelling the dialog returns an
        // invalid colour, which leaves the property as it was.
        if (!poGuard || !oChosen.isValid())
            return;
        // The text must be in place first, because edited() commits what editorValue() reads from
        // the line edit.
        showValue(oChosen);
        edited();
    }
    QLineEdit *m_poEdit;
    QToolButton *m_poButton;
};

CPropertyEditor *createByGeometry(CProperty *poProperty, QWidget *poParent, int nType)
{
    switch (nType) {
    case QMetaType::QPoint:
    case QMetaType::QPointF:
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QRect:
    case QMetaType::QRectF:
        return new CVectorEditor(poProperty, poParent, nType);
    default:
        // No editor exists for such a type; the null travels up to the view, which then opens
        // nothing.
        return nullptr;
    }
}

CPropertyEditor *createByType(CProperty *poProperty, QWidget *poParent)
{
    const int nType = poProperty->propertyType();
    // Enumerations and flags have ids of their own and are tested first; their editors hand back
    // plain ints, but they need a list or a menu instead of a spin box.
    if (nType == CPropertyManager::enumTypeId())
        return new CEnumEditor(poProperty, poParent);
    if (nType == CPropertyManager::flagTypeId())
        return new CFlagsEditor(poProperty, poParent);
    switch (nType) {
    case QMetaType::Bool:
        return new CCheckEditor(poProperty, poParent);
    case QMetaType::Int:
        return new CIntEditor(poProperty, poParent);
    case QMetaType::Double:
        return new CDoubleEditor(poProperty, poParent);
    case QMetaType::QString:
        return new CTextEditor(poProperty, poParent, 0);
    case QMetaType::QChar:
        return new CTextEditor(poProperty, poParent, 1);
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return new CDateTimeEditor(poProperty, poParent, nType);
    case QMetaType::QKeySequence:
        return new CKeySequenceEditor(poProperty, poParent);
    case QMetaType::QLocale:
        return new CLocaleEditor(poProperty, poParent);
    case QMetaType::QSizePolicy:
        return new CSizePolicyEditor(poProperty, poParent);
    case QMetaType::QFont:
        return new CFontEditor(poProperty, poParent);
    case QMetaType::QCursor:
        return new CCursorEditor(poProperty, poParent);
    case QMetaType::QColor:
        return new CColorEditor(poProperty, poParent);
    default:
        return createByGeometry(poProperty, poParent, nType);
    }
}

} // namespace

// Gives null for a null property, a group row or a type without an editor. The caller gets an
// editor that already shows the property's value.
CPropertyEditor *createPropertyEditor(CProperty *poProperty, QWidget *poParent)
{
    if (!poProperty || !poProperty->hasValue())
        return nullptr;
    CPropertyEditor *poEditor = createByType(poProperty, poParent);
    // Done here and not in the base constructor, because showAttributes() and showValue() are
    // virtual and the controls they fill exist only once the derived class is constructed.
    if (poEditor)
        poEditor->refresh();
    return poEditor;
}
