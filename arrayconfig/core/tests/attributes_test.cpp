#include "core/attributes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/operation_return.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"

namespace attributes_test {

namespace {

using Common::string;
using Core::AttributePair;
using Core::AttributeSource;
using Core::AttributeValue;

std::vector<std::string> namesOf(const AttributeSource& store)
{
    std::vector<std::string> names;
    for (auto entry = store.attributesBegin(); entry != store.attributesEnd(); ++entry)
        names.emplace_back(entry->first.c_str());
    return names;
}

// Records what a producer hands over.
class RecordingSubscriber : public Core::AttributeSubscriber {
public:
    Core::AttributeMap::iterator publishAttribute(const AttributePair& attribute) override
    {
        published.emplace_back(attribute.first.c_str());
        return m_store.publishAttribute(attribute);
    }
    void unpublishAttribute(const string& name) override { m_store.unpublishAttribute(name); }

    std::vector<std::string> published;

private:
    AttributeSource m_store;
};

TEST(AttributeConstants, TextIsTheIdentifier)
{
    EXPECT_STREQ(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, "ATTR_NAME_STATUS");
    EXPECT_STREQ(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS, "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_STREQ(Interface::QORLMod::Device::OPERATION_DEVICE_INTERFACE, "OPERATION_DEVICE_INTERFACE");
    EXPECT_STREQ(Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_RANGE_OPEN, "ATTR_VALUE_INSTANCE_RANGE_OPEN");
    // One identifier in two classes names one attribute.
    EXPECT_STREQ(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID, Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID);
}

TEST(AttributeValue, TextFormsOfHeldValues)
{
    struct Row {
        const char* name;
        AttributeValue value;
        const char* text;
    };
    const Row rows[] = {
        {"default holds the empty text", AttributeValue(), ""},
        {"C text", AttributeValue("ATTR_VALUE_X"), "ATTR_VALUE_X"},
        {"string", AttributeValue(string("abc")), "abc"},
        {"unsigned", AttributeValue(42u), "42"},
        {"int", AttributeValue(-7), "-7"},
        {"unsigned long long zero", AttributeValue(0ull), "0"},
        {"largest 64-bit", AttributeValue(18446744073709551615ull), "18446744073709551615"},
        {"empty Any", AttributeValue(Common::Any()), ""},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(row.value.getValue().toString().c_str(), row.text) << row.name;

    EXPECT_TRUE(AttributeValue().hasValue());
    EXPECT_FALSE(AttributeValue(Common::Any()).hasValue());
    // The attribute value's own text is the empty default.
    EXPECT_TRUE(AttributeValue("x").toString().empty());
}

TEST(AttributeValue, CopiesAreIndependentClones)
{
    Common::list<AttributeValue> elements;
    elements.push_back(AttributeValue(1u));
    AttributeValue original(elements);
    AttributeValue copy(original);
    Common::list<AttributeValue>* held = const_cast<Common::Any&>(copy.getValue()).get<Common::list<AttributeValue> >();
    ASSERT_NE(held, nullptr);
    held->push_back(AttributeValue(2u));
    EXPECT_EQ(original.getValue().get<Common::list<AttributeValue> >()->size(), 1u);
}

TEST(AttributeSource, EntriesStandInNameOrderOnePerName)
{
    AttributeSource store;
    store.publishAttribute(AttributePair("ATTR_NAME_STATUS", "A"));
    store.publishAttribute(AttributePair("ATTR_NAME_ARGUMENT_NAME", "B"));
    EXPECT_EQ(namesOf(store), (std::vector<std::string>{"ATTR_NAME_ARGUMENT_NAME", "ATTR_NAME_STATUS"}));

    auto place = store.publishAttribute(AttributePair("ATTR_NAME_ARGUMENT_NAME", "C"));
    EXPECT_STREQ(place->first.c_str(), "ATTR_NAME_ARGUMENT_NAME");
    EXPECT_EQ(store.attributeCount(), 2u);
    EXPECT_STREQ(store.getValueString("ATTR_NAME_ARGUMENT_NAME").c_str(), "C");

    // strcmp order puts upper case before lower case; names differing only in
    // case are two attributes.
    store.publishAttribute(AttributePair("attr_name_status", "lower"));
    EXPECT_EQ(namesOf(store),
              (std::vector<std::string>{"ATTR_NAME_ARGUMENT_NAME", "ATTR_NAME_STATUS", "attr_name_status"}));
    EXPECT_STREQ(store.getValueString("ATTR_NAME_STATUS").c_str(), "A");
}

TEST(AttributeSource, LookupsOfPresentAndAbsentNames)
{
    AttributeSource store;
    store.publishAttribute(AttributePair("EMPTY", ""));
    store.publishAttribute(AttributePair("NUMBER", AttributeValue(2u)));
    store.publishAttribute(AttributePair("TEXT", "2"));
    store.publishAttribute(AttributePair("NOTHING", AttributeValue(Common::Any())));

    struct Row {
        const char* name;
        const char* attribute;
        const char* text;
        bool present;
        bool matches;
    };
    const Row rows[] = {
        {"absent name, empty text", "NEVER", "", false, false},
        {"present empty value, empty text", "EMPTY", "", true, true},
        {"number matches its decimal text", "NUMBER", "2", true, true},
        {"text 2 does not match 02", "TEXT", "02", true, false},
        {"text 2 matches 2", "TEXT", "2", true, true},
        {"value-less entry reads empty", "NOTHING", "", true, true},
        {"names are case-sensitive", "text", "2", false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(store.hasAttribute(row.attribute), row.present) << row.name;
        EXPECT_EQ(store.hasAttributeWithValue(row.attribute, row.text), row.matches) << row.name;
    }

    EXPECT_TRUE(store.getValueString("NEVER").empty());
    AttributeValue absent = store.getAttribute("NEVER");
    EXPECT_TRUE(absent.hasValue());  // the empty text, not nothing
    EXPECT_EQ(absent.getValue().type(), typeid(string));
    EXPECT_EQ(store.getAttribute("NUMBER").getValue().type(), typeid(unsigned));
}

TEST(AttributeSource, UnpublishClearAndIndependentCopies)
{
    AttributeSource store;
    store.publishAttribute(AttributePair("A", "1"));
    store.publishAttribute(AttributePair("B", "2"));
    store.unpublishAttribute("A");
    store.unpublishAttribute("A");
    EXPECT_EQ(namesOf(store), (std::vector<std::string>{"B"}));

    AttributeSource copy(store);
    copy.publishAttribute(AttributePair("B", "changed"));
    EXPECT_STREQ(store.getValueString("B").c_str(), "2");
    AttributeSource assigned;
    assigned = copy;
    EXPECT_STREQ(assigned.getValueString("B").c_str(), "changed");

    store.clearAttributes();
    EXPECT_EQ(store.attributeCount(), 0u);
    EXPECT_STREQ(copy.getValueString("B").c_str(), "changed");
}

TEST(AttributeSource, PublishAllHandsEveryEntryInOrder)
{
    AttributeSource store;
    store.publishAttribute(AttributePair("Z", "1"));
    store.publishAttribute(AttributePair("M", "2"));
    store.publishAttribute(AttributePair("A", "3"));
    RecordingSubscriber subscriber;
    store.publishAllAttributes(subscriber);
    EXPECT_EQ(subscriber.published, (std::vector<std::string>{"A", "M", "Z"}));
}

TEST(AttributePublisher, EmptyValuesAreDroppedUnlessAskedFor)
{
    struct Row {
        const char* name;
        AttributeValue value;
        bool publishEmpty;
        bool stored;
    };
    const Row rows[] = {
        {"text", AttributeValue("x"), false, true},
        {"empty text dropped", AttributeValue(""), false, false},
        {"value-less dropped", AttributeValue(Common::Any()), false, false},
        {"empty text kept when asked", AttributeValue(""), true, true},
        {"number zero is not empty", AttributeValue(0u), false, true},
    };
    for (const Row& row : rows) {
        AttributeSource store;
        Core::AttributePublisher::publishAttribute(store, AttributePair("NAME", row.value), row.publishEmpty);
        EXPECT_EQ(store.hasAttribute("NAME"), row.stored) << row.name;
    }
}

TEST(PrivateAttributeSource, SameRulesWithAnyValues)
{
    Core::PrivateAttributeSource store;
    store.publishPrivateAttribute(Core::PrivateAttributePair("MAP", Common::Any(5u)));
    store.publishPrivateAttribute(Core::PrivateAttributePair("BLANK", Common::Any()));
    store.publishPrivateAttribute(Core::PrivateAttributePair("MAP", Common::Any(6u)));

    EXPECT_TRUE(store.hasPrivateAttributeWithValue("MAP", "6"));
    EXPECT_FALSE(store.hasPrivateAttributeWithValue("MAP", "5"));
    EXPECT_TRUE(store.hasPrivateAttributeWithValue("BLANK", ""));
    EXPECT_FALSE(store.hasPrivateAttributeWithValue("NEVER", ""));
    EXPECT_TRUE(store.getPrivateAttribute("NEVER").empty());
    ASSERT_NE(store.getPrivateAttribute("MAP").get<unsigned>(), nullptr);
    EXPECT_EQ(*store.getPrivateAttribute("MAP").get<unsigned>(), 6u);

    std::vector<std::string> order;
    for (auto entry = store.privateAttributesBegin(); entry != store.privateAttributesEnd(); ++entry)
        order.emplace_back(entry->first.c_str());
    EXPECT_EQ(order, (std::vector<std::string>{"BLANK", "MAP"}));

    Core::PrivateAttributeSource target;
    store.publishAllPrivateAttributes(target);
    EXPECT_TRUE(target.hasPrivateAttributeWithValue("MAP", "6"));

    store.unpublishPrivateAttribute("MAP");
    store.unpublishPrivateAttribute("MAP");
    EXPECT_FALSE(store.hasPrivateAttribute("MAP"));
    store.clearPrivateAttributes();
    EXPECT_FALSE(store.hasPrivateAttribute("BLANK"));
}

TEST(AttributeValueLists, TextIsTheElementTextsJoinedByOneSpace)
{
    Common::list<AttributeValue> three;
    three.push_back(AttributeValue("a"));
    three.push_back(AttributeValue(7u));
    three.push_back(AttributeValue("c"));
    EXPECT_STREQ(Common::Any(three).toString().c_str(), "a 7 c");
    Common::list<AttributeValue> one;
    one.push_back(AttributeValue("5001438000AABB01"));
    EXPECT_STREQ(Common::Any(one).toString().c_str(), "5001438000AABB01");
    Common::list<AttributeValue> withValueless;
    withValueless.push_back(AttributeValue("x"));
    withValueless.push_back(AttributeValue(Common::Any()));
    EXPECT_STREQ(Common::Any(withValueless).toString().c_str(), "x ");
    EXPECT_STREQ(Common::Any(Common::list<AttributeValue>()).toString().c_str(), "");
    // As an attribute: a one-element list is not an empty value, so the
    // publishing helper that drops empty texts keeps it.
    AttributeSource store;
    Core::AttributePublisher::publishAttribute(store, AttributePair("SAS", AttributeValue(one)));
    EXPECT_EQ(std::string(store.getValueString("SAS").c_str()), "5001438000AABB01");
}

TEST(AttributeValueLists, EqualityIgnoresOrderButNotTypes)
{
    auto listOf = [](std::initializer_list<AttributeValue> values) {
        Common::list<AttributeValue> list;
        for (const AttributeValue& value : values)
            list.push_back(value);
        return Common::Any(list);
    };
    struct Row {
        const char* name;
        Common::Any left;
        Common::Any right;
        bool equal;
    };
    const Row rows[] = {
        {"same order", listOf({"a", "b"}), listOf({"a", "b"}), true},
        {"other order", listOf({"a", "b"}), listOf({"b", "a"}), true},
        {"other length", listOf({"a"}), listOf({"a", "a"}), false},
        {"text and number of one text", listOf({"2"}), listOf({AttributeValue(2u)}), false},
        {"value-less element", listOf({AttributeValue(Common::Any())}), listOf({AttributeValue(Common::Any())}), false},
        {"both empty", listOf({}), listOf({}), true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.left.content()->equals(*row.right.content()), row.equal) << row.name;
}

TEST(AttributeValueMaps, EmptyTextAndEntryWiseEquality)
{
    Core::AttributeMap left;
    left.insert(AttributePair("A", "1"));
    left.insert(AttributePair("B", AttributeValue(2u)));
    Core::AttributeMap same;
    same.insert(AttributePair("B", AttributeValue(2u)));
    same.insert(AttributePair("A", "1"));
    Core::AttributeMap otherType;
    otherType.insert(AttributePair("A", "1"));
    otherType.insert(AttributePair("B", "2"));

    EXPECT_TRUE(Common::Any(left).toString().empty());
    EXPECT_TRUE(Common::Any(left).content()->equals(*Common::Any(same).content()));
    EXPECT_FALSE(Common::Any(left).content()->equals(*Common::Any(otherType).content()));
    Core::AttributeMap shorter;
    shorter.insert(AttributePair("A", "1"));
    EXPECT_FALSE(Common::Any(left).content()->equals(*Common::Any(shorter).content()));
}

TEST(AttributeValueMaps, ShortMapsAreEqualOnlyToThemselves)
{
    Common::map<unsigned short, unsigned short> pairs;
    pairs.insert(Common::pair<unsigned short, unsigned short>(1, 2));
    Common::Any held(pairs);
    Common::Any copy(held);
    EXPECT_TRUE(held.content()->equals(*held.content()));
    EXPECT_FALSE(held.content()->equals(*copy.content()));
    EXPECT_TRUE(held.toString().empty());
}

}  // namespace

}  // namespace attributes_test
