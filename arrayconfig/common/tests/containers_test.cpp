/*
 * Checks the Common containers by filling them and comparing their contents with plain expected
 * values. Where order matters, the contents are copied into a std::vector and compared whole, so a
 * wrong order, a lost element and an extra one all fail the same assertion; keysOf and textKeys do
 * this copying for maps. Each test builds its own containers, so no state passes from one test to
 * another.
 */
#include "common/containers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace containers_test {

namespace {

using Common::string;

// Copies the keys in iteration order and does not sort them, so the comparison sees the map's own
// order.
template <typename K, typename V>
std::vector<K> keysOf(const Common::map<K, V>& m)
{
    std::vector<K> keys;
    for (const auto& entry : m)
        keys.push_back(entry.first);
    return keys;
}

// Converts each key through c_str(), so expected keys can be written as plain literals; a key
// would be cut at an embedded null character.
std::vector<std::string> textKeys(const Common::map<string, int>& m)
{
    std::vector<std::string> keys;
    for (const auto& entry : m)
        keys.emplace_back(entry.first.c_str());
    return keys;
}

TEST(CommonList, EmptyAndOrder)
{
    Common::list<string> never;
    EXPECT_EQ(never.size(), 0u);
    EXPECT_TRUE(never.begin() == never.end());

    Common::list<int> l;
    l.push_back(1);
    l.push_back(3);
    // Taken before the insert and the erase and read after both, so it must survive changes to its
    // neighbours.
    auto three = std::next(l.begin());
    l.insert(three, 2);  // before the given element
    EXPECT_EQ(std::vector<int>(l.begin(), l.end()), (std::vector<int>{1, 2, 3}));
    l.erase(l.begin());
    EXPECT_EQ(*three, 3);  // other iterators stay valid
    Common::list<int> copy(l);
    l.clear();
    EXPECT_EQ(std::vector<int>(copy.begin(), copy.end()), (std::vector<int>{2, 3}));
}

TEST(CommonPair, HoldsBoth)
{
    Common::pair<string, int> p("key", 7);
    EXPECT_STREQ(p.first.c_str(), "key");
    EXPECT_EQ(p.second, 7);
    // The text is empty even for a filled pair; the map and stack tests expect the same of their
    // containers.
    EXPECT_TRUE(p.toString().empty());
    Common::pair<string, int> empty;
    EXPECT_TRUE(empty.first.empty());
    EXPECT_EQ(empty.second, 0);
}

TEST(CommonMap, AscendingOrderWhateverTheInsertOrder)
{
    struct Case {
        const char* name;
        std::vector<const char*> inserted;
        std::vector<std::string> expected;
    };
    // Order goes by character code, so 'B' (66) comes before 'a' (97), and a key comes before
    // longer keys that begin with it. In the last case three inserts leave two entries.
    const std::vector<Case> cases = {
        {"b a c", {"b", "a", "c"}, {"a", "b", "c"}},
        {"reverse", {"d", "c", "b", "a"}, {"a", "b", "c", "d"}},
        {"prefixes", {"abc", "ab", "a", "abd"}, {"a", "ab", "abc", "abd"}},
        {"upper before lower", {"b", "B", "a", "A"}, {"A", "B", "a", "b"}},
        {"repeated", {"x", "y", "x"}, {"x", "y"}},
    };
    for (const Case& c : cases) {
        Common::map<string, int> m;
        for (const char* key : c.inserted)
            m.insert(Common::pair<string, int>(key, 1));
        EXPECT_EQ(textKeys(m), c.expected) << c.name;
        EXPECT_EQ(m.size(), c.expected.size()) << c.name;
    }
}

TEST(CommonMap, InsertReplacesExistingValue)
{
    Common::map<string, int> m;
    auto first = m.insert(Common::pair<string, int>("b", 1));
    EXPECT_TRUE(first.second);
    // Neighbours on both sides of "b" go in between its two inserts, so the iterator in first must
    // survive them.
    m.insert(Common::pair<string, int>("a", 0));
    m.insert(Common::pair<string, int>("c", 3));
    // Unlike std::map::insert, a repeated key overwrites the value, here 1 with 2; the false flag
    // only says that no entry was added.
    auto again = m.insert(Common::pair<string, int>("b", 2));
    EXPECT_FALSE(again.second);
    EXPECT_TRUE(again.first == first.first);  // kept its place
    EXPECT_EQ(again.first->second, 2);
    EXPECT_EQ(m.find("b")->second, 2);
    EXPECT_EQ(textKeys(m), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(CommonMap, IndexFindErase)
{
    Common::map<string, int> m;
    EXPECT_TRUE(m.find("absent") == m.end());
    EXPECT_EQ(m["absent"], 0);  // inserted with a default value
    EXPECT_EQ(m.size(), 1u);
    m["absent"] = 5;
    EXPECT_EQ(m.find("absent")->second, 5);

    auto made = m.insert(Common::pair<string, int>("new", 9));  // lookup of an absent key, then insert
    EXPECT_TRUE(m.find("new") == made.first);

    // erase returns the number of entries removed, so an absent key gives 0 and leaves the size
    // alone.
    EXPECT_EQ(m.erase("nothing"), 0u);
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m.erase("new"), 1u);
    EXPECT_TRUE(m.find("new") == m.end());
    EXPECT_EQ(m.size(), 1u);
}

// A lookup just before clear must not let a later find return a freed entry.
TEST(CommonMap, ClearThenFind)
{
    Common::map<string, int> m;
    m["kept"] = 1;
    m["other"] = 2;
    ASSERT_TRUE(m.find("kept") != m.end());
    m.clear();
    EXPECT_TRUE(m.find("kept") == m.end());
    EXPECT_EQ(m.size(), 0u);
    EXPECT_TRUE(m.empty());
    m["kept"] = 3;
    EXPECT_EQ(m.find("kept")->second, 3);
}

TEST(CommonMap, CopiesAreIndependent)
{
    Common::map<unsigned short, unsigned short> m;
    m[3] = 30;
    m[1] = 10;
    Common::map<unsigned short, unsigned short> copy(m);
    // Each side is changed after the copy, one by a new key and one by a new value, and neither
    // change may show in the other.
    copy[2] = 20;
    m[1] = 11;
    EXPECT_EQ(keysOf(m), (std::vector<unsigned short>{1, 3}));
    EXPECT_EQ(keysOf(copy), (std::vector<unsigned short>{1, 2, 3}));
    EXPECT_EQ(copy[1], 10);
    Common::map<unsigned short, unsigned short>& alias = m;
    // Self-assignment through a reference: clearing the target before copying would leave the map
    // empty instead of with two entries.
    m = alias;
    EXPECT_EQ(m.size(), 2u);
    EXPECT_TRUE(m.toString().empty());
}

TEST(CommonMap, CaseInsensitiveKeys)
{
    Common::map<Common::istring, int> m;
    m["Floppy"] = 1;
    m["FLOPPY"] = 2;
    m["cdrom"] = 3;
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m["floppy"], 2);
    // The order ignores case too: by character code 'F' (70) would come before 'c' (99), and
    // "Floppy" would be first.
    EXPECT_STREQ(m.begin()->first.c_str(), "cdrom");
}

// Despite its name the container hands out the oldest element first: pushing 5, 1, 9 gives 5, 1, 9
// back, not 9, 1, 5.
TEST(CommonStack, FirstInFirstOut)
{
    Common::stack<unsigned short> s;
    EXPECT_TRUE(s.empty());
    for (unsigned short drive : {5, 1, 9})
        s.push(drive);
    EXPECT_EQ(s.size(), 3u);
    std::vector<unsigned short> taken;
    while (!s.empty()) {
        // front does not remove the element, so the pop after it is what lets the loop end.
        taken.push_back(s.front());
        s.pop();
    }
    EXPECT_EQ(taken, (std::vector<unsigned short>{5, 1, 9}));
    EXPECT_TRUE(s.toString().empty());
}

}  // namespace

}  // namespace containers_test
