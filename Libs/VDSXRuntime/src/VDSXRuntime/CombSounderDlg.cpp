/*
 * Runs a dialog in which the user picks two different sounders from one list of names. Every
 * constructor ends in build(), which creates the form, fills both combo boxes through initDlg()
 * and only then connects their change signals. From there m_nSounder1 and m_nSounder2 hold the
 * accepted choice: a change in one box updates both through moveApart(), and the boxes are set
 * from them again. The OK and Cancel buttons report through signals and also close the dialog.
 */
#include "VDSXRuntime/CombSounderDlg.h"

#include "VDSXRuntime/MXRuntime.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

void Ui_ConfCombSoundersDlg::setupUi(QDialog *poDialog)
{
    poDialog->setObjectName(QStringLiteral("ConfCombSoundersDlg"));
    poDialog->resize(396, 152);
    // Laid out rather than placed: every text and sounder name shows whole in any font.
    auto *poGrid = new QGridLayout(poDialog);
    // Returns the widget it has named, so that naming and placing fit in one call.
    const auto name = [](QWidget *poWidget, const char *pszName) {
        poWidget->setObjectName(QLatin1String(pszName));
        return poWidget;
    };
    label = new QLabel(poDialog);
    poGrid->addWidget(name(label, "label"), 0, 0, 1, 4);
    label_3 = new QLabel(poDialog);
    poGrid->addWidget(name(label_3, "label_3"), 1, 0);
    cmbSounder1 = new QComboBox(poDialog);
    poGrid->addWidget(name(cmbSounder1, "cmbSounder1"), 1, 1);
    label_4 = new QLabel(poDialog);
    poGrid->addWidget(name(label_4, "label_4"), 1, 2);
    cmbSounder2 = new QComboBox(poDialog);
    poGrid->addWidget(name(cmbSounder2, "cmbSounder2"), 1, 3);
    // The names are added only after setupUi(), so the boxes have to follow their contents in
    // width.
    for (QComboBox *poCombo : {cmbSounder1, cmbSounder2})
        poCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    label_2 = new QLabel(poDialog);
    label_2->setWordWrap(true);
    poGrid->addWidget(name(label_2, "label_2"), 2, 0, 1, 4);
    buttonBox = new QDialogButtonBox(poDialog);
    poGrid->addWidget(name(buttonBox, "buttonBox"), 3, 0, 1, 4);
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    retranslateUi(poDialog);
    // These two connections close the dialog; reporting the choice is left to handleButtonClick().
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, poDialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, poDialog, &QDialog::reject);
}

void Ui_ConfCombSoundersDlg::retranslateUi(QDialog *poDialog)
{
    poDialog->setWindowTitle(QDialog::tr("Combine Sounder Configuration"));
    label->setText(QDialog::tr("Please configure the sounders that should be combined:"));
    label_3->setText(QDialog::tr("Sounder 1:"));
    label_4->setText(QDialog::tr("Sounder 2:"));
    label_2->setText(
        QDialog::tr("INFORMATION: Activesounder can still be configured in the main window!"));
}

CCombSounderDlg::CCombSounderDlg(QWidget *poParent, Qt::WindowFlags eFlags)
    : CCombSounderDlg(CMXRuntime::existing(), poParent, eFlags)
{}

CCombSounderDlg::CCombSounderDlg(CMXRuntime *poRuntime, QWidget *poParent, Qt::WindowFlags eFlags)
    : QDialog(poParent, eFlags), m_poRuntime(poRuntime)
{
    // Without a runtime the source stays empty, so initDlg() finds no names and OK stays disabled.
    // The lambda keeps the bare pointer, so the runtime must still exist whenever initDlg() runs.
    if (m_poRuntime)
        m_fnSounders = [poRuntime] { return poRuntime->vesselSounders(QStringLiteral("default")); };
    build();
}

CCombSounderDlg::CCombSounderDlg(std::function<QStringList()> fnSounders, QWidget *poParent,
                                 Qt::WindowFlags eFlags)
    : QDialog(poParent, eFlags), m_fnSounders(std::move(fnSounders))
{
    build();
}

// Only the struct of pointers is deleted here; the widgets are children of the dialog, and Qt
// deletes them with it.
CCombSounderDlg::~CCombSounderDlg() { delete m_poUi; }

