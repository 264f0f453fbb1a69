/*
 * Tests how a style sheet is built from a template and a palette, and how icons and widgets are
 * coloured to match. Template text goes through buildStyleSheet(), which fills in colour names and
 * scales units, while loadStyleSheet() adds the reading of files and devices and sets the result
 * on the application. Later tests check the icon engine's pixels and the class properties that
 * applyClassStyles() puts on widgets. The application's style sheet, two environment variables and
 * the icon colours are process-wide; the fixture resets the first two, so tests that check icon
 * colours choose a palette themselves.
 */
#include "QtAppFramework/SvgIconEngine.h"
#include "QtAppFramework/UiStyle.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

QString bundledTemplate()
{
    QFile oFile(QStringLiteral(":/uistyle/CommonStylesheet.css"));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void.
    EXPECT_TRUE(oFile.open(QIODevice::ReadOnly | QIODevice::Text));
    return QString::fromLatin1(oFile.readAll());
}

// A square shape on a transparent ground, so the engine's mask is known.
QIcon squareIcon()
{
    // The square covers pixels 8 to 23 of 32. Scaled to 64 it covers 16 to 47, and scaled to 16 it
    // covers 4 to 11, which is why the tests probe the centre for colour and a point near the
    // corner for transparency.
    QPixmap oPixmap(32, 32);
    oPixmap.fill(Qt::transparent);
    QPainter oPainter(&oPixmap);
    oPainter.fillRect(8, 8, 16, 16, Qt::black);
    oPainter.end();
    return QIcon(oPixmap);
}

class UiStyleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initUiStyle();
        qApp->setStyleSheet(QString());
    }
    void TearDown() override
    {
        // Left set, these would redirect loadStyleSheet() in the tests that follow. TearDown()
        // also runs after a failed ASSERT, so the cleanup belongs here and not at the end of a
        // test.
        qunsetenv("UISTYLEDIR");
        qunsetenv("UISTYLE_DEBUG_STYLESHEET");
        qApp->setStyleSheet(QString());
    }
    // A template folder of our own for the tests that read one from UISTYLEDIR.
    QString writeTemplate(const QString &strText)
    {
        // Returns the folder to put into UISTYLEDIR, which is the parent of "uistyle", not the
        // folder of the file itself. A second call overwrites the first template, and the file is
        // closed on return, so it can be loaded straight away.
        const QString strDir = vdsxtest::sandboxDir() + QStringLiteral("/style");
        QDir().mkpath(strDir + QStringLiteral("/uistyle"));
        QFile oFile(strDir + QStringLiteral("/uistyle/CommonStylesheet.css"));
        EXPECT_TRUE(oFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        oFile.write(strText.toLatin1());
        return strDir;
    }
};

TEST_F(UiStyleTest, ResourcesAndFontsAreRegistered)
{
    EXPECT_TRUE(QFontDatabase().families().contains(QStringLiteral("Lato")));
    for (const char *pszPath : {":/uistyle/CommonStylesheet.css", ":/uistyle/Lato-Regular.ttf",
                                ":/uistyle/Lato-Bold.ttf", ":/uistyle/images/logo.svg"})
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(pszPath))) << pszPath;
    // Rendering needs Qt's SVG support at run time, which the exists() checks above would not
    // show.
    EXPECT_FALSE(QIcon(QStringLiteral(":/uistyle/icons/settings.svg")).pixmap(24, 24).isNull());
}

// Every palette resolves every colour name of the bundled template to its own values.
TEST_F(UiStyleTest, BundledTemplateResolvesEachPalette)
{
    struct SCase {
        int nMode;
        const char *pszWindow;
        const char *pszOtherWindow;
    };
    // Modes 1 and 2 share one window colour, so the "other" colour is taken from a palette that
    // really differs.
    const SCase aCases[] = {{0, "#F5F5F5", "#1E1E1E"},
                            {1, "#1E1E1E", "#F5F5F5"},
                            {2, "#1E1E1E", "#F5F5F5"},
                            {3, "#FFFFFF", "#1E1E1E"}};
    const QString strTemplate = bundledTemplate();
    for (const SCase &rCase : aCases) {
        SCOPED_TRACE(testing::Message() << "palette mode " << rCase.nMode);
        const QString strSheet = buildStyleSheet(strTemplate, paletteModeName(rCase.nMode), 1);
        // A remaining '@' would be a colour name that the palette left unresolved.
        EXPECT_FALSE(strSheet.contains(QLatin1Char('@'))) << rCase.nMode;
        EXPECT_TRUE(strSheet.contains(
            QStringLiteral("background-color: %1;").arg(QLatin1String(rCase.pszWindow))))
            << rCase.nMode;
        // Finding the other window colour would mean that definitions of a different mode had
        // leaked into this sheet.
        EXPECT_FALSE(strSheet.contains(QLatin1String(rCase.pszOtherWindow))) << rCase.nMode;
        EXPECT_TRUE(strSheet.contains(QStringLiteral("color: #4A90E2;")))
            << "shared colours hold in every mode";
    }
}

