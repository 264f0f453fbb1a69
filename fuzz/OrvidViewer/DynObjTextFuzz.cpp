// Dynamic-object texts come from the processing unit over the runtime link: the input is cut
// at line feeds into texts, each handed to one viewer object without a viewer process (its
// neighbours recording). Whatever the text, nothing that is not a number may reach the
// user-objects component.
#include "FuzzEntry.h"
#include "OrvidViewerFakes.h"

#include "OrvidViewer/OrvidObjs.h"
#include "OrvidViewer/OrvidViewer.h"

#include <QApplication>
#include <QByteArray>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kMaxTexts = 64;

// Aborts on a position that is not a number.
class CCheckingObjects : public COrvidObjs
{
public:
    bool updateDynObj(const std::string &, const SDynObj &o) override
    {
        if (!std::isfinite(o.dLongitude) || !std::isfinite(o.dLatitude) || !std::isfinite(o.dZ))
            std::abort();
        return true;
    }
};

struct SWorld {
    SWorld()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int s_nArgc = 1;
        static char s_szName[] = "DynObjTextFuzz";
        static char *s_apszArgv[] = {s_szName, nullptr};
        ptrApp = std::make_unique<QApplication>(s_nArgc, s_apszArgv);
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        SOrvidViewerTimings oTimings = orvidviewertest::shortTimings();
        oTimings.oPipes.nOpenAttempts = 1;
        SOrvidViewerParts oParts = oWorld.parts();
        oParts.fnMakeUserObjects = [] { return std::make_shared<CCheckingObjects>(); };
        ptrViewer = std::make_unique<COrvidViewer>(nullptr, QStringLiteral("no-viewer-dynobj"),
                                                   oParts, oTimings);
    }

    std::unique_ptr<QApplication> ptrApp;
    orvidviewertest::CViewerWorld oWorld;
    std::unique_ptr<COrvidViewer> ptrViewer;
};

// Never destroyed: at exit Qt's per-thread data is gone before function-local statics, and
// a window the entry made (a tooltip) would be torn down on it.
SWorld &world()
{
    static SWorld *s_poWorld = new SWorld;
    return *s_poWorld;
}

int fuzzOne(const uint8_t *pData, size_t nSize)
{
    SWorld &oWorld = world();
    const QList<QByteArray> lstTexts
        = QByteArray::fromRawData(reinterpret_cast<const char *>(pData), int(nSize)).split('\n');
    int nCount = 0;
    for (const QByteArray &baText : lstTexts) {
        if (++nCount > kMaxTexts)
            break;
        oWorld.ptrViewer->addDynObj(QStringLiteral("fuzz"), QString::fromLatin1(baText));
    }
    return 0;
}

} // namespace

// No input reaches a JSON parser.
VDSX_FUZZ_FAST_UNWIND();
VDSX_FUZZ_LASTING_WORLD_ENTRY(world, fuzzOne)
