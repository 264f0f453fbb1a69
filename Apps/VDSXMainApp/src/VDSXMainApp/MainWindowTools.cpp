// The operator's own tools in the Tools menu, and the window's small actions: combined
// sounders, external sensors, the preferences pane, the map-scale field and screenshots.

#include "VDSXMainApp/MainWindow.h"

#include "VDSXRuntime/CombSounderDlg.h"
#include "VDSXRuntime/ExtSensDlg.h"
#include "VDSXRuntime/MXRuntime.h"
#include "VDSXRuntime/RuntimeLink.h"

#include "Platform/SafeSave.h"
#include "Platform/SettingsFile.h"
#include "Platform/ConfigFolder.h"
#include "QtAppFramework/AppDockWidget.h"
#include "QtAppFramework/ImageSave.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalMapper>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <limits>

namespace {

log4cplus::Logger toolsLogger()
{
    // getInstance finds the logger by its name, so each call logs to the same "Dsx5Main" logger.
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
}

// A command that starts with "%NAME%" takes the variable's value in place of everything up to
// its first '/'.
QString expandToolCommand(const QString &strCommand)
{
    // Without a '%' the command goes back exactly as the file holds it, neither cleaned nor made
    // absolute.
    if (!strCommand.contains(QLatin1Char('%')))
        return strCommand;
    // The search starts at 1 to pass over the opening '%'. Without a closing one, the length -1
    // makes the whole rest the name.
    const int nEnd = strCommand.indexOf(QLatin1Char('%'), 1);
    const QString strName = strCommand.mid(1, nEnd < 0 ? -1 : nEnd - 1);
    const int nSlash = strCommand.indexOf(QLatin1Char('/'));
    const QString strTail = nSlash < 0 ? QString() : strCommand.mid(nSlash);
    // With TOOLS set to /opt/t, "%TOOLS%/bin/view" has the tail "/bin/view" and joins to
    // "/opt/t//bin/view"; cleanPath makes that "/opt/t/bin/view". The two-string arg() fills both
    // places in one pass, so a "%2" inside the variable's value is left alone.
    return QDir::cleanPath(
        QDir(QStringLiteral("%1/%2").arg(qEnvironmentVariable(qPrintable(strName)), strTail))
            .absolutePath());
}

// One entry of a tools file: the number from its key and its still unchecked fields. The two files
// order their fields differently, so the caller checks how many there are.
struct SToolItem {
    int nNumber;
    QStringList lstFields;
};

// The items "Item1" .. "Item<NumItems>" of the group "VTTools" that the file holds, in
// order; a count larger than what the file holds costs nothing.
QList<SToolItem> readToolItems(QSettings &oFile, int &nCount)
{
    // nCount goes back as the file states it, even if it is negative or larger than the entries
    // found. With NumItems 5 and the keys Item1, Item3 and Item7, the list holds 1 and 3.
    QList<SToolItem> lstItems;
    oFile.beginGroup(QStringLiteral("VTTools"));
    nCount = oFile.value(QStringLiteral("NumItems"), 0).toInt();
    // At most nine digits keep the number within an int. Refusing a leading zero keeps "Item01"
    // from becoming a second entry number 1.
    static const QRegularExpression oKey(QStringLiteral("^Item([1-9][0-9]{0,8})$"));
    // The loop goes over the keys present instead of counting up to NumItems, so a huge count does
    // not make it longer.
    for (const QString &strKey : oFile.childKeys()) {
        const QRegularExpressionMatch oMatch = oKey.match(strKey);
        const int nNumber = oMatch.hasMatch() ? oMatch.captured(1).toInt() : 0;
        if (nNumber >= 1 && nNumber <= nCount)
            lstItems.append({nNumber, oFile.value(strKey).toStringList()});
    }
    oFile.endGroup();
    // In text order Item10 comes before Item2, so the entries are sorted by number.
    std::sort(lstItems.begin(), lstItems.end(),
              [](const SToolItem &a, const SToolItem &b) { return a.nNumber < b.nNumber; });
    return lstItems;
}

} // namespace

