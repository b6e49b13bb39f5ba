/*
 * Checks the tables that turn script words into commands: the names shown for the kinds, the
 * values a setting accepts, and the rows that give a keyword its scope, form and kind. The
 * value-set tests build small sets and pass text through normalise, which rewrites the text in
 * place and returns whether it was accepted. The grammar tests walk the installed rows and compare
 * them with a list kept here, so adding, removing or moving a keyword needs the same edit in that
 * list. The tests share no changing state and can run in any order.
 */
#include "script/script_grammar.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace script_grammar_test {

namespace {

// The names are found by using the enumerator as an index, so an enumerator added without its name
// shifts the later ones. The samples are taken from several places in the list to catch such a
// shift.
TEST(CommandTypeTest, DisplayNamesFollowTheEnumeration)
{
    EXPECT_STREQ(CommandType::eCommandString[CommandType::ACTION], "ACTION");
    EXPECT_STREQ(CommandType::eCommandString[CommandType::CONTROLLER], "CONTROLLER");
    EXPECT_STREQ(CommandType::eCommandString[CommandType::PREDICTIVE_SPARE_ACTIVATION],
                 "PREDICTIVE_SPARE_ACTIVATION");
    EXPECT_STREQ(CommandType::eCommandString[CommandType::HBA_WW_ID], "HBA_WW_ID");
    EXPECT_STREQ(CommandType::eCommandString[CommandType::CACHED_DRIVE], "CACHED_DRIVE");
    // A new kind changes this count, which must then be raised by hand together with the name
    // table.
    EXPECT_EQ(CommandType::KIND_COUNT, 62);
    const CommandType kind(CommandType::RAID);
    EXPECT_STREQ(kind.toString(), "RAID");
    EXPECT_TRUE(kind == CommandType::RAID);
}

TEST(ScriptValueSetTest, WordsEndAtTheFirstNullOrEmptyText)
{
    // The empty text stands before MAYBE, so reading stops after YES and NO and does not get as
    // far as the null.
    const char* const words[] = {"YES", "NO", "", "MAYBE", nullptr};
    const ScriptValueSet set = ScriptValueSet::fromWords(words);
    ASSERT_EQ(set.words().size(), 2u);
    EXPECT_TRUE(set.pairs().empty());

    // The empty text ends the list and is not one of its words, so an empty value is rejected.
    std::string empty;
    EXPECT_FALSE(set.normalise(empty));
    std::string maybe = "maybe";
    EXPECT_FALSE(set.normalise(maybe));
    EXPECT_EQ(maybe, "MAYBE");  // rejected values stay upper-cased
}

TEST(ScriptValueSetTest, PairsReplaceTheWordWhateverItsCase)
{
    // The null pair ends the list after two entries; Ignored stands behind it and must not be
    // found.
    const ScriptValuePair pairs[] = {{"Dedicated", "DEDICATED_VALUE"}, {"AutoReplace", "ROAMING_VALUE"},
                                     {nullptr, nullptr}, {"Ignored", "NEVER"}};
    const ScriptValueSet set = ScriptValueSet::fromPairs(pairs);
    ASSERT_EQ(set.pairs().size(), 2u);
    for (const char* written : {"dedicated", "DEDICATED", "Dedicated", "dEdIcAtEd"}) {
        std::string value = written;
        EXPECT_TRUE(set.normalise(value)) << written;
        EXPECT_EQ(value, "DEDICATED_VALUE") << written;
    }
    std::string ignored = "ignored";
    EXPECT_FALSE(set.normalise(ignored));
}

TEST(ScriptValueSetTest, UpperCasingChangesOnlyAsciiLetters)
{
    // Byte E9 is a small letter in Latin-1, which a conversion that follows the locale could
    // change to C9.
    EXPECT_EQ(upperCaseAscii("abc-xyz_09 \xe9"), "ABC-XYZ_09 \xe9");
}

// The grammar's keyword list, written out independently of the table in the order the
// table must install it.
const char* const EXPECTED_KEYWORDS[] = {
    "ACTION", "METHOD",
    "CONTROLLER", "FIRMWARE", "CHASSISNAME", "EXPANDPRIORITY", "REBUILDPRIORITY", "READCACHE", "WRITECACHE",
    "SURFACESCANDELAY", "SURFACESCANMODE", "NOBATTERYWRITECACHE", "SSPSTATE", "PREFERREDPATHMODE",
    "CLEARCONFIGURATIONWITHDATALOSS", "DRIVEWRITECACHE", "BOOTVOLUMEPRIMARY", "BOOTVOLUMESECONDARY", "MNPDELAY",
    "IRPENABLE", "DPOENABLE", "ELEVATORSORTENABLE", "QUEUEDEPTH", "PREDICTIVESPAREACTIVATION", "CACHESTATE",
    "SPLITREADCACHE",
    "ARRAY", "CACHINGARRAY", "DRIVE", "ONLINESPARE", "ONLINESPAREMODE", "DRIVETYPE", "SPLIT", "JOIN",
    "REPEAT", "LOGICALDRIVE", "CACHINGLOGICALDRIVE", "SIZE", "SIZEBLOCKS", "SHRINKSIZE", "RAID",
    "NUMBEROFPARITYGROUPS", "NPG", "SECTORS", "STRIPESIZE", "STRIPSIZE", "ARRAYACCELERATOR", "RPI", "CACHING",
    "RESOURCEVOLUMEOWNER", "LOGICALDRIVESSPSTATE", "SSPADAPTERSWITHACCESS", "PREFERREDPATH", "CACHEDLOGICALDRIVE",
    "RENUMBER",
    "HBA_WW_ID", "CONNECTIONNAME", "HOSTMODE",
};

TEST(ScriptGrammarTest, RowsStandInScopeOrder)
{
    const size_t expectedCount = sizeof EXPECTED_KEYWORDS / sizeof EXPECTED_KEYWORDS[0];
    // The loop below indexes both lists up to this count, so a difference has to end the test
    // here.
    ASSERT_EQ(scriptGrammarRowCount(), expectedCount);
    const ScriptGrammarRow* rows = scriptGrammarRows();
    // Scopes may repeat or rise from row to row but not fall, which keeps the rows of one scope
    // together.
    int previousScope = SCOPE_GLOBAL;
    for (size_t i = 0; i < expectedCount; ++i) {
        EXPECT_STREQ(rows[i].keyword, EXPECTED_KEYWORDS[i]) << i;
        EXPECT_GE(rows[i].scope, previousScope) << rows[i].keyword;
        previousScope = rows[i].scope;
        // Only forms that can reject a value need a set; listed rows always have one.
        if (rows[i].form == FORM_LISTED)
            EXPECT_TRUE(rows[i].words != nullptr || rows[i].pairs != nullptr) << rows[i].keyword;
        else
            EXPECT_TRUE(rows[i].words == nullptr && rows[i].pairs == nullptr) << rows[i].keyword;
    }
}

TEST(ScriptGrammarTest, NoKeywordMakesTheKindsKeptForConsumersOnly)
{
    // SPLIT, JOIN and RENUMBER have keywords: the split, the join and the
    // renumbering are run by script.
    const std::set<int> neverMade = {CommandType::XMLHEADER, CommandType::CACHE_ALGORITHM,
                                     CommandType::CACHE_LINE_SIZE, CommandType::CACHE_WRITE_POLICY,
                                     CommandType::CACHE_WARM_DEPTH};
    const ScriptGrammarRow* rows = scriptGrammarRows();
    for (size_t i = 0; i < scriptGrammarRowCount(); ++i)
        EXPECT_EQ(neverMade.count(rows[i].kind), 0u) << rows[i].keyword;
}

}  // namespace

}  // namespace script_grammar_test
