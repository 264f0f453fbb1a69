#include "QtPingDisplay/PingDispSettings.h"

#include "QtPingDisplay/PingOpt2Dlg.h"

#include "Platform/ConfigFolder.h"
#include "PropertyBrowser/Property.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cmath>
#include <cstdlib>
#include <utility>

QString g_strPingDispFile = QStringLiteral("pingdisp.ini");
int g_nDockTitleOffset = 0;

namespace {
constexpr int kClickSlackPx = 2;
const QString g_strDefaultFile = QStringLiteral("default_ping.ini");

bool isColour(const SDisplaySetting &oSetting) { return oSetting.nKind == SDisplaySetting::Colour; }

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
} // namespace

QString pingDispFilePath()
{
    return QDir(platform::getProgramDataDir()).filePath(g_strPingDispFile);
}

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

SPaletteScheme paletteScheme(int nPaletteMode)
{
    // Dusk and night keep the operator's colours at half brightness.
    if (nPaletteMode == 1)
        return {3, 0.5f};
    return {0, 1.0f};
}

CPingDispSettings::CPingDispSettings(int nDisplayId, const QString &strGroup,
                                     std::vector<SPingDispSettingDef> vecTable)
    : m_nDisplayId(nDisplayId), m_strGroup(strGroup), m_vecTable(std::move(vecTable))
{}

QVariant CPingDispSettings::saved(int nId) const
{
    return m_mapSavedSettings.value(TDisplaySettingKey(m_nDisplayId, nId));
}

void CPingDispSettings::setSavedSetting(int nId, const QVariant &vValue)
{
    m_mapSavedSettings.insert(TDisplaySettingKey(m_nDisplayId, nId), vValue);
}

QVariant CPingDispSettings::readKey(QSettings &oFile, const SPingDispSettingDef &oDef,
                                    const QVariant &vDefault) const
{
    const QVariant vValue = oFile.value(oDef.strKey, vDefault);
    if (oDef.nKind != SDisplaySetting::Bool && oDef.nKind != SDisplaySetting::Text
        && isNonFiniteNumber(vValue))
        return vDefault;
    return vValue;
}

void CPingDispSettings::loadSettings()
{
    QSettings oFile(pingDispFilePath(), QSettings::IniFormat);
    oFile.beginGroup(m_strGroup);
    for (const SPingDispSettingDef &oDef : m_vecTable) {
        if (oDef.nKind == SDisplaySetting::Subgroup)
            continue;
        setSavedSetting(oDef.nId, readKey(oFile, oDef, oDef.vLoadDefault));
    }
    oFile.endGroup();
}

void CPingDispSettings::fillPage(CPingOpt2Dlg &oPage)
{
    m_mapSettingEditors.clear();
    QSettings oFile(pingDispFilePath(), QSettings::IniFormat);
    oFile.beginGroup(m_strGroup);
    CProperty *poFirstGroup = nullptr;
    CProperty *poGroup = nullptr;
    CProperty *poSubgroup = nullptr;
    QString strGroup;
    QString strSubgroup;
    for (const SPingDispSettingDef &oDef : m_vecTable) {
        if (!poGroup || oDef.strGroup != strGroup) {
            strGroup = oDef.strGroup;
            poGroup = oPage.addGroup(strGroup);
            poSubgroup = nullptr;
            strSubgroup.clear();
            if (!poFirstGroup)
                poFirstGroup = poGroup;
        }
        if (!oDef.strSubgroup.isEmpty() && (!poSubgroup || oDef.strSubgroup != strSubgroup)) {
            strSubgroup = oDef.strSubgroup;
            SDisplaySetting *poHeading = oPage.newSetting(SDisplaySetting::Subgroup, QString());
            poSubgroup = oPage.addSetting(poGroup, strSubgroup, poHeading, TDisplaySettingKey());
        }
        SDisplaySetting *poSetting = oPage.newSetting(oDef.nKind, oDef.strKey);
        const QVariant vDefault
            = oDef.vPageDefault.isValid() ? oDef.vPageDefault : oDef.vLoadDefault;
        QVariant vValue = readKey(oFile, oDef, vDefault);
        if (isColour(*poSetting))
            vValue = QColor(QRgb(vValue.toUInt())).rgba();
        poSetting->vValue = vValue;
        oPage.addSetting(oDef.strSubgroup.isEmpty() ? poGroup : poSubgroup, oDef.strLabel,
                         poSetting, TDisplaySettingKey(m_nDisplayId, oDef.nId), oDef.vRange);
    }
    oFile.endGroup();
    oPage.collapseAll();
    if (poFirstGroup)
        oPage.expandProperty(poFirstGroup);
}

void CPingDispSettings::saveSettings(bool bWrite)
{
    QSettings oFile(pingDispFilePath(), QSettings::IniFormat);
    oFile.beginGroup(m_strGroup);
    for (auto it = m_mapSettingEditors.cbegin(); it != m_mapSettingEditors.cend(); ++it) {
        SDisplaySetting *poSetting = it.value();
        if (!poSetting || !poSetting->poProperty)
            continue;
        QVariant vValue = poSetting->poProperty->value();
        if (isColour(*poSetting)) {
            QColor oColour = vValue.value<QColor>();
            if (!oColour.isValid())
                oColour = QColor(Qt::black);
            vValue = static_cast<uint>(oColour.rgba());
        }
        poSetting->vValue = vValue;
        if (bWrite)
            oFile.setValue(poSetting->strKey, vValue);
        m_mapSavedSettings.insert(it.key(), vValue);
    }
    oFile.endGroup();
    if (bWrite)
        oFile.sync();
}

void CPingDispSettings::revertSettings()
{
    for (SDisplaySetting *poSetting : qAsConst(m_mapSettingEditors)) {
        if (poSetting && poSetting->poProperty)
            poSetting->poProperty->setValue(editorValue(*poSetting, poSetting->vValue));
    }
}

void CPingDispSettings::applyColors()
{
    for (auto it = m_mapSettingEditors.cbegin(); it != m_mapSettingEditors.cend(); ++it) {
        SDisplaySetting *poSetting = it.value();
        if (poSetting && poSetting->poProperty)
            poSetting->poProperty->setValue(
                editorValue(*poSetting, m_mapSavedSettings.value(it.key())));
    }
}
