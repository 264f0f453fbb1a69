// A layout file is read back from disk, where anything may have happened to it: feed the
// loader arbitrary bytes as a ".dsx5" file.
#include "FuzzEntry.h"
#include "QtAppFramework/AppDockWidget.h"
#include "QtAppFramework/NestedMainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
struct SFixture {
    SFixture()
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int s_nArgc = 1;
        static char s_szName[] = "LayoutFile";
        static char *s_apszArgv[] = {s_szName, nullptr};
        poApp = std::make_unique<QApplication>(s_nArgc, s_apszArgv);
        poWindow = std::make_unique<CNestedMainWindow>(1, nullptr);
        poWindow->setCentralWidget(new QLabel(QStringLiteral("centre")));
        for (const char *szName : {"alpha", "beta"}) {
            auto *poDock = new CAppDockWidget(QString::fromLatin1(szName), poWindow.get());
            poDock->setObjectName(QString::fromLatin1(szName));
            poWindow->addDockWidget(Qt::LeftDockWidgetArea, poDock);
        }
        strFile = oDir.filePath(QStringLiteral("input.dsx5"));
    }
    std::unique_ptr<QApplication> poApp;
    std::unique_ptr<CNestedMainWindow> poWindow;
    QTemporaryDir oDir;
    QString strFile;
};

// Never destroyed: the application object must not outlive Qt's own statics at exit.
SFixture &fixture()
{
    static SFixture &s_oFixture = *new SFixture;
    return s_oFixture;
}

int fuzzOne(const uint8_t *pData, size_t nSize)
{
    SFixture &oFixture = fixture();
    QFile oFile(oFixture.strFile);
    if (!oFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    oFile.write(reinterpret_cast<const char *>(pData), qint64(nSize));
    oFile.close();
    oFixture.poWindow->loadLayout(oFixture.strFile);
    return 0;
}

} // namespace

VDSX_FUZZ_ENTRY(fixture, fuzzOne)
