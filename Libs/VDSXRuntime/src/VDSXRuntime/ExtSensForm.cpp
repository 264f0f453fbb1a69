/*
 * Builds the widget tree of a modal dialog for external sensors and fills in its captions. setupUi
 * creates a scrolled form of three columns, calls one setup method per main group box, then sets
 * the texts, the default selections and the signal connections. The setup methods store the
 * widgets they create in members, which the retranslate methods then use, so retranslateUi may run
 * only after the widgets exist. Combo boxes with fixed choices get blank items first and their
 * texts later, so item counts and text tables must agree. The helpers in the unnamed namespace
 * create named widgets and arrange them in rows.
 */
#include "VDSXRuntime/ExtSensForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
// Bare declarations without selector or braces, so that makeEdit and setupUi can put the same
// rules into their own QLineEdit block.
const char *const kLineEditRules = "font-size: 12pt; min-height: 16px; margin-bottom: 4px; "
                                   "background-color: @mainBackground_normal; "
                                   "color: @content_normal;";

// Creates a T owned by poParent, so T needs a constructor that takes a parent widget. With a null
// parent the caller must hand the widget to an owner. The object name matters beyond debugging:
// connectSlotsByName at the end of setupUi matches slots by it.
template <typename T>
T *make(QWidget *poParent, const char *pszName)
{
    auto *poWidget = new T(poParent);
    poWidget->setObjectName(QLatin1String(pszName));
    return poWidget;
}

// With bOwnStyle false the field gets no style sheet of its own and takes the QLineEdit rules set
// on scrollAreaWidgetContents. A sheet set on the field itself wins over an inherited one where
// the two conflict.
QLineEdit *makeEdit(QWidget *poParent, const char *pszName, bool bOwnStyle = true)
{
    auto *poEdit = make<QLineEdit>(poParent, pszName);
    if (bOwnStyle)
        poEdit->setStyleSheet(QStringLiteral("QLineEdit {") + QLatin1String(kLineEditRules)
                              + QLatin1Char('}'));
    return poEdit;
}

QPushButton *makeBrowse(QWidget *poParent, const char *pszName)
{
    auto *poButton = make<QPushButton>(poParent, pszName);
    // The caption is just "...", so a narrow cap leaves the rest of the row to the folder field.
    poButton->setMaximumWidth(40);
    return poButton;
}

// The combo box is returned without items, and setupUi adds none, so it has no current selection
// (index -1) until ports are filled in.
QComboBox *makePortCombo(QWidget *poParent, const char *pszName)
{
    return make<QComboBox>(poParent, pszName);
}

// A label and its field side by side.
QHBoxLayout *row(QWidget *poLabel, QWidget *poField)
{
    // The new layout has no parent yet; the caller must pass it to addLayout, which takes
    // ownership. The two widgets belong to their group box, not to the row.
    auto *poRow = new QHBoxLayout;
    poRow->addWidget(poLabel);
    poRow->addWidget(poField);
    return poRow;
}

// A label and its text field side by side, below what poLayout already holds.
QLineEdit *addEditRow(QVBoxLayout *poLayout, QLabel *&poLabel, const char *pszLabel,
                      const char *pszEdit, bool bOwnStyle = true)
{
    // poLayout must already be installed on its group box, as new QVBoxLayout(groupBox) does.
    // Otherwise parentWidget() returns null and the label and field are created without a parent.
    QWidget *poParent = poLayout->parentWidget();
    // poLabel is a reference to the caller's member pointer, so this assignment is what makes the
    // label reachable from retranslateLabels. The field is handed back as the return value
    // instead.
    poLabel = make<QLabel>(poParent, pszLabel);
    QLineEdit *poEdit = makeEdit(poParent, pszEdit, bOwnStyle);
    poLayout->addLayout(row(poLabel, poEdit));
    return poEdit;
}

// A logger's start box, then its folder field with the browse button. A folder that only the
// browse button sets is read-only and has the form's own field style.
void addLogFolder(QVBoxLayout *poLayout, QCheckBox *&poStart, const char *pszStart,
                  QLineEdit *&poFolder, const char *pszFolder, QPushButton *&poBrowse,
                  const char *pszBrowse, bool bBrowseOnly = true)
{
    QWidget *poParent = poLayout->parentWidget();
    poStart = make<QCheckBox>(poParent, pszStart);
    poLayout->addWidget(poStart);
    // One flag decides both style and editing. True, the default, gives a read-only field with its
    // own style sheet; false, as used for SPO and VTB, gives a field the user can type in, styled
    // by the form.
    poFolder = makeEdit(poParent, pszFolder, bBrowseOnly);
    poFolder->setReadOnly(bBrowseOnly);
    poBrowse = makeBrowse(poParent, pszBrowse);
    poLayout->addLayout(row(poFolder, poBrowse));
}

