// Command sentences of the master's planning bridge and the map tools, and the plan-file
// announcement: a helm station follows the master's survey, plan and projection with them.
#include "VDSXRuntime/MXRuntime.h"

#include "Platform/ThreadHandOver.h"
#include "VDSXRuntime/ProjectionTurns.h"
#include "VDSXRuntime/RefusedTexts.h"
#include "VDSXRuntime/RuntimeShared.h"

#include "VTUtils/GetToken.h"
#include "VTUtils/QaDatagram.h"

#include "Platform/ConfigFolder.h"
#include "Platform/DataRootPath.h"
#include "Platform/PrintableText.h"
#include "Platform/RegularFile.h"
#include "Platform/SafeSave.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <optional>
#include <type_traits>

namespace {
const char g_szProjectionPrefix[] = "$PQDSX,HLM_PROJECTION,";
// A sender's field quoted in a line of the log: enough to know it again.
constexpr int kQuotedFieldChars = 80;

enum ECommand {
    CmdValty = 30,
    CmdMapRotation = 32,
    CmdOpenGrid = 37,
    CmdCloseGrid = 38,
    CmdShowPlan = 39,
    CmdHidePlan = 40,
    CmdActLine = 41,
    CmdDeactLine = 42,
    CmdLogState = 43,
    CmdDynObj = 45,
    CmdCorrWidth = 46
};

QString fieldOf(const CQaDatagram &oParser, int nField)
{
    std::string strField;
    oParser.getField(nField, strField);
    return QString::fromStdString(strField);
}

// The number in a field, or nothing when the field does not read as one: the command is
// then refused, and the refusal told as every refused input is.
template <typename T>
std::optional<T> numberField(const CQaDatagram &oParser, int nField)
{
    bool bOk = false;
    const QString strField = fieldOf(oParser, nField).trimmed();
    T value{};
    if constexpr (std::is_same_v<T, int>)
        value = strField.toInt(&bOk);
    else
        value = strField.toFloat(&bOk);
    if (!bOk)
        return std::nullopt;
    return value;
}

QString commandName(const CQaDatagram &oParser)
{
    std::string strName;
    oParser.getField(1, strName);
    return QString::fromStdString(strName);
}

// A full disk fails only the last flush of a short text: the file there stays as it was.
bool writeWhole(const QString &strPath, const QByteArray &baContent)
{
    QString strError;
    if (CSafeSave::writeFile(strPath, baContent, &strError))
        return true;
    LOG4CPLUS_ERROR(runtimeLogger(), QStringLiteral("Failed to create file %1. Error is %2")
                                         .arg(strPath, strError)
                                         .toStdString());
    return false;
}
} // namespace

// A grid or plan path of the master: its drive from the token, then moved below this
// station's data root. Empty when the path would leave it.
QString CMXRuntime::helmPath(const QString &strPath)
{
    const QString strToken
        = m_oServices.fnTokenText
              ? m_oServices.fnTokenText(QStringLiteral("HELM_GRID_PATH"))
              : QString::fromStdString(
                  CGlobalTokenStore::instance().getTokValueStr("HELM_GRID_PATH"));
    logRefused(QStringLiteral("drive"), QStringLiteral("Replace drive with ") + strToken, LogDebug);
    QString strDrive = strPath;
    if (strToken.size() == 1 && !strDrive.isEmpty())
        strDrive[0] = strToken.at(0);
    return platform::rerootToDataRoot(strDrive);
}

void CMXRuntime::processPQDSX(QByteArray &baDatagram, const QString &strSender)
{
    // A helm display traces the commands it follows: the first of each kind in a minute.
    if (m_nMode == ModeHelmDisplay) {
        const CQaDatagram oParser(baDatagram.constData());
        const QString strKind
            = QStringLiteral("command %1").arg(oParser.isValid() ? oParser.getCommand() : -1);
        logRefused(strKind, QString::fromUtf8(baDatagram), LogDebug);
    }
    try {
        runCommand(baDatagram, strSender);
    } catch (...) {
        checkHelmProjection(baDatagram, strSender);
        throw;
    }
    checkHelmProjection(baDatagram, strSender);
}

