#include "QtPingDisplay/PingDispSettings.h"

#include "QtPingDisplay/PingDispLoggers.h"
#include "QtPingDisplay/PingOpt2Dlg.h"

#include "Graphics/GfxDockWidget.h"
#include "Platform/PrintableText.h"
#include "Platform/SafeSave.h"
#include "Platform/SettingsFile.h"
#include "Platform/ConfigFolder.h"
#include "PropertyBrowser/Property.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

int g_nDockTitleOffset = 0;

namespace {
constexpr int kClickSlackPx = 2;
const QString g_strDefaultFile = QStringLiteral("default_ping.ini");

bool isColour(const SDisplaySetting &oSetting) { return oSetting.nKind == SDisplaySetting::kColor; }

// An editor shows a colour value as the opaque colour of its unsigned integer.
QVariant editorValue(const SDisplaySetting &oSetting, const QVariant &vValue)
{
    if (isColour(oSetting))
        return QColor(QRgb(vValue.toUInt()));
    return vValue;
}

// "nan" and "inf" convert as numbers, but no display setting can use them.
bool isNonFiniteNumber(const QVariant &vValue)
{
    if (vValue.userType() != QMetaType::QString && vValue.userType() != QMetaType::Double)
        return false;
    bool bOk = false;
    const double dValue = vValue.toDouble(&bOk);
    return bOk && !std::isfinite(dValue);
}

// A number as a settings file holds it: the text of a value read, the number of a default.
QString numberText(const QVariant &vValue) { return vValue.toString(); }

// The ends of a row's (minimum, maximum) range; false for a row without one.
bool rangeEnds(const SPingDispSettingDef &oDef, double &rMin, double &rMax)
{
    const QVariantList lstRange = oDef.vRange.toList();
    if (lstRange.size() != 2)
        return false;
    rMin = lstRange.at(0).toDouble();
    rMax = lstRange.at(1).toDouble();
    return rMin <= rMax;
}

// A number row's value brought into its range; the value as read when it is in it.
QVariant numberInRange(const SPingDispSettingDef &oDef, const QVariant &vRead, QString &rWhy)
{
    double dMin = 0.0, dMax = 0.0;
    if (!rangeEnds(oDef, dMin, dMax))
        return vRead;
    bool bOk = false;
    const bool bInt = oDef.nKind == SDisplaySetting::kInt;
    // As the display converts it: text that is no number reads 0.
    const double dRead = bInt ? double(vRead.toInt(&bOk)) : vRead.toDouble(&bOk);
    if (bOk && dRead >= dMin && dRead <= dMax)
        return vRead;
    // An integer too large for an int, or written with a fraction or an exponent, is still
    // a number that has a nearer end.
    double dNumber = bOk ? dRead : vRead.toDouble(&bOk);
    if (!bOk)
        dNumber = 0.0;
    const double dTaken = std::clamp(dNumber, dMin, dMax);
    const QVariant vTaken = bInt ? QVariant(int(std::lround(dTaken))) : QVariant(dTaken);
    if (!bOk)
        rWhy = QStringLiteral("is no number");
    else if (dTaken != dNumber)
        rWhy = QStringLiteral("is outside %1 to %2").arg(dMin).arg(dMax);
    else
        rWhy = QStringLiteral("is no whole number");
    rWhy += QStringLiteral("; %1 is used").arg(numberText(vTaken));
    return vTaken;
}

// A choice row's value: an index of its list, else the default.
QVariant choiceInList(const SPingDispSettingDef &oDef, const QVariant &vRead,
                      const QVariant &vDefault, QString &rWhy)
{
    const int nChoices = oDef.vRange.toString().split(QLatin1Char(';')).size();
    bool bOk = false;
    const int nRead = vRead.toInt(&bOk);
    if (bOk && nRead >= 0 && nRead < nChoices)
        return vRead;
    rWhy = QStringLiteral("is no choice of 0 to %1; %2 is used")
               .arg(nChoices - 1)
               .arg(numberText(vDefault));
    return vDefault;
}
} // namespace

log4cplus::Logger &pingSettingsLogger()
{
    static log4cplus::Logger s_oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("RTDPINGDISP"));
    return s_oLogger;
}

