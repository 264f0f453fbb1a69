// Text frames from the calibration tool into the window's handler. The first byte says
// whether a calibration runs; the rest is the frame. What reaches the processing unit is one
// plain field: no line break, no sentence or checksum mark, at most 1024 characters.
#include "FuzzMainWindow.h"

#include "VDSXMainApp/CalibrationLink.h"

#include <QAction>
#include <QSignalBlocker>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

SFuzzMainWindow &window()
{
    static SFuzzMainWindow oWindow;
    return oWindow;
}

QAction *calibrationAction(CMainWindow *poWindow)
{
    for (QAction *poAction : poWindow->findChildren<QAction *>())
        if (poAction->text() == QLatin1String("Calibration"))
            return poAction;
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    window();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SFuzzMainWindow &oWorld = window();
    if (nSize == 0)
        return 0;
    QAction *poCalib = calibrationAction(oWorld.poWindow);
    if (!poCalib)
        std::abort();
    // Checked without running the mode-on path: no tool start, no connection.
    {
        const QSignalBlocker oBlock(poCalib);
        poCalib->setChecked((pData[0] & 1) != 0);
    }
    oWorld.poWindow->processWebSocketMessage(
        QString::fromUtf8(reinterpret_cast<const char *>(pData) + 1, int(nSize - 1)));
    QCoreApplication::processEvents();
    // Requests reach the recording link through its thread: each is checked once it is there,
    // a later input's turn at the latest.
    static int s_nChecked = 0;
    const QStringList lstCalls = oWorld.pFixture->runtimeCalls();
    for (const QString &strCall : lstCalls.mid(s_nChecked)) {
        if (!strCall.startsWith(QLatin1String("request 482 [")))
            continue;
        const QString strPayload = strCall.mid(13, strCall.size() - 14);
        if (!calib::isForwardablePayload(strPayload))
            std::abort();
    }
    s_nChecked = lstCalls.size();
    oWorld.pFixture->lstStarted.clear();
    oWorld.pFixture->lstBoxes.clear();
    return 0;
}
