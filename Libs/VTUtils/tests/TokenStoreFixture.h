/*
 * Gives each token test a clean folder named after the running test and a CGetToken wired to four
 * paths inside it. SetUp() prepares only the folder and the temporary directory; the database
 * appears when a test calls makeTokenDatabase() and the store when it calls makeStore(). A test
 * can therefore decide what lies on disk before the store is constructed. The free helpers read
 * and write whole files for checking or seeding that folder.
 */
#pragma once

// A sandboxed token store: its own folder with a fixture "vdsx.db" made here, and the
// temporary folder pointed into the sandbox so that the lock file and the missing-token log
// are the test's own.
#include "TestEnvironment.h"
#include "VTUtils/GetToken.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <gtest/gtest.h>

namespace tokentest {

// Qt takes its temporary path from TMPDIR on Unix, so this has to run before the code under test
// asks for it. The variable holds for the whole process, not just for one test.
inline void useSandboxTemp()
{
    const QString strTemp = vdsxtest::sandboxDir() + QStringLiteral("/tmp");
    QDir().mkpath(strTemp);
    qputenv("TMPDIR", QFile::encodeName(strTemp));
}

// A file that cannot be opened gives a null string, which compares equal to the text of an empty
// file. A test that must tell the two apart has to check for existence itself.
inline QString readAll(const QString &strPath)
{
    QFile oFile(strPath);
    if (!oFile.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(oFile.readAll());
}

// Returns void because ASSERT_TRUE needs that. A failure leaves only this helper, and the calling
// test runs on unless it checks.
inline void writeAll(const QString &strPath, const QByteArray &oData)
{
    QFile oFile(strPath);
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    oFile.write(oData);
}

// The token tables as the station's database holds them. Value ids are shared between the
// value tables only for DUP, which is both a float and an integer.
inline void makeTokenDatabase(const QString &strPath)
{
    // A named connection leaves Qt's default one alone. The inner block ends the lifetime of the
    // database and query objects before removeDatabase(), which otherwise warns that the
    // connection is still in use.
    const QString strConn = QStringLiteral("fixture_db");
    {
        QSqlDatabase oDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), strConn);
        oDb.setDatabaseName(strPath);
        ASSERT_TRUE(oDb.open());
        // Ids link the tables: DEPTH_LIMIT has value id 1, so 12.5, and description id 1, which
        // leads to text 11 'Dybdegrense' for language 1 and text 10 'Depth limit' for language 3.
        // DUP and RATE use description id 0, which has no row. The doubled quote in O''HARA is SQL
        // escaping for a name with one quote.
        const QStringList oSql = {
            "create table token_value (value_id integer, token text, description_id integer)",
            "create table float_values (id integer, value real)",
            "create table integer_values (id integer, value integer)",
            "create table varchar_values (id integer, value text)",
            "create table descriptions_language (id integer, language integer, description_id "
            "integer)",
            "create table descriptions (id integer, description text)",
            "insert into token_value values (1, 'DEPTH_LIMIT', 1), (2, 'MAX_BEAMS', 2), "
            "(3, 'HOST_ADDR', 3), (5, 'DUP', 0), (6, 'O''HARA', 4), (7, 'RATE', 0)",
            "insert into float_values values (1, 12.5), (5, 1.5), (7, 0.1)",
            "insert into integer_values values (2, 512), (5, 7)",
            "insert into varchar_values values (3, 'Ålesund:4002'), (6, 'quoted')",
            "insert into descriptions_language values (1, 1, 11), (1, 3, 10), (2, 3, 12), (3, 3, "
            "13), (4, 3, 14)",
            "insert into descriptions values (10, 'Depth limit'), (11, 'Dybdegrense'), (12, "
            "'Beams'), "
            "(13, 'Host'), (14, 'Name with a quote')",
        };
        // Run one by one, as the SQLite driver takes a single statement per exec(), and in list
        // order, since the tables must exist before the inserts.
        for (const QString &strStatement : oSql) {
            QSqlQuery oQuery(oDb);
            ASSERT_TRUE(oQuery.exec(strStatement)) << strStatement.toStdString();
        }
        oDb.close();
    }
    QSqlDatabase::removeDatabase(strConn);
}

class TokenStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useSandboxTemp();
        m_strDir = vdsxtest::sandboxDir() + QStringLiteral("/tokens-")
                   + QString::fromLatin1(
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run left behind. The folder name uses the test name without its
        // suite, so tests of the same name in two suites would share a folder.
        QDir(m_strDir).removeRecursively();
        QDir().mkpath(m_strDir);
    }

    QString jsonPath() const { return m_strDir + QStringLiteral("/DSXTokens.json"); }
    QString dbPath() const { return m_strDir + QStringLiteral("/vdsx.db"); }
    QString lockPath() const { return m_strDir + QStringLiteral("/token.lck"); }
    QString missingPath() const { return m_strDir + QStringLiteral("/missingtokens.txt"); }

    // The fixture owns the store. A second call builds the new store while the old one still
    // exists and then destroys the old one, so earlier pointers must not be used afterwards.
    CGetToken *makeStore()
    {
        m_poStore = std::make_unique<CGetToken>(jsonPath(), dbPath(), lockPath(), missingPath());
        return m_poStore.get();
    }

    QString m_strDir;
    std::unique_ptr<CGetToken> m_poStore;
};

} // namespace tokentest
