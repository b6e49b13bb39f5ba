#include "core/device_operation.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/attributes.h"
#include "core/capability.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "testing/test_schema.h"

namespace device_operation_test {

namespace {

using Common::shared_ptr;
using Core::AttributePair;
using Core::AttributeValue;
using Core::Capability;
using Core::Device;
using Core::DeviceOperation;

// An operation that visits arrays and describes its arguments with a tree
// given by the test (the default empty tree when none is given).
class ArrayOperation : public DeviceOperation, public TestSchema::VisitorArray {
public:
    explicit ArrayOperation(shared_ptr<Capability> tree = shared_ptr<Capability>())
        : DeviceOperation(7), m_tree(tree)
    {
    }

    using Core::VisitorDevice::visit;
    Core::OperationReturn visit(TestSchema::Array& array) override
    {
        visited.emplace_back(array.getUniqueId().c_str());
        return Core::OperationReturn();
    }

    shared_ptr<Capability> buildCapabilities(shared_ptr<Device> device) override
    {
        return m_tree ? m_tree : DeviceOperation::buildCapabilities(device);
    }
    Common::string getName() const override { return "OPERATION_WRITE_TEST"; }
    int getKind() const override { return 1; }

    std::vector<std::string> visited;

private:
    shared_ptr<Capability> m_tree;
};

typedef std::tuple<int, std::string, std::string> Entry;

std::vector<Entry> argumentsOf(const DeviceOperation& operation)
{
    std::vector<Entry> entries;
    for (auto entry = operation.argumentsBegin(); entry != operation.argumentsEnd(); ++entry)
        entries.emplace_back(entry->first, entry->second.first.c_str(),
                             entry->second.second.getValue().toString().c_str());
    return entries;
}

DeviceOperation::Argument apply(const char* name, const AttributeValue& value)
{
    return DeviceOperation::Argument(DeviceOperation::eActionApply, AttributePair(name, value));
}

TEST(DeviceOperationArguments, DuplicatesAreDroppedOnlyWhenEqualInEveryRespect)
{
    ArrayOperation operation;
    EXPECT_EQ(operation.getPhaseMask(), 7);
    EXPECT_TRUE(operation.getContext().isNull());

    operation.setArgument(apply("ATTR_NAME_SIZE", "10"));
    operation.setArgument(apply("ATTR_NAME_SIZE", "10"));
    EXPECT_EQ(argumentsOf(operation), (std::vector<Entry>{{8, "ATTR_NAME_SIZE", "10"}}));

    operation.setArgument(apply("ATTR_NAME_SIZE", "20"));
    operation.setArgument(apply("ATTR_NAME_SIZE", AttributeValue(10u)));
    operation.setArgument(
        DeviceOperation::Argument(DeviceOperation::eActionRelativeOther, AttributePair("ATTR_NAME_SIZE", "10")));
    operation.setArgument(apply("ATTR_NAME_EMPTY", AttributeValue(Common::Any())));
    operation.setArgument(apply("ATTR_NAME_EMPTY", AttributeValue(Common::Any())));
    EXPECT_EQ(argumentsOf(operation), (std::vector<Entry>{{8, "ATTR_NAME_SIZE", "10"},
                                                          {8, "ATTR_NAME_SIZE", "20"},
                                                          {8, "ATTR_NAME_SIZE", "10"},
                                                          {4, "ATTR_NAME_SIZE", "10"},
                                                          {8, "ATTR_NAME_EMPTY", ""},
                                                          {8, "ATTR_NAME_EMPTY", ""}}));

    // An equal entry later in the list moves to the end.
    operation.setArgument(apply("ATTR_NAME_SIZE", "20"));
    EXPECT_EQ(std::get<2>(argumentsOf(operation).back()), "20");
    EXPECT_EQ(argumentsOf(operation).size(), 6u);
}

TEST(DeviceOperationArguments, LookupsTakeTheFirstEntryWhateverItsAction)
{
    ArrayOperation operation;
    operation.setArgument(
        DeviceOperation::Argument(DeviceOperation::eActionRelativeDefault, AttributePair("ATTR_NAME_MODE", "A")));
    operation.setArgument(apply("ATTR_NAME_MODE", "B"));

    struct Row {
        const char* name;
        const char* argument;
        const char* text;
        bool present;
        bool matches;
        const char* value;
    };
    const Row rows[] = {
        {"first entry wins", "ATTR_NAME_MODE", "A", true, true, "A"},
        {"second value is not the answer", "ATTR_NAME_MODE", "B", true, false, "A"},
        {"never set", "ATTR_NAME_OTHER", "", false, false, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(operation.hasArgument(row.argument), row.present) << row.name;
        EXPECT_EQ(operation.hasArgumentWithValue(row.argument, row.text), row.matches) << row.name;
        EXPECT_STREQ(operation.getArgumentString(row.argument).c_str(), row.value) << row.name;
        EXPECT_TRUE(operation.getArgument(row.argument).hasValue()) << row.name;
    }

    operation.clearArguments();
    EXPECT_FALSE(operation.hasArgument("ATTR_NAME_MODE"));
    EXPECT_TRUE(operation.argumentsBegin() == operation.argumentsEnd());
}

TEST(OperationContext, PhaseAndValues)
{
    EXPECT_STREQ(Core::OperationContext::ATTR_NAME_REENUMERATE_SOURCE_DEVICE_ID.c_str(),
                 "ATTR_NAME_REENUMERATE_SOURCE_DEVICE_ID");
    Core::OperationContext context(1);
    EXPECT_FALSE(context.isLatePass());
    context.setPhase(2);
    EXPECT_TRUE(context.isLatePass());
    EXPECT_EQ(context.getPhase(), 2);

    EXPECT_FALSE(context.hasValue("KEY"));
    EXPECT_TRUE(context.getValue("KEY").empty());
    context.setValue("KEY", "one");
    context.setValue("KEY", "two");
    EXPECT_TRUE(context.hasValue("KEY"));
    EXPECT_STREQ(context.getValue("KEY").c_str(), "two");

    ArrayOperation operation;
    shared_ptr<Core::OperationContext> shared(new Core::OperationContext(1));
    operation.setContext(shared);
    EXPECT_EQ(operation.getContext().get(), shared.get());
}

// Refuses drives, with a stated reason.
class NoDrivesFilter : public Core::Filter {
public:
    Core::FilterReturn apply(shared_ptr<Device> device) override
    {
        Core::FilterReturn result;
        if (dynamic_cast<TestSchema::Drive*>(device.get()) != nullptr)
            result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        return result;
    }
};

// Takes over the answer of a sub-filter, as composite filters do.
class AdoptingFilter : public Core::Filter {
public:
    Core::FilterReturn apply(shared_ptr<Device> device) override
    {
        Core::FilterReturn result;
        result.publishAttribute(AttributePair("ATTR_NAME_SCRATCH", "x"));
        NoDrivesFilter sub;
        result = sub.evaluate(device);
        return result;
    }
};

TEST(Filters, AvailabilityAndReason)
{
    TestSchema::ScopedRoot root;
    shared_ptr<Device> array(new TestSchema::Array(1));
    shared_ptr<Device> drive(new TestSchema::Drive(1));

    shared_ptr<Core::Filter> nullFilter = ArrayOperation().getFilter();
    ASSERT_NE(dynamic_cast<Core::NullFilter*>(nullFilter.get()), nullptr);

    struct Row {
        const char* name;
        shared_ptr<Core::Filter> filter;
        shared_ptr<Device> device;
        bool available;
    };
    const Row rows[] = {
        {"null filter on the root", nullFilter, root.get(), true},
        {"null filter on a drive", nullFilter, drive, true},
        {"refusing filter on an array", shared_ptr<Core::Filter>(new NoDrivesFilter()), array, true},
        {"refusing filter on a drive", shared_ptr<Core::Filter>(new NoDrivesFilter()), drive, false},
        {"adopted refusal", shared_ptr<Core::Filter>(new AdoptingFilter()), drive, false},
        {"adopted availability", shared_ptr<Core::Filter>(new AdoptingFilter()), array, true},
    };
    for (const Row& row : rows) {
        Core::FilterReturn result = row.filter->evaluate(row.device);
        EXPECT_EQ(result.isAvailable(), row.available) << row.name;
        if (row.available) {
            EXPECT_EQ(result.attributeCount(), 0u) << row.name;
        } else {
            EXPECT_EQ(result.attributeCount(), 1u) << row.name;
            EXPECT_TRUE(result.hasAttributeWithValue(
                Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON,
                "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE"))
                << row.name;
        }
    }
}

TEST(Filters, ALaterReasonReplacesAnEarlierOne)
{
    Core::FilterReturn result;
    EXPECT_TRUE(result.isAvailable());
    Core::FilterReturn& same = result.setUnavailableReason(
        Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN);
    EXPECT_EQ(&same, &result);
    result.setUnavailableReason(
        Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
    EXPECT_FALSE(result.isAvailable());
    EXPECT_EQ(result.attributeCount(), 1u);
    EXPECT_STREQ(
        result.getValueString(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON).c_str(),
        "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
}

TEST(DeviceOperationVisit, ReachesOnlyTheClassesItVisits)
{
    ArrayOperation operation;
    TestSchema::ScopedRoot root;
    shared_ptr<Device> controller(new TestSchema::Controller("K1"));
    root->publishDevice(controller);
    shared_ptr<Device> array(new TestSchema::Array(2));
    controller->publishDevice(array);
    shared_ptr<Device> drive(new TestSchema::Drive(3));
    controller->publishDevice(drive);

    Core::VisitorDevice& visitor = operation;
    EXPECT_TRUE(visitor.visit(*array).isSuccess());
    EXPECT_EQ(operation.visited, std::vector<std::string>{"AC:K1,A:2"});
    for (Device* other : {controller.get(), drive.get()}) {
        Core::OperationReturn result = visitor.visit(*other);
        EXPECT_STREQ(result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS).c_str(),
                     "ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE");
    }
    EXPECT_EQ(operation.visited.size(), 1u);
}

// --- The argument check. ---

shared_ptr<Capability> argumentClass(
    const char* name, const char* action,
    const char* range = Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_RANGE_CLOSED,
    const char* type = Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING,
    const char* cardinality = Interface::QORLMod::Capability::ATTR_VALUE_CARDINALITY_SINGLE)
{
    return shared_ptr<Capability>(new CapabilityClass(name, type, cardinality, action, range));
}

shared_ptr<Capability> instance(const char* value, bool isDefault = false)
{
    return shared_ptr<Capability>(new CapabilityInstance(value, isDefault, false));
}

shared_ptr<Capability> withChildren(shared_ptr<Capability> node, std::initializer_list<shared_ptr<Capability> > children)
{
    for (const shared_ptr<Capability>& child : children)
        node->publishCapability(child);
    return node;
}

shared_ptr<Capability> tree(std::initializer_list<shared_ptr<Capability> > classes)
{
    return withChildren(shared_ptr<Capability>(new Capability()), classes);
}

shared_ptr<Capability> bounded(shared_ptr<Capability> node, const char* minimum, const char* maximum)
{
    if (minimum != nullptr)
        node->publishAttribute(AttributePair(Interface::QORLMod::Capability::ATTR_NAME_MINIMUM_VALUE, minimum));
    if (maximum != nullptr)
        node->publishAttribute(AttributePair(Interface::QORLMod::Capability::ATTR_NAME_MAXIMUM_VALUE, maximum));
    return node;
}

const char* const ABSOLUTE = Interface::QORLMod::Capability::ATTR_VALUE_ACTION_ABSOLUTE;
const char* const BOTH = Interface::QORLMod::Capability::ATTR_VALUE_ACTION_BOTH;
const char* const RELATIVE = Interface::QORLMod::Capability::ATTR_VALUE_ACTION_RELATIVE;
const char* const NONE = Interface::QORLMod::Capability::ATTR_VALUE_ACTION_NONE;
const char* const OPEN = Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_RANGE_OPEN;
const char* const CLOSED = Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_RANGE_CLOSED;

struct CheckCase {
    const char* name;
    shared_ptr<Capability> capabilities;
    std::vector<Entry> given;
    int code;
    std::vector<Entry> after;  // the whole argument list after the check
};

shared_ptr<Capability> raidTree()
{
    // RAID level: RAID1 is the default; RAID5 brings a strip size of its own.
    return tree({withChildren(argumentClass("ATTR_NAME_RAID", ABSOLUTE),
                              {instance("RAID1", true),
                               withChildren(instance("RAID5"),
                                            {withChildren(argumentClass("ATTR_NAME_STRIP", ABSOLUTE),
                                                          {instance("64"), instance("128", true)})})})});
}

std::vector<CheckCase> checkCases()
{
    return {
        {"empty tree", shared_ptr<Capability>(), {}, 0, {}},
        {"absolute default filled in", raidTree(), {}, 0, {{8, "ATTR_NAME_RAID", "RAID1"}}},
        {"given value matched", raidTree(), {{8, "ATTR_NAME_RAID", "RAID1"}}, 0, {{8, "ATTR_NAME_RAID", "RAID1"}}},
        {"chosen value's own arguments filled in",
         raidTree(),
         {{8, "ATTR_NAME_RAID", "RAID5"}},
         0,
         {{8, "ATTR_NAME_RAID", "RAID5"}, {8, "ATTR_NAME_STRIP", "128"}}},
        {"chosen value's own argument invalid",
         raidTree(),
         {{8, "ATTR_NAME_RAID", "RAID5"}, {8, "ATTR_NAME_STRIP", "100"}},
         2,
         {{8, "ATTR_NAME_RAID", "RAID5"}, {8, "ATTR_NAME_STRIP", "100"}}},
        {"unlisted value", raidTree(), {{8, "ATTR_NAME_RAID", "RAID6"}}, 2, {{8, "ATTR_NAME_RAID", "RAID6"}}},
        {"any action code is a given value",
         raidTree(),
         {{4, "ATTR_NAME_RAID", "RAID1"}},
         0,
         {{4, "ATTR_NAME_RAID", "RAID1"}}},
        {"second given value unlisted",
         tree({withChildren(argumentClass("ATTR_NAME_DRIVE", ABSOLUTE), {instance("1"), instance("2")})}),
         {{8, "ATTR_NAME_DRIVE", "1"}, {8, "ATTR_NAME_DRIVE", "3"}},
         2,
         {{8, "ATTR_NAME_DRIVE", "1"}, {8, "ATTR_NAME_DRIVE", "3"}}},
        {"absolute without default is missing",
         tree({withChildren(argumentClass("ATTR_NAME_NAME", ABSOLUTE), {instance("A"), instance("B")})}),
         {},
         1,
         {}},
        {"invalid stays over a later missing one",
         tree({withChildren(argumentClass("ATTR_NAME_A", ABSOLUTE), {instance("1")}),
               withChildren(argumentClass("ATTR_NAME_B", ABSOLUTE), {instance("2")})}),
         {{8, "ATTR_NAME_A", "9"}},
         2,
         {{8, "ATTR_NAME_A", "9"}}},
        {"relative adds every value in order",
         tree({withChildren(argumentClass("ATTR_NAME_MODE", RELATIVE),
                            {instance("LOW"), instance("MEDIUM", true), instance("HIGH")})}),
         {},
         0,
         {{4, "ATTR_NAME_MODE", "LOW"}, {1, "ATTR_NAME_MODE", "MEDIUM"}, {4, "ATTR_NAME_MODE", "HIGH"}}},
        {"both fills every default",
         tree({withChildren(argumentClass("ATTR_NAME_DRIVE", BOTH, CLOSED,
                                          Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_DEVICE,
                                          Interface::QORLMod::Capability::ATTR_VALUE_CARDINALITY_MULTIPLE),
                            {instance("D1", true), instance("D2"), instance("D3", true)})}),
         {},
         0,
         {{8, "ATTR_NAME_DRIVE", "D1"}, {8, "ATTR_NAME_DRIVE", "D3"}}},
        {"none adds nothing but checks below its defaults",
         tree({withChildren(argumentClass("ATTR_NAME_OUTER", NONE),
                            {withChildren(instance("X", true), {withChildren(argumentClass("ATTR_NAME_INNER", ABSOLUTE),
                                                                             {instance("Y", true)})}),
                             instance("Z")})}),
         {},
         0,
         {{8, "ATTR_NAME_INNER", "Y"}}},
    };
}

TEST(ArgumentCheck, ClosedClassesAndDefaults)
{
    for (const CheckCase& row : checkCases()) {
        ArrayOperation operation(row.capabilities);
        for (const Entry& entry : row.given)
            operation.setArgument(DeviceOperation::Argument(
                static_cast<DeviceOperation::EnAction>(std::get<0>(entry)),
                AttributePair(std::get<1>(entry).c_str(), std::get<2>(entry).c_str())));
        shared_ptr<Device> array(new TestSchema::Array(1));
        EXPECT_EQ(operation.validateArguments(array), row.code) << row.name;
        EXPECT_EQ(argumentsOf(operation), row.after) << row.name;
    }
}

TEST(ArgumentCheck, ASecondRunFindsTheFilledDefaults)
{
    ArrayOperation operation(raidTree());
    shared_ptr<Device> array(new TestSchema::Array(1));
    EXPECT_EQ(operation.validateArguments(array), 0);
    EXPECT_EQ(operation.validateArguments(array), 0);
    EXPECT_EQ(argumentsOf(operation), (std::vector<Entry>{{8, "ATTR_NAME_RAID", "RAID1"}}));
}

TEST(ArgumentCheck, OpenRangesAdmitValuesWithinTheirBounds)
{
    const char* const NUMERIC = Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_NUMERIC;
    const char* const BLOCK = Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_BLOCK;
    const char* const TIME = Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_TIME;
    const char* const STRING = Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING;
    const char* const FILE = Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_FILE;
    auto delay = [&](const char* type) {
        return bounded(withChildren(argumentClass("ATTR_NAME_DELAY", ABSOLUTE, OPEN, type), {instance("60", true)}),
                       "0", "1440");
    };
    auto serial = [&](const char* minimum, const char* maximum) {
        return bounded(withChildren(argumentClass("ATTR_NAME_SERIAL", ABSOLUTE, OPEN, STRING), {instance("")}), minimum,
                       maximum);
    };
    struct Row {
        const char* name;
        shared_ptr<Capability> argument;
        const char* value;
        int code;
    };
    const Row rows[] = {
        {"listed default", delay(TIME), "60", 0},
        {"unlisted inside", delay(TIME), "1000", 0},
        {"lower bound", delay(NUMERIC), "0", 0},
        {"upper bound", delay(NUMERIC), "1440", 0},
        {"above", delay(NUMERIC), "1441", 2},
        {"below", delay(BLOCK), "-1", 2},
        {"not a number", delay(BLOCK), "sixty", 2},
        {"trailing text", delay(BLOCK), "60s", 2},
        {"empty text", delay(BLOCK), "", 2},
        {"beyond 64 bits", delay(BLOCK), "99999999999999999999", 2},
        {"unbounded numeric",
         withChildren(argumentClass("ATTR_NAME_DELAY", ABSOLUTE, OPEN, BLOCK), {instance("")}), "123456789012", 0},
        {"text length inside", serial("10", "12"), "ABCDEFGHIJK", 0},
        {"text too short", serial("10", "12"), "SHORT", 2},
        {"text too long", serial("10", "12"), "ABCDEFGHIJKLM", 2},
        {"text without bounds", serial(nullptr, nullptr), "any name at all", 0},
        {"file name", withChildren(argumentClass("ATTR_NAME_FILE", ABSOLUTE, OPEN, FILE), {instance("", true)}),
         "/tmp/image.bin", 0},
        {"closed class ignores bounds",
         bounded(withChildren(argumentClass("ATTR_NAME_DELAY", ABSOLUTE, CLOSED, NUMERIC), {instance("60", true)}), "0",
                 "1440"),
         "61", 2},
    };
    for (const Row& row : rows) {
        ArrayOperation operation(tree({row.argument}));
        Common::string argumentName =
            row.argument->getValueString(Interface::QORLMod::Capability::ATTR_NAME_ATTRIBUTE_NAME);
        operation.setArgument(apply(argumentName.c_str(), row.value));
        shared_ptr<Device> array(new TestSchema::Array(1));
        Common::string offending;
        EXPECT_EQ(operation.validateArguments(array, offending), row.code) << row.name;
        EXPECT_STREQ(offending.c_str(), row.code == 0 ? "" : argumentName.c_str()) << row.name;
    }
}

TEST(ArgumentCheck, TheResultCanBeReturnedAsItIs)
{
    shared_ptr<Device> array(new TestSchema::Array(1));
    struct Row {
        const char* name;
        shared_ptr<Capability> capabilities;
        const char* given;  // a value for ATTR_NAME_A, or null
        const char* status;
        const char* argument;
    };
    const Row rows[] = {
        {"valid", tree({withChildren(argumentClass("ATTR_NAME_A", ABSOLUTE), {instance("1", true)})}), nullptr,
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS, nullptr},
        {"missing",
         tree({withChildren(argumentClass("ATTR_NAME_B", ABSOLUTE), {instance("1", true)}),
               withChildren(argumentClass("ATTR_NAME_A", ABSOLUTE), {instance("1")})}),
         nullptr, Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING, "ATTR_NAME_A"},
        {"invalid", tree({withChildren(argumentClass("ATTR_NAME_A", ABSOLUTE), {instance("1")})}), "2",
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, "ATTR_NAME_A"},
    };
    for (const Row& row : rows) {
        ArrayOperation operation(row.capabilities);
        if (row.given != nullptr)
            operation.setArgument(apply("ATTR_NAME_A", row.given));
        Core::OperationReturn result = operation.checkArguments(array);
        EXPECT_STREQ(result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS).c_str(), row.status)
            << row.name;
        EXPECT_EQ(result.hasAttribute(Interface::QORLMod::OperationReturn::ATTR_NAME_ARGUMENT_NAME),
                  row.argument != nullptr)
            << row.name;
        if (row.argument != nullptr) {
            EXPECT_STREQ(result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_ARGUMENT_NAME).c_str(),
                         row.argument)
                << row.name;
        }
    }
}

}  // namespace

}  // namespace device_operation_test
