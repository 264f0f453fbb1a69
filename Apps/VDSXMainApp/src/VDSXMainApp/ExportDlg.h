#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;

// The form of the export dialog.
struct Ui_dlgExport {
    QGridLayout *gridLayout = nullptr;
    QLabel *label_2 = nullptr;
    QLineEdit *edtRawPath = nullptr;
    QLabel *label = nullptr;
    QLineEdit *edtFolder = nullptr;
    QToolButton *btnBrowse = nullptr;
    QCheckBox *chkProj = nullptr;
    QCheckBox *chkNegDpts = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

    void setupUi(QDialog *poDialog);
    void retranslateUi(QDialog *poDialog);
};

// "Create ASCII XYZ data": the inputs of the point-cloud export. The caller fills the raw
// path, runs the dialog and, on result 1, reads the folder and the two options.
class CExportDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CExportDlg(QWidget *poParent = nullptr, Qt::WindowFlags eFlags = {});

    void accept() override;

    QLineEdit *rawPathEdit() const { return ui.edtRawPath; }
    QLineEdit *outputFolderEdit() const { return ui.edtFolder; }
    QCheckBox *projectionBox() const { return ui.chkProj; }
    QCheckBox *negativeBox() const { return ui.chkNegDpts; }

    Ui_dlgExport ui;
    QString m_strFolder;

public Q_SLOTS:
    void onBrowse();
};
