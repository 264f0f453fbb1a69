#pragma once

#include <QWidget>

// The calibration lines the viewer lists while a calibration runs.
class CCalLinesDlg : public QWidget
{
    Q_OBJECT
public:
    explicit CCalLinesDlg(QWidget *poParent = nullptr) : QWidget(poParent) {}
};