void CMainWindow::initToolsMenu(const QString &strDataFolderFile, bool)
{
    // The mapper turns each action's triggered signal into the action's id, which lets one slot
    // serve all the tools.
    auto *poMapper = new QSignalMapper(this);
    // Menu entry and command share nId: the mapper hands it to onToolMenuItemClicked, which looks
    // the command up in m_mapTools. An id used twice would replace the first command, so ids must
    // differ across both files. The variable in a command is expanded here, once, and not at the
    // click.
    auto addTool = [this, poMapper](int nId, const QString &strText, const QString &strTip,
                                    const QString &strCommand) {
        QAction *poAction = makeAction(strText, strTip, this);
        poMapper->setMapping(poAction, nId);
        connect(poAction, &QAction::triggered, poMapper, QOverload<>::of(&QSignalMapper::map));
        m_poToolsMenu->addAction(poAction);
        m_mapTools.insert(nId, QStringList(expandToolCommand(strCommand)));
    };
    auto tooShort = [](const QString &strFile, int nNumber) {
        LOG4CPLUS_WARN(toolsLogger(), "Tools file " << strFile.toStdString() << ": Item" << nNumber
                                                    << " has too few fields, skipped");
    };

    const QString strLocal = QStringLiteral("tools.ini");
    CSettingsFile oLocal(strLocal);
    int nLocalCount = 0;
    // Entries of the local file have three fields, in the order text, tip, command, and keep their
    // own number as id.
    for (const SToolItem &oItem : readToolItems(oLocal, nLocalCount)) {
        if (oItem.lstFields.size() < 3)
            tooShort(strLocal, oItem.nNumber);
        else
            addTool(oItem.nNumber, oItem.lstFields.at(0), oItem.lstFields.at(1),
                    oItem.lstFields.at(2));
    }

    if (QFileInfo::exists(strDataFolderFile)) {
        CSettingsFile oShared(strDataFolderFile);
        int nSharedCount = 0;
        const QList<SToolItem> lstItems = readToolItems(oShared, nSharedCount);
        if (nSharedCount != 0)
            m_poToolsMenu->addSeparator();
        // Entries of the shared file have two fields, text and command, and no tip. Their ids
        // start after the local file's stated count, not after its last usable entry: with a local
        // NumItems of 4, shared Item2 gets id 6 even if some local items were skipped. qMax keeps
        // a negative count from pulling ids down, and the limit is tested by subtraction because
        // the sum itself could overflow.
        for (const SToolItem &oItem : lstItems) {
            if (oItem.lstFields.size() < 2)
                tooShort(strDataFolderFile, oItem.nNumber);
            // A number past what an id can hold names no entry.
            else if (oItem.nNumber <= std::numeric_limits<int>::max() - qMax(nLocalCount, 0))
                addTool(qMax(nLocalCount, 0) + oItem.nNumber, oItem.lstFields.at(0), QString(),
                        oItem.lstFields.at(1));
        }
    }
    connect(poMapper, &QSignalMapper::mappedInt, this, &CMainWindow::onToolMenuItemClicked);
}

void CMainWindow::onToolMenuItemClicked(int nId)
{
    qDebug("Tool item %d selected", nId);
    // An unknown id gives an empty list and value(0) of that an empty string, so no separate
    // lookup test is needed.
    const QString strCommand = m_mapTools.value(nId).value(0);
    if (strCommand.isEmpty())
        return;
    // The tool runs in its own folder: "/opt/t/view" starts in "/opt/t" and is called "view" in
    // the message. Without a slash, -1 + 1 makes the whole command the name, and the current
    // folder is used.
    const int nSlash = strCommand.lastIndexOf(QLatin1Char('/'));
    const QString strProgram = strCommand.mid(nSlash + 1);
    const QString strFolder = nSlash < 0 ? QDir::currentPath() : strCommand.left(nSlash);
    // The whole command is the program: a path with blanks is not split into arguments.
    if (m_oServices.startProgram(strCommand, QStringList(), strFolder) >= 0)
        return;
    QMessageBox oBox(QMessageBox::Information, QStringLiteral("Info"),
                     QStringLiteral("Failed to start tool ") + strProgram, QMessageBox::Ok);
    m_oServices.runDialog(oBox);
}

