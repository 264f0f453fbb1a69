/*
 * Builds the application's style sheet and gives widgets the class property and the recoloured
 * icons that go with it. On loading, the shared icon colours are set first, then the template and
 * the user style are joined, scaled, reduced to one palette mode and freed of named colours before
 * the text reaches qApp. Separately, the class functions walk a widget tree, hand classes down to
 * children and wrap icons in SvgIconEngine, which reads the same colour table whenever it paints.
 * initUiStyle has to run before a template is loaded from the resources, because it registers
 * them.
 */
#include "QtAppFramework/UiStyle.h"

#include "QtAppFramework/SvgIconEngine.h"
#include "Platform/RegularFile.h"
#include "Platform/TraceFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <limits>

// Resources of a static library are registered by name from the global namespace.
static void registerUiStyleResources() { Q_INIT_RESOURCE(uistyle); }

namespace {

const char *const g_pszClass = "class";
const QString g_strGP = QStringLiteral("GP");
// A template or user style larger than this is not a style sheet; it is not used.
const qint64 g_nMaxSheetBytes = 8 * 1024 * 1024;

// The colours are invalid QColors until setIconColors has filled them in.
SIconColors &colorTable()
{
    static SIconColors s_oColors;
    return s_oColors;
}

// False, with nothing read into rText, for a text longer than the limit: a cut-off sheet
// would style the station with whatever half of it happened to fit.
bool readLatin1(QIODevice &rDevice, QString &rText)
{
    // Asking for one byte beyond the limit tells a text of exactly 8 MiB, which is accepted, from
    // a longer one, without reading the longer one to its end.
    const QByteArray baData = rDevice.read(g_nMaxSheetBytes + 1);
    if (baData.size() > g_nMaxSheetBytes)
        return false;
    // Up to the first NUL byte, each byte one character.
    rText = QString::fromLatin1(baData.constData(),
                                int(qstrnlen(baData.constData(), uint(baData.size()))));
    return true;
}

QString classOf(const QObject *poObject) { return poObject->property(g_pszClass).toString(); }

void setClass(QObject *poObject, const QString &strClass)
{
    // Leaves early to spare the widget a needless restyle. An unset property reads as empty, so
    // giving such an object an empty class does nothing.
    if (classOf(poObject) == strClass)
        return;
    poObject->setProperty(g_pszClass, strClass);
    // The sheet selects on the property; a widget already styled must be styled again.
    if (QWidget *poWidget = qobject_cast<QWidget *>(poObject)) {
        poWidget->style()->unpolish(poWidget);
        poWidget->style()->polish(poWidget);
    }
}

QString removeOtherModes(QString strSheet, const QString &strModeName)
{
    // Each match uses up an opening and a closing marker, so every block needs its own pair. In
    // "Mode=Day a Mode= Mode=Dusk b Mode=" the blocks are "Day a " and "Dusk b "; for Day the
    // second is removed and all the markers stay. BrightDay does not start with Day, so those two
    // modes are kept apart.
    static const QRegularExpression s_oModeBlock(QStringLiteral("Mode=(.*?)Mode="),
                                                 QRegularExpression::DotMatchesEverythingOption);
    QStringList lstRemove;
    QRegularExpressionMatchIterator it = s_oModeBlock.globalMatch(strSheet);
    while (it.hasNext()) {
        const QString strBlock = it.next().captured(1);
        if (!strBlock.isEmpty() && !strBlock.startsWith(strModeName))
            lstRemove << strBlock;
    }
    for (const QString &strBlock : lstRemove)
        strSheet.remove(strBlock);
    return strSheet;
}

QString replaceNamedColors(QString strSheet)
{
    // The dot does not match a line break, so a name and its value must stand on one line. An rgba
    // value runs to the last closing parenthesis of that line.
    static const QRegularExpression s_oDefinition(
        QStringLiteral("(@\\w+).+?(#[0-9a-fA-F]+|rgba\\(.*\\))"));
    QList<QPair<QString, QString>> lstDefinitions;
    QRegularExpressionMatchIterator it = s_oDefinition.globalMatch(strSheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch oMatch = it.next();
        lstDefinitions.append({oMatch.captured(1), oMatch.captured(2)});
    }
    // Plain text replacement in order of definition. The first definition of a name wins, as no
    // occurrence is left for a later one, and a name that begins a longer name must be defined
    // after it, or it would replace the start of the longer one.
    for (const auto &rDefinition : lstDefinitions)
        strSheet.replace(rDefinition.first, rDefinition.second);
    return strSheet;
}

QString scaleUnit(QString strSheet, int nScale, const QString &strUnit)
{
    // Only whole numbers right after white space match, so "margin:4px", "-4px" and "1.5px" keep
    // their size.
    const QRegularExpression oValue(QStringLiteral("\\s(\\d+)") + strUnit);
    QStringList lstWhole;
    QStringList lstDigits;
    QRegularExpressionMatchIterator it = oValue.globalMatch(strSheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch oMatch = it.next();
        lstWhole << oMatch.captured(0);
        lstDigits << oMatch.captured(1);
    }
    // Marking all the values before scaling keeps a result from being scaled again. With scale 2,
    // replacing directly would turn " 1px 2px" into " 2px 2px" and then " 4px 4px"; through the
    // marker it ends as " 2px 4px".
    for (int i = 0; i < lstWhole.size(); ++i)
        strSheet.replace(lstWhole.at(i),
                         QLatin1Char(' ') + lstDigits.at(i) + QStringLiteral("dummy"));

    static const QRegularExpression s_oMarked(QStringLiteral("\\s(\\d+)dummy"));
    lstWhole.clear();
    lstDigits.clear();
    it = s_oMarked.globalMatch(strSheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch oMatch = it.next();
        lstWhole << oMatch.captured(0);
        lstDigits << oMatch.captured(1);
    }
    for (int i = 0; i < lstWhole.size(); ++i) {
        bool bOk = false;
        const qlonglong nValue = lstDigits.at(i).toLongLong(&bOk);
        // A value too large to scale is left as written rather than wrapped round.
        const bool bFits
            = bOk
              && (nScale == 0
                  || nValue <= std::numeric_limits<qlonglong>::max() / qAbs(qlonglong(nScale)));
        const QString strScaled = bFits ? QString::number(nValue * nScale) : lstDigits.at(i);
        // Replaces every equal marker at once, so a repeated value's later entries in the list
        // find nothing to change. The white space before the number becomes a plain space, even
        // where it was a line break.
        strSheet.replace(lstWhole.at(i), QLatin1Char(' ') + strScaled + strUnit);
    }
    return strSheet;
}

QString templatePath()
{
    const QString strDir = qEnvironmentVariable("UISTYLEDIR");
    if (strDir.isEmpty())
        return QStringLiteral(":/uistyle/CommonStylesheet.css");
    return strDir + QStringLiteral("/uistyle/CommonStylesheet.css");
}

// Every styling pass wraps the icons of tool-bar actions again. An icon that is still the one
// wrapped here is wrapped again from its source: wrapping the wrapped icon would chain one more
// engine, with its mask, onto the action at every palette change.
const char *const g_pszSourceIcon = "uistyleSourceIcon";
const char *const g_pszWrappedKey = "uistyleWrappedKey";

void wrapIcon(QAction *poAction, bool bGP)
{
    const QIcon oCurrent = poAction->icon();
    const QVariant vWrappedKey = poAction->property(g_pszWrappedKey);
    // Copies of a QIcon share its cache key, so the key matches as long as the action still
    // carries the wrapped icon. An icon set by other code has another key and becomes the new
    // source.
    const bool bOurs = vWrappedKey.isValid() && vWrappedKey.toLongLong() == oCurrent.cacheKey();
    const QIcon oSource = bOurs ? poAction->property(g_pszSourceIcon).value<QIcon>() : oCurrent;
    const QIcon oWrapped(new SvgIconEngine(oSource, bGP));
    poAction->setProperty(g_pszSourceIcon, oSource);
    poAction->setProperty(g_pszWrappedKey, oWrapped.cacheKey());
    poAction->setIcon(oWrapped);
}

void styleButton(QAbstractButton *poButton, const QString &strInherited)
{
    const bool bInGP = strInherited == g_strGP;
    QToolButton *poToolButton = qobject_cast<QToolButton *>(poButton);
    if (poToolButton && poToolButton->toolButtonStyle() == Qt::ToolButtonTextBesideIcon) {
        setClass(poButton,
                 bInGP ? QStringLiteral("GPIconWithText") : QStringLiteral("IconWithText"));
        // The button shows its default action's icon, so the wrapping is done on the action;
        // without one the icon stays as it is.
        if (QAction *poAction = poToolButton->defaultAction())
            wrapIcon(poAction, bInGP);
        return;
    }
    setClass(poButton, bInGP ? QStringLiteral("GPIcon") : QStringLiteral("Icon"));
    // Wrapped with no record of the source. This happens once per button, because applyClassStyle
    // skips a button that has a class and setClass has just given it one.
    poButton->setIcon(QIcon(new SvgIconEngine(poButton->icon(), bInGP)));
}

} // namespace