TEST_F(UiStyleTest, FirstDefinitionWinsAndOtherModesAreDropped)
{
    // Day defines @ink twice and BrightDay defines it once more, so a wrong pick shows up as a
    // different colour in the QLabel rule.
    const QString strTemplate
        = QStringLiteral("/*\nMode=Day\n@ink #FFFFFF\n@ink #888888\nMode=End\n"
                         "Mode=BrightDay\n@ink #000000\nMode=End\n*/\n"
                         "QLabel {\n color: @ink;\n}\n");
    const QString strDay = buildStyleSheet(strTemplate, QStringLiteral("Day"), 1);
    EXPECT_TRUE(strDay.contains(QStringLiteral(" color: #FFFFFF;")));
    // "BrightDay" ends in "Day": matching the mode name anywhere in the line would let that block
    // into the Day sheet.
    EXPECT_FALSE(strDay.contains(QStringLiteral("#000000"))) << "BrightDay does not start with Day";
    EXPECT_TRUE(strDay.contains(QStringLiteral("Mode=")));
    const QString strBright = buildStyleSheet(strTemplate, QStringLiteral("BrightDay"), 1);
    EXPECT_TRUE(strBright.contains(QStringLiteral(" color: #000000;")));
}

TEST_F(UiStyleTest, UnitsAfterABlankScaleOnce)
{
    const QString strSheet
        = QStringLiteral("a { width: 10px; height: 20px; margin:10px; font-size: 12pt; }");
    // The number in "margin:10px" has no blank before it and so keeps its value, while its
    // neighbours double.
    EXPECT_EQ(scaleStyleUnits(strSheet, 2),
              QStringLiteral("a { width: 20px; height: 40px; margin:10px; font-size: 24pt; }"));
    // The tab in front of the number comes out as a single space; the tab before "width" is not
    // part of the match and stays.
    EXPECT_EQ(scaleStyleUnits(QStringLiteral("b {\twidth:\t3px }"), 3),
              QStringLiteral("b {\twidth: 9px }"));
    // The number is 2 to the power of 62. It fits a signed 64-bit integer, but three times it does
    // not.
    EXPECT_EQ(scaleStyleUnits(QStringLiteral("c { width: 4611686018427387904px }"), 3),
              QStringLiteral("c { width: 4611686018427387904px }"))
        << "too large to scale: left as written";
    const QString strScaled = buildStyleSheet(bundledTemplate(), QStringLiteral("Day"), 2);
    // At scale 2 these stand for 46px and 16pt; scaling a second time would give 184px and 64pt.
    EXPECT_TRUE(strScaled.contains(QStringLiteral("min-width: 92px;")));
    EXPECT_TRUE(strScaled.contains(QStringLiteral("font-size: 32pt;")));
}

TEST_F(UiStyleTest, LoadSetsTheSheetAndAppendsTheUserStyle)
{
    // The user style uses a colour name that it does not define, so it must be resolved together
    // with the template's palette.
    QByteArray baUser("QLabel#Extra {\n color: @inkMain;\n}\n");
    QBuffer oUser(&baUser);
    loadStyleSheet(&oUser, 2, 1);
    const QString strSheet = qApp->styleSheet();
    EXPECT_TRUE(strSheet.contains(QStringLiteral("QLabel#Extra {\n color: #D0D0D0;")));
    EXPECT_FALSE(oUser.isOpen()) << "a device opened here is closed again";
    EXPECT_EQ(iconColors().oNormal, QColor(163, 163, 163, 255));
    // A null device means no user style. The same call moves the icon colours from the palette of
    // mode 2 to that of mode 0.
    loadStyleSheet(nullptr, 0, 1);
    EXPECT_EQ(iconColors().oNormal, QColor(97, 97, 97, 255));
}

