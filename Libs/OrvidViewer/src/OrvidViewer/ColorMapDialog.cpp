/*
 * Builds the colour setup form and keeps it in step with one ColorMap, which it edits directly: a
 * control's signal runs a slot, the slot writes the value into the map, and updateGradient()
 * paints the preview again. Values reach the map as soon as they change, without waiting for OK.
 * The dialog starts with a map of its own, and setGradient() swaps in the caller's and loads the
 * controls from it through the same signals and slots. Table row i stands for index i in the map's
 * three static lists, so edits to a row and to the lists go together. The widgets must exist
 * before connectForm() runs, and the signals must be connected before the first values are set.
 */
#include "OrvidViewer/ColorMapDialog.h"

#include "OrvidViewer/ColorMap.h"
#include "PropertyBrowser/ColorTriangle.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Holds the one replacement colour picker that every dialog in the process shares. It is created
// empty on first use, and while it is empty chooseColor() falls back to QColorDialog.
ColorMapDialog::FnChooseColor &colorChooser()
{
    static ColorMapDialog::FnChooseColor fnChoose;
    return fnChoose;
}

// Creates a widget that its Qt parent owns and deletes, so callers keep plain pointers. T needs a
// constructor that takes the parent widget alone.
template <typename T>
T *make(QWidget *poParent, const char *pszName)
{
    auto *poWidget = new T(poParent);
    poWidget->setObjectName(QLatin1String(pszName));
    return poWidget;
}

// Two decimals mean that setValue() rounds what it is given, so 0.126 is held as 0.13, and values
// beyond the range are pulled to its nearer end.
QDoubleSpinBox *makeValueBox(QWidget *poParent, const char *pszName)
{
    auto *poBox = make<QDoubleSpinBox>(poParent, pszName);
    poBox->setDecimals(2);
    poBox->setRange(-999999.0, 999999.0);
    return poBox;
}

// Six significant digits, for display only: 12345.67 shows as 12345.7 in the table, while the
// map's list keeps the full number.
QString general6(double d) { return QString::number(d, 'g', 6); }

// QColor::name() gives #rrggbb without alpha, so a button shows its colour opaque whatever the
// opacity slider says.
QString backgroundStyle(const QColor &oColor)
{
    return QStringLiteral("background-color: %1").arg(oColor.name());
}
} // namespace

// Each setup helper creates its group boxes and stores them in members, so it has to run before
// the addWidget() calls that use those pointers.
void Ui_ColorMapDialog::setupUi(QDialog *poDialog)
{
    poDialog->setObjectName(QStringLiteral("ColorMapDialog"));
    poDialog->setWindowTitle(QDialog::tr("Colour Setup"));
    poDialog->setWindowModality(Qt::WindowModal);
    poDialog->resize(610, 764);
    auto *poLayout = new QVBoxLayout(poDialog);
    setupRange(poDialog);
    poLayout->addWidget(groupBox_4);
    setupColours(poDialog);
    auto *poColours = new QHBoxLayout;
    poColours->addWidget(groupBox_2);
    poColours->addWidget(groupBox_3);
    poLayout->addLayout(poColours);
    setupModes(poDialog);
    auto *poModes = new QHBoxLayout;
    poModes->addWidget(groupBox);
    poModes->addWidget(groupBox_5);
    poLayout->addLayout(poModes);
    gradientLabel = make<QLabel>(poDialog, "gradientLabel");
    gradientLabel->setFrameShape(QFrame::Box);
    // Equal minimum and maximum heights fix the label at 50 pixels. The explicit minimum width
    // also overrides the size hint of the pixmap shown in it, so the window can be made narrower
    // again after a wide preview was set.
    gradientLabel->setMinimumSize(300, 50);
    gradientLabel->setMaximumHeight(50);
    poLayout->addWidget(gradientLabel);
    setupStatic(poDialog);
    poLayout->addWidget(groupBox_6);
    auto *poFiles = new QHBoxLayout;
    openButton = make<QPushButton>(poDialog, "openButton");
    openButton->setText(QDialog::tr("Open..."));
    saveButton = make<QPushButton>(poDialog, "saveButton");
    saveButton->setText(QDialog::tr("Save..."));
    poFiles->addWidget(openButton);
    poFiles->addWidget(saveButton);
    poFiles->addStretch();
    poLayout->addLayout(poFiles);
    buttonBox = make<QDialogButtonBox>(poDialog, "buttonBox");
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    poLayout->addWidget(buttonBox);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, poDialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, poDialog, &QDialog::reject);
}

