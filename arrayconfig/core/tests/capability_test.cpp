#include "core/attributes.h"
#include "core/capability.h"
#include "interface/qorl_mod/capability.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QorlCapability = Interface::QORLMod::Capability;

namespace capability_test {

namespace {

using Common::shared_ptr;
using Core::AttributePair;
using Core::Capability;

const char* const RAID_LEVEL = "ATTR_NAME_RAID_LEVEL";

shared_ptr<Capability> makeClass(const char* argumentName)
{
    return shared_ptr<Capability>(
        new CapabilityClass(argumentName, QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                            QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE,
                            QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE,
                            QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED));
}

shared_ptr<Capability> makeInstance(const char* value, bool isDefault = false, bool isCurrent = false)
{
    return shared_ptr<Capability>(new CapabilityInstance(value, isDefault, isCurrent));
}

// The values of the children of a class, read under its argument name.
std::vector<std::string> valuesOf(Capability& node, const char* argumentName)
{
    std::vector<std::string> values;
    for (auto child = node.childrenBegin(); child != node.childrenEnd(); ++child)
        values.emplace_back((*child)->getValueString(argumentName).c_str());
    return values;
}

TEST(Capability, NewNodesAndTheirKinds)
{
    Capability plain;
    EXPECT_STREQ(plain.getKind().c_str(), "ATTR_NAME_CAPABILITY");
    EXPECT_EQ(plain.attributeCount(), 0u);
    EXPECT_TRUE(plain.childrenBegin() == plain.childrenEnd());

    shared_ptr<Capability> argumentClass = makeClass(RAID_LEVEL);
    EXPECT_STREQ(argumentClass->getKind().c_str(), "ATTR_NAME_CAPABILITY_CLASS");
    struct Row {
        const char* attribute;
        const char* value;
    };
    for (Row row : {Row{QorlCapability::ATTR_NAME_ATTRIBUTE_NAME, RAID_LEVEL},
                    Row{QorlCapability::ATTR_NAME_INSTANCE_TYPE,
                        QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING},
                    Row{QorlCapability::ATTR_NAME_CARDINALITY,
                        QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE},
                    Row{QorlCapability::ATTR_NAME_ACTION,
                        QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE},
                    Row{QorlCapability::ATTR_NAME_INSTANCE_RANGE,
                        QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED}})
        EXPECT_TRUE(argumentClass->hasAttributeWithValue(row.attribute, row.value)) << row.attribute;
}

TEST(Capability, InstanceFlags)
{
    struct Row {
        const char* name;
        bool isDefault;
        bool isCurrent;
    };
    for (Row row : {Row{"neither", false, false}, Row{"default", true, false}, Row{"current", false, true},
                    Row{"both", true, true}}) {
        shared_ptr<Capability> instance = makeInstance("X", row.isDefault, row.isCurrent);
        EXPECT_STREQ(instance->getKind().c_str(), "ATTR_NAME_CAPABILITY_INSTANCE") << row.name;
        EXPECT_TRUE(instance->hasAttributeWithValue(QorlCapability::ATTR_NAME_CAPABILITY_INSTANCE, "X"))
            << row.name;
        EXPECT_EQ(instance->hasAttributeWithValue(QorlCapability::ATTR_NAME_DEFAULT_VALUE,
                                                  QorlCapability::ATTR_VALUE_DEFAULT_VALUE_TRUE),
                  row.isDefault)
            << row.name;
        EXPECT_EQ(instance->hasAttribute(QorlCapability::ATTR_NAME_DEFAULT_VALUE), row.isDefault)
            << row.name;
        EXPECT_EQ(instance->hasAttributeWithValue(QorlCapability::ATTR_NAME_CURRENT_VALUE,
                                                  QorlCapability::ATTR_VALUE_CURRENT_VALUE_TRUE),
                  row.isCurrent)
            << row.name;
        EXPECT_EQ(instance->hasAttribute(QorlCapability::ATTR_NAME_CURRENT_VALUE), row.isCurrent)
            << row.name;
    }
}

TEST(Capability, InstancesTakeTheArgumentNameInsideAClass)
{
    shared_ptr<Capability> argumentClass = makeClass(RAID_LEVEL);
    shared_ptr<Capability> inClass = makeInstance("RAID5");
    argumentClass->publishCapability(inClass);
    EXPECT_FALSE(inClass->hasAttribute(QorlCapability::ATTR_NAME_CAPABILITY_INSTANCE));
    EXPECT_TRUE(inClass->hasAttributeWithValue(RAID_LEVEL, "RAID5"));

    Capability plain;
    shared_ptr<Capability> inPlain = makeInstance("RAID5");
    plain.publishCapability(inPlain);
    EXPECT_TRUE(inPlain->hasAttributeWithValue(QorlCapability::ATTR_NAME_CAPABILITY_INSTANCE, "RAID5"));
    EXPECT_FALSE(inPlain->hasAttribute(RAID_LEVEL));

    // A class inside a class is appended as it is.
    shared_ptr<Capability> nested = makeClass("ATTR_NAME_STRIP_SIZE");
    argumentClass->publishCapability(nested);
    EXPECT_TRUE(nested->hasAttributeWithValue(QorlCapability::ATTR_NAME_ATTRIBUTE_NAME,
                                              "ATTR_NAME_STRIP_SIZE"));
}

TEST(Capability, APublishedValueReplacesItsNamesakeAndMovesLast)
{
    shared_ptr<Capability> argumentClass = makeClass(RAID_LEVEL);
    shared_ptr<Capability> firstA = makeInstance("A", true);
    argumentClass->publishCapability(firstA);
    argumentClass->publishCapability(makeInstance("B"));
    shared_ptr<Capability> secondA = makeInstance("A");
    argumentClass->publishCapability(secondA);

    EXPECT_EQ(valuesOf(*argumentClass, RAID_LEVEL), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ((*std::next(argumentClass->childrenBegin())).get(), secondA.get());
    EXPECT_EQ(firstA.useCount(), 1);
}

TEST(Capability, UnpublishByIdentity)
{
    Capability root;
    shared_ptr<Capability> first = makeClass("ATTR_NAME_A");
    shared_ptr<Capability> second = makeClass("ATTR_NAME_B");
    root.publishCapability(first);
    root.publishCapability(second);
    root.unpublishCapability(makeClass("ATTR_NAME_A"));
    EXPECT_EQ(valuesOf(root, QorlCapability::ATTR_NAME_ATTRIBUTE_NAME),
              (std::vector<std::string>{"ATTR_NAME_A", "ATTR_NAME_B"}));
    root.unpublishCapability(first);
    EXPECT_EQ(valuesOf(root, QorlCapability::ATTR_NAME_ATTRIBUTE_NAME),
              (std::vector<std::string>{"ATTR_NAME_B"}));

    // The publisher hands a node over to any subscriber.
    Core::CapabilityPublisher::publishCapability(root, first);
    EXPECT_EQ(valuesOf(root, QorlCapability::ATTR_NAME_ATTRIBUTE_NAME),
              (std::vector<std::string>{"ATTR_NAME_B", "ATTR_NAME_A"}));
}

class CapabilityFinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        argumentClass = makeClass(RAID_LEVEL);
        for (shared_ptr<Capability> instance : {makeInstance("RAID0"), makeInstance("RAID5", true, true),
                                                makeInstance("RAID6", true), makeInstance("")})
            argumentClass->publishCapability(instance);
        // A child lacking the argument attribute altogether.
        argumentClass->publishCapability(shared_ptr<Capability>(new Capability()));
    }

