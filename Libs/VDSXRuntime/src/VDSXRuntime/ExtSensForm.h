/*
 * Holds the widgets of a dialog as plain pointers and declares the public steps that build the
 * form and set its texts. The pointers start null and the struct has no destructor, so dropping it
 * deletes no widget; their lifetime is settled elsewhere, as by a Qt parent. The private setup
 * helpers each take a parent widget and split the building by section, while the two private
 * retranslate helpers work on the members alone. A widget may be used only once the building step
 * has filled its pointer.
 */
#pragma once

// Forward declarations are enough because only pointers are held here; a file that calls into a
// widget has to include its Qt header itself.
class QCheckBox;
class QComboBox;
class QDialog;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

// The form of the external-sensors dialog: a widget tree under a scroll area, without logic.
// The dialog reads and writes the widgets by these names.
struct Ui_DlgExtSens {
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

    QGroupBox *groupBox = nullptr;
    QGroupBox *groupBox_5 = nullptr;
    QLabel *label_7 = nullptr;
    QComboBox *cmbSvType = nullptr;
    QLabel *label_6 = nullptr;
    QComboBox *cmbPortSv = nullptr;
    QCheckBox *chkSvAvail = nullptr;
    QLabel *txtExtPort = nullptr;
    QGroupBox *groupBox_4 = nullptr;
    QCheckBox *chkTideAvail = nullptr;
    QLabel *label_8 = nullptr;
    QComboBox *cmbPortTide = nullptr;

    QGroupBox *groupBox_13 = nullptr;
    QLabel *label_15 = nullptr;
    // Interval and port occur once in this section, outside the two check-box groups, so both
    // share them; each check box has a path field and a browse button of its own.
    QLineEdit *lineEditAppInterval = nullptr;
    QLabel *label_16 = nullptr;
    QLineEdit *lineEditAppPort = nullptr;
    QGroupBox *groupBox_8 = nullptr;
    QCheckBox *checkBoxAppTrue = nullptr;
    QLineEdit *lineEditAppTrue = nullptr;
    QPushButton *btnTrueHeaveBrowse = nullptr;
    QGroupBox *groupBox_9 = nullptr;
    QCheckBox *checkBoxAppRaw = nullptr;
    QLineEdit *lineEditAppRaw = nullptr;
    QPushButton *btnRawGpsBrowse = nullptr;

    QGroupBox *groupBox_16 = nullptr;
    QLabel *label_19 = nullptr;
    // Only the interval is shared here: the two groups below each carry their own port, check box,
    // path field and button.
    QLineEdit *lineEditVTBInterval = nullptr;
    QGroupBox *groupBox_18 = nullptr;
    QLabel *label_18 = nullptr;
    QLineEdit *lineEditSPOPort = nullptr;
    QCheckBox *checkBoxSPO = nullptr;
    QLineEdit *lineEditSPO = nullptr;
    QPushButton *btnSPOBrowse = nullptr;
    QGroupBox *groupBox_17 = nullptr;
    QLabel *label_20 = nullptr;
    QLineEdit *lineEditVTBPort = nullptr;
    QCheckBox *checkBoxVTB = nullptr;
    QLineEdit *lineEditVTB = nullptr;
    QPushButton *btnVTBBrowse = nullptr;

    QGroupBox *groupBox_2 = nullptr;
    QGroupBox *groupBox_7 = nullptr;
    QCheckBox *chkApAvail = nullptr;
    QLabel *label_10 = nullptr;
    QComboBox *cmbPortAP = nullptr;
    QGroupBox *groupBox_10 = nullptr;
    QCheckBox *chkDPSer = nullptr;
    QLabel *label_11 = nullptr;
    QComboBox *cmbPortDP = nullptr;
    QCheckBox *chkDPLan = nullptr;
    QLabel *label_12 = nullptr;
    QLineEdit *edtDPIP = nullptr;
    QLabel *label_13 = nullptr;
    QLineEdit *edtDPPort = nullptr;
    QGroupBox *groupBox_6 = nullptr;
    QCheckBox *chkDptAvail = nullptr;
    QLabel *label_9 = nullptr;
    QComboBox *cmbPortDpt = nullptr;

    QGroupBox *groupBox_14 = nullptr;
    QLabel *label_21 = nullptr;
    // Built like the section of lineEditVTBInterval: one interval for both groups, then a separate
    // port for each.
    QLineEdit *lineEditGyrInterval = nullptr;
    QGroupBox *groupBox_11 = nullptr;
    QLabel *label_22 = nullptr;
    QLineEdit *lineEditGyrRtcmPort = nullptr;
    QCheckBox *checkBoxGyrRtcm = nullptr;
    QLineEdit *lineEditGyrRtcm = nullptr;
    QPushButton *btnRTCMBrowse = nullptr;
    QGroupBox *groupBox_12 = nullptr;
    QLabel *label_25 = nullptr;
    QLineEdit *lineEditGyrGrhPort = nullptr;
    QCheckBox *checkBoxGyrGrh = nullptr;
    QLineEdit *lineEditGyrGrh = nullptr;
    QPushButton *btnGRHBrowse = nullptr;

    QGroupBox *groupBox_15 = nullptr;
    QLabel *label_14 = nullptr;
    QComboBox *cmbNetwork = nullptr;

    QGroupBox *groupBox_3 = nullptr;
    QLabel *label = nullptr;
    QComboBox *m_cmbPorts = nullptr;
    QLabel *label_2 = nullptr;
    QComboBox *m_cmbBaud = nullptr;
    QLabel *label_3 = nullptr;
    QComboBox *m_cmbData = nullptr;
    QLabel *label_4 = nullptr;
    QComboBox *m_cmbStop = nullptr;
    QLabel *label_5 = nullptr;
    QComboBox *m_cmbParity = nullptr;

    void setupUi(QDialog *poDialog);
    void retranslateUi(QDialog *poDialog);

private:
    void setupInput(QWidget *poParent);
    void setupApplanix(QWidget *poParent);
    void setupVtbSpo(QWidget *poParent);
    void setupOutput(QWidget *poParent);
    void setupGyrolane(QWidget *poParent);
    void setupComPorts(QWidget *poParent);
    // With no parameter, these two can reach the widgets only through the members, so the pointers
    // must be set before they run.
    void retranslateGroups();
    void retranslateLabels();
};
