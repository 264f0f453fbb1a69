/*
 * Builds the demo's main window and connects its controls to the settings pages and the style kit.
 * The constructor creates tool bars, dock and centre first and styles them last, while the options
 * dialog is made only when first asked for. Palette and zoom changes each store their value and go
 * through restyle(), which applies both together. grabPictures() drives the same paths to
 * photograph the window and, if it has been built, the dialog.
 */
#include "DemoWindow.h"

#include "DemoSettings.h"
#include "PropertyBrowser/ColorTriangle.h"
#include "PropertyBrowser/PropertyBrowser.h"
#include "QtAppFramework/ControlPane.h"
#include "QtAppFramework/OptionsDialog.h"
#include "QtAppFramework/UiStyle.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

CDemoWindow::CDemoWindow(QWidget *poParent) : QMainWindow(poParent)
{
    setWindowTitle(tr("Settings UI demo"));
    resize(900, 640);
    buildToolBars();
    buildPreferencesDock();
    buildCentre();
    // Runs after the build steps so that the class styles are applied to a window that already has
    // its widgets.
    restyle();
}

void CDemoWindow::buildToolBars()
{
    addToolBar(createLogoToolBar(tr("Options Demo")));
    addToolBarBreak();
    QToolBar *poTools = addToolBar(tr("Tools"));
    QAction *poOptions = poTools->addAction(QIcon(QStringLiteral(":/uistyle/icons/settings.svg")),
                                            tr("Options..."));
    // The same action is later added to the File menu, so this one connection serves both places.
    connect(poOptions, &QAction::triggered, this, &CDemoWindow::showOptions);
    QAction *poLayers
        = poTools->addAction(QIcon(QStringLiteral(":/uistyle/icons/layers.svg")), tr("Layers"));
    poLayers->setCheckable(true);
    poLayers->setChecked(true);
    poTools->addAction(QIcon(QStringLiteral(":/uistyle/icons/folder.svg")), tr("Open"))
        ->setEnabled(false);
    poTools->addSeparator();
    poTools->addWidget(new QLabel(tr(" Palette ")));
    QComboBox *poPalette = new QComboBox;
    poPalette->addItem(tr("Day"), int(PaletteDay));
    poPalette->addItem(tr("Dusk"), int(PaletteDusk));
    poPalette->addItem(tr("Bright Day"), int(PaletteBrightDay));
    poTools->addWidget(poPalette);
    // Connected after the items are added: the first addItem() moves the index from -1 to 0, which
    // would otherwise call setPalette() while the window is half built. The mode is read from the
    // item's data, so the order of the list is free.
    connect(poPalette, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this, poPalette](int nIndex) { setPalette(poPalette->itemData(nIndex).toInt()); });
    poTools->addWidget(new QLabel(tr(" Zoom ")));
    QSpinBox *poZoom = new QSpinBox;
    // A new spin box holds 0, so this range moves it to 1 and emits valueChanged. With the
    // connection made further down, that does not cause an early restyle, and 1 agrees with the
    // initial m_nScale.
    poZoom->setRange(1, 3);
    poTools->addWidget(poZoom);
    connect(poZoom, QOverload<int>::of(&QSpinBox::valueChanged), this, &CDemoWindow::setZoom);

    QMenu *poFile = menuBar()->addMenu(tr("&File"));
    poFile->addAction(poOptions);
    poFile->addSeparator();
    poFile->addAction(tr("&Quit"), qApp, &QApplication::quit);
    setSystemMenuClass(menuBar());
    setSystemMenuClass(poFile);
}

void CDemoWindow::buildPreferencesDock()
{
    // Edits here are applied at once; the options dialog's rows follow them.
    CControlPane *poPane = new CControlPane;
    poPane->addNode(new CDemoPage(tr("Choices"), EDemoRows::Choices, poPane));
    poPane->addNode(new CDemoPage(tr("Geometry"), EDemoRows::Geometry, poPane));
    poPane->activate();
    QDockWidget *poDock = new QDockWidget(tr("Preferences"), this);
    poDock->setWidget(poPane);
    addDockWidget(Qt::RightDockWidgetArea, poDock);
}

