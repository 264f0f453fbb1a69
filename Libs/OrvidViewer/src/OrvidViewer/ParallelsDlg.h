#pragma once

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;

// "Make Parallels": how many lines to port and starboard of the selected line, how far
// apart, and whether they run reversed. Nothing typed is checked.
class CParallelsDlg : public QDialog
{
    Q_OBJECT
public:
    CParallelsDlg();

    QLineEdit *linesPort = nullptr;
    QLineEdit *distPort = nullptr;
    QLineEdit *linesStbd = nullptr;
    QLineEdit *distStbd = nullptr;
    QCheckBox *cmbReverse = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

    // The request of an accepted "Make Parallels".
    QString parallelsRequest() const;
    // The request of an accepted "Fill polygon" (the port and starboard counts disabled).
    QString fillPolygonRequest() const;
    // Turns the dialog into "Fill polygon".
    void makeFillPolygon();
};
