// Bytes as "tools.ini", both in the working folder and in the configuration folder, read into
// the Tools menu; the items it added are taken away again after each input.
#include "FuzzMainWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalMapper>

namespace {

SFuzzMainWindow &window()
{
    static SFuzzMainWindow oWindow;
    return oWindow;
}

QMenu *toolsMenu(CMainWindow *poWindow)
{
    for (QAction *poAction : poWindow->menuBar()->actions())
        if (poAction->text() == QStringLiteral("&Tools"))
            return poAction->menu();
    return nullptr;
}

} // namespace

// The window is made before the first input, so that its slow start (a full window under
// the sanitizers) does not count against that input's time limit.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    window();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SFuzzMainWindow &oWorld = window();
    QMenu *poMenu = toolsMenu(oWorld.poWindow);
    if (!poMenu)
        return 0;
    const QDir oDir(oWorld.oDir.path());
    QDir::setCurrent(oDir.path());
    const QString strShared = oDir.filePath(QStringLiteral("shared-tools.ini"));
    for (const QString &strFile : {oDir.filePath(QStringLiteral("tools.ini")), strShared}) {
        QFile oFile(strFile);
        if (!oFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        oFile.write(reinterpret_cast<const char *>(pData), qint64(nSize));
    }
    const QList<QAction *> lstBefore = poMenu->actions();
    const QList<QSignalMapper *> lstMappers = oWorld.poWindow->findChildren<QSignalMapper *>();
    oWorld.poWindow->initToolsMenu(strShared, true);
    for (QAction *poAction : poMenu->actions())
        if (!lstBefore.contains(poAction)) {
            poMenu->removeAction(poAction);
            if (poAction->parent() == poMenu || poAction->parent() == oWorld.poWindow)
                delete poAction;
        }
    for (QSignalMapper *poMapper : oWorld.poWindow->findChildren<QSignalMapper *>())
        if (!lstMappers.contains(poMapper))
            delete poMapper;
    QCoreApplication::processEvents();
    return 0;
}
