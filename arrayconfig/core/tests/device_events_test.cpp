#include "core/device_events.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/event.h"
#include "testing/test_schema.h"

namespace device_events_test {

namespace {

using DevicePtr = Common::shared_ptr<Core::Device>;

// ---------------------------------------------------------------------------
// Sources for the registry and subscription checks.

// Every call any counting source receives, in order, as "<source> <call> <device id> [<setting>]".
std::vector<std::string>& sourceLog()
{
    static std::vector<std::string> log;
    return log;
}

int& liveSources()
{
    static int count = 0;
    return count;
}

std::string idOf(const DevicePtr& device)
{
    return device->getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID).c_str();
}

// Accepts the root only, and logs what it is asked to do.
class CountingSource : public Core::DeviceEventSource {
public:
    explicit CountingSource(const std::string& name) : m_name(name) { ++liveSources(); }
    ~CountingSource() override { --liveSources(); }

    bool accepts(const DevicePtr& device) override
    {
        return device &&
               device->hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE, TestSchema::TYPE_ROOT);
    }
    void subscribe(Core::EventSourceSettings& settings, const DevicePtr& device,
                   const Common::shared_ptr<Core::EventSubscriber>&, const Core::EventContext&) override
    {
        sourceLog().push_back(m_name + " subscribe " + idOf(device) + " " +
                              settings[Common::string("ATTR_NAME_SETTING")].getValue().toString().c_str());
    }
    void unsubscribe(const DevicePtr& device, const Common::shared_ptr<Core::EventSubscriber>&) override
    {
        sourceLog().push_back(m_name + " unsubscribe " + idOf(device));
    }

private:
    std::string m_name;
};

class CountingCreator : public EventSourceCreatorBase {
public:
    explicit CountingCreator(const std::string& name, bool* destroyed = nullptr) : m_name(name), m_destroyed(destroyed)
    {
    }
    ~CountingCreator() override
    {
        if (m_destroyed != nullptr)
            *m_destroyed = true;
    }
    Core::EventSource* create() override { return new CountingSource(m_name); }

private:
    std::string m_name;
    bool* m_destroyed;
};

// A source that watches no devices.
class PlainSource : public Core::EventSource {
public:
    PlainSource() { ++liveSources(); }
    ~PlainSource() override { --liveSources(); }
};

constexpr char SOURCE_A[] = "TEST_EVENT_SOURCE_A";
constexpr char SOURCE_B[] = "TEST_EVENT_SOURCE_B";
constexpr char SOURCE_PLAIN[] = "TEST_EVENT_SOURCE_PLAIN";

class EventSourceRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registered once per process; later registrations are ignored.
        Core::EventSourceRegistry::registerCreator(SOURCE_A, new CountingCreator("A"));
        Core::EventSourceRegistry::registerCreator(SOURCE_B, new CountingCreator("B"));
        Core::EventSourceRegistry::registerCreator(SOURCE_PLAIN, new EventSourceCreator<PlainSource>());
        sourceLog().clear();
        liveSources() = 0;
        m_drive = DevicePtr(new TestSchema::Drive(1));
        m_drive->publishAttribute(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID, "PD:1"));
        m_root->publishAttribute(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID, "ROOT"));
    }

    static Core::EventSourceRegistry::Entry* entry(const char* name)
    {
        Core::EventSourceRegistry::Entry* found = nullptr;
        return Core::EventSourceRegistry::findEntry(name, found) ? found : nullptr;
    }

    static Core::EventSourceSettingsMap sources(std::initializer_list<const char*> names)
    {
        Core::EventSourceSettingsMap map;
        for (const char* name : names)
            map[name] = Core::EventSourceSettings();
        return map;
    }

    TestSchema::ScopedRoot m_root;
    DevicePtr m_drive;
    Common::shared_ptr<Core::EventSubscriber> m_subscriber;
};

TEST_F(EventSourceRegistryTest, FindsANameOnlyByItsExactText)
{
    ASSERT_NE(entry(SOURCE_A), nullptr);
    EXPECT_STREQ(entry(SOURCE_A)->name, SOURCE_A);
    EXPECT_EQ(entry("test_event_source_a"), nullptr);
    EXPECT_EQ(entry("TEST_EVENT_SOURCE_"), nullptr);
    EXPECT_EQ(entry("TEST_EVENT_SOURCE_AB"), nullptr);
}