TEST_F(UiStyleTest, MissingTemplateLeavesTheSheetAndUserStyleAlone)
{
    qApp->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    // A folder without a template does not fall back to the bundled one: the load gives up and the
    // old sheet stays.
    qputenv("UISTYLEDIR", (vdsxtest::sandboxDir() + QStringLiteral("/nowhere")).toLocal8Bit());
    QByteArray baUser("QLabel {}");
    QBuffer oUser(&baUser);
    loadStyleSheet(&oUser, 2, 1);
    EXPECT_EQ(qApp->styleSheet(), QStringLiteral("QLabel { color: red; }"));
    EXPECT_FALSE(oUser.isOpen());
    EXPECT_EQ(oUser.pos(), 0);
    // The icon colours have changed although the sheet has not, so after a failed load the two can
    // belong to different palettes.
    EXPECT_EQ(iconColors().oNormal, QColor(163, 163, 163, 255))
        << "the palette is chosen before anything else";
}

// A text past the size limit is refused whole: half a sheet would style the station at random.
TEST_F(UiStyleTest, OversizedTemplateOrUserStyleIsNotUsed)
{
    const int nLimit = 8 * 1024 * 1024;
    qApp->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    QString strBig = QStringLiteral("QLabel { color: @a; }\n/* @a #123456 */\n");
    // Pads to exactly one character over the limit, at one byte each in Latin-1. The valid rule
    // stands at the front, so a reader that merely cut the text off would still produce a sheet
    // and fail the test.
    strBig += QString(nLimit + 1 - strBig.size(), QLatin1Char(' '));
    qputenv("UISTYLEDIR", writeTemplate(strBig).toLocal8Bit());
    loadStyleSheet(nullptr, 0, 1);
    EXPECT_EQ(qApp->styleSheet(), QStringLiteral("QLabel { color: red; }"));

    // The template is small and valid this time, so only the user style can be refused.
    qputenv(
        "UISTYLEDIR",
        writeTemplate(QStringLiteral("QLabel { color: @a; }\n/* @a #123456 */\n")).toLocal8Bit());
    QByteArray baUser
        = QByteArray("QLabel#Extra { color: blue; }\n").leftJustified(nLimit + 1, ' ');
    QBuffer oUser(&baUser);
    loadStyleSheet(&oUser, 0, 1);
    // Names are replaced inside CSS comments too, so the definition itself turns into "#123456
    // #123456". The rule also shows that a name may be used ahead of its definition.
    EXPECT_EQ(qApp->styleSheet(),
              QStringLiteral("QLabel { color: #123456; }\n/* #123456 #123456 */\n"));
    EXPECT_FALSE(oUser.isOpen());

    // The buffer works directly on baUser, so it sees the shortened text. The array may only be
    // changed while the buffer is closed, as checked just above.
    baUser.truncate(nLimit);
    loadStyleSheet(&oUser, 0, 1);
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QLabel#Extra { color: blue; }")))
        << "at the limit it is used";
}

TEST_F(UiStyleTest, TemplateFolderFromEnvironmentAndDebugCopy)
{
    static const char s_acTemplate[] = "/* @a #123456 */\nQLabel { color: @a; }\0ignored after NUL";
    const QByteArray baTemplate(s_acTemplate, int(sizeof(s_acTemplate)) - 1);
    qputenv("UISTYLEDIR", writeTemplate(QString::fromLatin1(baTemplate)).toLocal8Bit());
    qputenv("UISTYLE_DEBUG_STYLESHEET", "1");
    const QString strOldDir = QDir::currentPath();
    // The debug copy is written to the current folder, so that is moved to the sandbox first. If
    // the move fails, the test stops before a file lands elsewhere.
    ASSERT_TRUE(QDir::setCurrent(vdsxtest::sandboxDir()));
    loadStyleSheet(nullptr, 0, 1);
    // Restored ahead of the checks, so that a failing ASSERT cannot leave later tests in the
    // sandbox folder.
    QDir::setCurrent(strOldDir);
    EXPECT_EQ(qApp->styleSheet(),
              QStringLiteral("/* #123456 #123456 */\nQLabel { color: #123456; }"));
    QFile oDebug(vdsxtest::sandboxDir() + QStringLiteral("/stylesheet_debug.css"));
    ASSERT_TRUE(oDebug.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(oDebug.readAll()), qApp->styleSheet());
}

