/*
 * Keeps one sounder's survey set-up in step with an ini file: load() fills the members from the
 * shared Common group and then from the group named after the sounder, and save() writes them back
 * and reports whether the file was stored. The inline setters change members alone, so their
 * changes last once save() has run, while the folder setters store and sync at once. Keys resolve
 * relative to the open group, so helpers that use full "Common/..." keys must run with no group
 * open. Two free functions read a grid's dimensions and tidy path separators.
 */
#include "VTUtils/SurveyData.h"

#include "Platform/ConfigFolder.h"
#include "Platform/RegularFile.h"
#include "Platform/SettingsFile.h"
#include "Platform/SafeSave.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {
// Shared by all instances in the process, so that one load() alone, the first, writes the set-up
// back.
std::atomic<bool> g_bLoadedOnce{false};

// A "GridIndex.properties" is a handful of short lines; anything bigger is not one.
constexpr qint64 kMaxPropertiesBytes = 1024 * 1024;

QString defaultRawRoot() { return platform::getDataRootDir() + QStringLiteral("raw/"); }
// The trailing slash matters: save() appends the survey name to the grid root without adding a
// separator.
QString defaultGridRoot() { return platform::getDataRootDir() + QStringLiteral("grids/"); }

QString surveyName(const QString &strEntry) { return strEntry.section(QLatin1Char(':'), 0, 0); }

// Entries "name:line" (or a bare name) folded by name, in name order.
QStringList normalisedSurveys(const QStringList &oEntries)
{
    // The map gives both the folding and the name order; for a repeated name the later entry wins,
    // so "S1:3" followed by "S1:7" leaves "S1:7".
    QMap<QString, int> oByName;
    for (const QString &strEntry : oEntries) {
        const QStringList oParts = strEntry.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (oParts.isEmpty())
            continue;
        // A bare "S1" becomes "S1:0", and so does an entry with more than two parts or with a line
        // that is no number.
        oByName.insert(oParts.at(0), oParts.size() == 2 ? oParts.at(1).toInt() : 0);
    }
    QStringList oResult;
    for (auto it = oByName.cbegin(); it != oByName.cend(); ++it)
        oResult.append(QStringLiteral("%1:%2").arg(it.key()).arg(it.value()));
    return oResult;
}

// atoi-like: blanks, an optional sign and digits; 0 when there is no number.
int leadingInt(const std::string &strText)
{
    errno = 0;
    const long nValue = std::strtol(strText.c_str(), nullptr, 10);
    // Where long is wider than int, the cast alone would wrap: "4294967297" would come out as 1
    // instead of INT_MAX.
    if (nValue > INT_MAX)
        return INT_MAX;
    if (nValue < INT_MIN)
        return INT_MIN;
    return static_cast<int>(nValue);
}

QString programDataFile(const char *szName)
{
    return QDir::cleanPath(platform::getProgramDataDir() + QLatin1String(szName));
}
} // namespace

// Members stay empty or zero until load() has run; a save() before it would store an empty
// RawDataRoot.
CSurveyData::CSurveyData()
    : m_poSettings(std::make_unique<CSettingsFile>(programDataFile("SurveyInfo.ini")))
{}

// Every change is saved (and checked) where it is made: a sync here would only try again,
// unchecked, a save that was refused.
CSurveyData::~CSurveyData() = default;

bool CSurveyData::load(const std::string &strSounderName)
{
    // Reads what another program changed since. A change still waiting in the toolkit's
    // cache (each is saved where it is made, so none should) is written checked.
    if (m_poSettings->refusal().isEmpty())
        CSafeSave::syncSettings(*m_poSettings);
    // Stored before any sounder key is touched, because sounderGroup() builds the group name from
    // it.
    m_strSounderName = strSounderName;
    m_poSettings->beginGroup(QStringLiteral("Common"));
    m_strRawDataRoot
        = m_poSettings->value(QStringLiteral("RawDataRoot"), defaultRawRoot()).toString();
    m_nGridCells
        = m_poSettings->value(QStringLiteral("NumGridCells"), QStringLiteral("512")).toInt();
    m_poSettings->endGroup();

    // Runs after endGroup(), since a group begun inside Common would nest and be looked up as
    // "Common/<sounder>".
    readSounderGroup();

    if (!m_strSounderName.empty() && !m_oPreviousSurveys.isEmpty()) {
        // Only the entry of the current survey itself takes the current line; a name that
        // merely contains it ("S10" for "S1") is another survey.
        for (QString &strEntry : m_oPreviousSurveys) {
            if (surveyName(strEntry) == m_strCurrentSurvey)
                strEntry
                    = surveyName(strEntry) + QLatin1Char(':') + QString::number(m_nCurrentLine);
        }
        m_oPreviousSurveys.removeDuplicates();
    }
    // Zero stands for a size not yet set, either absent from the file or stored as 0; the
    // sounder's model then decides.
    if (m_nGridSize == 0)
        m_nGridSize = modelCellSize();
    // exchange() sets the flag and returns its old value in one step, so two threads loading at
    // the same time cannot both see it unset. The write puts the defaults taken above into the
    // file.
    if (!g_bLoadedOnce.exchange(true))
        save();
    return true;
}

