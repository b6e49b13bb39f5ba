// The built table against the key/text list kept in tests/data: the same
// keys, the listed texts byte for byte, a non-empty text of our own where the
// list leaves the wording open, and the model-name and role rows that the
// list describes only by their key prefix.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "texts/string_mapper.h"

namespace display_text_table_test {

namespace {

struct ExpectedRow {
    bool exact = false;  // false: any non-empty text
    std::string text;
};

std::string unescape(const std::string& escaped)
{
    std::string text;
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\' || i + 1 == escaped.size()) {
            text += escaped[i];
            continue;
        }
        const char code = escaped[++i];
        text += code == 'n' ? '\n' : code == 'r' ? '\r' : code == 't' ? '\t' : code;
    }
    return text;
}

std::map<std::string, ExpectedRow> loadExpectedRows()
{
    std::map<std::string, ExpectedRow> rows;
    std::ifstream file(TEXTS_TEST_DATA_DIRECTORY "/display_texts.tsv", std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const size_t keyEnd = line.find('\t');
        const std::string key = line.substr(0, keyEnd);
        ExpectedRow row;
        row.exact = line.compare(keyEnd + 1, 1, "=") == 0;
        if (row.exact && line.size() > keyEnd + 2) {
            row.text = unescape(line.substr(keyEnd + 3));
        }
        EXPECT_TRUE(rows.emplace(key, row).second) << "key listed twice: " << key;
    }
    return rows;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Rows whose keys the list does not name: the maker's model names and two
// rows of the browser front end known only by their role. The front end's
// flag row is the one of them without a text.
struct UnlistedFamily {
    const char* prefix;
    size_t count;
    bool emptyText;
};
const UnlistedFamily UNLISTED_FAMILIES[] = {
    {"ATTR_VALUE_CONTROLLER_NAME_", 64, false},
    {"ATTR_VALUE_STORAGE_SYSTEM_NAME_", 9, false},
    {"GUI_NAME_", 1, true},
    {"STR_", 1, false},
};
constexpr size_t TABLE_ROWS = 1883;
constexpr size_t EMPTY_TEXT_ROWS = 191;

TEST(DisplayTextTable, HoldsEveryListedKeyWithItsText)
{
    CLIStringMapper mapper;
    const std::map<std::string, ExpectedRow> expected = loadExpectedRows();
    ASSERT_EQ(expected.size(), TABLE_ROWS - 75u);
    for (const auto& [key, row] : expected) {
        const auto found = CLIStringMapper::sm_stringTable.find(Common::string(key.c_str()));
        ASSERT_NE(found, CLIStringMapper::sm_stringTable.end()) << key;
        const std::string text(found->second.c_str(), found->second.length());
        if (row.exact) {
            EXPECT_EQ(text, row.text) << key;
        } else {
            EXPECT_FALSE(text.empty()) << key;
        }
    }
}

TEST(DisplayTextTable, HoldsNoOtherKeysThanTheListedAndTheModelAndRoleRows)
{
    CLIStringMapper mapper;
    const std::map<std::string, ExpectedRow> expected = loadExpectedRows();
    EXPECT_EQ(CLIStringMapper::sm_stringTable.size(), TABLE_ROWS);
    std::map<std::string, size_t> unlisted;
    for (const auto& row : CLIStringMapper::sm_stringTable) {
        const std::string key = row.first.c_str();
        if (expected.count(key) != 0) {
            continue;
        }
        bool known = false;
        for (const UnlistedFamily& family : UNLISTED_FAMILIES) {
            if (startsWith(key, family.prefix)) {
                EXPECT_EQ(row.second.empty(), family.emptyText) << key;
                ++unlisted[family.prefix];
                known = true;
                break;
            }
        }
        EXPECT_TRUE(known) << "unexpected key " << key;
    }
    for (const UnlistedFamily& family : UNLISTED_FAMILIES) {
        EXPECT_EQ(unlisted[family.prefix], family.count) << family.prefix;
    }
}

TEST(DisplayTextTable, CountsItsEmptyTexts)
{
    CLIStringMapper mapper;
    size_t empty = 0;
    for (auto row = mapper.begin(); row != mapper.end(); ++row) {
        empty += row->second.empty() ? 1 : 0;
    }
    EXPECT_EQ(empty, EMPTY_TEXT_ROWS);
}

TEST(DisplayTextTable, KeysArePlainAsciiAndVisitedInByteOrder)
{
    CLIStringMapper mapper;
    std::string previous;
    for (auto row = mapper.begin(); row != mapper.end(); ++row) {
        const std::string key = row->first.c_str();
        for (char c : key) {
            EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') << key;
        }
        EXPECT_LT(previous, key);
        previous = key;
    }
}

}  // namespace

}  // namespace display_text_table_test
