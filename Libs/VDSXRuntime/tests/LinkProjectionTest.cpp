// The runtime link's own projection: the link hands it the same file again and again, and
// projects tail points in batches that must agree with single positions.
#include "VDSXRuntime/LinkProjection.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

TEST(LinkProjection, FilesAndBatches)
{
    QTemporaryDir oDir;
    CLinkProjection oProjection(oDir.path() + QLatin1Char('/'));
    const QString strPath = oDir.filePath(QStringLiteral("survey.txt"));
    {
        // The block ends before setFile so that QFile's destructor flushes and closes the file;
        // the projection opens it by path.
        QFile oFile(strPath);
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
        oFile.write("<DSX_Projection>\r\nEPSG:4326\r\n+proj=utm +zone=32 +north +datum=WGS84 "
                    "+units=cm\r\n");
    }
    EXPECT_TRUE(oProjection.setFile(strPath.toStdString()));
    // False here means nothing new to load, not a failure: initTransform must still return 0 after
    // it.
    EXPECT_FALSE(oProjection.setFile(strPath.toStdString())) << "unchanged file read again";
    ASSERT_EQ(oProjection.initTransform(), 0);
    double dN = 1, dE = 1;
    // Longitude 9 is the central meridian of UTM zone 32, so the easting is the false easting
    // alone, 500 km or 50000000 cm, and the equator gives northing 0. Starting both at 1 exposes
    // an output left unwritten.
    ASSERT_EQ(oProjection.forward(0, 9, dN, dE), 0);
    EXPECT_NEAR(dE, 50000000.0, 0.01);
    EXPECT_NEAR(dN, 0.0, 0.01);

    // The bad latitude, 95, stands third so that the point after it shows the batch carries on in
    // step.
    const std::vector<double> vecLat{59.9, 60.0, 95.0, 58.5};
    const std::vector<double> vecLon{10.7, 5.3, 5.0, 9.0};
    std::vector<double> vecN(4), vecE(4);
    std::vector<int> vecResult(4, 7);
    oProjection.forwardBatch(4, vecLat.data(), vecLon.data(), vecN.data(), vecE.data(),
                             vecResult.data());
    for (std::size_t i = 0; i < vecLat.size(); ++i) {
        double dSingleN = 0, dSingleE = 0;
        const int nSingle = oProjection.forward(vecLat[i], vecLon[i], dSingleN, dSingleE);
        EXPECT_EQ(vecResult[i], nSingle) << "point " << i;
        if (nSingle == 0) {
            // Compared exactly, without a tolerance, and only where the point was projected.
            EXPECT_EQ(vecN[i], dSingleN) << "point " << i;
            EXPECT_EQ(vecE[i], dSingleE) << "point " << i;
        }
    }
    EXPECT_EQ(vecResult[2], -1) << "a latitude past the pole has no position";
}