void Ui_ColorMapDialog::setupRange(QDialog *poDialog)
{
    groupBox_4 = make<QGroupBox>(poDialog, "groupBox_4");
    groupBox_4->setTitle(QDialog::tr("Range"));
    auto *poGrid = new QGridLayout(groupBox_4);
    poGrid->addWidget(new QLabel(QDialog::tr("Min"), groupBox_4), 0, 1);
    poGrid->addWidget(new QLabel(QDialog::tr("Max"), groupBox_4), 0, 2);
    poGrid->addWidget(new QLabel(QDialog::tr("Data"), groupBox_4), 1, 0);
    dataMinimum = makeValueBox(groupBox_4, "dataMinimum");
    // The data boxes are read-only for the user. setDataRange() fills them from code, which works
    // on a disabled box and still emits valueChanged.
    dataMinimum->setEnabled(false);
    dataMaximum = makeValueBox(groupBox_4, "dataMaximum");
    dataMaximum->setEnabled(false);
    poGrid->addWidget(dataMinimum, 1, 1);
    poGrid->addWidget(dataMaximum, 1, 2);
    poGrid->addWidget(new QLabel(QDialog::tr("Colour Map"), groupBox_4), 2, 0);
    rangeMinimum = makeValueBox(groupBox_4, "rangeMinimum");
    rangeMaximum = makeValueBox(groupBox_4, "rangeMaximum");
    poGrid->addWidget(rangeMinimum, 2, 1);
    poGrid->addWidget(rangeMaximum, 2, 2);
    autoMinimum = make<QCheckBox>(groupBox_4, "autoMinimum");
    autoMinimum->setText(QDialog::tr("Auto"));
    autoMaximum = make<QCheckBox>(groupBox_4, "autoMaximum");
    autoMaximum->setText(QDialog::tr("Auto"));
    poGrid->addWidget(autoMinimum, 3, 1);
    poGrid->addWidget(autoMaximum, 3, 2);
}

// Start and stop get identical columns from one lambda. It takes the member pointers by reference,
// since it has to fill them in and not just read them.
void Ui_ColorMapDialog::setupColours(QDialog *poDialog)
{
    const auto column
        = [poDialog](QGroupBox *&poGroup, const char *pszGroup, const QString &strTitle,
                     CColorTriangle *&poTriangle, const char *pszTriangle, QPushButton *&poButton,
                     const char *pszButton, QSlider *&poSlider, const char *pszSlider) {
              poGroup = make<QGroupBox>(poDialog, pszGroup);
              poGroup->setTitle(strTitle);
              auto *poLayout = new QVBoxLayout(poGroup);
              poTriangle = make<CColorTriangle>(poGroup, pszTriangle);
              poTriangle->setMinimumSize(100, 100);
              poButton = make<QPushButton>(poGroup, pszButton);
              poSlider = make<QSlider>(poGroup, pszSlider);
              poSlider->setOrientation(Qt::Horizontal);
              // The same scale as QColor::alpha() and setAlpha(), so slider values pass to and
              // from colours without conversion.
              poSlider->setRange(0, 255);
              poLayout->addWidget(poTriangle, 1);
              poLayout->addWidget(poButton);
              auto *poRow = new QHBoxLayout;
              poRow->addWidget(new QLabel(QDialog::tr("Opacity"), poGroup));
              poRow->addWidget(poSlider);
              poLayout->addLayout(poRow);
          };
    column(groupBox_2, "groupBox_2", QDialog::tr("Start"), startTriangle, "startTriangle",
           startColor, "startColor", startTransparency, "startTransparency");
    column(groupBox_3, "groupBox_3", QDialog::tr("Stop"), stopTriangle, "stopTriangle", stopColor,
           "stopColor", stopTransparency, "stopTransparency");
}