QVariant pingDispValueInRange(const SPingDispSettingDef &oDef, const QVariant &vRead,
                              const QVariant &vDefault, QString &rWhy)
{
    rWhy.clear();
    if (!vRead.isValid())
        return vDefault;
    const int nKind = oDef.nKind;
    if (nKind == SDisplaySetting::kBool || nKind == SDisplaySetting::kText)
        return vRead;
    if (isNonFiniteNumber(vRead)) {
        rWhy = QStringLiteral("is no finite number; %1 is used").arg(numberText(vDefault));
        return vDefault;
    }
    // What the station wrote itself is taken back, also a default beyond the page's range.
    if (vRead.toString() == numberText(oDef.vLoadDefault))
        return vRead;
    if (nKind == SDisplaySetting::kInt || nKind == SDisplaySetting::kDouble)
        return numberInRange(oDef, vRead, rWhy);
    if (nKind == SDisplaySetting::kEnum)
        return choiceInList(oDef, vRead, vDefault, rWhy);
    return vRead;
}

QString pingDispFilePath() { return CGfxDockWidget::getDisplaySettingsPath(); }

QString startPingDispFile(const QString &strConfigured)
{
    if (!strConfigured.isEmpty()
        && QFileInfo::exists(QDir(platform::getProgramDataDir()).filePath(strConfigured)))
        return strConfigured;
    return g_strDefaultFile;
}

QString layoutPingDispFile(const QString &strLayoutPath)
{
    const QString strName = QFileInfo(strLayoutPath).fileName();
    return strName.section(QLatin1Char('.'), 0, 0) + QStringLiteral("_ping.ini");
}

bool isDockClick(const QPoint &oPress, const QPoint &oRelease)
{
    return std::abs(oRelease.x() - oPress.x()) <= kClickSlackPx
           && std::abs(oRelease.y() - oPress.y()) <= kClickSlackPx;
}

QPoint dockToDisplayPos(const QPoint &oDockPos)
{
    return QPoint(oDockPos.x(), oDockPos.y() - g_nDockTitleOffset);
}

float pingDispFloat(const QVariant &vText)
{
    bool bOk = false;
    const double d = vText.toString().trimmed().toDouble(&bOk);
    // Checked as a double: a float cannot take a value beyond its range.
    const bool bFits = std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max();
    return bOk && bFits ? static_cast<float>(d) : 0.0f;
}

SPaletteScheme paletteScheme(int nPaletteMode)
{
    // Dusk and night keep the operator's colours at half brightness.
    if (nPaletteMode == 1)
        return {3, 0.5f};
    return {0, 1.0f};
}

CPingDispSettings::CPingDispSettings(int nDisplayId, const QString &strGroup,
                                     std::vector<SPingDispSettingDef> vecTable)
    : m_nDisplayId(nDisplayId), m_strGroup(strGroup), m_vecTable(std::move(vecTable)),
      m_poEditors(&m_mapOwnEditors), m_poSaved(&m_mapOwnSaved)
{}

CPingDispSettings::CPingDispSettings(int nDisplayId, const QString &strGroup,
                                     std::vector<SPingDispSettingDef> vecTable,
                                     TSettingEditorMap &rEditors, TSavedSettingsMap &rSaved)
    : m_nDisplayId(nDisplayId), m_strGroup(strGroup), m_vecTable(std::move(vecTable)),
      m_poEditors(&rEditors), m_poSaved(&rSaved)
{}

QVariant CPingDispSettings::saved(int nId) const
{
    return m_poSaved->value(SDisplaySettingKey{m_nDisplayId, nId});
}

void CPingDispSettings::setSavedSetting(int nId, const QVariant &vValue)
{
    m_poSaved->insert(SDisplaySettingKey{m_nDisplayId, nId}, vValue);
}

QVariant CPingDispSettings::readKey(QSettings &oFile, const SPingDispSettingDef &oDef,
                                    const QVariant &vDefault) const
{
    const QVariant vRead = oFile.value(oDef.strKey);
    QString strWhy;
    const QVariant vTaken = pingDispValueInRange(oDef, vRead, vDefault, strWhy);
    if (!strWhy.isEmpty())
        LOG4CPLUS_WARN(pingSettingsLogger(),
                       platform::printableText(QStringLiteral("%1: [%2] %3=\"%4\" %5")
                                                   .arg(pingDispFilePath(), m_strGroup, oDef.strKey,
                                                        vRead.toString(), strWhy))
                           .toStdString());
    return vTaken;
}

void CPingDispSettings::loadSettings()
{
    CSettingsFile oFile(pingDispFilePath());
    oFile.beginGroup(m_strGroup);
    for (const SPingDispSettingDef &oDef : m_vecTable) {
        if (oDef.nKind == kSubgroupKind)
            continue;
        setSavedSetting(oDef.nId, readKey(oFile, oDef, oDef.vLoadDefault));
    }
    oFile.endGroup();
}