QString CMainWindow::screenshotPath(const QString &strFolder, const QDateTime &oWhen)
{
    const QDir oFolder(strFolder);
    const QString strBase = oWhen.toString(QStringLiteral("yyyyMMdd_hhmmss"));
    // The first shot of a second has no suffix and the next ones end in _2, _3 and so on. This
    // only picks a free name; nothing is created, so the caller has to save before asking for
    // another.
    QString strPath = oFolder.filePath(strBase + QStringLiteral(".png"));
    // A second shot within the same second must not replace the first.
    for (int n = 2; QFileInfo::exists(strPath); ++n)
        strPath = oFolder.filePath(QStringLiteral("%1_%2.png").arg(strBase).arg(n));
    return strPath;
}

void CMainWindow::saveScreenshot()
{
    // This can be a dialog instead of the main window. It is null when no window of the
    // application has the focus, and then nothing is saved.
    QWidget *poActive = QApplication::activeWindow();
    if (!poActive)
        return;
    const QPixmap oShot = poActive->grab();
    const QString strFolder
        = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("screendumps"));
    // The folder may not exist at the first shot; mkpath also creates missing parents and accepts
    // a folder that is already there.
    QDir().mkpath(strFolder);
    const QString strPath = screenshotPath(strFolder, QDateTime::currentDateTime());
    // A failure is told as every other file's is.
    CImageSave::save(oShot.toImage(), strPath, "PNG");
}

void CMainWindow::setScaleSlot()
{
    if (!m_poScaleEdit)
        return;
    // Both "1:5000" and "5000" give 5000, since only the part after the first colon is read. "1:"
    // or a number too large for an int fails the conversion, and no scale is sent.
    QString strText = m_poScaleEdit->text();
    if (strText.contains(QLatin1Char(':')))
        strText = strText.section(QLatin1Char(':'), 1, 1);
    bool bOk = false;
    const int nScale = strText.toInt(&bOk, 10);
    // The viewer takes 1 and -1 as zoom steps; a scale is at least 1:2.
    if (bOk && nScale >= 2)
        Q_EMIT setScale(nScale);
}

void CMainWindow::updateScaleSlot(int nScale)
{
    // This writes the form that setScaleSlot reads back: 5000 becomes "1:5000".
    if (m_poScaleEdit)
        m_poScaleEdit->setText(QStringLiteral("1:") + QString::number(nScale));
}

void CMainWindow::resize_to_content()
{
    // As a slot this sizes the field that sent the signal; called directly there is no sender, and
    // the scale field is taken.
    auto *poEdit = qobject_cast<QLineEdit *>(sender());
    if (!poEdit)
        poEdit = m_poScaleEdit;
    if (!poEdit)
        return;
    // The width is measured in this fixed font, not the field's own, with a quarter added as
    // margin: text 80 pixels wide gives a field of 100.
    const QFontMetrics oMetrics(QFont(QStringLiteral("Lato"), 12));
    poEdit->setFixedWidth(int(1.25 * oMetrics.horizontalAdvance(poEdit->text())));
}

void CMainWindow::onActionPrefToggle()
{
    if (!m_poPrefDock)
        return;
    // A pane tabbed behind another dock is not hidden but unseen: it comes to the front.
    if (m_poPrefDock->isHidden() || m_poPrefDock->visibleRegion().isEmpty()) {
        // show() opens a hidden pane, while raise() is what brings an already open one in front of
        // its tab neighbours.
        m_poPrefDock->show();
        m_poPrefDock->raise();
    } else {
        m_poPrefDock->hide();
    }
}