TEST_F(EventSourceRegistryTest, ASecondRegistrationKeepsTheFirstCreator)
{
    EventSourceCreatorBase* first = entry(SOURCE_A)->creator;
    const unsigned int count = Core::EventSourceRegistry::entryCount();
    bool offeredDestroyed = false;

    Core::EventSourceRegistry::registerCreator(SOURCE_A, new CountingCreator("other", &offeredDestroyed));

    EXPECT_EQ(entry(SOURCE_A)->creator, first);
    EXPECT_EQ(Core::EventSourceRegistry::entryCount(), count);
    EXPECT_TRUE(offeredDestroyed);
}

TEST_F(EventSourceRegistryTest, RefusesANameLongerThanItsCell)
{
    const std::string longName(Core::EventSourceRegistry::NAME_CAPACITY, 'N');
    const unsigned int count = Core::EventSourceRegistry::entryCount();
    bool offeredDestroyed = false;

    Core::EventSourceRegistry::registerCreator(longName.c_str(), new CountingCreator("long", &offeredDestroyed));

    EXPECT_EQ(Core::EventSourceRegistry::entryCount(), count);
    EXPECT_EQ(entry(longName.c_str()), nullptr);
    EXPECT_TRUE(offeredDestroyed);
}

TEST_F(EventSourceRegistryTest, UnregisteredSourcesAreIgnored)
{
    {
        Common::shared_ptr<Core::EventSubscription> subscription =
            Core::EventSubscription::create(sources({"TEST_EVENT_SOURCE_NEVER_REGISTERED"}));
        subscription->subscribe(m_root.get(), m_subscriber, Core::EventContext());
        EXPECT_FALSE(subscription->accepts(m_root.get()));
    }
    EXPECT_TRUE(sourceLog().empty());
    EXPECT_EQ(liveSources(), 0);
}

TEST_F(EventSourceRegistryTest, SubscriptionsNamingASourceShareOneInstance)
{
    Common::shared_ptr<Core::EventSubscription> first = Core::EventSubscription::create(sources({SOURCE_A}));
    Core::EventSource* instance = entry(SOURCE_A)->instance;
    ASSERT_NE(instance, nullptr);
    Common::shared_ptr<Core::EventSubscription> second = Core::EventSubscription::create(sources({SOURCE_A}));
    EXPECT_EQ(entry(SOURCE_A)->instance, instance);
    EXPECT_EQ(entry(SOURCE_A)->useCount, 2u);
    EXPECT_EQ(liveSources(), 1);

    first = Common::shared_ptr<Core::EventSubscription>();
    EXPECT_EQ(entry(SOURCE_A)->instance, instance);
    EXPECT_EQ(entry(SOURCE_A)->useCount, 1u);

    second = Common::shared_ptr<Core::EventSubscription>();
    EXPECT_EQ(entry(SOURCE_A)->instance, nullptr);
    EXPECT_EQ(entry(SOURCE_A)->useCount, 0u);
    EXPECT_EQ(liveSources(), 0);
}

TEST_F(EventSourceRegistryTest, SubscribeReachesAcceptingSourcesInNameOrderAndDestructionUnsubscribes)
{
    Core::EventSourceSettingsMap settings = sources({SOURCE_B, SOURCE_A});
    settings[SOURCE_A][Common::string("ATTR_NAME_SETTING")] = Core::AttributeValue("7");
    {
        Common::shared_ptr<Core::EventSubscription> subscription = Core::EventSubscription::create(settings);
        subscription->subscribe(m_root.get(), m_subscriber, Core::EventContext());
        subscription->subscribe(m_drive, m_subscriber, Core::EventContext());
        EXPECT_TRUE(subscription->accepts(m_root.get()));
        EXPECT_FALSE(subscription->accepts(m_drive));
        EXPECT_EQ(sourceLog(), (std::vector<std::string>{"A subscribe ROOT 7", "B subscribe ROOT "}));
        sourceLog().clear();
    }
    // Each source is asked about every record, in name order.
    EXPECT_EQ(sourceLog(), (std::vector<std::string>{"A unsubscribe ROOT", "A unsubscribe ROOT", "B unsubscribe ROOT",
                                                     "B unsubscribe ROOT"}));
    EXPECT_EQ(liveSources(), 0);
}