    std::vector<std::string> find(const std::vector<AttributePair>& criteria)
    {
        Core::CapabilityFinder finder(argumentClass);
        for (const AttributePair& criterion : criteria)
            finder.addCriterion(criterion);
        Core::CapabilityList found;
        finder.findChildren(found);
        std::vector<std::string> values;
        for (const shared_ptr<Capability>& node : found)
            values.emplace_back(node->hasAttribute(RAID_LEVEL) ? node->getValueString(RAID_LEVEL).c_str() : "<none>");
        return values;
    }

    shared_ptr<Capability> argumentClass;
};

TEST_F(CapabilityFinderTest, MatchesEveryCriterionByText)
{
    const AttributePair isDefault(QorlCapability::ATTR_NAME_DEFAULT_VALUE,
                                  QorlCapability::ATTR_VALUE_DEFAULT_VALUE_TRUE);
    const AttributePair isCurrent(QorlCapability::ATTR_NAME_CURRENT_VALUE,
                                  QorlCapability::ATTR_VALUE_CURRENT_VALUE_TRUE);
    struct Row {
        const char* name;
        std::vector<AttributePair> criteria;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"no criteria matches all", {}, {"RAID0", "RAID5", "RAID6", "", "<none>"}},
        {"one value", {AttributePair(RAID_LEVEL, "RAID6")}, {"RAID6"}},
        {"defaults", {isDefault}, {"RAID5", "RAID6"}},
        {"default and current", {isDefault, isCurrent}, {"RAID5"}},
        {"empty text needs the attribute", {AttributePair(RAID_LEVEL, "")}, {""}},
        {"no match", {AttributePair(RAID_LEVEL, "RAID50")}, {}},
        {"same name twice: last value counts",
         {AttributePair(RAID_LEVEL, "RAID0"), AttributePair(RAID_LEVEL, "RAID5")},
         {"RAID5"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(find(row.criteria), row.expected) << row.name;
}

TEST_F(CapabilityFinderTest, FirstMatchAndAppendingSearches)
{
    Core::CapabilityFinder any(argumentClass);
    ASSERT_FALSE(any.findFirst().isNull());
    EXPECT_EQ(any.findFirst().get(), argumentClass->childrenBegin()->get());

    Core::CapabilityFinder none(argumentClass);
    none.addCriterion(AttributePair(RAID_LEVEL, "RAID1"));
    EXPECT_TRUE(none.findFirst().isNull());

    Core::CapabilityFinder raid5(argumentClass);
    raid5.addCriterion(AttributePair(RAID_LEVEL, "RAID5"));
    Core::CapabilityList found;
    raid5.findChildren(found);
    raid5.findChildren(found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found.front().get(), found.back().get());

    // Only direct children are searched.
    shared_ptr<Capability> root(new Capability());
    root->publishCapability(argumentClass);
    Core::CapabilityFinder fromRoot(root);
    fromRoot.addCriterion(AttributePair(RAID_LEVEL, "RAID5"));
    EXPECT_TRUE(fromRoot.findFirst().isNull());
}

}  // namespace

}  // namespace capability_test
