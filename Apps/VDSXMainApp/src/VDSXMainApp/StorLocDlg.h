#pragma once

#include <QDialog>

class QDialogButtonBox;
class QGroupBox;
class QLineEdit;
class QToolButton;

// The form of the storage-locations dialog.
struct Ui_dlgStorLoc {
    QGroupBox *groupBox = nullptr;
    QLineEdit *edtSVP = nullptr;
    QToolButton *btnSVP = nullptr;
    QGroupBox *groupBox_2 = nullptr;
    QLineEdit *edtBIST = nullptr;
    QToolButton *btnBist = nullptr;
    QGroupBox *groupBox_3 = nullptr;
    QLineEdit *edtParams = nullptr;
    QToolButton *btnParams = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

    void setupUi(QDialog *poDialog);
    void retranslateUi(QDialog *poDialog);
};

// "Storage Locations": the folders of the sound-velocity and absorption files, of the
// built-in self test and of the processing-unit parameters, kept in the sounder controller's
// "tavrix/AbsCoeff.ini" and "tavrix/settings.ini" below the maker's folder.
class CStorLocDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CStorLocDlg(QWidget *poParent = nullptr, Qt::WindowFlags eFlags = {});

    void accept() override;

    Ui_dlgStorLoc ui;

    static QString defaultSvpFolder();
    static QString defaultBistFolder();
    static QString defaultParamsFolder();

public Q_SLOTS:
    void onBrowse();
};