// Radio buttons exclude each other among siblings of one parent. The two group boxes therefore
// keep direction and end mode as independent choices; putting all five buttons under one parent
// would let only one be checked.
void Ui_ColorMapDialog::setupModes(QDialog *poDialog)
{
    groupBox = make<QGroupBox>(poDialog, "groupBox");
    groupBox->setTitle(QDialog::tr("Direction"));
    auto *poDirection = new QHBoxLayout(groupBox);
    CWButton = make<QRadioButton>(groupBox, "CWButton");
    CWButton->setText(QDialog::tr("CW"));
    CWButton->setChecked(true);
    CCWButton = make<QRadioButton>(groupBox, "CCWButton");
    CCWButton->setText(QDialog::tr("CCW"));
    poDirection->addWidget(CWButton);
    poDirection->addWidget(CCWButton);
    groupBox_5 = make<QGroupBox>(poDialog, "groupBox_5");
    groupBox_5->setTitle(QDialog::tr("Out of range"));
    auto *poEnds = new QHBoxLayout(groupBox_5);
    cutButton = make<QRadioButton>(groupBox_5, "cutButton");
    cutButton->setText(QDialog::tr("Cut"));
    clampButton = make<QRadioButton>(groupBox_5, "clampButton");
    clampButton->setText(QDialog::tr("Clamp"));
    wrapButton = make<QRadioButton>(groupBox_5, "wrapButton");
    wrapButton->setText(QDialog::tr("Wrap"));
    poEnds->addWidget(cutButton);
    poEnds->addWidget(clampButton);
    poEnds->addWidget(wrapButton);
}

// The column order start, stop, colour is the one setRowCells() writes by index.
void Ui_ColorMapDialog::setupStatic(QDialog *poDialog)
{
    groupBox_6 = make<QGroupBox>(poDialog, "groupBox_6");
    groupBox_6->setTitle(QDialog::tr("Static ranges"));
    auto *poLayout = new QVBoxLayout(groupBox_6);
    staticRanges = make<QTableWidget>(groupBox_6, "staticRanges");
    staticRanges->setColumnCount(3);
    staticRanges->setHorizontalHeaderLabels(
        {QDialog::tr("Start"), QDialog::tr("Stop"), QDialog::tr("Color")});
    poLayout->addWidget(staticRanges);
    auto *poRow = new QHBoxLayout;
    addButton = make<QPushButton>(groupBox_6, "addButton");
    addButton->setText(QDialog::tr("Add"));
    startStaticRange = makeValueBox(groupBox_6, "startStaticRange");
    endStaticRange = makeValueBox(groupBox_6, "endStaticRange");
    staticColorButton = make<QPushButton>(groupBox_6, "staticColorButton");
    // Matches the black that the constructor gives m_oStaticColor, so the button shows the colour
    // that Add would use before any has been picked.
    staticColorButton->setStyleSheet(QStringLiteral("background-color: rgb(0, 0, 0)"));
    deleteButton = make<QPushButton>(groupBox_6, "deleteButton");
    deleteButton->setText(QDialog::tr("Delete"));
    poRow->addWidget(addButton);
    poRow->addWidget(new QLabel(QDialog::tr("Start"), groupBox_6));
    poRow->addWidget(startStaticRange);
    poRow->addWidget(new QLabel(QDialog::tr("Stop"), groupBox_6));
    poRow->addWidget(endStaticRange);
    poRow->addWidget(new QLabel(QDialog::tr("Color"), groupBox_6));
    poRow->addWidget(staticColorButton);
    poRow->addWidget(deleteButton);
    poLayout->addLayout(poRow);
}

