#pragma once

#include "VTUtils/GetToken.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <gtest/gtest.h>

// Writes the token store's file with the given tokens (JSON objects), as the station saves it.
inline void writeTokens(const QList<QByteArray> &lstTokens)
{
    QDir().mkpath(QFileInfo(CGetToken::defaultJsonPath()).path());
    QFile oFile(CGetToken::defaultJsonPath());
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    oFile.write("{\"lastsave\":\"x\",\"tokens\":[" + lstTokens.join(',') + "],\"version\":\"1\"}");
}
