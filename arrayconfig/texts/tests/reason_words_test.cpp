#include "texts/reason_words.h"

#include <gtest/gtest.h>

#include <string>

namespace reason_words_test {

namespace {

TEST(UnavailableReasonWords, ReadAsPlainWordsNeverAsTheValuesName)
{
    struct Row {
        const char* value;
        const char* words;
    };
    const Row rows[] = {
        // Too terse in the display texts: words of their own.
        {"ATTR_VALUE_UNAVAILABLE_REASON_IN_USE_BY_OS", "in use by the Operating System"},
        {"ATTR_VALUE_UNAVAILABLE_REASON_NEEDS_FAULT_TOLERANT_LOGICAL_DRIVE",
         "the array needs a fault tolerant logical drive"},
        {"ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE", "not applicable to this device"},
        // The display text, in lower case but its abbreviations.
        {"ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_RAID_1_OR_RAID_10", "logical drive not RAID 1 or RAID 10"},
        {"ATTR_VALUE_UNAVAILABLE_REASON_HOST_MODES_NOT_SUPPORTED", "host modes not supported"},
        // A value the display texts lack: the words of its name.
        {"ATTR_VALUE_UNAVAILABLE_REASON_CACHE_IS_BUSY", "cache is busy"},
        {"ATTR_VALUE_OPERATION_FAILURE_REASON_CACHE_IS_BUSY", "cache is busy"},
        {"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(unavailableReasonWords(row.value), row.words) << row.value;
}

TEST(SenseKeyWords, NameEveryKeyOfFixedFormatSense)
{
    EXPECT_STREQ(senseKeyWords(0x0), "no sense");
    EXPECT_STREQ(senseKeyWords(0x2), "not ready");
    EXPECT_STREQ(senseKeyWords(0x5), "illegal request");
    EXPECT_STREQ(senseKeyWords(0xB), "aborted command");
    // Only the key's four bits count.
    EXPECT_STREQ(senseKeyWords(0x25), "illegal request");
}

}  // namespace

}  // namespace reason_words_test