void CSurveyData::readSounderGroup()
{
    const QString strGroup = sounderGroup();
    m_poSettings->beginGroup(strGroup);
    // The fallback name includes the group, so sounders without a stored survey do not share one.
    m_strCurrentSurvey
        = m_poSettings
              ->value(QStringLiteral("CurrentSurvey"), QStringLiteral("Fallback_") + strGroup)
              .toString();
    m_strProjection
        = m_poSettings->value(QStringLiteral("Projection"), QStringLiteral("Mercator")).toString();
    m_nGridSize = m_poSettings->value(QStringLiteral("GridSize"), QStringLiteral("0")).toInt();
    m_strComment = m_poSettings->value(QStringLiteral("Comment"), QString()).toString();
    QStringList oPrevious
        = m_poSettings->value(QStringLiteral("PreviousSurveys"), QStringList()).toStringList();
    oPrevious.removeDuplicates();
    m_oPreviousSurveys = normalisedSurveys(oPrevious);
    m_nCurrentLine = m_poSettings->value(QStringLiteral("CurrLine"), 0).toInt();
    m_poSettings->endGroup();
}

// Default cell size by the start of the sounder's name: "Delmar2" gives the stored
// Common/CellSize550, or 500 when that is absent. A name matching no prefix gives 100.
int CSurveyData::modelCellSize()
{
    struct SModel {
        const char *szPrefix;
        const char *szKey;
        const char *szDefault;
    };
    static const SModel kModels[] = {
        {"Ostrea", "Common/CellSize7100", "100"},
        {"Delmar", "Common/CellSize550", "500"},
        {"Calyx", "Common/CellSize530", "1000"},
        {"Borea", "Common/CellSize510", "5000"},
    };
    for (const SModel &oModel : kModels) {
        // Searching backwards from position 0 can match at the very start only, which makes this a
        // prefix test.
        if (m_strSounderName.rfind(oModel.szPrefix, 0) == 0)
            return m_poSettings->value(QLatin1String(oModel.szKey), QLatin1String(oModel.szDefault))
                .toInt();
    }
    return 100;
}

bool CSurveyData::save()
{
    m_poSettings->beginGroup(QStringLiteral("Common"));
    m_poSettings->setValue(QStringLiteral("RawDataRoot"), m_strRawDataRoot);
    const bool bAppendName = m_poSettings->value(QStringLiteral("AppendName"), false).toBool();
    // Rebuilt on each save from AppendName, so a structure edited by hand in the file does not
    // survive.
    QString strStructure = QStringLiteral("CNT _ YEAR MONTH DAY _ HOUR MIN SEC");
    if (bAppendName)
        strStructure += QStringLiteral(" _ SHIP");
    m_poSettings->setValue(QStringLiteral("RawFileNameStructure"), strStructure);
    m_poSettings->endGroup();

    // Compared by name without the line; otherwise "S1" would be added beside an existing "S1:4".
    // A name appended bare here gets its line number at the next load().
    QStringList oNames;
    for (const QString &strEntry : m_oPreviousSurveys)
        oNames.append(surveyName(strEntry));
    if (!oNames.contains(m_strCurrentSurvey))
        m_oPreviousSurveys.append(m_strCurrentSurvey);
    m_oPreviousSurveys.removeDuplicates();

    // Fetched before the sounder's group opens, because inside it "Common/GridDataRoot" would be
    // looked up below the sounder.
    const QString strGridRoot = gridDataRoot();
    m_poSettings->beginGroup(sounderGroup());
    m_poSettings->setValue(QStringLiteral("CurrentSurvey"), m_strCurrentSurvey);
    m_poSettings->setValue(QStringLiteral("Projection"), m_strProjection);
    m_poSettings->setValue(QStringLiteral("GridSize"), m_nGridSize);
    m_poSettings->setValue(QStringLiteral("Comment"), m_strComment);
    if (!m_oPreviousSurveys.isEmpty())
        m_poSettings->setValue(QStringLiteral("PreviousSurveys"), m_oPreviousSurveys);
    m_poSettings->setValue(QStringLiteral("RawPath"), m_strCurrentSurvey);
    m_poSettings->setValue(QStringLiteral("GridPath"), strGridRoot + m_strCurrentSurvey);
    m_poSettings->setValue(QStringLiteral("CurrLine"), m_nCurrentLine);
    m_poSettings->endGroup();
    return CSafeSave::syncSettings(*m_poSettings);
}

QString CSurveyData::gridDataRoot()
{
    return m_poSettings->value(QStringLiteral("Common/GridDataRoot"), defaultGridRoot()).toString();
}