TEST_F(EventSourceRegistryTest, ASourceThatWatchesNoDevicesIsMadeAndCountedButPassedBy)
{
    {
        Common::shared_ptr<Core::EventSubscription> subscription =
            Core::EventSubscription::create(sources({SOURCE_PLAIN}));
        EXPECT_NE(entry(SOURCE_PLAIN)->instance, nullptr);
        EXPECT_EQ(entry(SOURCE_PLAIN)->useCount, 1u);
        subscription->subscribe(m_root.get(), m_subscriber, Core::EventContext());
        EXPECT_FALSE(subscription->accepts(m_root.get()));
    }
    EXPECT_EQ(entry(SOURCE_PLAIN)->instance, nullptr);
    EXPECT_EQ(liveSources(), 0);
}

// ---------------------------------------------------------------------------
// Tree deltas.

// Each event as "<qualifier> <unique id>", and for a changed attribute
// " <name> [<old>-><new>]" with "-" for a value the event does not carry.
class RecordingSubscriber : public Core::EventSubscriber {
public:
    void publishEvent(Core::AttributeSource& event) override
    {
        std::map<std::string, std::string> attributes;
        for (Core::AttributeSource::const_iterator it = event.attributesBegin(); it != event.attributesEnd(); ++it)
            attributes[it->first.c_str()] = it->second.getValue().toString().c_str();
        events.push_back(attributes);
    }

    std::vector<std::string> summaries() const
    {
        std::vector<std::string> lines;
        for (const auto& event : events) {
            const std::string qualifier = valueOf(event, Interface::QORLMod::Event::ATTR_NAME_EVENT_QUALIFIER);
            std::string line =
                qualifier == Interface::QORLMod::Event::ATTR_VALUE_EVENT_QUALIFIER_NEW_DEVICE       ? "NEW"
                : qualifier == Interface::QORLMod::Event::ATTR_VALUE_EVENT_QUALIFIER_DELETED_DEVICE ? "DELETED"
                : qualifier == Interface::QORLMod::Event::ATTR_VALUE_EVENT_QUALIFIER_CHANGED_DEVICE ? "CHANGED"
                                                                                                    : "?" + qualifier;
            line += " " + valueOf(event, Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID);
            if (event.count(Interface::QORLMod::Event::ATTR_NAME_ATTR_NAME))
                line += " " + valueOf(event, Interface::QORLMod::Event::ATTR_NAME_ATTR_NAME) + " [" +
                        valueOf(event, Interface::QORLMod::Event::ATTR_NAME_OLD_VALUE) + "->" +
                        valueOf(event, Interface::QORLMod::Event::ATTR_NAME_NEW_VALUE) + "]";
            lines.push_back(line);
        }
        return lines;
    }

    static std::string valueOf(const std::map<std::string, std::string>& event, const char* name)
    {
        std::map<std::string, std::string>::const_iterator it = event.find(name);
        return it == event.end() ? "-" : it->second;
    }

    std::vector<std::map<std::string, std::string> > events;
};

constexpr char STATUS[] = "ATTR_NAME_STATUS";

DevicePtr attach(const DevicePtr& parent, Core::Device* child)
{
    DevicePtr held(child);
    parent->publishDevice(held);
    return held;
}

void set(const DevicePtr& device, const char* name, const Core::AttributeValue& value)
{
    device->publishAttribute(Core::AttributePair(name, value));
}

// A controller AC:1 with arrays 1 and 2 and drive 1 below a root.
struct SmallTree {
    SmallTree()
    {
        controller = attach(root.get(), new TestSchema::Controller("1"));
        array1 = attach(controller, new TestSchema::Array(1));
        array2 = attach(controller, new TestSchema::Array(2));
        drive1 = attach(controller, new TestSchema::Drive(1));
        set(array1, STATUS, Core::AttributeValue("OK"));
    }

    TestSchema::ScopedRoot root;
    DevicePtr controller, array1, array2, drive1;
};

struct DeltaCase {
    const char* name;
    std::function<void(SmallTree& before, SmallTree& after)> change;
    std::vector<std::string> expected;
};

