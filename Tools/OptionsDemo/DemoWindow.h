#pragma once

#include <QMainWindow>

class CColorTriangle;
class CDemoPage;
class COptionsDialog;
class QLabel;

class CDemoWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit CDemoWindow(QWidget *poParent = nullptr);

public Q_SLOTS:
    // Builds the dialog on first use and reloads its rows before every showing.
    void showOptions();
    void setPalette(int nMode);
    void setZoom(int nScale);
    // Saves "window-<palette>.png" and "options-<palette>.png" for each palette into the folder,
    // and "options-rows.png" with every row unfolded and one row selected; false when any of
    // them could not be saved.
    bool grabPictures(const QString &strFolder);

private:
    void buildToolBars();
    void buildPreferencesDock();
    void buildCentre();
    void restyle();

    COptionsDialog *m_poOptions = nullptr;
    CDemoPage *m_poAllRows = nullptr;
    CColorTriangle *m_poTriangle = nullptr;
    QLabel *m_poSwatch = nullptr;
    int m_nMode = 0;
    int m_nScale = 1;
};