void CMXRuntime::runCommand(const QByteArray &baDatagram, const QString &strSender)
{
    const CQaDatagram oParser(baDatagram.constData());
    if (!oParser.isValid())
        return;
    auto fnNotANumber = [&](int nField) {
        const QString strCommand = commandName(oParser);
        logRefused(strCommand + QStringLiteral(" without a number"),
                   QStringLiteral("%1 from %2 refused: field %3 \"%4\" is not a number")
                       .arg(strCommand, strSender)
                       .arg(nField)
                       .arg(platform::cutText(fieldOf(oParser, nField), kQuotedFieldChars)));
    };
    const auto pViewer = m_oConfig.nLiteLevel > 0 ? nullptr : m_oServices.pViewer;
    const auto pMapView = m_oServices.pMapView;
    const auto pSurvey = m_oServices.pSurveyManager;
    auto onGui = [](auto fnCall) { platform::postTo(QCoreApplication::instance(), fnCall); };
    switch (oParser.getCommand()) {
    case CmdValty: {
        if (!pMapView)
            break;
        const QString strText = QString::fromUtf8(baDatagram);
        if (strText.contains(QLatin1String("GET_NEW_LINE")))
            onGui([pMapView] { pMapView->addValtyObject(QStringLiteral("LINE")); });
        else if (strText.contains(QLatin1String("GET_NEW_POLYGON")))
            onGui([pMapView] { pMapView->addValtyObject(QStringLiteral("POLYGON")); });
        else if (strText.contains(QLatin1String("GET_SELECTIONS")))
            onGui([pMapView, strText] { pMapView->selectValtyObjects(strText); });
        break;
    }
    case CmdOpenGrid: {
        // With a helm data client the vessel station's files arrive by themselves.
        const QString strPath = m_bHelmClient ? QString() : helmPath(fieldOf(oParser, 2));
        if (pSurvey && !strPath.isEmpty())
            onGui([pSurvey, strPath] { pSurvey->surveyLoadGrid(strPath, false); });
        break;
    }
    case CmdCloseGrid:
        if (pSurvey)
            onGui([pSurvey] { pSurvey->closeAllSurveys(); });
        break;
    case CmdShowPlan: {
        const QString strPath = m_bHelmClient ? QString() : helmPath(fieldOf(oParser, 2));
        if (pViewer && !strPath.isEmpty())
            pViewer->openPlanJob(strPath);
        break;
    }
    case CmdHidePlan:
        if (pViewer)
            pViewer->openPlanJob(QString());
        break;
    case CmdActLine: {
        const std::optional<int> nLine = numberField<int>(oParser, 2);
        if (!nLine)
            fnNotANumber(2);
        else if (pViewer && *nLine != -1)
            pViewer->selectPlanObject(*nLine);
        break;
    }
    case CmdDeactLine:
        if (pViewer)
            pViewer->selectPlanObject(-1);
        break;
    case CmdLogState: {
        const std::optional<int> nState = numberField<int>(oParser, 2);
        if (!nState)
            fnNotANumber(2);
        else if (pViewer)
            pViewer->setLoggingState(*nState != 0);
        break;
    }
    case CmdDynObj:
        if (pViewer)
            pViewer->addDynObj(fieldOf(oParser, 2),
                               QStringLiteral("%1,%2,%3,%4")
                                   .arg(fieldOf(oParser, 3), fieldOf(oParser, 4),
                                        fieldOf(oParser, 5), fieldOf(oParser, 6)));
        break;
    case CmdCorrWidth: {
        const std::optional<float> fWidth = numberField<float>(oParser, 2);
        if (!fWidth)
            fnNotANumber(2);
        else if (pViewer)
            pViewer->setCorridorWidth(*fWidth);
        break;
    }
    default:
        break;
    }
}

// Only the projection sentence writes the station's projection copy: any other command
// would have replaced it with its own text. The link's projection takes a helm projection
// only once a trial of its own found it sound: a transform in centimetres that places the
// vessel where it was last. A refused one leaves in force whatever was, the default, an
// earlier helm projection or a survey's, and the copy as it was. The projection in force sent
// again changes nothing, and a text refused is remembered: sent again it is refused without a
// trial (one refused for the vessel's place alone only while the vessel is still there).
// Each trial writes a file and builds a transform, so all senders together get one a gap:
// what comes within it waits, one text per sender, and the senders take turns.
void CMXRuntime::refuseHelmProjection(const QByteArray &baContent, const QString &strSender,
                                      const QString &strWhy)
{
    logRefused(QStringLiteral("HLM_PROJECTION refused"),
               QStringLiteral("HLM_PROJECTION from %1 refused, %2; the projection in force "
                              "kept: %3")
                   .arg(strSender, strWhy,
                        platform::cutText(QString::fromUtf8(baContent), kQuotedFieldChars)));
}