// The dialog's own map gets its initial values through the form, so the widgets and the map agree
// from the start. This map belongs to the dialog until setGradient() replaces it.
ColorMapDialog::ColorMapDialog(QWidget *poParent)
    : QDialog(poParent), m_poGradient(new ColorMap(this)), m_bOwnsGradient(true),
      m_oStaticColor(Qt::black)
{
    m_oUi.setupUi(this);
    // One tile of the preview's backdrop: two black 5 by 5 squares on the diagonal of a white 10
    // by 10 pixmap, which repeats as a checkerboard. It is made before the signals are connected,
    // because every repaint draws it.
    m_oChecker = QPixmap(10, 10);
    m_oChecker.fill(Qt::white);
    {
        QPainter oPainter(&m_oChecker);
        oPainter.fillRect(0, 0, 5, 5, Qt::black);
        oPainter.fillRect(5, 5, 5, 5, Qt::black);
    }
    connectForm();
    m_oUi.startTriangle->setColor(QColor::fromHsvF(0.0, 1.0, 1.0, 1.0));
    m_oUi.stopTriangle->setColor(QColor::fromHsvF(0.75, 1.0, 1.0, 1.0));
    m_oUi.startTransparency->setValue(255);
    m_oUi.stopTransparency->setValue(255);
    // A triangle or slider that already held the value sent no signal: the map gets the
    // colours either way.
    startColorChanged(m_oUi.startTriangle->color());
    stopColorChanged(m_oUi.stopTriangle->color());
    // Data from 0 to 100 against a map range of 25 to 75 leaves a quarter of the preview on each
    // side, where the out-of-range mode can be seen.
    setDataRange(0.0, 100.0);
    m_oUi.rangeMinimum->setValue(25.0);
    m_oUi.rangeMaximum->setValue(75.0);
    rangeMinChanged(m_oUi.rangeMinimum->value());
    rangeMaxChanged(m_oUi.rangeMaximum->value());
    // click() emits clicked even on a button that is already checked, as this one is after
    // setupModes(). setChecked() would not emit it, and the slot that writes to the map would not
    // run.
    m_oUi.CWButton->click();
    m_oUi.cutButton->click();
    // Cells are output only. Ranges are edited through the boxes below the table, whose slots also
    // update the map's lists; text typed into a cell would not reach them.
    m_oUi.staticRanges->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_oUi.staticRanges->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_oUi.autoMaximum->hide();
}

// Only the map created by the constructor is deleted here. One passed to setGradient() stays with
// its owner.
ColorMapDialog::~ColorMapDialog()
{
    if (m_bOwnsGradient)
        delete m_poGradient.data();
}

// Takes effect for all dialogs, open ones included, from their next colour choice. An empty
// function brings QColorDialog back.
void ColorMapDialog::setColorChooser(FnChooseColor fnChoose)
{
    colorChooser() = std::move(fnChoose);
}

