// A second process for the token store's tests.
//   TokenStoreProbe hold <lock file> <ms>      takes the token lock, prints "locked", holds it
//   TokenStoreProbe set <json> <db> <lock> <missing log> <name> <count>
//                                              reads the cache, prints "ready", then sets the
//                                              integer token to 1..count in turn
#include "VTUtils/GetToken.h"
#include "VTUtils/TokenFileLock.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {
void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

int hold(const QStringList &oArgs)
{
    const CTokenFileLock oLock(oArgs.at(2));
    if (!oLock.isLocked())
        return 2;
    std::printf("locked\n");
    std::fflush(stdout);
    QThread::msleep(oArgs.at(3).toULong());
    return 0;
}

int setTokens(const QStringList &oArgs)
{
    CGetToken oStore(oArgs.at(2), oArgs.at(3), oArgs.at(4), oArgs.at(5));
    const std::string strName = oArgs.at(6).toStdString();
    const int nCount = oArgs.at(7).toInt();
    // The store has read the cache now; the test starts its own writes on this line.
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 1; i <= nCount; ++i) {
        if (oStore.setToken(strName, i) != 0)
            return 3;
    }
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    const QStringList oArgs = QCoreApplication::arguments();
    if (oArgs.size() == 4 && oArgs.at(1) == QLatin1String("hold"))
        return hold(oArgs);
    if (oArgs.size() == 8 && oArgs.at(1) == QLatin1String("set"))
        return setTokens(oArgs);
    std::fprintf(
        stderr,
        "usage: TokenStoreProbe hold <lock> <ms> | set <json> <db> <lock> <log> <name> <count>\n");
    return 1;
}
