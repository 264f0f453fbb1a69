#pragma once

#include <QDialog>

class QDialogButtonBox;
class QListWidget;

// The survey track lines of the active grid to calibrate on: a list of several selections.
// Its buttons stay hidden, so it lives until the operator closes it.
class CCalLinesDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CCalLinesDlg(QWidget *poParent = nullptr);
    QListWidget *lines() const { return m_poLines; }

private:
    QListWidget *m_poLines = nullptr;
    QDialogButtonBox *m_poButtons = nullptr;
};