TEST_F(UiStyleTest, IconEnginePaintsThePaletteColourForModeAndState)
{
    // colorFor() answers from the current palette, so it has to be set before the table is
    // compared.
    setIconColors(PaletteDay);
    SvgIconEngine oEngine(squareIcon(), false);
    SvgIconEngine oGpEngine(squareIcon(), true);
    struct SCase {
        QIcon::Mode eMode;
        QIcon::State eState;
        QColor oPlain;
        QColor oGP;
    };
    // The highlight colour needs On together with Normal or Active. Disabled is half transparent
    // (alpha 128) only when Off; Disabled with On, and Selected with Off, give the plain normal
    // colour.
    const SCase aCases[] = {
        {QIcon::Normal, QIcon::Off, QColor(97, 97, 97), QColor(163, 163, 163)},
        {QIcon::Normal, QIcon::On, QColor(74, 144, 226), QColor(74, 144, 226)},
        {QIcon::Active, QIcon::On, QColor(74, 144, 226), QColor(74, 144, 226)},
        {QIcon::Disabled, QIcon::Off, QColor(97, 97, 97, 128), QColor(245, 245, 245, 128)},
        {QIcon::Disabled, QIcon::On, QColor(97, 97, 97), QColor(163, 163, 163)},
        {QIcon::Selected, QIcon::Off, QColor(97, 97, 97), QColor(163, 163, 163)},
    };
    for (const SCase &rCase : aCases) {
        EXPECT_EQ(oEngine.colorFor(rCase.eMode, rCase.eState), rCase.oPlain)
            << rCase.eMode << rCase.eState;
        EXPECT_EQ(oGpEngine.colorFor(rCase.eMode, rCase.eState), rCase.oGP)
            << rCase.eMode << rCase.eState;
    }
    const QImage oImage = oEngine.pixmap(QSize(64, 64), QIcon::Normal, QIcon::On).toImage();
    ASSERT_EQ(oImage.size(), QSize(64, 64));
    EXPECT_EQ(oImage.pixelColor(32, 32), QColor(74, 144, 226)) << "the shape takes the colour";
    EXPECT_EQ(oImage.pixelColor(2, 2).alpha(), 0) << "outside the shape stays clear";
    // The caller owns the clone. It must carry over the second constructor argument: with it the
    // colour is 163, without it 97.
    std::unique_ptr<QIconEngine> poClone(oGpEngine.clone());
    EXPECT_EQ(poClone->pixmap(QSize(8, 8), QIcon::Normal, QIcon::Off).toImage().pixelColor(4, 4),
              QColor(163, 163, 163));

    // Painting through the icon gives the same picture as its pixmap.
    QImage oPainted(64, 64, QImage::Format_ARGB32_Premultiplied);
    oPainted.fill(Qt::transparent);
    QPainter oPainter(&oPainted);
    // The icon takes ownership of the engine and deletes it when the temporary goes away at the
    // end of the statement.
    QIcon(new SvgIconEngine(squareIcon(), false))
        .paint(&oPainter, QRect(0, 0, 64, 64), Qt::AlignCenter, QIcon::Normal, QIcon::On);
    oPainter.end();
    EXPECT_EQ(oPainted.pixelColor(32, 32), QColor(74, 144, 226));
}

// The station styles itself again at every palette change; the tool-bar icons must not
// gather one more engine each time.
TEST_F(UiStyleTest, RepeatedStylingKeepsOneEnginePerToolBarIcon)
{
    setIconColors(PaletteDay);
    QWidget oRoot;
    QToolBar *poBar = new QToolBar(&oRoot);
    QAction *poAction = poBar->addAction(squareIcon(), QStringLiteral("Bar"));
    applyClassStyles(&oRoot);
    applyClassStyles(&oRoot);
    // Counted after two rounds, so engines made once on first use are already included. If each
    // round wrapped the previous wrapper, the 20 rounds below would raise the count.
    const int nSettled = SvgIconEngine::liveCount();
    for (int n = 0; n < 20; ++n)
        applyClassStyles(&oRoot);
    EXPECT_EQ(SvgIconEngine::liveCount(), nSettled);
    // Asks the action for its icon at every call, because styling may have given it a new one.
    const auto pixelAt = [poAction](int nX, int nY) {
        return poAction->icon()
            .pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off)
            .toImage()
            .pixelColor(nX, nY);
    };
    EXPECT_EQ(pixelAt(8, 8), QColor(97, 97, 97));
    EXPECT_EQ(pixelAt(1, 1).alpha(), 0);

    // An icon the application sets afterwards is the one wrapped from then on.
    QPixmap oFull(32, 32);
    oFull.fill(Qt::black);
    poAction->setIcon(QIcon(oFull));
    applyClassStyles(&oRoot);
    // This point was clear with the square icon, so colour here proves that the new, fully filled
    // icon is the source and not a remembered earlier one.
    EXPECT_EQ(pixelAt(1, 1), QColor(97, 97, 97));
}

