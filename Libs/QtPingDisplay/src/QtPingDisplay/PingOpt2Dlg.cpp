/*
 * Builds a settings page from typed settings and turns its buttons into signals. The constructor
 * lays out the form and then puts the property browser into the scroll area, so groups and
 * settings can be added once it returns. Each added setting becomes a browser property, and a copy
 * of it that points to that property goes into the caller's editor map; reading edited values back
 * is left to whoever holds the map. Apply and Cancel come in through one click handler, which
 * emits the signals and decides whether the page closes.
 */
#include "QtPingDisplay/PingOpt2Dlg.h"

#include "PropertyBrowser/Property.h"
#include "PropertyBrowser/PropertyBrowser.h"
#include "PropertyBrowser/PropertyEditorFactory.h"
#include "PropertyBrowser/PropertyManager.h"

#include <QAbstractButton>
#include <QColor>
#include <QDialogButtonBox>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kPageWidth = 409;
constexpr int kPageHeight = 341;
} // namespace

CPingOpt2Dlg::CPingOpt2Dlg(QWidget *poParent, TSettingEditorMap *poEditors,
                           TSavedSettingsMap *poSaved)
    : QDockWidget(poParent), m_poEditors(poEditors), m_poSaved(poSaved)
{
    // Has to run first: the browser below takes m_ScrollArea as its parent, and the connect at the
    // end needs m_poButtonBox.
    buildForm();
    hide();
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                | QDockWidget::DockWidgetFloatable);

    // Manager and factory are children of the dock and are deleted with it. Both must exist before
    // addGroup or addSetting is called, since those use the manager unchecked.
    m_poPropertyManager = new CPropertyManager(this);
    m_poFactory = new CPropertyEditorFactory(this);
    m_poBrowser = new CPropertyBrowser(m_ScrollArea);
    m_ScrollArea->setWidgetResizable(true);
    // The scroll area takes ownership of the browser here.
    m_ScrollArea->setWidget(m_poBrowser);
    m_poBrowser->setFactoryForManager(m_poPropertyManager, m_poFactory);
    m_poBrowser->setPropertiesWithoutValueMarked(true);
    m_poBrowser->setRootIsDecorated(false);
    m_poBrowser->show();

    connect(m_poButtonBox, &QDialogButtonBox::clicked, this, &CPingOpt2Dlg::handleButtonClick);
}

CPingOpt2Dlg::~CPingOpt2Dlg() = default;

void CPingOpt2Dlg::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("m_Dock"));
    resize(kPageWidth, kPageHeight);
    setFloating(false);
    setWindowTitle(QDockWidget::tr("Settings"));
    auto *poContents = new QWidget(this);
    poContents->setObjectName(QStringLiteral("dockWidgetContents"));
    auto *poLayout = new QVBoxLayout(poContents);
    poLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_ScrollArea = new QScrollArea(poContents);
    m_ScrollArea->setObjectName(QStringLiteral("m_ScrollArea"));
    m_ScrollArea->setWidgetResizable(true);
    poLayout->addWidget(m_ScrollArea);
    m_poRefusal = new QLabel(poContents);
    m_poRefusal->setObjectName(QStringLiteral("m_poRefusal"));
    m_poRefusal->setWordWrap(true);
    // The line starts hidden and takes no room in the layout until setRefusal gives it a text.
    m_poRefusal->hide();
    poLayout->addWidget(m_poRefusal);
    m_poButtonBox = new QDialogButtonBox(poContents);
    m_poButtonBox->setObjectName(QStringLiteral("m_poButtonBox"));
    m_poButtonBox->setOrientation(Qt::Horizontal);
    m_poButtonBox->setStandardButtons(QDialogButtonBox::Apply | QDialogButtonBox::Cancel);
    poLayout->addWidget(m_poButtonBox);
    // The layout must be in place before this call, otherwise QDockWidget does not show the
    // contents.
    setWidget(poContents);
}

void CPingOpt2Dlg::setRefusal(const QString &strText)
{
    m_poRefusal->setText(strText);
    m_poRefusal->setVisible(!strText.isEmpty());
}

QString CPingOpt2Dlg::refusal() const { return m_poRefusal->text(); }

CProperty *CPingOpt2Dlg::addGroup(const QString &strName)
{
    CProperty *poGroup = m_poPropertyManager->addProperty(CPropertyManager::groupTypeId(), strName);
    m_poBrowser->addProperty(poGroup);
    return poGroup;
}