// The radio buttons use clicked rather than toggled: toggled would also fire for the button that
// loses its check, while clicked runs just the slot of the chosen one.
void ColorMapDialog::connectForm()
{
    Ui_ColorMapDialog &ui = m_oUi;
    // Picks the double signal by type, because Qt 5 also has a valueChanged that carries the text.
    const auto valueChanged = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    connect(ui.startTriangle, &CColorTriangle::colorChanged, this,
            &ColorMapDialog::startColorChanged);
    connect(ui.stopTriangle, &CColorTriangle::colorChanged, this,
            &ColorMapDialog::stopColorChanged);
    connect(ui.startColor, &QPushButton::clicked, this, &ColorMapDialog::startColorClicked);
    connect(ui.stopColor, &QPushButton::clicked, this, &ColorMapDialog::stopColorClicked);
    connect(ui.CWButton, &QRadioButton::clicked, this, &ColorMapDialog::CWClicked);
    connect(ui.CCWButton, &QRadioButton::clicked, this, &ColorMapDialog::CCWClicked);
    connect(ui.cutButton, &QRadioButton::clicked, this, &ColorMapDialog::cutClicked);
    connect(ui.clampButton, &QRadioButton::clicked, this, &ColorMapDialog::clampClicked);
    connect(ui.wrapButton, &QRadioButton::clicked, this, &ColorMapDialog::wrapClicked);
    connect(ui.dataMinimum, valueChanged, this, &ColorMapDialog::dataMinChanged);
    connect(ui.dataMaximum, valueChanged, this, &ColorMapDialog::dataMaxChanged);
    connect(ui.rangeMinimum, valueChanged, this, &ColorMapDialog::rangeMinChanged);
    connect(ui.rangeMaximum, valueChanged, this, &ColorMapDialog::rangeMaxChanged);
    connect(ui.autoMinimum, &QCheckBox::toggled, this, &ColorMapDialog::autoMinToggled);
    connect(ui.autoMaximum, &QCheckBox::toggled, this, &ColorMapDialog::autoMaxToggled);
    connect(ui.startTransparency, &QSlider::valueChanged, this,
            &ColorMapDialog::startTransparencyChanged);
    connect(ui.stopTransparency, &QSlider::valueChanged, this,
            &ColorMapDialog::stopTransparencyChanged);
    connect(ui.staticColorButton, &QPushButton::clicked, this, &ColorMapDialog::staticColorClicked);
    connect(ui.addButton, &QPushButton::clicked, this, &ColorMapDialog::addClicked);
    connect(ui.deleteButton, &QPushButton::clicked, this, &ColorMapDialog::deleteClicked);
    connect(ui.startStaticRange, valueChanged, this, &ColorMapDialog::updateStaticColorTable);
    connect(ui.endStaticRange, valueChanged, this, &ColorMapDialog::updateStaticColorTable);
    connect(ui.staticRanges, &QTableWidget::itemSelectionChanged, this,
            &ColorMapDialog::updateStaticColorControllers);
    connect(ui.openButton, &QPushButton::clicked, this, &ColorMapDialog::openButtonClicked);
    connect(ui.saveButton, &QPushButton::clicked, this, &ColorMapDialog::saveButtonClicked);
}

// Shows and edits the caller's map in place, without taking ownership. With null the controls keep
// their values and the slots have no map to write to, until another call supplies one.
void ColorMapDialog::setGradient(ColorMap *gradient)
{
    if (m_bOwnsGradient) {
        m_bOwnsGradient = false;
        delete m_poGradient.data();
    }
    // The new map is stored before any control is touched. Setting the controls fires their slots,
    // which write to m_poGradient, so the old map would otherwise receive the new map's values.
    m_poGradient = gradient;
    if (!m_poGradient)
        return;
    m_oStartColor = m_poGradient->startColor();
    m_oStopColor = m_poGradient->stopColor();
    m_oUi.autoMinimum->setChecked(m_poGradient->autoMin());
    m_oUi.autoMaximum->setChecked(m_poGradient->autoMax());
    (m_poGradient->direction() == ColorMap::CCW ? m_oUi.CCWButton : m_oUi.CWButton)->click();
    switch (m_poGradient->endMode()) {
    case ColorMap::CLAMP:
        m_oUi.clampButton->click();
        break;
    case ColorMap::WRAP:
        m_oUi.wrapButton->click();
        break;
    default:
        m_oUi.cutButton->click();
        break;
    }
    const double dMax = m_poGradient->getMax();
    m_oUi.rangeMinimum->setValue(m_poGradient->getMin());
    m_oUi.rangeMaximum->setValue(dMax);
    // The sliders are set before the triangles because startColorChanged() and stopColorChanged()
    // take alpha from the slider. With a stored alpha of 128 and the slider still at 255, setting
    // the triangle first would put 255 into both the member and the map, and the 128 would be
    // lost.
    const int nStopAlpha = m_oStopColor.alpha();
    m_oUi.startTransparency->setValue(m_oStartColor.alpha());
    m_oUi.stopTransparency->setValue(nStopAlpha);
    m_oUi.startTriangle->setColor(m_oStartColor);
    m_oUi.stopTriangle->setColor(m_oStopColor);
    const QVariantList lstStart = m_poGradient->startList();
    const QVariantList lstStop = m_poGradient->stopList();
    const QVariantList lstColor = m_poGradient->colorList();
    // The start list decides the number of rows. value(i) tolerates shorter stop and colour lists:
    // with three starts and two stops, the third row shows a stop of 0, and a missing colour
    // becomes an invalid QColor.
    m_oUi.staticRanges->setRowCount(lstStart.size());
    for (int i = 0; i < lstStart.size(); ++i) {
        const QVariant color = lstColor.value(i);
        setRowCells(i, lstStart.at(i).toDouble(), lstStop.value(i).toDouble(),
                    color.canConvert<QColor>() ? color.value<QColor>() : QColor());
    }
    updateGradient();
}