void CCombSounderDlg::build()
{
    m_poUi = new Ui_ConfCombSoundersDlg;
    m_poUi->setupUi(this);
    initDlg();
    connect(m_poUi->buttonBox, &QDialogButtonBox::clicked, this,
            &CCombSounderDlg::handleButtonClick);
    // Connected last, so that filling the boxes in initDlg() does not reach the change handlers
    // before both indices are set.
    connectCombos();
}

void CCombSounderDlg::initDlg()
{
    if (m_fnSounders)
        m_lstSounders = m_fnSounders();
    m_poUi->cmbSounder1->addItems(m_lstSounders);
    m_poUi->cmbSounder2->addItems(m_lstSounders);
    m_poUi->cmbSounder1->setCurrentIndex(0);
    m_poUi->cmbSounder2->setCurrentIndex(1);
    // Read back rather than assumed: with a single name there is no entry 1, and the second box
    // ends up at -1.
    m_nSounder1 = m_poUi->cmbSounder1->currentIndex();
    m_nSounder2 = m_poUi->cmbSounder2->currentIndex();
    // With fewer than two names OK would report a pair with an empty half.
    m_poUi->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(m_lstSounders.size() >= 2);
}

void CCombSounderDlg::handleButtonClick(QAbstractButton *poButton)
{
    if (poButton == m_poUi->buttonBox->button(QDialogButtonBox::Ok))
        apply();
    else if (poButton == m_poUi->buttonBox->button(QDialogButtonBox::Cancel))
        cancel();
}

void CCombSounderDlg::apply()
{
    // Both names go into one arg() call, so a percent sequence within the first name is not
    // replaced by the second. The signal takes a non-const reference, which is why the text needs
    // a variable of its own.
    QString strPair = QStringLiteral("%1,%2").arg(m_poUi->cmbSounder1->currentText(),
                                                  m_poUi->cmbSounder2->currentText());
    Q_EMIT applyClicked(strPair);
}

void CCombSounderDlg::cancel() { Q_EMIT cancelClicked(); }

void CCombSounderDlg::connectCombos()
{
    connect(m_poUi->cmbSounder1, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CCombSounderDlg::onSounder1Change);
    connect(m_poUi->cmbSounder2, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CCombSounderDlg::onSounder2Change);
}

// Must name the same signals and slots as connectCombos(), or a handler would stay connected and
// be added once more on the next change.
void CCombSounderDlg::disconnectCombos()
{
    disconnect(m_poUi->cmbSounder1, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &CCombSounderDlg::onSounder1Change);
    disconnect(m_poUi->cmbSounder2, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &CCombSounderDlg::onSounder2Change);
}

// Takes nIndex as the new choice of the changed box and moves the other one if both would match.
// With three names and the pair 0 and 1, choosing 1 in the first box gives 1 and 2; choosing 2
// there next finds no entry 3, so the second falls back to 1.
void CCombSounderDlg::moveApart(int nIndex, int &nMine, int &nOther)
{
    // An index outside the list, such as -1 for no selection, leaves both choices as they were,
    // and the caller then puts the boxes back to them.
    if (nIndex < 0 || nIndex >= m_lstSounders.size())
        return;
    if (nIndex == nOther)
        nOther = nIndex + 1 < m_lstSounders.size() ? nIndex + 1 : nIndex - 1;
    nMine = nIndex;
}

void CCombSounderDlg::onSounder1Change(int nIndex)
{
    // Setting the boxes below would emit currentIndexChanged again and re-enter the handlers
    // halfway through the update.
    disconnectCombos();
    moveApart(nIndex, m_nSounder1, m_nSounder2);
    m_poUi->cmbSounder1->setCurrentIndex(m_nSounder1);
    m_poUi->cmbSounder2->setCurrentIndex(m_nSounder2);
    connectCombos();
}

void CCombSounderDlg::onSounder2Change(int nIndex)
{
    disconnectCombos();
    // The same steps with the roles swapped: here the second box keeps its new choice and the
    // first one gives way.
    moveApart(nIndex, m_nSounder2, m_nSounder1);
    m_poUi->cmbSounder1->setCurrentIndex(m_nSounder1);
    m_poUi->cmbSounder2->setCurrentIndex(m_nSounder2);
    connectCombos();
}