TEST(EventDelta, DifferencesBetweenTwoSnapshotsBecomeTheRightEvents)
{
    const DeltaCase cases[] = {
        {"equal trees", [](SmallTree&, SmallTree&) {}, {}},
        {"changed attribute",
         [](SmallTree&, SmallTree& after) { set(after.array1, STATUS, Core::AttributeValue("FAILED")); },
         {"CHANGED AC:1,A:1 ATTR_NAME_STATUS [OK->FAILED]"}},
        {"removed attribute", [](SmallTree&, SmallTree& after) { after.array1->unpublishAttribute(STATUS); },
         {"CHANGED AC:1,A:1 ATTR_NAME_STATUS [OK->-]"}},
        {"added attribute",
         [](SmallTree&, SmallTree& after) { set(after.drive1, STATUS, Core::AttributeValue("OK")); },
         {"CHANGED AC:1,PD:1 ATTR_NAME_STATUS [-->OK]"}},
        {"removed child",
         [](SmallTree&, SmallTree& after) { after.controller->unpublishDevice(after.array2); },
         {"DELETED AC:1,A:2"}},
        {"new child with a child of its own",
         [](SmallTree&, SmallTree& after) {
             DevicePtr array = attach(after.controller, new TestSchema::Array(3));
             attach(array, new TestSchema::Drive(7));
         },
         {"NEW AC:1,A:3", "NEW AC:1,A:3,PD:7"}},
        {"value holding nothing on both sides",
         [](SmallTree& before, SmallTree& after) {
             set(before.drive1, "ATTR_NAME_BLANK", Core::AttributeValue(Common::Any()));
             set(after.drive1, "ATTR_NAME_BLANK", Core::AttributeValue(Common::Any()));
         },
         {"CHANGED AC:1,PD:1 ATTR_NAME_BLANK [-->-]"}},
        {"same text, other held type",
         [](SmallTree& before, SmallTree& after) {
             set(before.drive1, "ATTR_NAME_COUNT", Core::AttributeValue("2"));
             set(after.drive1, "ATTR_NAME_COUNT", Core::AttributeValue(2u));
         },
         {"CHANGED AC:1,PD:1 ATTR_NAME_COUNT [2->2]"}},
        {"parent's events before its children's",
         [](SmallTree&, SmallTree& after) {
             set(after.array1, STATUS, Core::AttributeValue("FAILED"));
             set(after.controller, STATUS, Core::AttributeValue("OK"));
         },
         {"CHANGED AC:1 ATTR_NAME_STATUS [-->OK]", "CHANGED AC:1,A:1 ATTR_NAME_STATUS [OK->FAILED]"}},
    };

    for (const DeltaCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SmallTree before;
        SmallTree after;
        testCase.change(before, after);
        Common::shared_ptr<RecordingSubscriber> subscriber(new RecordingSubscriber());
        EventDelta delta;
        delta.publishTreeDelta(subscriber, before.root.get(), after.root.get());
        EXPECT_EQ(subscriber->summaries(), testCase.expected);
    }
}

TEST(EventDelta, ChildrenComeMatchedAndVanishedInTheOldOrderThenNewInTheNewOrder)
{
    // A storage system keeps its children in the order they were added.
    TestSchema::ScopedRoot beforeRoot;
    TestSchema::ScopedRoot afterRoot;
    DevicePtr before = attach(beforeRoot.get(), new TestSchema::StorageSystem("X"));
    DevicePtr after = attach(afterRoot.get(), new TestSchema::StorageSystem("X"));
    attach(before, new TestSchema::Array(1));
    attach(before, new TestSchema::Array(2));
    attach(before, new TestSchema::Array(3));
    set(attach(after, new TestSchema::Array(5)), STATUS, Core::AttributeValue("OK"));
    set(attach(after, new TestSchema::Array(3)), STATUS, Core::AttributeValue("OK"));
    attach(after, new TestSchema::Array(4));
    attach(after, new TestSchema::Array(1));

    Common::shared_ptr<RecordingSubscriber> subscriber(new RecordingSubscriber());
    EventDelta().publishTreeDelta(subscriber, before, after);

    EXPECT_EQ(subscriber->summaries(),
              (std::vector<std::string>{"DELETED SS:X,A:2", "CHANGED SS:X,A:3 ATTR_NAME_STATUS [-->OK]",
                                        "NEW SS:X,A:5", "NEW SS:X,A:4"}));
}