void CMXRuntime::checkHelmProjection(const QByteArray &baDatagram, const QString &strSender)
{
    if (!baDatagram.startsWith(g_szProjectionPrefix))
        return;
    const QByteArray baContent = baDatagram.mid(static_cast<int>(qstrlen(g_szProjectionPrefix)));
    // What is no text is no projection: refused before it is written, or read and refused
    // again by every reader of the copy.
    if (!CRegularFile::textRefusal(baContent).isEmpty()) {
        refuseHelmProjection(baContent, strSender, QStringLiteral("it is no text"));
        return;
    }
    offerHelmProjection(baContent, strSender);
    tryDueProjections();
}

// How long the next trial must wait; a clock set back ends the wait.
qint64 CMXRuntime::projectionTrialWaitMs() const
{
    const qint64 nNow = nowMs();
    const qint64 nGap = m_oConfig.nProjectionTrialGapMs;
    if (!m_bProjectionTried || nNow < m_nProjectionTriedMs || nNow - m_nProjectionTriedMs >= nGap)
        return 0;
    return nGap - (nNow - m_nProjectionTriedMs);
}

QString CMXRuntime::rememberedRefusal(const QByteArray &baContent) const
{
    const QByteArray baKey = CRefusedTexts::key(baContent);
    const QString strWhy = m_oRefusedProjections.why(baKey);
    if (!strWhy.isEmpty() || !m_bVesselSeen)
        return strWhy;
    return m_oRefusedProjections.why(CRefusedTexts::placeKey(baKey, m_dVesselLat, m_dVesselLon));
}

// A sender's newest text is what it wants now: it replaces the one of its own that waits,
// counted on the refusal log under that sender, and keeps its turn. Every drop is counted
// within the link's one refusal log.
void CMXRuntime::offerHelmProjection(const QByteArray &baContent, const QString &strSender)
{
    QByteArray baDropped;
    if (!m_baHelmProjection.isEmpty() && baContent == m_baHelmProjection) {
        if (m_oProjectionTurns.withdraw(strSender, baDropped))
            logUntriedProjection(strSender, baDropped);
        return;
    }
    const QString strWhy = rememberedRefusal(baContent);
    if (!strWhy.isEmpty()) {
        refuseHelmProjection(baContent, strSender, strWhy);
        return;
    }
    QString strDropped;
    switch (m_oProjectionTurns.put(strSender, baContent, strDropped, baDropped)) {
    case CProjectionTurns::EPut::Waits:
        break;
    case CProjectionTurns::EPut::Replaced:
        if (baDropped != baContent)
            logUntriedProjection(strSender, baDropped);
        break;
    case CProjectionTurns::EPut::Displaced:
        // One count for all those displaced: they may come from any number of addresses.
        logRefused(QStringLiteral("HLM_PROJECTION displaced"),
                   QStringLiteral("HLM_PROJECTION from %1 not tried, a new sender took its "
                                  "place (%2 senders wait at most, the one that sent most "
                                  "lately gives way): %3")
                       .arg(strDropped)
                       .arg(m_oProjectionTurns.maxSenders())
                       .arg(platform::cutText(QString::fromUtf8(baDropped), kQuotedFieldChars)));
        break;
    case CProjectionTurns::EPut::Crowded:
        logRefused(QStringLiteral("HLM_PROJECTION crowded out"),
                   QStringLiteral("HLM_PROJECTION from %1 not tried, the %2 senders that wait "
                                  "sent fewer lately: %3")
                       .arg(strDropped)
                       .arg(m_oProjectionTurns.maxSenders())
                       .arg(platform::cutText(QString::fromUtf8(baDropped), kQuotedFieldChars)));
        break;
    }
}

void CMXRuntime::logUntriedProjection(const QString &strSender, const QByteArray &baDropped)
{
    logRefused(
        QStringLiteral("HLM_PROJECTION replaced from ") + strSender,
        QStringLiteral("HLM_PROJECTION from %1 not tried, a newer one from it came before "
                       "its turn: %2")
            .arg(strSender, platform::cutText(QString::fromUtf8(baDropped), kQuotedFieldChars)));
}

