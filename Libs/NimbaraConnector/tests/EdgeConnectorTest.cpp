/*
 * Packs content with makeDsxData and reads it back with CDSXData::deserialize, so name, folder,
 * vessel and bytes are checked after a full round trip. The tests create no file for the paths
 * they pass, since the content comes as an argument. The JSON body is checked apart from that,
 * against one built with Qt's own writer.
 */
#include "NimbaraConnector/EdgeConnector.h"

#include "VDSXRuntime/DSXData.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

TEST(CEdgeConnector, PacksAFileWithItsNameFolderAndDefaultVessel)
{
    struct Case {
        QString strPath;
        QString strName;
        QString strFolder;
    };
    // A file directly under the root must give "/" as its folder, not an empty string.
    const Case aCases[] = {
        {"/data/surveys/S1/GridIndex.properties", "GridIndex.properties", "/data/surveys/S1"},
        {"/data/surveys/S1/grids/0_0.tiff", "0_0.tiff", "/data/surveys/S1/grids"},
        {"/dsx_projv6.txt", "dsx_projv6.txt", "/"},
    };
    // The length is given because the text holds a zero byte: counted up to that byte it would be
    // 17 bytes, not 24, and the loss of "binary" would go unnoticed.
    const QByteArray baContent("line one\nline two\0binary", 24);
    for (const Case &oCase : aCases) {
        SCOPED_TRACE(oCase.strPath.toStdString());
        const QByteArray baMessage = CEdgeConnector().makeDsxData(oCase.strPath, baContent);
        const auto pDecoded = CDSXData::deserialize(baMessage);
        ASSERT_TRUE(pDecoded);
        EXPECT_EQ(pDecoded->messageType(), oCase.strName);
        EXPECT_EQ(pDecoded->sourcePath(), oCase.strFolder);
        EXPECT_EQ(pDecoded->vesselID(), "default");
        EXPECT_TRUE(pDecoded->metaData().isEmpty());
        EXPECT_EQ(pDecoded->data(), baContent);
    }
}

TEST(CEdgeConnector, DoesNotReadTheFileAndPacksEmptyContent)
{
    QObject oParent;
    auto *poConnector = new CEdgeConnector(&oParent);
    const QByteArray baMessage
        = poConnector->makeDsxData("/no/such/folder/plan.asciiplan", QByteArray());
    ASSERT_FALSE(baMessage.isEmpty());
    const auto pDecoded = CDSXData::deserialize(baMessage);
    ASSERT_TRUE(pDecoded);
    EXPECT_EQ(pDecoded->messageType(), "plan.asciiplan");
    EXPECT_TRUE(pDecoded->data().isEmpty());
}

TEST(CEdgeConnector, BodyIsTheJsonWritersIndentedForm)
{
    const char *const apszTopics[]
        = {"", "/DSXBinary/Terrain/p7", "/V\"1\\/DSXBinary/x", "/Väre/\t/DSXBinary"};
    // Base64 works in groups of three bytes, so the lengths matter: none gives an empty string,
    // "r" gives "cg==", and 1000 bytes give 1336 characters ending in two padding signs.
    const QByteArray aRecords[] = {QByteArray(), QByteArray("r"), QByteArray(1000, '\xff')};
    for (const char *pszTopic : apszTopics) {
        for (const QByteArray &baRecord : aRecords) {
            SCOPED_TRACE(pszTopic);
            const QString strTopic = QString::fromUtf8(pszTopic);
            QJsonObject oBody;
            oBody.insert(QStringLiteral("data"), QString::fromLatin1(baRecord.toBase64()));
            oBody.insert(QStringLiteral("properties"),
                         QJsonObject{{QStringLiteral("Topic"), strTopic}});
            // The comparison is of bytes, so indentation, key order and the escaping of quote,
            // backslash and tab in the topic all count.
            EXPECT_EQ(CEdgeConnector::makeEdgeBody(baRecord, strTopic),
                      QJsonDocument(oBody).toJson(QJsonDocument::Indented));
        }
    }
}