QString paletteModeName(int nMode)
{
    if (nMode == PaletteDay)
        return QStringLiteral("Day");
    if (nMode == PaletteBrightDay)
        return QStringLiteral("BrightDay");
    return QStringLiteral("Dusk");
}

const SIconColors &iconColors() { return colorTable(); }

void setIconColors(int nMode)
{
    SIconColors &rColors = colorTable();
    // Bright Day shares the Day icon colours, and any other number gets the Dusk ones, matching
    // paletteModeName. The active and title-bar colours are the same in every mode.
    const bool bDay = nMode == PaletteDay || nMode == PaletteBrightDay;
    rColors.oActive = QColor(74, 144, 226, 255);
    rColors.oGpNormal = QColor(163, 163, 163, 255);
    rColors.oGpDisabled = QColor(245, 245, 245, 128);
    rColors.oNormal = bDay ? QColor(97, 97, 97, 255) : QColor(163, 163, 163, 255);
    rColors.oDisabled = bDay ? QColor(97, 97, 97, 128) : QColor(234, 234, 234, 128);
}

void initUiStyle()
{
    // Must come before the fonts, whose paths lie inside these resources.
    registerUiStyleResources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/uistyle/Lato-Regular.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/uistyle/Lato-Bold.ttf"));
    setIconColors(PaletteDay);
}