TEST_F(UiStyleTest, ClassesFollowContainersAndButtons)
{
    QWidget oRoot;
    // Owned by both the pointer and, from the next line, oRoot. This is sound because poTitle is
    // declared later and so destroyed first, which takes it off oRoot's list of children.
    std::unique_ptr<QToolBar> poTitle(createLogoToolBar(QStringLiteral("V-DSX")));
    poTitle->setParent(&oRoot);
    QToolButton *poGpButton = new QToolButton(poTitle.get());
    poGpButton->setIcon(squareIcon());
    QToolButton *poTextButton = new QToolButton(poTitle.get());
    QAction *poDefault = new QAction(squareIcon(), QStringLiteral("Run"), poTextButton);
    // The button now shows the action's icon, so styling has to reach the action as well; its icon
    // is checked below.
    poTextButton->setDefaultAction(poDefault);
    poTextButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *poBarAction = poTitle->addAction(squareIcon(), QStringLiteral("Bar"));
    QPushButton *poPlain = new QPushButton(squareIcon(), QStringLiteral("Plain"), &oRoot);
    QPushButton *poNoIcon = new QPushButton(QStringLiteral("Text"), &oRoot);
    QPushButton *poKept = new QPushButton(squareIcon(), QStringLiteral("Kept"), &oRoot);
    // A class set beforehand must survive the styling, although this button has an icon like
    // poPlain.
    poKept->setProperty("class", QStringLiteral("Special"));

    applyClassStyles(&oRoot);
    EXPECT_EQ(poTitle->property("class").toString(), QStringLiteral("GP"));
    EXPECT_EQ(
        poTitle->findChild<QFrame *>(QStringLiteral("VantrelLogo"))->property("class").toString(),
        QStringLiteral("GP"));
    EXPECT_EQ(poTitle->findChild<QLabel *>(QStringLiteral("ProductName"))->text(),
              QStringLiteral("V-DSX"));
    EXPECT_EQ(poGpButton->property("class").toString(), QStringLiteral("GPIcon"));
    EXPECT_EQ(poTextButton->property("class").toString(), QStringLiteral("GPIconWithText"));
    EXPECT_EQ(poPlain->property("class").toString(), QStringLiteral("Icon"));
    EXPECT_EQ(poNoIcon->property("class").toString(), QString());
    EXPECT_EQ(poKept->property("class").toString(), QStringLiteral("Special"));

    // The values below are those of the Day palette, whatever palette an earlier test left behind.
    setIconColors(PaletteDay);
    auto centreOf = [](const QIcon &oIcon, QIcon::Mode eMode) {
        return oIcon.pixmap(QSize(16, 16), eMode, QIcon::Off).toImage().pixelColor(8, 8);
    };
    EXPECT_EQ(centreOf(poGpButton->icon(), QIcon::Normal), QColor(163, 163, 163));
    EXPECT_EQ(centreOf(poDefault->icon(), QIcon::Normal), QColor(163, 163, 163));
    EXPECT_EQ(centreOf(poBarAction->icon(), QIcon::Normal), QColor(163, 163, 163));
    const QColor oDisabled = centreOf(poPlain->icon(), QIcon::Disabled);
    EXPECT_EQ(oDisabled.alpha(), 128);
    // Premultiplied storage loses precision: 97 * 128 / 255 is about 48.7 and is kept as 49, and
    // 49 * 255 / 128 comes back as about 97.6.
    EXPECT_NEAR(oDisabled.red(), 97, 1) << "half-transparent colours round on the way";

    // Styled again: a classed button keeps its engine; tool-bar icons paint the same.
    const qint64 nKey = poPlain->icon().cacheKey();
    applyClassStyles(&oRoot);
    EXPECT_EQ(poPlain->icon().cacheKey(), nKey);
    EXPECT_EQ(centreOf(poBarAction->icon(), QIcon::Normal), QColor(163, 163, 163));

    QMenuBar oMenuBar;
    // The menu bar is outside oRoot's tree and gets its class from this call, not from
    // applyClassStyles().
    setSystemMenuClass(&oMenuBar);
    EXPECT_EQ(oMenuBar.property("class").toString(), QStringLiteral("SystemMenu"));
}

} // namespace