// The context string is part of the lookup key for translations, so changing it detaches existing
// ones. If no translation is found, the source text comes back.
QString text(const char *pszText) { return QCoreApplication::translate("DlgExtSens", pszText); }
} // namespace

// Call once for a dialog, since a widget can hold only one top-level layout. The order inside
// matters: group boxes before they are placed, items before texts and selections, and the
// name-based connections last.
void Ui_DlgExtSens::setupUi(QDialog *poDialog)
{
    poDialog->setObjectName(QStringLiteral("DlgExtSens"));
    poDialog->resize(1175, 933);
    poDialog->setModal(true);
    poDialog->setSizeGripEnabled(false);
    auto *poDialogLayout = new QVBoxLayout(poDialog);
    scrollArea = make<QScrollArea>(poDialog, "scrollArea");
    // Lets the form grow with the viewport; scroll bars appear when the viewport is smaller than
    // the form's minimum size.
    scrollArea->setWidgetResizable(true);
    // Created without a parent because scrollArea->setWidget() takes ownership further down. Until
    // then the form is not part of the dialog's object tree.
    scrollAreaWidgetContents = make<QWidget>(nullptr, "scrollAreaWidgetContents");
    // Applies to the labels and text fields below this widget. Labels have no style of their own,
    // so their font size and colour come from here.
    scrollAreaWidgetContents->setStyleSheet(
        QStringLiteral("QLineEdit {") + QLatin1String(kLineEditRules)
        + QStringLiteral("}\nQLabel {font-size: 12pt; color: @content_normal;}"));
    auto *poGrid = new QGridLayout(scrollAreaWidgetContents);

    auto *poInput = new QVBoxLayout;
    // The setup methods create and fill a group box but do not place it. Each must run before the
    // addWidget that follows, because it assigns the member passed there.
    setupInput(scrollAreaWidgetContents);
    poInput->addWidget(groupBox);
    setupApplanix(scrollAreaWidgetContents);
    poInput->addWidget(groupBox_13);
    setupVtbSpo(scrollAreaWidgetContents);
    poInput->addWidget(groupBox_16);
    poGrid->addLayout(poInput, 0, 0);

    auto *poOutput = new QVBoxLayout;
    setupOutput(scrollAreaWidgetContents);
    poOutput->addWidget(groupBox_2);
    setupGyrolane(scrollAreaWidgetContents);
    poOutput->addWidget(groupBox_14);
    // This small group is built in place, with the label above the combo box. cmbNetwork is left
    // empty here.
    groupBox_15 = make<QGroupBox>(scrollAreaWidgetContents, "groupBox_15");
    auto *poNetwork = new QVBoxLayout(groupBox_15);
    label_14 = make<QLabel>(groupBox_15, "label_14");
    cmbNetwork = make<QComboBox>(groupBox_15, "cmbNetwork");
    poNetwork->addWidget(label_14);
    poNetwork->addWidget(cmbNetwork);
    poOutput->addWidget(groupBox_15);
    poGrid->addLayout(poOutput, 0, 1);

    auto *poPorts = new QVBoxLayout;
    setupComPorts(scrollAreaWidgetContents);
    poPorts->addWidget(groupBox_3);
    // The expanding spacer takes up the spare height of the third column and so keeps the COM port
    // box at the top instead of stretching it.
    poPorts->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    poGrid->addLayout(poPorts, 0, 2);

    // Hands the finished form to the scroll area, after its grid layout has been installed. This
    // also joins the form to the dialog's object tree, which connectSlotsByName needs in order to
    // find its widgets.
    scrollArea->setWidget(scrollAreaWidgetContents);
    // Beside the scrolled form, not in it: on a screen lower than the form (1280x800) the
    // form scrolls and OK and Cancel stay in view.
    auto *poBesideForm = new QHBoxLayout;
    poBesideForm->addWidget(scrollArea);
    buttonBox = make<QDialogButtonBox>(poDialog, "buttonBox");
    buttonBox->setOrientation(Qt::Vertical);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Without the top alignment the button box would be given the full height of the row beside
    // the form.
    poBesideForm->addWidget(buttonBox, 0, Qt::AlignTop);
    poDialogLayout->addLayout(poBesideForm);

    // Needs all the setup methods to have run, since it dereferences their widgets and fills in
    // the blank combo items.
    retranslateUi(poDialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, poDialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, poDialog, &QDialog::reject);
    // Index 1 is "8" data bits, and index 2 in the next line is "4800" baud. Stop bits and parity
    // stay on their first items, "1" and "None". Set before connectSlotsByName, these changes do
    // not reach slots connected by name.
    m_cmbData->setCurrentIndex(1);
    m_cmbBaud->setCurrentIndex(2);
    // Connects slots of poDialog named on_<objectName>_<signal> to its child objects. It sees only
    // children that already exist, so it stays last, and renaming an object silently drops its
    // connection.
    QMetaObject::connectSlotsByName(poDialog);
}

