#pragma once

#include <QColor>
#include <QDialog>
#include <QPixmap>
#include <QPointer>

#include <functional>

class CColorTriangle;
class ColorMap;
class QCheckBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTableWidget;

// The form of the colour-map editor.
struct Ui_ColorMapDialog {
    QGroupBox *groupBox_4 = nullptr;
    QDoubleSpinBox *dataMinimum = nullptr;
    QDoubleSpinBox *dataMaximum = nullptr;
    QDoubleSpinBox *rangeMinimum = nullptr;
    QDoubleSpinBox *rangeMaximum = nullptr;
    QCheckBox *autoMinimum = nullptr;
    QCheckBox *autoMaximum = nullptr;
    QGroupBox *groupBox_2 = nullptr;
    CColorTriangle *startTriangle = nullptr;
    QPushButton *startColor = nullptr;
    QSlider *startTransparency = nullptr;
    QGroupBox *groupBox_3 = nullptr;
    CColorTriangle *stopTriangle = nullptr;
    QPushButton *stopColor = nullptr;
    QSlider *stopTransparency = nullptr;
    QGroupBox *groupBox = nullptr;
    QRadioButton *CWButton = nullptr;
    QRadioButton *CCWButton = nullptr;
    QGroupBox *groupBox_5 = nullptr;
    QRadioButton *cutButton = nullptr;
    QRadioButton *clampButton = nullptr;
    QRadioButton *wrapButton = nullptr;
    QLabel *gradientLabel = nullptr;
    QGroupBox *groupBox_6 = nullptr;
    QTableWidget *staticRanges = nullptr;
    QPushButton *addButton = nullptr;
    QDoubleSpinBox *startStaticRange = nullptr;
    QDoubleSpinBox *endStaticRange = nullptr;
    QPushButton *staticColorButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *openButton = nullptr;
    QPushButton *saveButton = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

    void setupUi(QDialog *poDialog);

private:
    void setupRange(QDialog *poDialog);
    void setupColours(QDialog *poDialog);
    void setupModes(QDialog *poDialog);
    void setupStatic(QDialog *poDialog);
};

// The editor of one colour map. Every control writes into the bound map at once and the
// preview follows; the dialog neither copies nor restores the map, so what Cancel means is
// the owner's choice. Open... and Save... only signal: the owner reads or writes the file.
class ColorMapDialog : public QDialog
{
    Q_OBJECT
public:
    // Asks for a colour: (parent, initial colour, title, alpha shown); invalid when cancelled.
    using FnChooseColor = std::function<QColor(QWidget *, const QColor &, const QString &, bool)>;

    explicit ColorMapDialog(QWidget *poParent = nullptr);
    ~ColorMapDialog() override;

    Ui_ColorMapDialog &form() { return m_oUi; }
    // Replaces the colour chooser of every editor (tests); null restores the standard one.
    static void setColorChooser(FnChooseColor fnChoose);

Q_SIGNALS:
    void openButtonClicked();
    void saveButtonClicked();

public Q_SLOTS:
    void setGradient(ColorMap *gradient);
    ColorMap *getGradient();
    void setDataRange(double min, double max);
    void updateGradient();

    void startColorChanged(QColor color);
    void stopColorChanged(QColor color);
    void startColorClicked();
    void stopColorClicked();
    void CWClicked();
    void CCWClicked();
    void cutClicked();
    void clampClicked();
    void wrapClicked();
    void dataMinChanged(double v);
    void dataMaxChanged(double v);
    void rangeMinChanged(double v);
    void rangeMaxChanged(double v);
    void autoMinToggled(bool checked);
    void autoMaxToggled(bool checked);
    void startTransparencyChanged(int val);
    void stopTransparencyChanged(int val);
    void staticColorClicked();
    void addClicked();
    void updateStaticColorTable();
    void updateStaticColorControllers();
    void deleteClicked();

protected:
    void resizeEvent(QResizeEvent *poEvent) override;

private:
    void connectForm();
    void setRowCells(int nRow, double dStart, double dStop, const QColor &oColor);
    void writeStaticLists(const QVariantList &lstStart, const QVariantList &lstStop,
                          const QVariantList &lstColor);
    QColor chooseColor(const QColor &oInitial, const QString &strTitle, bool bAlpha);

    Ui_ColorMapDialog m_oUi;
    // The bound map usually belongs to a survey grid, which goes when its survey closes:
    // the dialog then holds no map rather than a freed one.
    QPointer<ColorMap> m_poGradient;
    bool m_bOwnsGradient = false;
    QColor m_oStartColor;
    QColor m_oStopColor;
    QColor m_oStaticColor;
    QPixmap m_oChecker;
};
