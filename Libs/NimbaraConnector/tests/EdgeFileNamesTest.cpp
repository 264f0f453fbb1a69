/*
 * Checks the way from a file name to its kind number and back. edgeDataKind looks at the name with
 * the table and also hands out the sounder part, classifyEdgeFileName gives the final kind, and
 * edgeFileName builds a name from a kind and a sounder. A kind of 0 means that the name was not
 * recognised.
 */
#include "NimbaraConnector/EdgeFileNames.h"

#include <gtest/gtest.h>

TEST(EdgeFileNames, ClassifiesNamesByTableThenSuffix)
{
    struct SCase {
        const char *pszName;
        int nStage1;
        int nKind;
        const char *pszSounder;
    };
    // "grid_7.tiff" shows the two stages: edgeDataKind gives 0 with "7" as the sounder, and the
    // suffix then makes it 14. Without an underscore, "grid.tiff" is 14 at once. Case counts, so
    // "GRID.TIFF" stays 0.
    const SCase aCases[] = {
        {"edgeMainApp_OstreaP.dat", 3, 3, "OstreaP"},
        {"edgePUFullXml_Calyx.xml", 25, 25, "Calyx"},
        {"edgeMainApp31_OstreaP.dat", 4, 4, "OstreaP"},
        {"grid_7.tiff", 0, 14, "7"},
        {"grid.tiff", 14, 14, ""},
        {"a_b.grid.tiff", 0, 0, "b"},
        {"GridIndex.properties", 0, 15, ""},
        {"dsx_projv6.txt", 0, 16, "projv6"},
        {"line_1.asciiplan", 17, 17, ""},
        {"x.asciiplan.bak", 17, 17, ""},
        {"profile_1.asvp", 0, 18, "1"},
        {"data.xyz.7z", 19, 19, ""},
        {"data_sent.7z", 0, 19, "sent"},
        {"track_3.shipstrack", 0, 20, "3"},
        {"GRID.TIFF", 0, 0, ""},
        {"x.ASVP", 0, 0, ""},
        {"edgeWcol_Wcol.dat", 0, 0, "Wcol"},
        // Fewer than two '.'-parts: no suffix to read, kind 0.
        {"README", 0, 0, ""},
        {".asvp", 0, 0, ""},
        {"a_", 0, 0, ""},
        {"", 0, 0, ""},
    };
    const EdgeFileNameTable oNames = makeEdgeFileNames();
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszName);
        QString strSounder;
        EXPECT_EQ(edgeDataKind(oNames, QString::fromLatin1(oCase.pszName), &strSounder),
                  oCase.nStage1);
        // The sounder is handed out even when the kind is 0, as "Wcol" is for "edgeWcol_Wcol.dat".
        EXPECT_EQ(strSounder, QString::fromLatin1(oCase.pszSounder));
        EXPECT_EQ(classifyEdgeFileName(QString::fromLatin1(oCase.pszName)), oCase.nKind);
    }
}

TEST(EdgeFileNames, EveryTableNameClassifiesBackToItsKind)
{
    const EdgeFileNameTable oNames = makeEdgeFileNames();
    EXPECT_EQ(oNames.size(), 22);
    for (int nKind = 1; nKind <= 28; ++nKind) {
        SCOPED_TRACE(nKind);
        const QString strName = edgeFileName(oNames, nKind, QStringLiteral("OstreaP"));
        // Kinds 14 to 20 are the ones recognised by suffix in the cases above; no name can be
        // built for them, so the result is empty.
        if (nKind >= 14 && nKind <= 20) {
            EXPECT_TRUE(strName.isEmpty());
            continue;
        }
        ASSERT_FALSE(strName.isEmpty());
        EXPECT_FALSE(strName.contains(QLatin1String("SOUNDER_NAME")));
        EXPECT_EQ(classifyEdgeFileName(strName), nKind);
    }
    EXPECT_EQ(edgeFileName(oNames, 22, QStringLiteral("OstreaP")), "edgeLandTelnet_OstreaP.dat");
    // Without a sounder the result is empty, not a name with a gap such as "edgeLandTelnet_.dat".
    EXPECT_EQ(edgeFileName(oNames, 22, QString()), QString());
    EXPECT_EQ(edgeFileName(oNames, 14, QStringLiteral("OstreaP")), QString());
    EXPECT_EQ(edgeFileName(oNames, 29, QStringLiteral("OstreaP")), QString());
}
