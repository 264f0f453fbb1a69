#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;
class QSpinBox;

// "Zoom To Area": a centre coordinate in decimal degrees and a scale. The caller runs it and
// checks the ranges after OK.
class CZoomDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CZoomDlg(QWidget *poParent = nullptr);

    QLineEdit *latitudeEdit() const { return m_poLat; }
    QLineEdit *longitudeEdit() const { return m_poLon; }
    QSpinBox *scaleBox() const { return m_poScale; }

private:
    QSpinBox *m_poScale = nullptr;
    QLineEdit *m_poLat = nullptr;
    QLineEdit *m_poLon = nullptr;
    QDialogButtonBox *m_poButtons = nullptr;
};