void CPingDispSettings::fillPage(CPingOpt2Dlg &oPage)
{
    m_poEditors->clear();
    CSettingsFile oFile(pingDispFilePath());
    oFile.beginGroup(m_strGroup);
    CProperty *poFirstGroup = nullptr;
    CProperty *poGroup = nullptr;
    CProperty *poSubgroup = nullptr;
    QString strGroup;
    QString strSubgroup;
    QMap<QString, CProperty *> mapRows;
    for (const SPingDispSettingDef &oDef : m_vecTable) {
        // A setting without a label is the file's alone: no row, so Apply never writes it.
        if (oDef.strLabel.isEmpty())
            continue;
        if (!poGroup || oDef.strGroup != strGroup) {
            strGroup = oDef.strGroup;
            poGroup = oPage.addGroup(strGroup);
            poSubgroup = nullptr;
            mapRows.clear();
            strSubgroup.clear();
            if (!poFirstGroup)
                poFirstGroup = poGroup;
        }
        if (!oDef.strSubgroup.isEmpty() && (!poSubgroup || oDef.strSubgroup != strSubgroup)) {
            strSubgroup = oDef.strSubgroup;
            // A row of the group may parent the rows after it; otherwise a heading does.
            poSubgroup = mapRows.value(strSubgroup);
            if (!poSubgroup) {
                SDisplaySetting oHeading;
                oHeading.nKind = kSubgroupKind;
                poSubgroup = oPage.addSetting(poGroup, strSubgroup, oHeading, SDisplaySettingKey{});
            }
        }
        SDisplaySetting oSetting;
        oSetting.nKind = oDef.nKind;
        oSetting.strKey = oDef.strKey;
        QVariant vRange = oDef.vRange;
        if (m_bPageFromSaved) {
            if (oDef.nKind == SDisplaySetting::kText)
                vRange = saved(oDef.nId).toString();
        } else {
            // The page shows the value in force, so that taking the page's values (Apply, a
            // save) never changes what the display shows; the file and the page default
            // only serve a page built before the settings were loaded.
            QVariant vValue = saved(oDef.nId);
            if (!vValue.isValid())
                vValue
                    = readKey(oFile, oDef,
                              oDef.vPageDefault.isValid() ? oDef.vPageDefault : oDef.vLoadDefault);
            if (isColour(oSetting))
                vValue = QColor(QRgb(vValue.toUInt())).rgba();
            oSetting.vValue = vValue;
            // A text row's editor shows the text it is given with its range.
            if (oDef.nKind == SDisplaySetting::kText)
                vRange = vValue.toString();
        }
        CProperty *poRow
            = oPage.addSetting(oDef.strSubgroup.isEmpty() ? poGroup : poSubgroup, oDef.strLabel,
                               oSetting, SDisplaySettingKey{m_nDisplayId, oDef.nId}, vRange);
        if (oDef.strSubgroup.isEmpty())
            mapRows.insert(oDef.strLabel, poRow);
    }
    oFile.endGroup();
    oPage.collapseAll();
    if (poFirstGroup)
        oPage.expandProperty(poFirstGroup);
}

bool CPingDispSettings::saveSettings(bool bWrite)
{
    for (auto it = m_poEditors->begin(); it != m_poEditors->end(); ++it) {
        SDisplaySetting &rSetting = it.value();
        if (!rSetting.poProperty)
            continue;
        QVariant vValue = rSetting.poProperty->value();
        if (isColour(rSetting)) {
            QColor oColour = vValue.value<QColor>();
            if (!oColour.isValid())
                oColour = QColor(Qt::black);
            vValue = static_cast<uint>(oColour.rgba());
        }
        rSetting.vValue = vValue;
        m_poSaved->insert(it.key(), vValue);
    }
    return !bWrite || writeSettings();
}

bool CPingDispSettings::writeSettings() const
{
    CSettingsFile oFile(pingDispFilePath());
    oFile.beginGroup(m_strGroup);
    // Every setting with a page row, whether or not its page was ever built; a setting
    // without a row is the file's alone.
    for (const SPingDispSettingDef &oDef : m_vecTable) {
        const QVariant vValue = saved(oDef.nId);
        if (oDef.nKind != kSubgroupKind && !oDef.strLabel.isEmpty() && vValue.isValid())
            oFile.setValue(oDef.strKey, vValue);
    }
    oFile.endGroup();
    return CSafeSave::syncSettings(oFile);
}

void CPingDispSettings::revertSettings()
{
    for (const SDisplaySetting &rSetting : qAsConst(*m_poEditors)) {
        if (rSetting.poProperty)
            rSetting.poProperty->setValue(editorValue(rSetting, rSetting.vValue));
    }
}

void CPingDispSettings::applyColors()
{
    for (auto it = m_poEditors->cbegin(); it != m_poEditors->cend(); ++it) {
        if (it.value().poProperty)
            it.value().poProperty->setValue(editorValue(it.value(), m_poSaved->value(it.key())));
    }
}