QString scaleStyleUnits(const QString &strSheet, int nScale)
{
    return scaleUnit(scaleUnit(strSheet, nScale, QStringLiteral("px")), nScale,
                     QStringLiteral("pt"));
}

QString buildStyleSheet(const QString &strSheet, const QString &strModeName, int nScale)
{
    QString strResult = nScale != 1 ? scaleStyleUnits(strSheet, nScale) : strSheet;
    // Other modes must go before the colours are resolved: since the first definition of a name
    // wins, a Dusk definition left standing ahead of the Day one would colour the Day sheet.
    strResult = removeOtherModes(strResult, strModeName);
    return replaceNamedColors(strResult);
}

void loadStyleSheet(QIODevice *poUserStyle, int nMode, int nScale)
{
    // Done before anything is read, so the icon colours follow the mode even when the template
    // cannot be used and the old sheet stays.
    setIconColors(nMode);
    QFile oTemplate(templatePath());
    if (!CRegularFile::open(oTemplate, g_nMaxSheetBytes + 1, nullptr,
                            QIODevice::ReadOnly | QIODevice::Text))
        return;
    QString strSheet;
    const bool bTemplateRead = readLatin1(oTemplate, strSheet);
    oTemplate.close();
    if (!bTemplateRead)
        return;
    if (poUserStyle) {
        // A device that arrives open is read from its current position and left open; one opened
        // here is closed here.
        const bool bWasOpen = poUserStyle->isOpen();
        if (bWasOpen || poUserStyle->open(QIODevice::ReadOnly | QIODevice::Text)) {
            QString strUser;
            // Appended after the template, so that of two rules with equal weight the user's wins.
            // For a colour name both define, the template's value holds, being the first.
            if (readLatin1(*poUserStyle, strUser))
                strSheet += strUser;
            if (!bWasOpen)
                poUserStyle->close();
        }
    }
    strSheet = buildStyleSheet(strSheet, paletteModeName(nMode), nScale);
    if (!qEnvironmentVariable("UISTYLE_DEBUG_STYLESHEET").isEmpty()) {
        QFile oDebug(QStringLiteral("stylesheet_debug.css"));
        // A developer's dump of the sheet in force, asked for by the variable: may be lost.
        if (platform::openTraceFile(oDebug, false))
            oDebug.write(strSheet.toLocal8Bit());
    }
    qApp->setStyleSheet(strSheet);
}