TEST(EventDelta, TopsThatAreNotTheSameDeviceStillHaveTheirChildrenCompared)
{
    SmallTree beforeTree;
    SmallTree afterTree;
    DevicePtr otherController = attach(afterTree.root.get(), new TestSchema::Controller("2"));
    attach(otherController, new TestSchema::Array(1));
    set(beforeTree.controller, "ATTR_NAME_MODEL", Core::AttributeValue("one"));
    set(otherController, "ATTR_NAME_MODEL", Core::AttributeValue("two"));

    Common::shared_ptr<RecordingSubscriber> subscriber(new RecordingSubscriber());
    EventDelta().publishTreeDelta(subscriber, beforeTree.controller, otherController);

    // Array 1 is matched (same number): its lost status and its identifier,
    // built from another parent's, are reported about the old device; array
    // 2 and drive 1 have no counterpart.
    EXPECT_EQ(subscriber->summaries(),
              (std::vector<std::string>{"CHANGED AC:1,A:1 ATTR_NAME_STATUS [OK->-]",
                                        "CHANGED AC:1,A:1 ATTR_NAME_UNIQUE_ID [AC:1,A:1->AC:2,A:1]", "DELETED AC:1,A:2",
                                        "DELETED AC:1,PD:1"}));
}

TEST(EventDelta, NewAndDeletedDevicesCarryTheirAttributesButNoEmptyOnes)
{
    SmallTree tree;
    set(tree.array1, "ATTR_NAME_BLANK", Core::AttributeValue(""));
    Common::shared_ptr<RecordingSubscriber> subscriber(new RecordingSubscriber());

    EventDelta().publishTreeDelta(subscriber, DevicePtr(), tree.controller);
    EventDelta().publishTreeDelta(subscriber, tree.array1, DevicePtr());

    ASSERT_EQ(subscriber->summaries(),
              (std::vector<std::string>{"NEW AC:1", "NEW AC:1,A:1", "NEW AC:1,A:2", "NEW AC:1,PD:1",
                                        "DELETED AC:1,A:1"}));
    for (std::size_t index : {std::size_t(1), std::size_t(4)}) {
        const std::map<std::string, std::string>& event = subscriber->events[index];
        EXPECT_EQ(RecordingSubscriber::valueOf(event, STATUS), "OK");
        EXPECT_EQ(RecordingSubscriber::valueOf(event, Interface::QORLMod::Device::ATTR_NAME_TYPE),
                  TestSchema::TYPE_ARRAY);
        EXPECT_EQ(event.count("ATTR_NAME_BLANK"), 0u);
        EXPECT_EQ(event.count(Interface::QORLMod::Event::ATTR_NAME_ATTR_NAME), 0u);
        EXPECT_EQ(event.count(Interface::QORLMod::Event::ATTR_NAME_OLD_VALUE), 0u);
        EXPECT_TRUE(
            std::regex_match(RecordingSubscriber::valueOf(event, Interface::QORLMod::Event::ATTR_NAME_EVENT_TIME_STAMP),
                             std::regex("[0-9]{4}(:[0-9]{2}){5}")));
    }
}

TEST(EventDelta, ChangedDeviceEventsCarryOnlyTheEventsOwnAttributes)
{
    SmallTree before;
    SmallTree after;
    set(after.array1, STATUS, Core::AttributeValue("FAILED"));
    Common::shared_ptr<RecordingSubscriber> subscriber(new RecordingSubscriber());
    EventDelta().publishTreeDelta(subscriber, before.root.get(), after.root.get());

    ASSERT_EQ(subscriber->events.size(), 1u);
    std::vector<std::string> names;
    for (const auto& attribute : subscriber->events[0])
        names.push_back(attribute.first);
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  Interface::QORLMod::Event::ATTR_NAME_ATTR_NAME, Interface::QORLMod::Event::ATTR_NAME_EVENT_QUALIFIER,
                  Interface::QORLMod::Event::ATTR_NAME_EVENT_TIME_STAMP, Interface::QORLMod::Event::ATTR_NAME_NEW_VALUE,
                  Interface::QORLMod::Event::ATTR_NAME_OLD_VALUE, Interface::QORLMod::Device::ATTR_NAME_TYPE,
                  Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID}));
}

// ---------------------------------------------------------------------------
// Time stamps.

TEST(CommonTime, TextIsTheLocalCalendarTimeWithZeroFilledFields)
{
    const std::time_t moments[] = {0, 86399, 951782400 /* a leap day */, 1700000000};
    for (std::time_t moment : moments) {
        std::tm calendar{};
        localtime_r(&moment, &calendar);
        char expected[32];
        std::strftime(expected, sizeof expected, "%Y:%m:%d:%H:%M:%S", &calendar);
        EXPECT_STREQ(Common::time(moment).toString().c_str(), expected) << moment;
    }
}

}  // namespace

}  // namespace device_events_test
