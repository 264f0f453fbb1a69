/*
 * Builds the widgets of the options dialog and of the control pane in code. Both forms share the
 * information panel: each calls the panel's setupUi() midway with a parent of its own, then places
 * the finished frame below its pages. The structs hold plain pointers that are null until
 * setupUi() has run, so setInfo() must come after it. The widgets belong to their Qt parents and
 * go with the dialog or the pane, not with the struct.
 */
#include "QtAppFramework/OptionsDialogForm.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Word wrap makes a label's height depend on its width, which is what setInfo() measures later.
// Rich text is set before the text so that the bold tags of the first title are taken as markup.
QLabel *infoLabel(QWidget *poParent, const char *pszName, const QString &strText)
{
    QLabel *poLabel = new QLabel(poParent);
    poLabel->setObjectName(QString::fromLatin1(pszName));
    poLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    poLabel->setWordWrap(true);
    poLabel->setTextFormat(Qt::RichText);
    poLabel->setText(strText);
    return poLabel;
}

} // namespace

void SDescriptionFrame::setupUi(QWidget *poParent)
{
    m_poFrameDescription = new QFrame(poParent);
    m_poFrameDescription->setObjectName(QStringLiteral("m_poFrameDescription"));
    m_poFrameDescription->setFrameShape(QFrame::StyledPanel);
    // With a fixed vertical policy the panel does not grow on its own, and the spare height goes
    // to the pages above it. A long text makes room for itself through the minimum height in
    // setInfo().
    m_poFrameDescription->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_frameLayout = new QVBoxLayout(m_poFrameDescription);
    m_frameLayout->setObjectName(QStringLiteral("m_frameLayout"));
    m_frameLayout->setSpacing(4);
    m_frameLayout->setContentsMargins(4, 4, 4, 4);
    // Created without a parent; addLayout() below makes it part of the frame's layout, which then
    // owns it.
    m_poVerticalLayoutDescription = new QVBoxLayout;
    m_poVerticalLayoutDescription->setObjectName(QStringLiteral("m_poVerticalLayoutDescription"));
    // These first texts stand until setInfo() is called. The structs are no QObjects and have no
    // tr(), so the translation context is named outright; the control pane's panel takes its texts
    // from the same context.
    m_poLabelTitle
        = infoLabel(m_poFrameDescription, "m_poLabelTitle",
                    QCoreApplication::translate("COptionsDialog", "<b>Property Title</b>"));
    m_poLabelDescription
        = infoLabel(m_poFrameDescription, "m_poLabelDescription",
                    QCoreApplication::translate(
                        "COptionsDialog",
                        "Property description.  A long line of text here that will wrap around at "
                        "least one line so I can see what it looks like."));
    // The factors share the labels' height one to two: of 60 pixels the title gets about 20 and
    // the description about 40, as far as the texts allow.
    m_poVerticalLayoutDescription->addWidget(m_poLabelTitle, 1);
    m_poVerticalLayoutDescription->addWidget(m_poLabelDescription, 2);
    m_frameLayout->addLayout(m_poVerticalLayoutDescription);
}

void SDescriptionFrame::setInfo(const QString &strTitle, const QString &strDescription)
{
    // The title label stays in the rich text mode infoLabel() gave it, which the bold tags need;
    // the description switches to plain text.
    m_poLabelTitle->setText(QStringLiteral("<b>") + strTitle + QStringLiteral("</b>"));
    // The description is the row's own text, shown as written (line breaks included).
    m_poLabelDescription->setTextFormat(Qt::PlainText);
    m_poLabelDescription->setText(strDescription);
    // The frame keeps its height fixed, but never below what its wrapped text needs at its
    // width: a longer description would be cut at the frame's bottom.
    m_poFrameDescription->setMinimumHeight(0);
    // The height is measured at the frame's present width, so both texts must be in place before.
    // Each call replaces the last minimum: after a text that needed 90 pixels, one that needs 40
    // brings it back to 40.
    m_poFrameDescription->setMinimumHeight(
        m_poFrameDescription->heightForWidth(m_poFrameDescription->width()));
}

