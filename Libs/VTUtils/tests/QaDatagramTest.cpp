/*
 * Checks how a $PQDSX sentence is turned into a command number and argument fields. A sentence is
 * accepted only with that prefix and with \n\r, in this order, at its end; otherwise the command
 * is -1 and no field can be read. getField() returns false when it found text and true when it did
 * not, so EXPECT_FALSE marks the successful reads.
 */
#include "VTUtils/QaDatagram.h"

#include "SentenceTestUtil.h"

#include <gtest/gtest.h>

namespace {
struct SCommandCase {
    std::string strSentence;
    int nCommand;
};
} // namespace

TEST(QaDatagramTest, CommandNumbers)
{
    // Keywords must match whole and in case. The correct checksum of $PQDSX,ENABLE_RT is 3A, yet
    // the row with 00 gives 33 as well, so the command number does not depend on it.
    const SCommandCase aCases[] = {
        {"$PQDSX,HLM_CLOSE_GRID\n\r", 38},
        {"$PQDSX,hlm_close_grid\n\r", -1},
        {"$PQDSX,HLM_CLOSE_GRID \n\r", -1},
        {"$PQDSX,HLM_CLOSE_GRI\n\r", -1},
        {"$PQDSX,MAIN_APP_STARTED\n\r", 0},
        {"$PQDSX,CORR_WIDTH,3\n\r", 46},
        {"$PQDSX,HLM_OPEN_GRID,C:\\grids\\a.tif\n\r", 37},
        {withChecksum("$PQDSX,ENABLE_RT") + "\n\r", 33},
        {withChecksum("$PQDSX,ENABLE_RT", "00") + "\n\r", 33},
        {"$PQDSX,ENABLE_RT\r", -1},
        {"$PQDSX,ENABLE_RT\r\n", -1},
        {"$PQDSX,ENABLE_RT", -1},
        {"$VTDSX,ENABLE_RT\n\r", -1},
        {"$PQDSX\n\r", -1},
        {"$PQDSX,\n\r", -1},
        {"", -1},
    };
    for (const SCommandCase &c : aCases)
        EXPECT_EQ(CQaDatagram(c.strSentence.c_str()).getCommand(), c.nCommand) << c.strSentence;
    EXPECT_EQ(CQaDatagram(nullptr).getCommand(), -1);
}

TEST(QaDatagramTest, EveryKeywordMapsToItsNumber)
{
    int nKeywords = 0;
    // Numbers without a keyword give nullptr and are skipped. The count after the loop keeps the
    // test from passing on a keyword() that finds nothing.
    for (int nCommand = -1; nCommand < 60; ++nCommand) {
        const char *szKeyword = CQaDatagram::keyword(nCommand);
        if (!szKeyword)
            continue;
        ++nKeywords;
        const std::string strSentence = std::string("$PQDSX,") + szKeyword + ",x\n\r";
        EXPECT_EQ(CQaDatagram(strSentence.c_str()).getCommand(), nCommand) << szKeyword;
    }
    EXPECT_EQ(nKeywords, 44);
    for (int nGap : {-1, 2, 31, 44, 47})
        EXPECT_EQ(CQaDatagram::keyword(nGap), nullptr) << nGap;
}

TEST(QaDatagramTest, ArgumentFields)
{
    const CQaDatagram datagram("$PQDSX,HLM_OPEN_GRID,C:\\grids\\a.tif\n\r");
    std::string strField = "junk";
    // The prefix counts as field 0 and the keyword as field 1, so the first argument is field 2.
    EXPECT_FALSE(datagram.getField(2, strField));
    EXPECT_EQ(strField, "C:\\grids\\a.tif");
    EXPECT_TRUE(datagram.getField(3, strField));
    EXPECT_EQ(strField, "");

    const CQaDatagram save("$PQDSX,SAVE_PROCPOINTS,PATH=p,XMIN=1,,YMIN=3\n\r");
    EXPECT_FALSE(save.getField(3, strField));
    EXPECT_EQ(strField, "XMIN=1");
    // The empty field between two commas reports true like a missing one, but field 5 behind it
    // can still be read.
    EXPECT_TRUE(save.getField(4, strField));
    EXPECT_FALSE(save.getField(5, strField));
    EXPECT_EQ(strField, "YMIN=3");
}

TEST(QaDatagramTest, FailuresLeaveTheFieldEmpty)
{
    const CQaDatagram valid(withChecksum("$PQDSX,ENABLE_RT,1").append("\n\r").c_str());
    EXPECT_TRUE(valid.isValid());
    EXPECT_TRUE(valid.hasChecksum());
    EXPECT_TRUE(valid.checksumOk());
    std::string strField = "junk";
    EXPECT_TRUE(valid.getField(0, strField));
    EXPECT_EQ(strField, "");
    strField = "junk";
    EXPECT_TRUE(valid.getField(-3, strField));
    EXPECT_EQ(strField, "");
    // The text ends before the '*', so the checksum is not part of the last field.
    EXPECT_FALSE(valid.getField(2, strField));
    EXPECT_EQ(strField, "1");

    for (const char *szInvalid : {"$PQDSX,ENABLE_RT,1\r", "$VTDSX,ENABLE_RT,1\n\r"}) {
        SCOPED_TRACE(szInvalid);
        const CQaDatagram invalid(szInvalid);
        EXPECT_FALSE(invalid.isValid());
        for (int nField = 0; nField < 4; ++nField) {
            // Refilled for each call, because the empty text from the previous round would hide a
            // call that leaves the string alone.
            strField = "junk";
            EXPECT_TRUE(invalid.getField(nField, strField));
            EXPECT_EQ(strField, "");
        }
    }
}
