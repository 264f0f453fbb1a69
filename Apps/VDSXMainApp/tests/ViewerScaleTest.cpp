// The window and the viewer object: the map scale of the viewer's camera in the scale field,
// and the logging state of request 454 in the viewer's logging label.
#include "MainWindowFixture.h"

#include "OrvidViewer/OrvidViewer.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

struct SScaleViewerGuard {
    explicit SScaleViewerGuard(COrvidViewer *poViewer) { COrvidViewer::setInstance(poViewer); }
    ~SScaleViewerGuard() { COrvidViewer::setInstance(nullptr); }
};

QLineEdit *scaleField(CMainWindow *poWindow)
{
    for (QLineEdit *poEdit : poWindow->findChildren<QLineEdit *>())
        if (poEdit->toolTip() == QLatin1String("Background map scale"))
            return poEdit;
    return nullptr;
}

} // namespace

TEST(MainWindowViewer, ScaleFieldShowsTheCamerasDenominatorAndLoggingReachesTheViewer)
{
    COrvidViewer oViewer;
    const SScaleViewerGuard oGuard(&oViewer);
    // 1024 pixels over 32 cm with a host of 800 pixels: a view of 0.25 m.
    oViewer.setScreenSize(1024, 32.0f);
    oViewer.setHostHeightSource([] { return 800; });
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    QLineEdit *poField = scaleField(poWindow);
    ASSERT_NE(poField, nullptr);

    Vantrel::Vorn::Orvid::QueryNavigationStateResponseMessage oReply;
    oReply.CameraState.ViewportHeight = 512.0;
    oViewer.onQueryNavigationRespMsgRcvd(&oReply);
    EXPECT_EQ(poField->text(), QStringLiteral("1:2048"));

    poWindow->onHandleMxMsg(454, QStringLiteral("s;6;1"));
    EXPECT_TRUE(oViewer.loggingOn());
    poWindow->onHandleMxMsg(454, QStringLiteral("s;7;1"));
    EXPECT_FALSE(oViewer.loggingOn());
}