void SOptionsDialogForm::setupUi(QDialog *poDialog)
{
    // A name the caller has already given is kept, so lookups and style rules that use it go on
    // working.
    if (poDialog->objectName().isEmpty())
        poDialog->setObjectName(QStringLiteral("m_poFormDialogOptions"));
    poDialog->resize(640, 480);
    poDialog->setWindowTitle(QCoreApplication::translate("COptionsDialog", "Options"));
    gridLayout = new QGridLayout(poDialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(6, 6, 6, 6);
    m_poHorizontalLayout = new QHBoxLayout;
    m_poHorizontalLayout->setObjectName(QStringLiteral("m_poHorizontalLayout"));
    m_poHorizontalLayout->setSpacing(6);

    m_poTreeWidget = new QTreeWidget(poDialog);
    m_poTreeWidget->setObjectName(QStringLiteral("m_poTreeWidget"));
    m_poTreeWidget->setColumnCount(1);
    m_poTreeWidget->headerItem()->setText(0, QStringLiteral("1"));
    m_poTreeWidget->header()->setVisible(false);
    // This stretch of 1 gives way to the factor of 2 passed to addWidget() below, since a box
    // layout prefers its own non-zero factor to the one in the size policy.
    QSizePolicy oTreePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    oTreePolicy.setHorizontalStretch(1);
    m_poTreeWidget->setSizePolicy(oTreePolicy);

    m_poVerticalLayout = new QVBoxLayout;
    m_poVerticalLayout->setObjectName(QStringLiteral("m_poVerticalLayout"));
    m_poVerticalLayout->setSpacing(3);
    m_poStackedWidget = new QStackedWidget(poDialog);
    m_poStackedWidget->setObjectName(QStringLiteral("m_poStackedWidget"));
    m_poStackedWidget->setFrameShape(QFrame::StyledPanel);
    // The two blank pages take stack indexes 0 and 1, so the first settings page lands at 2. Index
    // 0 is what shows until another page is made current, which COptionsDialog::addNode() does.
    page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    m_poStackedWidget->addWidget(page);
    page_2 = new QWidget;
    page_2->setObjectName(QStringLiteral("page_2"));
    m_poStackedWidget->addWidget(page_2);
    // The base name is needed: an unqualified setupUi(poDialog) would call this very method again.
    // It has to run before the frame is put into the layout below, as the frame pointer is null
    // until then.
    SDescriptionFrame::setupUi(poDialog);
    m_poVerticalLayout->addWidget(m_poStackedWidget);
    m_poVerticalLayout->addWidget(m_poFrameDescription);

    // Tree and page column share the width two to five. At 640 pixels, less two margins of 6 and a
    // gap of 6, 622 remain: about 178 for the tree and 444 for the page, if the minimum widths
    // permit.
    m_poHorizontalLayout->addWidget(m_poTreeWidget, 2);
    m_poHorizontalLayout->addLayout(m_poVerticalLayout, 5);
    gridLayout->addLayout(m_poHorizontalLayout, 0, 0);

    m_poButtonBox = new QDialogButtonBox(poDialog);
    m_poButtonBox->setObjectName(QStringLiteral("m_poButtonBox"));
    m_poButtonBox->setOrientation(Qt::Horizontal);
    m_poButtonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    gridLayout->addWidget(m_poButtonBox, 1, 0);
    // These two connections do no more than close the dialog. Applying or reverting the settings
    // hangs on the clicked signal, which COptionsDialog connects and disconnects separately, so
    // closing works even while that one is off.
    QObject::connect(m_poButtonBox, &QDialogButtonBox::accepted, poDialog, &QDialog::accept);
    QObject::connect(m_poButtonBox, &QDialogButtonBox::rejected, poDialog, &QDialog::reject);
}

void SControlPaneForm::setupUi(QFrame *poPane)
{
    if (poPane->objectName().isEmpty())
        poPane->setObjectName(QStringLiteral("m_poFormControlPane"));
    poPane->resize(273, 945);
    poPane->setWindowTitle(QCoreApplication::translate("CControlPane", "Form"));
    m_poHorizontalLayoutForm = new QHBoxLayout(poPane);
    m_poHorizontalLayoutForm->setObjectName(QStringLiteral("m_poHorizontalLayoutForm"));
    m_poHorizontalLayoutForm->setContentsMargins(0, 0, 1, 2);
    // Held in a local of its real type because the member is a plain QWidget pointer, through
    // which setTitle() cannot be called.
    QGroupBox *poGroupBox = new QGroupBox(poPane);
    poGroupBox->setObjectName(QStringLiteral("m_poGroupBox"));
    poGroupBox->setTitle(QString());
    m_poGroupBox = poGroupBox;
    m_poHorizontalLayoutGroupBox = new QHBoxLayout(poGroupBox);
    m_poHorizontalLayoutGroupBox->setObjectName(QStringLiteral("m_poHorizontalLayoutGroupBox"));
    m_poHorizontalLayoutGroupBox->setContentsMargins(4, 4, 4, 4);
    m_poVerticalLayoutMain = new QVBoxLayout;
    m_poVerticalLayoutMain->setObjectName(QStringLiteral("m_poVerticalLayoutMain"));
    m_poVerticalLayoutMain->setSpacing(4);
    m_poTabWidget = new QTabWidget(poGroupBox);
    m_poTabWidget->setObjectName(QStringLiteral("m_poTabWidget"));
    // Two blank tabs occupy indexes 0 and 1 from the start; a page added with addTab() comes after
    // them for as long as they are there.
    QWidget *poTab = new QWidget;
    poTab->setObjectName(QStringLiteral("tab"));
    m_poTabWidget->addTab(poTab, QCoreApplication::translate("CControlPane", "Tab 1"));
    QWidget *poTab2 = new QWidget;
    poTab2->setObjectName(QStringLiteral("tab_2"));
    m_poTabWidget->addTab(poTab2, QCoreApplication::translate("CControlPane", "Tab 2"));
    // Here the frame's parent is the group box, not the pane, so that it lies inside the border
    // with the tabs. The base name is needed because this struct's own setupUi() hides the
    // inherited one.
    SDescriptionFrame::setupUi(poGroupBox);
    // No stretch factors are needed: the panel below has a fixed height policy, so the tabs take
    // what is left.
    m_poVerticalLayoutMain->addWidget(m_poTabWidget);
    m_poVerticalLayoutMain->addWidget(m_poFrameDescription);
    m_poHorizontalLayoutGroupBox->addLayout(m_poVerticalLayoutMain);
    m_poHorizontalLayoutForm->addWidget(poGroupBox);
}