ColorMap *ColorMapDialog::getGradient() { return m_poGradient; }

// Changes only what the preview spans, not the map. The closing repaint covers values equal to the
// old ones, for which the boxes send no signal.
void ColorMapDialog::setDataRange(double min, double max)
{
    m_oUi.dataMinimum->setValue(min);
    m_oUi.dataMaximum->setValue(max);
    updateGradient();
}

// Composes the preview as checkerboard first, rendered gradient on top, so transparent parts let
// the pattern through. It does nothing without a map or while the label has no room to draw in.
void ColorMapDialog::updateGradient()
{
    if (!m_poGradient)
        return;
    // Leaves one pixel on each side for the box frame: a 300 by 50 label gets a 298 by 48 pixmap.
    const QSize oSize = m_oUi.gradientLabel->size() - QSize(2, 2);
    if (oSize.width() <= 0 || oSize.height() <= 0)
        return;
    const QPixmap oGradient
        = m_poGradient->render(oSize, m_oUi.dataMinimum->value(), m_oUi.dataMaximum->value());
    QPixmap oPreview(oSize);
    {
        QPainter oPainter(&oPreview);
        oPainter.drawTiledPixmap(oPreview.rect(), m_oChecker);
        oPainter.drawPixmap(0, 0, oGradient);
    }
    m_oUi.gradientLabel->setPixmap(oPreview);
}

// The preview pixmap is made for one exact label size, so a new size needs a new one.
void ColorMapDialog::resizeEvent(QResizeEvent *poEvent)
{
    QDialog::resizeEvent(poEvent);
    updateGradient();
}

// Takes hue, saturation and value from the colour passed in and opacity from the slider; the alpha
// of the argument is dropped. Callers with a new alpha must set the slider as well.
void ColorMapDialog::startColorChanged(QColor color)
{
    m_oStartColor = color;
    m_oStartColor.setAlpha(m_oUi.startTransparency->value());
    m_oUi.startColor->setStyleSheet(backgroundStyle(color));
    if (m_poGradient)
        m_poGradient->setStartColor(m_oStartColor);
    updateGradient();
}

void ColorMapDialog::stopColorChanged(QColor color)
{
    m_oStopColor = color;
    m_oStopColor.setAlpha(m_oUi.stopTransparency->value());
    m_oUi.stopColor->setStyleSheet(backgroundStyle(color));
    if (m_poGradient)
        m_poGradient->setStopColor(m_oStopColor);
    updateGradient();
}

// An invalid colour means that the user cancelled, and callers then leave everything as it was.
// bAlpha decides whether opacity can be picked too.
QColor ColorMapDialog::chooseColor(const QColor &oInitial, const QString &strTitle, bool bAlpha)
{
    if (colorChooser())
        return colorChooser()(this, oInitial, strTitle, bAlpha);
    return QColorDialog::getColor(oInitial, this, strTitle,
                                  bAlpha ? QColorDialog::ShowAlphaChannel
                                         : QColorDialog::ColorDialogOptions());
}

void ColorMapDialog::startColorClicked()
{
    const QColor oColor = chooseColor(m_oStartColor, tr("Select start colour"), true);
    if (!oColor.isValid())
        return;
    // Both controls are set because each carries one part of the choice: the slider the alpha, the
    // triangle the rest. Their slots store the result in the map.
    m_oUi.startTransparency->setValue(oColor.alpha());
    m_oUi.startTriangle->setColor(oColor);
}

