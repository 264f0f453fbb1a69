#pragma once

#include <QDialog>

class QRadioButton;
class QSpinBox;

// Where a new GeoTIFF overlay goes among the overlays: on top, at the bottom, or at an offset
// below the top layer.
class CTiffDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CTiffDlg(QWidget *poParent = nullptr);

    QRadioButton *radioTop() const { return m_poTop; }
    QRadioButton *radioBottom() const { return m_poBottom; }
    QRadioButton *radioCust() const { return m_poCustom; }
    QSpinBox *spinBox() const { return m_poSpin; }

    // Height of the overlay's terrain for the choice made.
    double layerHeight() const;

private:
    QRadioButton *m_poTop = nullptr;
    QRadioButton *m_poBottom = nullptr;
    QRadioButton *m_poCustom = nullptr;
    QSpinBox *m_poSpin = nullptr;
};