std::string CSurveyData::getRawDataRoot()
{
    // Refreshes the member as well, since save() writes RawDataRoot from it.
    m_strRawDataRoot
        = m_poSettings->value(QStringLiteral("Common/RawDataRoot"), defaultRawRoot()).toString();
    return m_strRawDataRoot.toStdString();
}

std::string CSurveyData::getGridDataRoot() { return gridDataRoot().toStdString(); }

int CSurveyData::getNumHeads()
{
    return m_poSettings->value(sounderGroup() + QStringLiteral("/NumHeads"), 2).toInt();
}

bool CSurveyData::setRawDataRoot(const std::string &strPath)
{
    // The member must follow the new path, or a later save() would put the previously loaded one
    // back.
    m_strRawDataRoot = QString::fromStdString(strPath);
    m_poSettings->setValue(QStringLiteral("Common/RawDataRoot"), m_strRawDataRoot);
    return CSafeSave::syncSettings(*m_poSettings);
}

bool CSurveyData::setGridDataRoot(const std::string &strPath)
{
    // No member holds this root; the sounder's GridPath entry picks it up at the next save().
    m_poSettings->setValue(QStringLiteral("Common/GridDataRoot"), QString::fromStdString(strPath));
    return CSafeSave::syncSettings(*m_poSettings);
}

bool CSurveyData::setCommonDataPath(const std::string &strPath)
{
    m_poSettings->setValue(QStringLiteral("Common/CommonDataPath"),
                           QString::fromStdString(strPath));
    return CSafeSave::syncSettings(*m_poSettings);
}

std::string CSurveyData::copyProjectionSetup()
{
    static const QString s_strProjDir = platform::getProgramDataDir() + QStringLiteral("proj4/");
    // The two-argument arg() fills both places in one pass, so a "%2" inside the folder name is
    // not taken for a placeholder.
    const QString strSource
        = QStringLiteral("%1/%2.projsetup").arg(QDir::cleanPath(s_strProjDir), m_strProjection);
    const QString strFolder
        = QDir::cleanPath(gridDataRoot()) + QLatin1Char('/') + m_strCurrentSurvey;
    if (!QFileInfo::exists(strFolder))
        QDir().mkpath(strFolder);
    const QString strDest = strFolder + QStringLiteral("/dsx_projv6.txt");
    // Never over a file there already; a copy that fails is told.
    if (!QFileInfo::exists(strDest))
        CSafeSave::copyFile(strSource, strDest, CRegularFile::kMaxSettingsBytes);
    // The path comes back whether the file was copied now, was there before or could not be
    // copied, so it does not prove that the file exists.
    return strDest.toStdString();
}

bool readGridIndexProperties(SGridIndexInfo &oOut, std::string strFolder)
{
    QByteArray oText;
    QString strWhy;
    const QString strPath
        = QString::fromStdString(strFolder) + QStringLiteral("/GridIndex.properties");
    if (!CRegularFile::read(strPath, kMaxPropertiesBytes, oText, &strWhy)) {
        // A missing file is an ordinary case and stays silent. exists() follows links and is false
        // for a dangling one, hence the separate link test.
        if (QFileInfo::exists(strPath) || QFileInfo(strPath).isSymLink())
            qWarning().noquote() << strPath << "not read:" << strWhy;
        return false;
    }
    // Garble would give the grid's size and cell counts out of whatever digits it holds.
    strWhy = CRegularFile::textRefusal(oText);
    if (!strWhy.isEmpty()) {
        qWarning().noquote() << strPath << "not read:" << strWhy;
        return false;
    }
    struct SKey {
        const char *szKey;
        int SGridIndexInfo::*pnField;
    };
    static const SKey kKeys[] = {
        {"DY=", &SGridIndexInfo::DY},
        {"DX=", &SGridIndexInfo::DX},
        {"NoY=", &SGridIndexInfo::NoY},
        {"NoX=", &SGridIndexInfo::NoX},
    };
    for (const QByteArray &oLine : oText.split('\n')) {
        const std::string strLine = oLine.toStdString();
        for (const SKey &oKey : kKeys) {
            // The key may stand anywhere in the line, so leading blanks do no harm. "DX=25"
            // followed by a carriage return still gives 25, as parsing stops at the first
            // non-digit; a key without a number sets its field to 0.
            if (strLine.find(oKey.szKey) == std::string::npos)
                continue;
            oOut.*(oKey.pnField) = leadingInt(strLine.substr(strLine.find('=') + 1));
            break;
        }
    }
    return true;
}

std::string removeDuplicateSeparators(const std::string &strPath)
{
    std::string strResult;
    strResult.reserve(strPath.size());
    for (const char c : strPath) {
        // Comparing with the last character kept shrinks runs of any length: "//a///b" gives
        // "/a/b". A doubled separator at the start is reduced too, so a network path loses its
        // prefix.
        if ((c == '/' || c == '\\') && !strResult.empty() && strResult.back() == c)
            continue;
        strResult.push_back(c);
    }
    return strResult;
}