void ColorMapDialog::stopColorClicked()
{
    const QColor oColor = chooseColor(m_oStopColor, tr("Select stop colour"), true);
    if (!oColor.isValid())
        return;
    m_oUi.stopTransparency->setValue(oColor.alpha());
    m_oUi.stopTriangle->setColor(oColor);
}

void ColorMapDialog::CWClicked()
{
    if (m_poGradient)
        m_poGradient->setDirection(ColorMap::CW);
    updateGradient();
}

void ColorMapDialog::CCWClicked()
{
    if (m_poGradient)
        m_poGradient->setDirection(ColorMap::CCW);
    updateGradient();
}

void ColorMapDialog::cutClicked()
{
    if (m_poGradient)
        m_poGradient->setEndMode(ColorMap::CUT);
    updateGradient();
}

void ColorMapDialog::clampClicked()
{
    if (m_poGradient)
        m_poGradient->setEndMode(ColorMap::CLAMP);
    updateGradient();
}

void ColorMapDialog::wrapClicked()
{
    if (m_poGradient)
        m_poGradient->setEndMode(ColorMap::WRAP);
    updateGradient();
}

void ColorMapDialog::dataMinChanged(double) { updateGradient(); }

void ColorMapDialog::dataMaxChanged(double) { updateGradient(); }

void ColorMapDialog::rangeMinChanged(double v)
{
    if (m_poGradient)
        m_poGradient->setMin(v);
    updateGradient();
}

void ColorMapDialog::rangeMaxChanged(double v)
{
    if (m_poGradient)
        m_poGradient->setMax(v);
    updateGradient();
}

void ColorMapDialog::autoMinToggled(bool checked)
{
    if (m_poGradient)
        m_poGradient->setAutoMin(checked);
    updateGradient();
}

void ColorMapDialog::autoMaxToggled(bool checked)
{
    if (m_poGradient)
        m_poGradient->setAutoMax(checked);
    updateGradient();
}

// Changes the alpha alone, so the colour last set by the triangle is kept. The same slot serves
// the user's dragging and setValue() from code.
void ColorMapDialog::startTransparencyChanged(int val)
{
    m_oStartColor.setAlpha(val);
    if (m_poGradient)
        m_poGradient->setStartColor(m_oStartColor);
    updateGradient();
}

void ColorMapDialog::stopTransparencyChanged(int val)
{
    m_oStopColor.setAlpha(val);
    if (m_poGradient)
        m_poGradient->setStopColor(m_oStopColor);
    updateGradient();
}

// With a current row the new colour is applied to that row at once; without one it is just kept
// for the next Add.
void ColorMapDialog::staticColorClicked()
{
    const QColor oColor = chooseColor(m_oStaticColor, tr("Set static colour"), false);
    if (!oColor.isValid())
        return;
    m_oStaticColor = oColor;
    m_oUi.staticColorButton->setStyleSheet(backgroundStyle(oColor));
    updateStaticColorTable();
}

// Fills the table only, not the map. The row must already exist; setItem() takes ownership of the
// new items and deletes those they replace, so the function also serves to update a row.
void ColorMapDialog::setRowCells(int nRow, double dStart, double dStop, const QColor &oColor)
{
    m_oUi.staticRanges->setItem(nRow, 0, new QTableWidgetItem(general6(dStart)));
    m_oUi.staticRanges->setItem(nRow, 1, new QTableWidgetItem(general6(dStop)));
    auto *poColor = new QTableWidgetItem;
    poColor->setBackground(oColor);
    m_oUi.staticRanges->setItem(nRow, 2, poColor);
}

// Replaces all three lists before the single repaint. After an add or delete their lengths differ
// between the setters, and painting then would pair starts with the wrong stops or colours.
void ColorMapDialog::writeStaticLists(const QVariantList &lstStart, const QVariantList &lstStop,
                                      const QVariantList &lstColor)
{
    if (m_poGradient) {
        m_poGradient->setStartList(lstStart);
        m_poGradient->setStopList(lstStop);
        m_poGradient->setColorList(lstColor);
    }
    updateGradient();
}

