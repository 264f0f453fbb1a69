/*
 * Keeps the application settings in one array of values indexed by setting id. The constructor
 * fills it from a table of defaults and then lays the two process-wide flags over it; writeValue()
 * stores a value first and then, depending on the id, passes it on to an ini file or a flag. The
 * ids, the rows of the defaults and the plan keys are tied together by position alone, so they
 * have to change together.
 */
#include "VDSXMainApp/SettingsApplication.h"

#include "QtAppFramework/SettingsManager.h"
#include "Platform/SettingsFile.h"
#include "Platform/SafeSave.h"
#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"

#include <QDir>
#include <QSettings>

#include <atomic>

namespace {

// Shared by all objects of the class and kept when one is destroyed; atomic, so the static getters
// can be called from any thread without a lock.
std::atomic<bool> s_bUseSelectionColor{false};
std::atomic<bool> s_bUseCopyOfSharedMemory{false};

struct SDefault {
    const char *pszName;
    QVariant vDefault;
};

// Id 12 has no setting; its row keeps an empty name and an invalid value.
const SDefault *defaults()
{
    // The row number is the id: NWUCoords is 27 and its row is the 28th. A row inserted or removed
    // in the middle shifts the ids after it, and a missing row still compiles, leaving an empty
    // name and an invalid value at the end. Built once, at the first call.
    static const SDefault s_aDefaults[CSettingsApplication::SettingCount] = {
        {"ApplicationGroup", 0},
        {"GeneralGroup", 0},
        {"AutoSaveSettings", false},
        {"AutoSaveLayout", false},
        {"AutoLoadSettings", true},
        {"AutoLoadLayout", true},
        {"AutoLoadSurvey", false},
        {"LastLoadedSurvey", QString()},
        {"OpenSurveyAction", 0},
        {"ConfigurationGroup", 0},
        {"QaccuPort", 15678},
        {"MainAppPort", 15679},
        {nullptr, QVariant()},
        {"GridSearchPath", QStringLiteral("c:/dsxdata/grids;d:/dsxdata/grids")},
        {"DisplayWidthMm", 560},
        {"DisplayHeightMm", 350},
        {"DisplayWidthPixels", 1920},
        {"DisplayHeightPixels", 1200},
        {"VesselRemote", false},
        {"RemoteXYZ", false},
        {"ObjectsIPPort", QStringLiteral("127.0.0.1:5678")},
        {"UseWatchDog", true},
        {"ObjSendAll", false},
        {"SaveOnClose", false},
        {"ExitConfirm", true},
        {"WcolNew", false},
        {"CrossNew", false},
        {"NWUCoords", false},
        {"HideReplayLabel", false},
        {"GridOnlyZ", true},
        {"GridZr", false},
        {"DisableLiveGrid", false},
        {"CalibAutoStart", true},
        {"GeneralGroup", 0},
        {"AutoActivateLine", false},
        {"AutoLogging", false},
        {"AutoCont", false},
        {"LockDist", 30},
        {"PlanExpHost", QStringLiteral("127.0.0.1:5566")},
        {"ExpFmt", 1},
        {"XteFactor", 1},
        {"GraphicsGroup", 0},
        {"AntiAliasingEnable", 0},
        {"AntiAliasingValue", 0},
        {"DoubleBufferEnable", 0},
        {"QuadBufferEnable", 0},
        {"AlphaEnable", 0},
        {"DebugGroup", 0},
        {"UseSelectionColor", QVariant()},
        {"UseCopyOfSharedMemory", QVariant()},
        {"HelpPath", QStringLiteral("../../Doc/DSX/DSX5/default.htm")},
        {"TerratecPath", QStringLiteral("terratec/terraposgui.exe")},
        {"GEExportPath", QDir::tempPath()},
    };
    return s_aDefaults;
}

// Keys of "planparams.ini" for ids 34 to 40, with the type each value is stored as.
enum class EPlanType { Bool, Int, Text };
struct SPlanKey {
    const char *pszKey;
    EPlanType eType;
};
// In id order, starting at AutoActivateLine (34) and ending at XteFactor (40); writePlanParam()
// finds its row by subtraction.
const SPlanKey s_aPlanKeys[] = {
    {"AutoPlanning/AUTOLOCK", EPlanType::Bool},     {"AutoPlanning/AUTOLOG", EPlanType::Bool},
    {"AutoPlanning/CONTINOUSLOG", EPlanType::Bool}, {"AutoPlanning/LOCKDIST", EPlanType::Int},
    {"External/ExtIP_PORT", EPlanType::Text},       {"External/ExtFormat", EPlanType::Int},
    {"AutoPilot/APBXTE", EPlanType::Int},
};

} // namespace

