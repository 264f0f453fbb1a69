// The display-settings file is the operator's to edit: feed arbitrary bytes as the
// "TimeSeries" group onto an offscreen time-series dock (reload, a new page, Apply and
// Cancel), then store an "#SKM" into the attitude buffer with the sample step just applied.
#include "Graphics/GfxDockWidget.h"
#include "Graphics/GfxLibrary.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtTimeSeriesDisplay.h"
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RtdDgmBuilder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {
struct SFixture {
    SFixture()
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ::setenv("ProgramData", oDir.path().toLocal8Bit().constData(), 1);
        static int s_nArgc = 1;
        static char s_szName[] = "TimeSeriesSettingsFuzz";
        static char *s_apszArgv[] = {s_szName, nullptr};
        poApp = std::make_unique<QApplication>(s_nArgc, s_apszArgv);
        CGfxDockWidget::setDisplaySettingsFileName(QStringLiteral("fuzz_ping.ini"));
        QDir().mkpath(QFileInfo(pingDispFilePath()).path());
        initGfxLibrary(true);
        rtdInitClasses();
        CQtPingDisplayManager::setInterfaceMaker(
            [] { return new CQtPingDisplayInterface(nullptr, 0, false, nullptr, 0); });
        poDock = std::make_unique<CQtTimeSeriesDisplay>(QStringLiteral("Time Series"));
        rtdtest::SSkm a;
        a.aSamples.resize(20);
        oSkm = rtdtest::buildSkm(a);
    }
    CRtdAttitudeBuffer *attitude() const
    {
        CQtPingDisplayManager *poManager = CQtPingDisplayManager::instance();
        CQtPingDisplayInterface *poInterface = poManager ? poManager->getInterface() : nullptr;
        return poInterface ? dynamic_cast<CRtdAttitudeBuffer *>(poInterface->buffer(0)) : nullptr;
    }
    QTemporaryDir oDir;
    std::unique_ptr<QApplication> poApp;
    std::unique_ptr<CQtTimeSeriesDisplay> poDock;
    rtdtest::Bytes oSkm;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    // Never destroyed: the application object must not outlive Qt's own statics at exit.
    static SFixture &s_oFixture = *new SFixture;
    QFile oFile(pingDispFilePath());
    if (!oFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    oFile.write("[TimeSeries]\n");
    oFile.write(reinterpret_cast<const char *>(pData), qint64(nSize));
    oFile.close();

    s_oFixture.poDock->reloadSettings();
    s_oFixture.poDock->createSettingsPage();
    s_oFixture.poDock->onApply();
    s_oFixture.poDock->onCancel();
    if (CRtdAttitudeBuffer *po = s_oFixture.attitude()) {
        const rtdtest::Bytes &d = s_oFixture.oSkm;
        void *pCopy = ::operator new(d.size());
        std::memcpy(pCopy, d.data(), d.size());
        if (po->store(pCopy, long(d.size())))
            ::operator delete(pCopy);
    }
    return 0;
}