// Fills groupBox with two nested boxes, groupBox_5 for the sound velocity probe and groupBox_4 for
// the tide. setupUi places the outer box in the first column.
void Ui_DlgExtSens::setupInput(QWidget *poParent)
{
    groupBox = make<QGroupBox>(poParent, "groupBox");
    auto *poInput = new QVBoxLayout(groupBox);
    groupBox_5 = make<QGroupBox>(groupBox, "groupBox_5");
    auto *poProbe = new QVBoxLayout(groupBox_5);
    label_7 = make<QLabel>(groupBox_5, "label_7");
    cmbSvType = make<QComboBox>(groupBox_5, "cmbSvType");
    cmbSvType->setMinimumWidth(130);
    // Blank placeholders: retranslateUi uses setItemText, which changes existing items but adds
    // none. The count must match the nine entries of apszTypes.
    for (int i = 0; i < 9; ++i)
        cmbSvType->addItem(QString());
    poProbe->addLayout(row(label_7, cmbSvType));
    label_6 = make<QLabel>(groupBox_5, "label_6");
    label_6->setMinimumWidth(130);
    cmbPortSv = makePortCombo(groupBox_5, "cmbPortSv");
    poProbe->addLayout(row(label_6, cmbPortSv));
    chkSvAvail = make<QCheckBox>(groupBox_5, "chkSvAvail");
    poProbe->addWidget(chkSvAvail);
    txtExtPort = make<QLabel>(groupBox_5, "txtExtPort");
    poProbe->addWidget(txtExtPort);
    poInput->addWidget(groupBox_5);

    groupBox_4 = make<QGroupBox>(groupBox, "groupBox_4");
    auto *poTide = new QVBoxLayout(groupBox_4);
    chkTideAvail = make<QCheckBox>(groupBox_4, "chkTideAvail");
    poTide->addWidget(chkTideAvail);
    label_8 = make<QLabel>(groupBox_4, "label_8");
    label_8->setMinimumWidth(130);
    cmbPortTide = makePortCombo(groupBox_4, "cmbPortTide");
    poTide->addLayout(row(label_8, cmbPortTide));
    poInput->addWidget(groupBox_4);
}

// The interval and source port sit directly in the outer box, above the two log boxes, which each
// hold a start box and a read-only folder.
void Ui_DlgExtSens::setupApplanix(QWidget *poParent)
{
    groupBox_13 = make<QGroupBox>(poParent, "groupBox_13");
    auto *poLayout = new QVBoxLayout(groupBox_13);
    lineEditAppInterval = addEditRow(poLayout, label_15, "label_15", "lineEditAppInterval");
    lineEditAppPort = addEditRow(poLayout, label_16, "label_16", "lineEditAppPort");

    groupBox_8 = make<QGroupBox>(groupBox_13, "groupBox_8");
    auto *poAth = new QVBoxLayout(groupBox_8);
    addLogFolder(poAth, checkBoxAppTrue, "checkBoxAppTrue", lineEditAppTrue, "lineEditAppTrue",
                 btnTrueHeaveBrowse, "btnTrueHeaveBrowse");
    poLayout->addWidget(groupBox_8);

    groupBox_9 = make<QGroupBox>(groupBox_13, "groupBox_9");
    auto *poPpp = new QVBoxLayout(groupBox_9);
    addLogFolder(poPpp, checkBoxAppRaw, "checkBoxAppRaw", lineEditAppRaw, "lineEditAppRaw",
                 btnRawGpsBrowse, "btnRawGpsBrowse");
    poLayout->addWidget(groupBox_9);
}

