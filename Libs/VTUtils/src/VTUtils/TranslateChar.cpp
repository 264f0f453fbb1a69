#include "VTUtils/TranslateChar.h"

#include "Platform/RegularFile.h"

#include <QByteArray>
#include <QString>

#include <cstring>

CTranslateChar::CTranslateChar(const std::string &strFileName)
{
    // A small table file: a FIFO or a device in its place is refused, not waited on.
    QByteArray oData;
    if (!CRegularFile::read(QString::fromStdString(strFileName), CRegularFile::kMaxSettingsBytes,
                            oData)
        || oData.size() < nFileBytes)
        return;
    std::memcpy(m_acTable, oData.constData(), nFileBytes);
    m_bLoaded = true;
}
