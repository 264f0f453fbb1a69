// Shows the settings UI kit: the options dialog with a page of every row type, the control
// pane applying each edit at once, the colour triangle and the palette modes of the style kit.
//   OptionsDemo            the window; File > Options... opens the dialog
//   OptionsDemo --options  opens the dialog at once
//   OptionsDemo --quit     builds everything, opens the dialog and exits (a smoke run)
//   OptionsDemo --grab D   like --quit, saving pictures of the window and the dialog in folder D;
//                          exits with 1 when they cannot be saved there, 2 without a folder
//   OptionsDemo --help     these lines; any other argument is refused (exit 2)
#include "DemoSettings.h"
#include "DemoWindow.h"
#include "QtAppFramework/SettingsManager.h"
#include "QtAppFramework/UiStyle.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

const char *const kUsage = "Usage: OptionsDemo [--options | --quit | --grab FOLDER | --help]\n"
                           "  --options      opens the options dialog at once\n"
                           "  --quit         builds everything, opens the dialog and exits\n"
                           "  --grab FOLDER  like --quit, saving pictures in FOLDER\n";

// The first argument the demo does not know, or an empty text.
QString unknownArgument(const QStringList &lstArgs)
{
    for (int i = 1; i < lstArgs.size(); ++i) {
        const QString &str = lstArgs.at(i);
        if (str == QLatin1String("--grab"))
            ++i; // its folder
        else if (str != QLatin1String("--options") && str != QLatin1String("--quit"))
            return str;
    }
    return QString();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication oApp(argc, argv);
    const QStringList lstArgs = QApplication::arguments();
    // Anything else would fall through to the interactive window, which never ends by itself.
    if (lstArgs.contains(QStringLiteral("--help")) || lstArgs.contains(QStringLiteral("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const QString strUnknown = unknownArgument(lstArgs);
    if (!strUnknown.isEmpty()) {
        std::fprintf(stderr, "OptionsDemo: unknown argument %s\n%s", qPrintable(strUnknown),
                     kUsage);
        return 2;
    }
    const int nGrab = lstArgs.indexOf(QStringLiteral("--grab"));
    if (nGrab > 0 && nGrab + 1 >= lstArgs.size()) {
        // Without its folder the run would fall through to the interactive window and never end.
        qWarning("--grab needs the folder to save the pictures in");
        return 2;
    }
    QApplication::setStyle(QStringLiteral("fusion"));
    initUiStyle();
    QApplication::setFont(QFont(QStringLiteral("Lato"), 10));
    CSettingsManager::instance()->addGroup(new CDemoSettings);

    int nResult = 0;
    {
        CDemoWindow oWindow;
        oWindow.show();
        if (lstArgs.contains(QStringLiteral("--options"))
            || lstArgs.contains(QStringLiteral("--quit")))
            oWindow.showOptions();
        if (nGrab > 0) {
            oWindow.showOptions();
            if (!oWindow.grabPictures(lstArgs.at(nGrab + 1))) {
                qWarning("Could not save the pictures in %s", qPrintable(lstArgs.at(nGrab + 1)));
                nResult = 1;
            }
        } else {
            if (lstArgs.contains(QStringLiteral("--quit"))) {
                oWindow.setPalette(PaletteDusk);
                QTimer::singleShot(0, &oApp, &QApplication::quit);
            }
            nResult = QApplication::exec();
        }
    }
    CSettingsManager::releaseInstance();
    return nResult;
}