void ColorMapDialog::addClicked()
{
    if (!m_poGradient)
        return;
    const double dStart = m_oUi.startStaticRange->value();
    const double dStop = m_oUi.endStaticRange->value();
    const int nRow = m_oUi.staticRanges->rowCount();
    m_oUi.staticRanges->insertRow(nRow);
    setRowCells(nRow, dStart, dStop, m_oStaticColor);
    // The getters return copies, so changes to these lists have no effect on the map until
    // writeStaticLists() puts them back.
    QVariantList lstStart = m_poGradient->startList();
    QVariantList lstStop = m_poGradient->stopList();
    QVariantList lstColor = m_poGradient->colorList();
    lstStart << dStart;
    lstStop << dStop;
    lstColor << QVariant::fromValue(m_oStaticColor);
    writeStaticLists(lstStart, lstStop, lstColor);
}

// Loads the current row into the editing controls. The values come from the map's lists, not from
// the cells, whose text is rounded to six digits.
void ColorMapDialog::updateStaticColorControllers()
{
    const int nRow = m_oUi.staticRanges->currentRow();
    if (!m_poGradient || nRow < 0)
        return;
    const double dStart = m_poGradient->startList().value(nRow).toDouble();
    const double dStop = m_poGradient->stopList().value(nRow).toDouble();
    const QColor oColor = m_poGradient->colorList().value(nRow).value<QColor>();
    // Without the blockers the first setValue() would run updateStaticColorTable(), which writes
    // all three controls to the row. Picking a red row while the button is still black would turn
    // that row black, because m_oStaticColor is only updated at the end.
    const QSignalBlocker oBlockStart(m_oUi.startStaticRange);
    const QSignalBlocker oBlockStop(m_oUi.endStaticRange);
    const QSignalBlocker oBlockColor(m_oUi.staticColorButton);
    m_oUi.startStaticRange->setValue(dStart);
    m_oUi.endStaticRange->setValue(dStop);
    m_oUi.staticColorButton->setStyleSheet(backgroundStyle(oColor));
    m_oStaticColor = oColor;
}

// The reverse of updateStaticColorControllers(): writes the controls to the current row and to the
// same index in the lists. With no current row the controls merely hold values for the next Add.
void ColorMapDialog::updateStaticColorTable()
{
    const int nRow = m_oUi.staticRanges->currentRow();
    if (!m_poGradient || nRow < 0)
        return;
    const double dStart = m_oUi.startStaticRange->value();
    const double dStop = m_oUi.endStaticRange->value();
    setRowCells(nRow, dStart, dStop, m_oStaticColor);
    QVariantList lstStart = m_poGradient->startList();
    QVariantList lstStop = m_poGradient->stopList();
    QVariantList lstColor = m_poGradient->colorList();
    // Lists in a map may be shorter than the table. An index past the end of a list is skipped, as
    // writing to it would be out of bounds.
    if (nRow < lstStart.size())
        lstStart[nRow] = dStart;
    if (nRow < lstStop.size())
        lstStop[nRow] = dStop;
    if (nRow < lstColor.size())
        lstColor[nRow] = QVariant::fromValue(m_oStaticColor);
    writeStaticLists(lstStart, lstStop, lstColor);
}

void ColorMapDialog::deleteClicked()
{
    // The index is read before removeRow(), which can change the current row, and is then used for
    // the lists too. Deleting row 1 of three drops index 1 from each list, so the third range
    // moves to index 1 in table and map alike.
    const int nRow = m_oUi.staticRanges->currentRow();
    if (!m_poGradient || nRow < 0)
        return;
    m_oUi.staticRanges->removeRow(nRow);
    QVariantList lstStart = m_poGradient->startList();
    QVariantList lstStop = m_poGradient->stopList();
    QVariantList lstColor = m_poGradient->colorList();
    for (QVariantList *plst : {&lstStart, &lstStop, &lstColor})
        if (nRow < plst->size())
            plst->removeAt(nRow);
    writeStaticLists(lstStart, lstStop, lstColor);
}