// The interval sits above both log boxes, while each log box has a port of its own. The false
// passed to addLogFolder makes both folder fields editable.
void Ui_DlgExtSens::setupVtbSpo(QWidget *poParent)
{
    groupBox_16 = make<QGroupBox>(poParent, "groupBox_16");
    auto *poLayout = new QVBoxLayout(groupBox_16);
    lineEditVTBInterval = addEditRow(poLayout, label_19, "label_19", "lineEditVTBInterval");

    groupBox_18 = make<QGroupBox>(groupBox_16, "groupBox_18");
    auto *poSpo = new QVBoxLayout(groupBox_18);
    lineEditSPOPort = addEditRow(poSpo, label_18, "label_18", "lineEditSPOPort");
    addLogFolder(poSpo, checkBoxSPO, "checkBoxSPO", lineEditSPO, "lineEditSPO", btnSPOBrowse,
                 "btnSPOBrowse", false);
    poLayout->addWidget(groupBox_18);

    groupBox_17 = make<QGroupBox>(groupBox_16, "groupBox_17");
    auto *poVtb = new QVBoxLayout(groupBox_17);
    lineEditVTBPort = addEditRow(poVtb, label_20, "label_20", "lineEditVTBPort");
    addLogFolder(poVtb, checkBoxVTB, "checkBoxVTB", lineEditVTB, "lineEditVTB", btnVTBBrowse,
                 "btnVTBBrowse", false);
    poLayout->addWidget(groupBox_17);
}

// Stacks three nested boxes in the order of the calls: auto pilot, Dyn Pos and depth below keel.
// The member names do not follow that order, so go by the addWidget calls when moving one.
void Ui_DlgExtSens::setupOutput(QWidget *poParent)
{
    groupBox_2 = make<QGroupBox>(poParent, "groupBox_2");
    auto *poLayout = new QVBoxLayout(groupBox_2);
    groupBox_7 = make<QGroupBox>(groupBox_2, "groupBox_7");
    auto *poAp = new QVBoxLayout(groupBox_7);
    chkApAvail = make<QCheckBox>(groupBox_7, "chkApAvail");
    poAp->addWidget(chkApAvail);
    label_10 = make<QLabel>(groupBox_7, "label_10");
    cmbPortAP = makePortCombo(groupBox_7, "cmbPortAP");
    poAp->addLayout(row(label_10, cmbPortAP));
    poLayout->addWidget(groupBox_7);

    groupBox_10 = make<QGroupBox>(groupBox_2, "groupBox_10");
    auto *poDp = new QVBoxLayout(groupBox_10);
    chkDPSer = make<QCheckBox>(groupBox_10, "chkDPSer");
    poDp->addWidget(chkDPSer);
    label_11 = make<QLabel>(groupBox_10, "label_11");
    cmbPortDP = makePortCombo(groupBox_10, "cmbPortDP");
    poDp->addLayout(row(label_11, cmbPortDP));
    // Serial and LAN are plain check boxes without a button group, so as built here both can be
    // ticked at once, or neither.
    chkDPLan = make<QCheckBox>(groupBox_10, "chkDPLan");
    poDp->addWidget(chkDPLan);
    edtDPIP = addEditRow(poDp, label_12, "label_12", "edtDPIP");
    edtDPPort = addEditRow(poDp, label_13, "label_13", "edtDPPort");
    poLayout->addWidget(groupBox_10);

    groupBox_6 = make<QGroupBox>(groupBox_2, "groupBox_6");
    auto *poKeel = new QVBoxLayout(groupBox_6);
    chkDptAvail = make<QCheckBox>(groupBox_6, "chkDptAvail");
    poKeel->addWidget(chkDptAvail);
    label_9 = make<QLabel>(groupBox_6, "label_9");
    cmbPortDpt = makePortCombo(groupBox_6, "cmbPortDpt");
    poKeel->addLayout(row(label_9, cmbPortDpt));
    poLayout->addWidget(groupBox_6);
}

