#pragma once

#include <QDialog>
#include <QString>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;

// The form of the drives dialog.
struct Ui_DrivesDlg {
    QLabel *label = nullptr;
    QLabel *label_4 = nullptr;
    QLabel *label_2 = nullptr;
    QComboBox *comboBox = nullptr;
    QLabel *label_3 = nullptr;
    QComboBox *comboBox_2 = nullptr;
    QCheckBox *chkMulti = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

    void setupUi(QDialog *poDialog);
    void retranslateUi(QDialog *poDialog);
};

// "Storage Location": the drives of raw and grid data. OK writes the survey set-up, the
// sounder controller's files and "gui.ini" and starts the location-update script; in
// installation mode 1 it writes and starts nothing. A drive is the mount root of a volume,
// kept as the item data of its entry.
class CDiskDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CDiskDlg(QWidget *poParent = nullptr, Qt::WindowFlags eFlags = {});
    ~CDiskDlg() override;

    virtual void apply();
    virtual void cancel();

    const QString &rawDrive() const { return m_strRawDrive; }
    const QString &gridDrive() const { return m_strGridDrive; }
    int mode() const { return m_nMode; }
    Ui_DrivesDlg &form() { return m_oUi; }

public Q_SLOTS:
    void handleButtonClick(QAbstractButton *poButton);

Q_SIGNALS:
    void applyClicked();
    void cancelClicked();

private:
    void writeControllerFiles(bool bMulti);

    Ui_DrivesDlg m_oUi;
    QString m_strRawDrive;
    QString m_strGridDrive;
    int m_nMode = 0;
};