// Once the gap is over, the text whose turn it is gets the trial; one that came in force or
// was refused while it waited costs none, and the next one's turn comes at once.
void CMXRuntime::tryDueProjections()
{
    QString strSender;
    QByteArray baContent;
    while (projectionTrialWaitMs() <= 0 && m_oProjectionTurns.takeNext(strSender, baContent)) {
        if (!m_baHelmProjection.isEmpty() && baContent == m_baHelmProjection)
            continue;
        const QString strWhy = rememberedRefusal(baContent);
        if (!strWhy.isEmpty()) {
            refuseHelmProjection(baContent, strSender, strWhy);
            continue;
        }
        tryHelmProjection(baContent, strSender);
    }
    if (m_oProjectionTurns.waiting() == 0)
        return;
    if (!m_pProjectionTimer) {
        m_pProjectionTimer = new QTimer(this);
        m_pProjectionTimer->setSingleShot(true);
        connect(m_pProjectionTimer, &QTimer::timeout, this, &CMXRuntime::tryDueProjections);
    }
    // The timer's wait is measured on the station's clock, which may not have gone as far as
    // the timer when it fires: then it waits what is left.
    if (!m_pProjectionTimer->isActive())
        m_pProjectionTimer->start(static_cast<int>(qMax<qint64>(projectionTrialWaitMs(), 1)));
}

// The candidate is tried from a file of its own: the copy is what the viewer and the helm
// relay read as the projection in force, so it is replaced, in one rename, only by a
// candidate found sound, and before the link's projection takes it.
void CMXRuntime::tryHelmProjection(const QByteArray &baContent, const QString &strSender)
{
    m_bProjectionTried = true;
    m_nProjectionTriedMs = nowMs();
    const QString strCopy = platform::getProgramDataDir() + QStringLiteral("tmpProj.txt");
    if (!m_pProjection) {
        writeWhole(strCopy, baContent);
        return;
    }
    const QString strTrial = platform::getProgramDataDir() + QStringLiteral("tmpProjTrial.txt");
    QString strError;
    if (!CSafeSave::writeFile(strTrial, baContent, &strError)) {
        refuseHelmProjection(
            baContent, strSender,
            QStringLiteral("it cannot be written for its trial: %1").arg(strError));
        return;
    }
    bool bVesselRefused = false;
    bool bNotStored = false;
    const QString strWhy
        = m_pProjection->adoptFile(strTrial.toStdString(), [&](IRuntimeProjection &oTrial) {
              const QString strVessel = vesselRefusal(oTrial);
              if (!strVessel.isEmpty()) {
                  bVesselRefused = true;
                  return strVessel;
              }
              QString strNotStored;
              if (!CSafeSave::writeFile(strCopy, baContent, &strNotStored)) {
                  bNotStored = true;
                  return QStringLiteral("it cannot be stored: %1").arg(strNotStored);
              }
              return QString();
          });
    QFile::remove(strTrial);
    if (strWhy.isEmpty()) {
        m_baHelmProjection = baContent;
        tellProjectionChanged();
        if (m_oServices.pViewer && m_oConfig.nLiteLevel == 0)
            m_oServices.pViewer->updateProj(strCopy);
        return;
    }
    // A disk that was full may not be full later; one that could not place the vessel where
    // it was may place it where it goes next.
    const QByteArray baKey = CRefusedTexts::key(baContent);
    if (bVesselRefused)
        m_oRefusedProjections.remember(CRefusedTexts::placeKey(baKey, m_dVesselLat, m_dVesselLon),
                                       strWhy);
    else if (!bNotStored)
        m_oRefusedProjections.remember(baKey, strWhy);
    refuseHelmProjection(baContent, strSender, strWhy);
}

void CMXRuntime::processPlanFile(QByteArray &)
{
    const QString strPlan
        = platform::getProgramDataDir() + QStringLiteral("plans/_remote.asciiplan");
    if (QFileInfo::exists(strPlan) && m_oServices.pViewer && m_oConfig.nLiteLevel == 0)
        m_oServices.pViewer->openPlanJob(strPlan);
}