void CDemoWindow::buildCentre()
{
    QWidget *poCentre = new QWidget;
    QVBoxLayout *poLayout = new QVBoxLayout(poCentre);
    m_poTriangle = new CColorTriangle;
    m_poTriangle->setMinimumSize(240, 240);
    m_poSwatch = new QLabel;
    m_poSwatch->setMinimumHeight(32);
    m_poSwatch->setAlignment(Qt::AlignCenter);
    poLayout->addWidget(
        new QLabel(tr("Colour triangle: drag on the ring for the hue, in the triangle for "
                      "saturation and value; arrow and page keys step.")));
    poLayout->addWidget(m_poTriangle, 1);
    poLayout->addWidget(m_poSwatch);
    // Connected before setColor() below, so a change signalled there already reaches the swatch.
    // The text shows the colour with its alpha as #AARRGGBB, while the background uses the plain
    // #RRGGBB form.
    connect(m_poTriangle, &CColorTriangle::colorChanged, this, [this](const QColor &oColor) {
        m_poSwatch->setText(oColor.name(QColor::HexArgb));
        m_poSwatch->setStyleSheet(QStringLiteral("background-color: %1;").arg(oColor.name()));
    });
    m_poTriangle->setColor(QColor::fromHsvF(0.75, 1.0, 1.0));
    setCentralWidget(poCentre);
}

void CDemoWindow::showOptions()
{
    if (!m_poOptions) {
        m_poOptions = new COptionsDialog(this);
        // Kept in a member because grabPictures() needs this page's browser. It is set together
        // with m_poOptions, so a non-null m_poAllRows means that the dialog exists as well.
        m_poAllRows = new CDemoPage(tr("Every row type"), EDemoRows::All, m_poOptions);
        m_poOptions->addNode(m_poAllRows);
        auto *poMore = new CSettingsNodeComposite(tr("By kind"), m_poOptions);
        poMore->addChild(new CDemoPage(tr("Geometry"), EDemoRows::Geometry));
        poMore->addChild(new CDemoPage(tr("Choices"), EDemoRows::Choices));
        m_poOptions->addNode(poMore);
        m_poOptions->activate();
        // The restyle() of the constructor ran before this dialog existed, so its class styles are
        // applied here once it is complete.
        applyClassStyles(m_poOptions);
    }
    // Needed on each call and not just the first, because the dock may have changed settings since
    // the dialog was last shown.
    m_poOptions->init();
    m_poOptions->show();
    m_poOptions->raise();
}

// Hides QWidget::setPalette(const QPalette &) inside this class. The combo box is not moved, so
// after a call from code it can show another palette than the one in use.
void CDemoWindow::setPalette(int nMode)
{
    m_nMode = nMode;
    restyle();
}

void CDemoWindow::setZoom(int nScale)
{
    m_nScale = nScale;
    restyle();
}

// Passes both stored values each time, so a zoom change keeps the palette and a palette change
// keeps the zoom.
void CDemoWindow::restyle()
{
    loadStyleSheet(nullptr, m_nMode, m_nScale);
    applyClassStyles(this);
}

bool CDemoWindow::grabPictures(const QString &strFolder)
{
    bool bSaved = true;
    const auto save = [&](QWidget *poWidget, const QString &strName) {
        // writer-checked: the pictures a developer asked for
        bSaved
            = poWidget->grab().save(strFolder + QLatin1Char('/') + strName + QStringLiteral(".png"))
              && bSaved;
    };
    for (int nMode : {int(PaletteDay), int(PaletteDusk), int(PaletteBrightDay)}) {
        setPalette(nMode);
        // Lets pending layout and paint events run before the picture is taken.
        QApplication::processEvents();
        const QString strName = paletteModeName(nMode);
        save(this, QStringLiteral("window-") + strName);
        if (m_poOptions)
            save(m_poOptions, QStringLiteral("options-") + strName);
    }
    if (!m_poAllRows)
        return bSaved;
    // The loop ends on Bright Day, so the palette is set back for the last picture.
    setPalette(PaletteDay);
    m_poOptions->resize(640, 900);
    CPropertyBrowser *poBrowser = m_poAllRows->browser();
    const QList<CBrowserItem *> lstHeadings = poBrowser->topLevelItems();
    // The page folds its headings when it is built, so they are opened here to show the rows.
    for (CBrowserItem *poHeading : lstHeadings)
        poBrowser->setExpanded(poHeading, true);
    // value(1) is the second row under the first heading, and a null pointer when there are fewer
    // than two.
    if (!lstHeadings.isEmpty())
        poBrowser->setCurrentItem(lstHeadings.first()->children().value(1));
    QApplication::processEvents();
    save(m_poOptions, QStringLiteral("options-rows"));
    return bSaved;
}
