#pragma once

// What every off-screen render test of the displays shares: the graphics and display classes
// set up once, a skip without an X server, the render fixture at the test's size, and the
// comparison with a golden picture.
#include "GfxGLRenderFixture.h"
#include "RtdGoldenImage.h"

#include "Graphics/GfxLibrary.h"
#include "RealTimeDisplay/RtdLibrary.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>

// The picture size most render tests draw at.
const int kWidth = 400;
const int kHeight = 300;

// True when every channel of a is within 39 of b's.
inline bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
           && std::abs(a.blue() - b.blue()) < 40;
}

class CRtdRenderTest : public ::testing::Test
{
protected:
    CRtdRenderTest(int nWidth, int nHeight) : m_nWidth(nWidth), m_nHeight(nHeight) {}

    static void SetUpTestSuite()
    {
        initGfxLibrary(true);
        rtdInitClasses();
    }

    // A subclass's own SetUp calls this first and returns when it skipped or failed.
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY: the gl tests need an X server (run them under Xvfb)";
        QString sError;
        ASSERT_TRUE(m_oFixture.start(m_nWidth, m_nHeight, sError)) << sError.toStdString();
    }
    bool setUpStopped() { return IsSkipped() || HasFatalFailure(); }

    void expectGolden(const QImage &oImage, const char *szName)
    {
        QString sMessage;
        EXPECT_TRUE(matchesGolden(oImage, QString::fromLatin1(szName), sMessage))
            << sMessage.toStdString();
    }

    CGfxGLRenderFixture m_oFixture;

private:
    int m_nWidth;
    int m_nHeight;
};
