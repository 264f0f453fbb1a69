#pragma once

// Small file and environment helpers the tests of several libraries share.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace vdsxtest {

// The file's bytes, or "<missing>" so that a missing file never equals an empty one.
inline QByteArray readBytes(const QString &strPath)
{
    QFile oFile(strPath);
    return oFile.open(QIODevice::ReadOnly) ? oFile.readAll() : QByteArray("<missing>");
}

inline void writeBytes(const QString &strPath, const QByteArray &oData)
{
    QFile oFile(strPath);
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) << strPath.toStdString();
    ASSERT_EQ(oFile.write(oData), oData.size());
}

// Sets an environment variable for the life of the object; one that was not set is unset again.
class CScopedEnv
{
public:
    CScopedEnv(const char *szName, const QString &strValue)
        : m_szName(szName), m_bWasSet(qEnvironmentVariableIsSet(szName)), m_oOld(qgetenv(szName))
    {
        qputenv(szName, QFile::encodeName(strValue));
    }
    ~CScopedEnv()
    {
        if (m_bWasSet)
            qputenv(m_szName, m_oOld);
        else
            qunsetenv(m_szName);
    }
    CScopedEnv(const CScopedEnv &) = delete;
    CScopedEnv &operator=(const CScopedEnv &) = delete;

private:
    const char *m_szName;
    bool m_bWasSet;
    QByteArray m_oOld;
};

} // namespace vdsxtest