void Ui_DlgExtSens::setupGyrolane(QWidget *poParent)
{
    groupBox_14 = make<QGroupBox>(poParent, "groupBox_14");
    auto *poLayout = new QVBoxLayout(groupBox_14);
    lineEditGyrInterval = addEditRow(poLayout, label_21, "label_21", "lineEditGyrInterval");

    groupBox_11 = make<QGroupBox>(groupBox_14, "groupBox_11");
    auto *poRtcm = new QVBoxLayout(groupBox_11);
    // This port field is created without its own style sheet, unlike the GRH port below, and takes
    // its look from scrollAreaWidgetContents.
    lineEditGyrRtcmPort = addEditRow(poRtcm, label_22, "label_22", "lineEditGyrRtcmPort", false);
    addLogFolder(poRtcm, checkBoxGyrRtcm, "checkBoxGyrRtcm", lineEditGyrRtcm, "lineEditGyrRtcm",
                 btnRTCMBrowse, "btnRTCMBrowse");
    poLayout->addWidget(groupBox_11);

    groupBox_12 = make<QGroupBox>(groupBox_14, "groupBox_12");
    auto *poGrh = new QVBoxLayout(groupBox_12);
    lineEditGyrGrhPort = addEditRow(poGrh, label_25, "label_25", "lineEditGyrGrhPort");
    addLogFolder(poGrh, checkBoxGyrGrh, "checkBoxGyrGrh", lineEditGyrGrh, "lineEditGyrGrh",
                 btnGRHBrowse, "btnGRHBrowse");
    poLayout->addWidget(groupBox_12);
}

void Ui_DlgExtSens::setupComPorts(QWidget *poParent)
{
    groupBox_3 = make<QGroupBox>(poParent, "groupBox_3");
    groupBox_3->setMaximumWidth(200);
    auto *poGrid = new QGridLayout(groupBox_3);
    label = make<QLabel>(groupBox_3, "label");
    m_cmbPorts = make<QComboBox>(groupBox_3, "m_cmbPorts");
    m_cmbPorts->setMinimumWidth(80);
    m_cmbPorts->setInsertPolicy(QComboBox::InsertAlphabetically);
    label_2 = make<QLabel>(groupBox_3, "label_2");
    m_cmbBaud = make<QComboBox>(groupBox_3, "m_cmbBaud");
    label_3 = make<QLabel>(groupBox_3, "label_3");
    m_cmbData = make<QComboBox>(groupBox_3, "m_cmbData");
    label_4 = make<QLabel>(groupBox_3, "label_4");
    m_cmbStop = make<QComboBox>(groupBox_3, "m_cmbStop");
    label_5 = make<QLabel>(groupBox_3, "label_5");
    m_cmbParity = make<QComboBox>(groupBox_3, "m_cmbParity");
    // The position in this list is the grid row, with the label in column 0 and the combo box in
    // column 1. For example, m_cmbBaud at index 1 lands in row 1, second from the top.
    const QList<QPair<QLabel *, QComboBox *>> lstRows{{label, m_cmbPorts},
                                                      {label_2, m_cmbBaud},
                                                      {label_3, m_cmbData},
                                                      {label_4, m_cmbStop},
                                                      {label_5, m_cmbParity}};
    for (int i = 0; i < lstRows.size(); ++i) {
        poGrid->addWidget(lstRows.at(i).first, i, 0);
        poGrid->addWidget(lstRows.at(i).second, i, 1);
    }
    // Placeholders again: five baud rates, two choices each for data and stop bits, three for
    // parity. Changing a count here means changing the matching texts in retranslateUi.
    for (int i = 0; i < 5; ++i)
        m_cmbBaud->addItem(QString());
    for (int i = 0; i < 2; ++i) {
        m_cmbData->addItem(QString());
        m_cmbStop->addItem(QString());
    }
    for (int i = 0; i < 3; ++i)
        m_cmbParity->addItem(QString());
}

// Replaces texts in place without adding or removing items, so it can run again after a language
// change and the combo selections stay as they are.
void Ui_DlgExtSens::retranslateUi(QDialog *poDialog)
{
    poDialog->setWindowTitle(text("External Sensors"));
    retranslateGroups();
    retranslateLabels();
    const char *const apszTypes[] = {"",
                                     "AML SV (C)",
                                     "AML SV&T (C+T)",
                                     "AML SV&P (C+D)",
                                     "Micro SV (C)",
                                     "Micro SV&T (C+T)",
                                     "Micro SV&D (C+D)",
                                     "Mini SVS (C)",
                                     "Ext. datagrams (C+T) to port 4001"};
    // Both limits matter: count() stops at the items that exist, and 9 keeps the index inside
    // apszTypes. With twelve items, for instance, the last three would keep their texts.
    for (int i = 0; i < cmbSvType->count() && i < 9; ++i)
        cmbSvType->setItemText(i, text(apszTypes[i]));
    // The order is tied to the default chosen in setupUi: index 2 is "4800". Inserting a rate
    // before it would shift that default.
    const char *const apszBaud[] = {"1200", "2400", "4800", "9600", "19200"};
    for (int i = 0; i < 5; ++i)
        m_cmbBaud->setItemText(i, text(apszBaud[i]));
    m_cmbData->setItemText(0, text("7"));
    m_cmbData->setItemText(1, text("8"));
    m_cmbStop->setItemText(0, text("1"));
    m_cmbStop->setItemText(1, text("2"));
    m_cmbParity->setItemText(0, text("None"));
    m_cmbParity->setItemText(1, text("Odd"));
    m_cmbParity->setItemText(2, text("Even"));
}

