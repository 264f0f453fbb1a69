// The window's style sheet: the operator's own when there is one, else the built-in one for
// the screen's width.

#include "VDSXMainApp/MainWindow.h"

#include "Platform/ConfigFolder.h"
#include "Platform/RegularFile.h"
#include "QtAppFramework/UiStyle.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

constexpr int kLowResolutionWidth = 1024;

} // namespace

void CMainWindow::loadCustomStyle()
{
    initUiStyle();
    const QSize oScreen = m_oServices.screenSize ? m_oServices.screenSize(this) : QSize();
    const bool bLow = oScreen.width() <= kLowResolutionWidth;
    qDebug().noquote() << "CMainWindow::loadCustomStyle - INFO screen" << oScreen.width() << "x"
                       << oScreen.height() << (bLow ? "lowRes" : "normRes");
    const QString strUser
        = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("userStyle.css"));
    if (QFileInfo::exists(strUser))
        m_strStyleFile = strUser;
    else
        m_strStyleFile = bLow ? QStringLiteral(":/styleLow.css") : QStringLiteral(":/style.css");
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main")),
                   "Style sheet " << m_strStyleFile.toStdString());
    // A reload starts from the Day palette, whatever was chosen since: the unit's next palette
    // is applied again even when it is the one it sent last.
    applyStyleFile(0, 1);
    m_bPaletteApplied = false;
    applyClassStyles(this);
}

void CMainWindow::applyStyleFile(int nMode, int nScale)
{
    // The operator's style sheet, read as any kept file.
    QByteArray oBytes;
    QBuffer oBuffer(&oBytes);
    loadStyleSheet(CRegularFile::readKept(m_strStyleFile, CRegularFile::kMaxSettingsBytes, oBytes)
                           && oBuffer.open(QIODevice::ReadOnly | QIODevice::Text)
                       ? &oBuffer
                       : nullptr,
                   nMode, nScale);
}