void CMainWindow::onActionExtSens()
{
    CExtSensDlg oDialog(nullptr);
    m_oServices.runDialog(oDialog);
}

void CMainWindow::writeCombinedSounders(const QStringList *plstPair)
{
    {
        // The inner block syncs and closes the settings before the runtime is told.
        // sendCombinedSounders is given no pair, so the file has to be up to date first. A null
        // plstPair removes the key instead of storing an empty list.
        CSettingsFile oIni(m_strGuiIniPath);
        if (plstPair)
            oIni.setValue(QStringLiteral("RUNTIME/CombineSounders"), *plstPair);
        else
            oIni.remove(QStringLiteral("RUNTIME/CombineSounders"));
        CSafeSave::syncSettings(oIni);
    }
    if (m_poRuntime)
        m_poRuntime->sendCombinedSounders();
}

void CMainWindow::onActionCombineSounders()
{
    QAction *poAction = m_mapActions.value(tr("Toggle Combined Sounders"));
    if (!poAction)
        return;
    // The tick has already changed when this runs, so an unticked action means that combining was
    // just switched off.
    if (!poAction->isChecked()) {
        writeCombinedSounders(nullptr);
        return;
    }
    if (m_lstAllSounders.size() < 2) {
        warningBox(tr("Warning"), m_lstAllSounders.size() == 1
                                      ? QStringLiteral("Not able to combine one sounder!")
                                      : QStringLiteral("No sounders are found!"));
        poAction->setChecked(false);
        return;
    }
    // The first two sounders of the list are only a proposal; the Change button leads to the
    // choice of others.
    const QStringList lstPair = m_lstAllSounders.mid(0, 2);
    QMessageBox oBox(QMessageBox::Question, QStringLiteral("Combine sounders?"),
                     tr("The following sounders will be combined: \n%1 and %2\n\nClick Change "
                        "sounders to redefine which sounders to combine.")
                         .arg(lstPair.at(0), lstPair.at(1)),
                     QMessageBox::NoButton);
    QPushButton *poChange = oBox.addButton(tr("Change Sounder..."), QMessageBox::ActionRole);
    oBox.addButton(QMessageBox::Yes);
    oBox.addButton(QMessageBox::No);
    const int nResult = m_oServices.runDialog(oBox);
    // The clicked button is compared first, because the result number of a button added by text is
    // not one of the standard values.
    if (oBox.clickedButton() == poChange) {
        // The runtime link's list of the vessel "default"; a link without one (another link,
        // or a vessel of another name) offers the sounders the window was told about.
        auto *poLink = qobject_cast<CMXRuntime *>(m_poRuntime);
        // The dialog gets a function, not a finished list, so the link is asked whenever the
        // dialog calls it. The window's own list is captured as a copy.
        CCombSounderDlg oDialog(
            [poLink, lstAll = m_lstAllSounders] {
                const QStringList lstLink
                    = poLink ? poLink->vesselSounders(QStringLiteral("default")) : QStringList();
                return lstLink.isEmpty() ? lstAll : lstLink;
            },
            nullptr);
        // The chosen pair arrives through this signal while the dialog runs; accepting the dialog
        // writes nothing here.
        connect(&oDialog, &CCombSounderDlg::applyClicked, this, &CMainWindow::onCmbSounderDlg);
        if (m_oServices.runDialog(oDialog) != QDialog::Accepted)
            poAction->setChecked(false);
        return;
    }
    if (nResult == QMessageBox::Yes) {
        writeCombinedSounders(&lstPair);
        return;
    }
    // No, or closing the box, ends here: the tick is taken back and the stored pair is not
    // touched.
    poAction->setChecked(false);
}

void CMainWindow::onCmbSounderDlg(QString &strPair)
{
    // The dialog sends both names in one string, so "A,B" is stored as the list A and B. Blanks
    // around the comma would stay part of the names.
    const QStringList lstPair = strPair.split(QLatin1Char(','));
    writeCombinedSounders(&lstPair);
}