// Dereferences the group boxes from all the setup methods and the one built in setupUi itself. A
// new group box needs a line here, or it shows no title.
void Ui_DlgExtSens::retranslateGroups()
{
    groupBox->setTitle(text("Input Setup"));
    groupBox_5->setTitle(text("Surface Sound Velocity Probe"));
    groupBox_4->setTitle(text("Realtime Tide"));
    groupBox_13->setTitle(text("Applanix"));
    groupBox_8->setTitle(text("ATH log parameters"));
    groupBox_9->setTitle(text("PPP log parameters"));
    groupBox_16->setTitle(text("VT Binary and SPO"));
    groupBox_18->setTitle(text("SPO log parameters"));
    groupBox_17->setTitle(text("VT Binary log parameters"));
    groupBox_2->setTitle(text("Output Setup"));
    groupBox_7->setTitle(text("Auto Pilot"));
    groupBox_10->setTitle(text("Dyn Pos"));
    groupBox_6->setTitle(text("Depth Below Keel (DPT)"));
    groupBox_14->setTitle(text("Gyrolane"));
    groupBox_11->setTitle(text("RTCM log parameters"));
    groupBox_12->setTitle(text("GRH log parameters"));
    groupBox_15->setTitle(text("Network"));
    groupBox_3->setTitle(text("COM port settings"));
}

// Sets the captions of labels and check boxes; the text fields are left untouched, so values
// already entered survive a second call.
void Ui_DlgExtSens::retranslateLabels()
{
    label_7->setText(text("Probe Type"));
    label_6->setText(text("Port"));
    chkSvAvail->setText(text("Probe Available"));
    // The port number is also part of the last probe type text in retranslateUi, so the two texts
    // have to change together.
    txtExtPort->setText(text("Ext. SSV dgms to UDP port 4001"));
    chkTideAvail->setText(text("Realtime Tide Available"));
    label_8->setText(text("Port"));
    label_15->setText(text("Interval for new line(min.):"));
    label_16->setText(text("Source port for ATH data:"));
    checkBoxAppTrue->setText(text("Start Applanix PosMV TrueHeave logging"));
    checkBoxAppRaw->setText(text("Start Applanix PosMV (raw GPS) logging"));
    label_19->setText(text("Interval for new line(min.):"));
    label_18->setText(text("Source port"));
    checkBoxSPO->setText(text("Start SPO logging"));
    label_20->setText(text("Source port"));
    checkBoxVTB->setText(text("Start VT Binary logging"));
    chkApAvail->setText(text("Auto Pilot avail"));
    label_10->setText(text("Port"));
    chkDPSer->setText(text("Serial"));
    label_11->setText(text("Port"));
    chkDPLan->setText(text("LAN"));
    label_12->setText(text("IP addr."));
    label_13->setText(text("Port"));
    chkDptAvail->setText(text("Depth Below Keel avail"));
    label_9->setText(text("Port"));
    label_21->setText(text("Interval for new line(min.):"));
    label_22->setText(text("Source port for Gyrolane RTCM data:"));
    checkBoxGyrRtcm->setText(text("Start Gyrolane RTCM logging"));
    label_25->setText(text("Source port for GRH data:"));
    checkBoxGyrGrh->setText(text("Start Gyrolane Real Heave logging"));
    label_14->setText(text("Set interface for output to helmsman"));
    label->setText(text("Port:"));
    label_2->setText(text("Baud Rate:"));
    label_3->setText(text("Data Bits:"));
    label_4->setText(text("Stop Bits:"));
    label_5->setText(text("Parity:"));
    // Lists the buttons made through addLogFolder, which sets no caption. A new log folder needs
    // its button added here, or the button stays blank.
    for (QPushButton *poButton : {btnTrueHeaveBrowse, btnRawGpsBrowse, btnRTCMBrowse, btnGRHBrowse,
                                  btnVTBBrowse, btnSPOBrowse})
        poButton->setText(text("..."));
}
