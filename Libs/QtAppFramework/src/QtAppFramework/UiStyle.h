#pragma once

#include <QColor>
#include <QString>

class QIODevice;
class QObject;
class QToolBar;

// The station's look: a style sheet built from a template with named colours and palette
// modes, integer unit scaling, a "class" property on widgets that the sheet selects on, icons
// recoloured to the palette, the Lato fonts and the title tool bar.

// The colours recoloured icons paint in; process-wide, replaced whenever a palette is chosen.
struct SIconColors {
    QColor oActive;
    QColor oGpNormal;
    QColor oGpDisabled;
    QColor oNormal;
    QColor oDisabled;
};

enum EPaletteMode { PaletteDay = 0, PaletteDusk = 1, PaletteBrightDay = 3 };

// Registers the kit's resources, adds the Lato fonts and selects the Day icon colours.
void initUiStyle();

// Builds the sheet from the template, the user style and the palette mode (0 Day, 3 Bright
// Day, anything else Dusk), scales "px" and "pt" values when nScale is not 1 and sets it on the
// application. Without a readable template the application's sheet stays as it was; a template
// or user style of more than 8 MiB counts as unreadable.
void loadStyleSheet(QIODevice *poUserStyle, int nMode, int nScale);

// The template and palette steps of loadStyleSheet on a text already read; no side effects.
QString buildStyleSheet(const QString &strSheet, const QString &strModeName, int nScale);
QString scaleStyleUnits(const QString &strSheet, int nScale);
// "Day", "BrightDay" or "Dusk" for a mode number.
QString paletteModeName(int nMode);

const SIconColors &iconColors();
void setIconColors(int nMode);

void applyClassStyles(QObject *poRoot);
void applyClassStyle(QObject *poObject, const QString &strClass);
void setSystemMenuClass(QObject *poObject);
// The title tool bar (class "GP") with the logo frame and the product name; the caller owns it.
QToolBar *createLogoToolBar(const QString &strProductName);