void applyClassStyle(QObject *poObject, const QString &strClass)
{
    if (!poObject)
        return;
    QAbstractButton *poButton = qobject_cast<QAbstractButton *>(poObject);
    // A button with an icon is handled here completely; its children are not visited.
    if (poButton && !poButton->icon().isNull()) {
        // A button that already has a class keeps it, and its icon.
        if (classOf(poButton).isEmpty())
            styleButton(poButton, strClass);
        return;
    }
    const QString strOwn = classOf(poObject);
    // Only an empty class, "GP" or "SystemMenu" gives way to the inherited class, which may itself
    // be empty. Any other class stays.
    if (strOwn.isEmpty() || strOwn == g_strGP || strOwn == QLatin1String("SystemMenu"))
        setClass(poObject, strClass);
    const QObjectList lstChildren = poObject->children();
    for (QObject *poChild : lstChildren) {
        // Children receive strClass even when this object has kept a different class of its own.
        if (poChild->isWidgetType())
            applyClassStyle(poChild, strClass);
    }
    if (QToolBar *poToolBar = qobject_cast<QToolBar *>(poObject)) {
        // Read again here because setClass above may just have changed the tool bar's class.
        const bool bGP = classOf(poToolBar) == g_strGP;
        for (QAction *poAction : poToolBar->actions()) {
            if (!poAction->icon().isNull())
                wrapIcon(poAction, bGP);
        }
    }
}

void applyClassStyles(QObject *poRoot)
{
    if (!poRoot)
        return;
    // Holds the descendants only, so poRoot itself gets no class. Each widget then hands down the
    // class it has when its turn comes, including one an earlier widget's pass gave it.
    const QList<QWidget *> lstWidgets = poRoot->findChildren<QWidget *>();
    for (QWidget *poWidget : lstWidgets)
        applyClassStyle(poWidget, classOf(poWidget));
}

void setSystemMenuClass(QObject *poObject)
{
    if (poObject)
        setClass(poObject, QStringLiteral("SystemMenu"));
}

QToolBar *createLogoToolBar(const QString &strProductName)
{
    QToolBar *poToolBar = new QToolBar;
    // A new widget has not been polished yet, so setting the property is enough and setClass with
    // its restyling is not needed.
    poToolBar->setProperty(g_pszClass, g_strGP);
    QFrame *poLogo = new QFrame;
    poLogo->setObjectName(QStringLiteral("VantrelLogo"));
    // The tool bar becomes the parent of the frame, and of the label below, so deleting the tool
    // bar frees both.
    poToolBar->addWidget(poLogo);
    QLabel *poName = new QLabel(strProductName);
    poName->setObjectName(QStringLiteral("ProductName"));
    poName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    poToolBar->addWidget(poName);
    return poToolBar;
}