CSettingsApplication::CSettingsApplication(int nId, const QString &strName, QObject *poMainWindow,
                                           QObject *poParent)
    : CSettingsGroup(nId, strName, poParent), m_poMainWindow(poMainWindow)
{
    for (int i = 0; i < SettingCount; ++i)
        m_avValues[i] = defaults()[i].vDefault;
    // The rows of these two hold invalid values, so a new object starts with the flags as they
    // stand in the process.
    m_avValues[UseSelectionColor] = s_bUseSelectionColor.load();
    m_avValues[UseCopyOfSharedMemory] = s_bUseCopyOfSharedMemory.load();
    declareSettings(this, SettingCount);
}

CSettingsApplication::~CSettingsApplication() { deleteSettings(); }

void CSettingsApplication::settingName(int nId, const char *&pszName)
{
    // Gives a null name for an id out of range and also for id 12, so callers have to expect one.
    pszName = (nId >= 0 && nId < SettingCount) ? defaults()[nId].pszName : nullptr;
}

void CSettingsApplication::readValue(int nId, QVariant &rValue)
{
    // An id out of range leaves rValue as the caller passed it.
    if (nId >= 0 && nId < SettingCount)
        rValue = m_avValues[nId];
}

void CSettingsApplication::writeValue(int nId, QVariant &rValue)
{
    if (nId < 0 || nId >= SettingCount)
        return;
    // Stored before anything is passed on, so ids that end in the warning below keep their new
    // value too.
    m_avValues[nId] = rValue;
    // Of the valid ids this leaves GEExportPath (52), which is stored without a warning.
    if (nId > 51)
        return;
    switch (nId) {
    case RemoteXYZ:
        platform::setGuiIniValue(QStringLiteral("REMOTESETTINGS"), QStringLiteral("CreateXYZ"),
                                 rValue);
        break;
    case NWUCoords:
        // The file holds a word, not the flag: true becomes "NWU", false "NED".
        platform::setGuiIniValue(QStringLiteral("PARAMSETUP"), QStringLiteral("PresentCoord"),
                                 rValue.toBool() ? QStringLiteral("NWU") : QStringLiteral("NED"));
        break;
    case UseSelectionColor:
        s_bUseSelectionColor = m_avValues[nId].toBool();
        break;
    case UseCopyOfSharedMemory:
        s_bUseCopyOfSharedMemory = m_avValues[nId].toBool();
        break;
    // These ids are stored and nothing more; listing them here keeps them from the warning in the
    // default branch.
    case 18:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 28:
    case 29:
    case 30:
    case 31:
    case 32:
        break;
    default:
        if (nId >= AutoActivateLine && nId <= XteFactor)
            writePlanParam(nId, rValue);
        else
            warnNotImplemented(nId);
        break;
    }
}

// The id must lie within 34 to 40, which writeValue() checks before the call; the index into the
// keys is not checked again.
void CSettingsApplication::writePlanParam(int nId, const QVariant &vValue)
{
    // LOCKDIST, for example, has id 37: 37 - 34 = 3, the fourth row, stored as an integer.
    const SPlanKey &oKey = s_aPlanKeys[nId - AutoActivateLine];
    CSettingsFile oIni(
        QDir(platform::getProgramDataDir()).filePath(QStringLiteral("planparams.ini")));
    const QString strKey = QString::fromLatin1(oKey.pszKey);
    // The value is converted to the key's type, so the file gets the same form whatever type the
    // caller's variant had.
    switch (oKey.eType) {
    case EPlanType::Bool:
        oIni.setValue(strKey, vValue.toBool());
        break;
    case EPlanType::Int:
        oIni.setValue(strKey, vValue.toInt());
        break;
    case EPlanType::Text:
        oIni.setValue(strKey, vValue.toString());
        break;
    }
    // Checked here: the settings object would otherwise write it unchecked when let go.
    CSafeSave::syncSettings(oIni);
}

bool CSettingsApplication::useSelectionColor() { return s_bUseSelectionColor; }
bool CSettingsApplication::useCopyOfSharedMemory() { return s_bUseCopyOfSharedMemory; }
// Clears the flags alone: an existing object keeps its own stored values for ids 48 and 49.
void CSettingsApplication::resetProcessFlags()
{
    s_bUseSelectionColor = false;
    s_bUseCopyOfSharedMemory = false;
}

QVariant applicationSetting(int nId, bool bReload)
{
    QVariant vValue;
    if (CSettingsManager *poManager = CSettingsManager::instance())
        poManager->getValue(CSettingsGroup::Application, nId, vValue, bReload);
    return vValue;
}
