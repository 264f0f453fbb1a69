#include "QtAppFramework/NestedMainWindow.h"

#include "QtAppFramework/FrameworkLogger.h"
#include "QtAppFramework/MainWindowStateCheck.h"

#include "Platform/RegularFile.h"
#include "Platform/SafeSave.h"

#include <QBuffer>
#include <QFileInfo>
#include <QDir>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {
const QString g_strExtension = QStringLiteral(".dsx5");
// The toolkit writes a few hundred bytes per dock and tool bar; a larger block is no layout
// of ours and is not read into memory.
const qint64 g_nMaxStateBytes = 1024 * 1024;

// One length byte, the geometry block of that length, then the state block to the end.
bool readLayoutBlocks(QIODevice &rFile, QByteArray &rGeometry, QByteArray &rState)
{
    char cLength = 0;
    if (rFile.read(&cLength, 1) != 1)
        return false;
    const int nLength = uchar(cLength);
    rGeometry = rFile.read(nLength);
    if (rGeometry.size() != nLength)
        return false;
    rState = rFile.read(g_nMaxStateBytes + 1);
    return !rState.isEmpty() && rState.size() <= g_nMaxStateBytes;
}

QString layoutFileName(const QString &strFileName)
{
    return strFileName.endsWith(g_strExtension) ? strFileName : strFileName + g_strExtension;
}
} // namespace

CNestedMainWindow::CNestedMainWindow(int nId, void *poOwner)
    : QMainWindow(nullptr), m_nId(nId), m_poOwner(poOwner)
{}

void CNestedMainWindow::log1(const QString &strText, unsigned int)
{
    LOG4CPLUS_INFO(qtappframework::frameworkLogger(), strText.toStdString());
}

QString CNestedMainWindow::saveLayout(const QString &strFileName)
{
    const QString strName = layoutFileName(strFileName);
    // Written beside the old file and renamed over it only when complete and flushed, so a
    // failed save (a full disk among them) never costs the operator the layout that was there;
    // never through a link out of the folder or onto a device.
    const QByteArray oGeometry = saveGeometry();
    // One length byte describes the geometry block; a longer block cannot be stored.
    if (oGeometry.size() > 255)
        return tr("Error writing to %1\n%2").arg(strName, tr("the window geometry is too big"));
    const QByteArray oData = char(uchar(oGeometry.size())) + oGeometry + saveState(0);
    QString strWhy;
    if (CSafeSave::writeFile(strName, oData, &strWhy))
        return QString();
    // A name that cannot be a layout file at all, or a folder that is not there.
    const bool bOpened
        = QFileInfo(strName).absoluteDir().exists() && CRegularFile::refusal(strName, -1).isEmpty();
    return (bOpened ? tr("Error writing to %1\n%2") : tr("Failed to open %1\n%2"))
        .arg(strName, strWhy);
}

QString CNestedMainWindow::loadLayout(const QString &strFileName)
{
    const QString strName = layoutFileName(strFileName);
    // A plain file of a layout's size only: a FIFO would hold the window, a device fill it.
    QByteArray oBytes;
    QString strWhy;
    if (!CRegularFile::read(strName, 1 + 255 + g_nMaxStateBytes, oBytes, &strWhy)) {
        // A plain file of ours that is too big is one that cannot be read as a layout.
        if (QFileInfo(strName).isFile() && CRegularFile::refusal(strName, -1).isEmpty()
            && !CRegularFile::refusal(strName, 1 + 255 + g_nMaxStateBytes).isEmpty())
            return tr("Error reading %1").arg(strName);
        return tr("Failed to open %1\n%2").arg(strName, strWhy);
    }
    QBuffer oFile(&oBytes);
    oFile.open(QIODevice::ReadOnly);
    QByteArray oGeometry;
    QByteArray oState;
    if (readLayoutBlocks(oFile, oGeometry, oState) && isRestorableMainWindowState(oState)
        && restoreGeometry(oGeometry) && restoreState(oState, 0))
        return QString();
    return tr("Error reading %1").arg(strName);
}

bool CNestedMainWindow::noAction() { return true; }
