#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class CMXRuntime;
class QAbstractButton;
class QComboBox;
class QDialogButtonBox;
class QLabel;

// The form of the combined-sounders dialog.
struct Ui_ConfCombSoundersDlg {
    QLabel *label = nullptr;
    QLabel *label_3 = nullptr;
    QComboBox *cmbSounder1 = nullptr;
    QLabel *label_4 = nullptr;
    QComboBox *cmbSounder2 = nullptr;
    QLabel *label_2 = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

    void setupUi(QDialog *poDialog);
    void retranslateUi(QDialog *poDialog);
};

// "Combine Sounder Configuration": picks the two sounders the station combines, from the
// sounders the runtime link holds for the vessel "default". The two choices never show the
// same entry while two names exist; OK reports "first,second" through applyClicked and needs
// two names.
class CCombSounderDlg : public QDialog
{
    Q_OBJECT
public:
    // The names come from the station's runtime link while it lives; without one, none.
    explicit CCombSounderDlg(QWidget *poParent = nullptr, Qt::WindowFlags eFlags = {});
    // The names come from the given link; none gives no names.
    CCombSounderDlg(CMXRuntime *poRuntime, QWidget *poParent, Qt::WindowFlags eFlags = {});
    // The names come from the given source (a window whose link is no runtime of this kind).
    CCombSounderDlg(std::function<QStringList()> fnSounders, QWidget *poParent,
                    Qt::WindowFlags eFlags = {});
    ~CCombSounderDlg() override;

    virtual void apply();
    virtual void cancel();

    Ui_ConfCombSoundersDlg *form() const { return m_poUi; }

public Q_SLOTS:
    void initDlg();
    void handleButtonClick(QAbstractButton *poButton);
    void onSounder1Change(int nIndex);
    void onSounder2Change(int nIndex);

Q_SIGNALS:
    void applyClicked(QString &strSounders);
    void cancelClicked();

private:
    void build();
    void connectCombos();
    void disconnectCombos();
    void moveApart(int nIndex, int &nMine, int &nOther);

    CMXRuntime *m_poRuntime = nullptr;
    std::function<QStringList()> m_fnSounders;
    Ui_ConfCombSoundersDlg *m_poUi = nullptr;
    int m_nSounder1 = 0;
    int m_nSounder2 = 0;
    QStringList m_lstSounders;
};