// Maps the setting's kind to a property type and loads its value. The property is not yet on the
// page or in the editor map; addSetting does both.
CProperty *CPingOpt2Dlg::createProperty(const QString &strLabel, const SDisplaySetting &oSetting,
                                        const QVariant &vRange)
{
    CPropertyManager &oMgr = *m_poPropertyManager;
    const QVariantList lstRange = vRange.toList();
    const auto setRange = [&](CProperty *poProperty, const QVariant &vStep) {
        // The value goes in first, so that the range brings an outside value to its end.
        oMgr.setValue(poProperty, oSetting.vValue);
        // Without a two-element list, such as the default empty vRange, no limits are set and only
        // the step is.
        if (lstRange.size() == 2) {
            oMgr.setAttribute(poProperty, QStringLiteral("minimum"), lstRange.at(0));
            oMgr.setAttribute(poProperty, QStringLiteral("maximum"), lstRange.at(1));
        }
        oMgr.setAttribute(poProperty, QStringLiteral("singleStep"), vStep);
    };
    CProperty *poProperty = nullptr;
    switch (oSetting.nKind) {
    case SDisplaySetting::kBool:
        poProperty = oMgr.addProperty(QMetaType::Bool, strLabel);
        oMgr.setValue(poProperty, oSetting.vValue.toBool());
        break;
    case SDisplaySetting::kInt:
        poProperty = oMgr.addProperty(QMetaType::Int, strLabel);
        setRange(poProperty, 1);
        break;
    case SDisplaySetting::kDouble:
        poProperty = oMgr.addProperty(QMetaType::Double, strLabel);
        setRange(poProperty, 1.0);
        break;
    case SDisplaySetting::kEnum:
        poProperty = oMgr.addProperty(CPropertyManager::enumTypeId(), strLabel);
        // The choices keep the order of the text: "A;B;C" gives three names. An empty text still
        // gives one empty name.
        oMgr.setAttribute(poProperty, QStringLiteral("enumNames"),
                          vRange.toString().split(QLatin1Char(';')));
        oMgr.setValue(poProperty, oSetting.vValue);
        break;
    case SDisplaySetting::kColor:
        poProperty = oMgr.addProperty(QMetaType::QColor, strLabel);
        // fromRgba keeps the alpha byte, which the plain QColor(QRgb) constructor would drop:
        // 0x80FF0000 stays a half-transparent red.
        oMgr.setValue(poProperty, QColor::fromRgba(oSetting.vValue.toUInt()));
        break;
    case SDisplaySetting::kText:
        poProperty = oMgr.addProperty(QMetaType::QString, strLabel);
        // The shown text is taken from vRange; vValue is not read for this kind.
        oMgr.setValue(poProperty, vRange.toString());
        break;
    // Kinds without a case above, kSubgroupKind among them, become a heading with no value.
    default:
        poProperty = oMgr.addProperty(CPropertyManager::groupTypeId(), strLabel);
        break;
    }
    return poProperty;
}

// Works on its own copy of the setting, so the caller's object stays as it was. Adding a second
// setting under the same key replaces the map entry, while the first property stays on the page
// with nothing in the map pointing to it.
CProperty *CPingOpt2Dlg::addSetting(CProperty *poParent, const QString &strLabel,
                                    SDisplaySetting oSetting, const SDisplaySettingKey &oKey,
                                    const QVariant &vRange)
{
    CProperty *poProperty = createProperty(strLabel, oSetting, vRange);
    // A null parent puts the property at the top level of the browser.
    if (poParent)
        poParent->addSubProperty(poProperty);
    else
        m_poBrowser->addProperty(poProperty);
    // The link lets a reader of the map get from a key to the property that holds the edited
    // value. A new entry counts as unchanged, whatever flag the caller passed.
    oSetting.poProperty = poProperty;
    oSetting.bChanged = false;
    if (oSetting.nKind != kSubgroupKind && m_poEditors)
        m_poEditors->insert(oKey, oSetting);
    return poProperty;
}

// One property can be shown by several browser items, so the loop opens each of them.
void CPingOpt2Dlg::expandProperty(CProperty *poProperty)
{
    for (CBrowserItem *poItem : m_poBrowser->items(poProperty))
        m_poBrowser->setExpanded(poItem, true);
}

// Emits only and leaves the page open, so a slot can answer through setRefusal and the operator
// still sees the reason.
void CPingOpt2Dlg::acceptSettings() { Q_EMIT applyClicked(); }

void CPingOpt2Dlg::rejectSettings()
{
    // Emitted before hiding, so directly connected slots run while the page is still in its former
    // state.
    Q_EMIT cancelClicked();
    hide();
}

void CPingOpt2Dlg::collapseAll()
{
    for (CBrowserItem *poItem : m_poBrowser->topLevelItems())
        collapseItem(poItem);
}

void CPingOpt2Dlg::collapseItem(CBrowserItem *poItem)
{
    if (!poItem)
        return;
    // Children close before their parent, so reopening the parent later shows its sub-levels
    // closed too.
    for (CBrowserItem *poChild : poItem->children())
        collapseItem(poChild);
    m_poBrowser->setExpanded(poItem, false);
}

void CPingOpt2Dlg::handleButtonClick(QAbstractButton *poButton)
{
    if (!m_poButtonBox)
        return;
    // The role decides, not the button's identity. The form's own Apply has ApplyRole and keeps
    // the page open; Cancel has RejectRole and closes it. AcceptRole serves a button added through
    // buttonBox(), such as OK, which applies and closes. A button the box does not hold has an
    // invalid role and ends in the default case.
    switch (m_poButtonBox->buttonRole(poButton)) {
    case QDialogButtonBox::AcceptRole:
        acceptSettings();
        hide();
        break;
    case QDialogButtonBox::RejectRole:
        rejectSettings();
        break;
    case QDialogButtonBox::ApplyRole:
        acceptSettings();
        break;
    default:
        break;
    }
}
