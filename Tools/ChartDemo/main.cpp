// Two real-time chart docks refreshing at the chosen rate: a plot of clock-time series with
// legends and a beam graph coloured by value with its colour scale.
//   ChartDemo            the window; right-click a dock for "Refresh Rate" and "Settings"
//   ChartDemo --grab D   saves each dock's picture into folder D after 10 refreshes and exits;
//                        1 when the pictures cannot be made or saved there, 2 without a folder
//   ChartDemo --help     these lines; any other argument is refused (exit 2)
#include "DemoCharts.h"
#include "DemoDock.h"

#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxWidget.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {
// The help text of --grab names this number too; change both together.
const int kGrabRefreshes = 10;
// Far above the half second or so that ten refreshes at 50 ms take, so it ends only a run that has
// stalled.
const int kGrabTimeoutMs = 30000;

// Names the picture after the dock's object name, which is its settings group, as in
// ChartDemoPlot.png. An empty picture and a failed save both give false.
bool savePicture(CDemoDock *poDock, const QString &strFolder)
{
    const QImage oImage = poDock->getGfxWidget()->grabFramebuffer();
    const QString strPath = QDir(strFolder).filePath(poDock->objectName() + ".png");
    // writer-checked: the picture a developer asked for
    if (oImage.isNull() || !oImage.save(strPath)) {
        std::fprintf(stderr, "could not make or save %s\n", qPrintable(strPath));
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    // Comes before the QApplication, since on some platforms Qt needs the default surface format
    // by then.
    CGfxWidget::setDefaultSurfaceFormat();
    QApplication oApp(argc, argv);
    QCommandLineParser oParser;
    oParser.setApplicationDescription(
        QStringLiteral("Two chart docks refreshing at the chosen rate; right-click a dock for "
                       "\"Refresh Rate\" and \"Settings\"."));
    const QCommandLineOption oHelp({QStringLiteral("h"), QStringLiteral("help")},
                                   QStringLiteral("Shows these lines."));
    const QCommandLineOption oGrabOption(
        QStringLiteral("grab"),
        QStringLiteral("Saves each dock's picture into the folder after 10 refreshes and exits."),
        QStringLiteral("folder"));
    oParser.addOptions({oHelp, oGrabOption});
    // Anything else would fall through to the interactive window, which never ends by itself.
    if (!oParser.parse(QApplication::arguments()) || !oParser.positionalArguments().isEmpty()) {
        // The parser has no error text when the only trouble is a stray word, and then the list of
        // positional arguments is not empty: "ChartDemo foo" gives "unknown argument foo". parse()
        // is used because process() would end the program itself, with exit code 1 instead of 2.
        const QString strWhy = oParser.errorText().isEmpty()
                                   ? QStringLiteral("unknown argument %1")
                                         .arg(oParser.positionalArguments().constFirst())
                                   : oParser.errorText();
        std::fprintf(stderr, "ChartDemo: %s\n\n%s", qPrintable(strWhy),
                     qPrintable(oParser.helpText()));
        return 2;
    }
    // Tested after the refusal above, so --help next to a stray word still exits with 2.
    if (oParser.isSet(oHelp)) {
        std::fputs(qPrintable(oParser.helpText()), stdout);
        return 0;
    }
    const bool bGrab = oParser.isSet(oGrabOption);
    const QString strGrabFolder = oParser.value(oGrabOption);
    // Checked before any graphics start, so a wrong folder fails at once and not after the
    // refreshes.
    if (bGrab && !QDir(strGrabFolder).exists()) {
        std::fprintf(stderr, "no folder %s\n", qPrintable(strGrabFolder));
        return 1;
    }
    initGfxLibrary(true);

    // Declared outside the block, so the result outlives the charts and the window, which are
    // destroyed at its end.
    int nResult = 0;
    {
        // Both charts are declared before the window, so they are destroyed after it.
        auto poPlot = std::make_unique<CDemoPlot>();
        auto poGraph = std::make_unique<CDemoGraph>();
        QMainWindow oWindow;
        oWindow.setWindowTitle(QStringLiteral("Chart demo"));
        oWindow.setCentralWidget(new QLabel(QStringLiteral("Right-click a dock for its menu")));
        // The callbacks below hold these plain pointers; ownership stays with the unique_ptr.
        CDemoPlot *poPlotRaw = poPlot.get();
        CDemoGraph *poGraphRaw = poGraph.get();
        // The dock's constructor already runs these callbacks, so saved colours replace those the
        // chart set for itself, in a grabbed picture too.
        auto *poPlotDock
            = new CDemoDock(QStringLiteral("Motion"), QStringLiteral("ChartDemoPlot"), 1, poPlotRaw,
                            {{1, "HeaveColor", "Heave", 0x30C0FFu,
                              [poPlotRaw](std::uint32_t n) { poPlotRaw->setSeriesColor(0, n); }},
                             {2, "RollColor", "Roll", 0xFFB030u,
                              [poPlotRaw](std::uint32_t n) { poPlotRaw->setSeriesColor(1, n); }},
                             {3, "Background", "Background", 0x000000u,
                              [poPlotRaw](std::uint32_t n) { poPlotRaw->setBackgroundColor(n); }}},
                            &oWindow);
        auto *poGraphDock = new CDemoDock(
            QStringLiteral("Beam intensity"), QStringLiteral("ChartDemoGraph"), 2, poGraphRaw,
            {{1, "TextColor", "Text", 0xDFDFDFu,
              [poGraphRaw](std::uint32_t n) { poGraphRaw->setLineColor(n); }},
             {2, "Background", "Background", 0x101828u,
              [poGraphRaw](std::uint32_t n) { poGraphRaw->setBackgroundColor(n); }}},
            &oWindow);
        for (CDemoDock *poDock : {poPlotDock, poGraphDock})
            poDock->getGfxWidget()->setMinimumSize(600, 300);
        oWindow.addDockWidget(Qt::TopDockWidgetArea, poPlotDock);
        oWindow.addDockWidget(Qt::BottomDockWidgetArea, poGraphDock);
        oWindow.resize(900, 800);
        oWindow.show();

        QTimer oPoll;
        if (bGrab) {
            for (CDemoDock *poDock : {poPlotDock, poGraphDock}) {
                // A grab sets its own interval, so its length does not hang on the usual refresh
                // rate.
                poDock->getGfxWidget()->setRefreshInterval(50);
                poDock->startRefreshTimer();
            }
            // Looks every 20 ms whether both charts have got there; one alone is not enough. The
            // lambda captures locals by reference, which works because it runs only inside exec()
            // below, while they exist.
            QObject::connect(&oPoll, &QTimer::timeout, [&]() {
                if (poPlotRaw->refreshCount() < kGrabRefreshes
                    || poGraphRaw->refreshCount() < kGrabRefreshes)
                    return;
                // Stopped first, so the pictures are saved once. If the first picture fails, the
                // second is not tried.
                oPoll.stop();
                const bool bSaved = savePicture(poPlotDock, strGrabFolder)
                                    && savePicture(poGraphDock, strGrabFolder);
                QApplication::exit(bSaved ? 0 : 1);
            });
            oPoll.start(20);
            // Never cancelled: after a finished grab the event loop has ended, and this no longer
            // fires.
            QTimer::singleShot(kGrabTimeoutMs, [&]() {
                std::fprintf(stderr, "the docks did not refresh %d times\n", kGrabRefreshes);
                QApplication::exit(1);
            });
        }
        // Returns when the window is closed or when a grab calls exit(), whose code becomes the
        // result.
        nResult = QApplication::exec();
        // The docks stop polling before their charts go.
        delete poPlotDock;
        // Deleting a dock also removes it from its parent's children, so oWindow does not delete
        // it a second time.
        delete poGraphDock;
    }
    return nResult;
}
