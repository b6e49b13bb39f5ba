#include "core/event_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_operation.h"
#include "core/operation_registry.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/event.h"
#include "interface/qorl_mod/event_source_tree_delta.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/event_source_vexmar.h"

namespace event_threads_test {

namespace {

using DevicePtr = Common::shared_ptr<Core::Device>;

constexpr char REFRESH_COUNT[] = "ATTR_NAME_REFRESH_COUNT";
constexpr char ROOT_ID[] = "ROOT:WATCHED";

// A generous bound on waiting for another thread, so that a broken thread
// fails the test instead of hanging it. Nothing is measured against it.
constexpr std::chrono::seconds PATIENCE(60);

// ---------------------------------------------------------------------------
// A root of its own (with a class list of its own, so nothing here touches
// the lists of other tests' device classes) and a read that changes it on
// every refresh.

class WatchedRoot;

class VisitorWatchedRoot {
public:
    virtual ~VisitorWatchedRoot() = default;
    virtual Core::OperationReturn visit(WatchedRoot& root) = 0;
};

class WatchedRoot : public Common::CloneableInherit<Core::DeviceComposite, DevicePtr, WatchedRoot>,
                    public DeviceOperationRegistry<WatchedRoot> {
public:
    static DevicePtr create()
    {
        WatchedRoot* root = new WatchedRoot();
        root->m_self = DevicePtr(root);
        return root->m_self;
    }
    WatchedRoot(const WatchedRoot& other) : CloneableInherit(other), DeviceOperationRegistry<WatchedRoot>(other) {}

    // A copy keeps no pointer to itself (it could not share the copy's own
    // count); once attached it is reached through its parent's list.
    DevicePtr getSharedThis() const override { return m_self ? m_self : Core::DeviceComposite::getSharedThis(); }
    void releaseSelf() { m_self = DevicePtr(); }

    Common::string buildUniqueId() const override { return ROOT_ID; }
    bool isSameDevice(const Core::Device* other) const override
    {
        return dynamic_cast<const WatchedRoot*>(other) != nullptr;
    }
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override
    {
        VisitorWatchedRoot* own = dynamic_cast<VisitorWatchedRoot*>(visitor);
        if (own == nullptr)
            return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE);
        return own->visit(*this);
    }

private:
    WatchedRoot()
    {
        publishAttribute(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, "ATTR_VALUE_TYPE_MOD_ROOT"));
        publishAttribute(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID, ROOT_ID));
    }

    DevicePtr m_self;
};

// Holds a root for one test and lets it go at the end.
class ScopedWatchedRoot {
public:
    ScopedWatchedRoot() : m_root(WatchedRoot::create()) {}
    ~ScopedWatchedRoot() { dynamic_cast<WatchedRoot&>(*m_root).releaseSelf(); }
    const DevicePtr& get() const { return m_root; }

private:
    DevicePtr m_root;
};

// A device that is not a root.
class Leaf : public Common::CloneableInherit<Core::Device, DevicePtr, Leaf> {
public:
    Leaf()
    {
        publishAttribute(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, "ATTR_VALUE_TYPE_ARRAY"));
    }
    Common::string buildUniqueId() const override { return "LEAF"; }
    Core::OperationReturn accept(Core::VisitorDevice*) override { return Core::OperationReturn(); }
};

std::atomic<int> g_refreshCount(0);

class CountingRead : public Core::DeviceOperation, public VisitorWatchedRoot {
public:
    CountingRead() : Core::DeviceOperation(1) {}
    Common::string getName() const override { return "OPERATION_READ_REFRESH_COUNT"; }
    int getKind() const override { return 0; }

    using Core::DeviceOperation::visit;
    Core::OperationReturn visit(WatchedRoot& root) override
    {
        root.publishAttribute(
            Core::AttributePair(REFRESH_COUNT, Common::string(std::to_string(++g_refreshCount).c_str())));
        return Core::OperationReturn();
    }
};

// ---------------------------------------------------------------------------
// Stand-ins for time and the driver library.

// Time passes only when a thread sleeps: every sleep is counted and moves the
// clock on by the time asked for.
class FakeClock : public Core::EventThreadClock {
public:
    std::time_t now() override { return static_cast<std::time_t>(m_milliseconds.load() / 1000); }
    void sleep(unsigned int milliseconds) override
    {
        m_milliseconds += milliseconds;
        ++m_sleeps;
        // Lets the test's own thread run; not a measure of anything.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    std::uint64_t sleeps() const { return m_sleeps.load(); }

private:
    // An arbitrary moment well past 0, so whole seconds are not all 0.
    std::atomic<std::uint64_t> m_milliseconds{1700000000000ull};
    std::atomic<std::uint64_t> m_sleeps{0};
};

struct DriverCall {
    void* handle;
    std::uint32_t infoClass;
    std::uint32_t reserved;
    std::uint32_t length;
    std::vector<unsigned char> record;

    std::uint32_t word(std::size_t offset) const
    {
        std::uint32_t value = 0;
        std::memcpy(&value, record.data() + offset, sizeof value);
        return value;
    }
    std::uint64_t doubleWord(std::size_t offset) const
    {
        std::uint64_t value = 0;
        std::memcpy(&value, record.data() + offset, sizeof value);
        return value;
    }
};

class RecordingDriverLink : public Core::EventDriverLink {
public:
    std::uint32_t setObjectInfo(void* handle, std::uint32_t infoClass, std::uint32_t reserved, void* buffer,
                                std::uint32_t* length) override
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(
            DriverCall{handle, infoClass, reserved, *length, std::vector<unsigned char>(bytes, bytes + *length)});
        m_changed.notify_all();
        return 0;
    }

    bool waitForCalls(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, PATIENCE, [&] { return m_calls.size() >= count; });
    }
    std::vector<DriverCall> calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<DriverCall> m_calls;
};

// Notes each event with the number of clock ticks slept before it.
class TickStampingSubscriber : public Core::EventSubscriber {
public:
    explicit TickStampingSubscriber(const FakeClock& clock) : m_clock(clock) {}

    struct Seen {
        std::string attributeName;
        std::string type;
        std::string uniqueId;
        std::uint64_t ticks;
    };

    void publishEvent(Core::AttributeSource& event) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(Seen{event.getValueString(Interface::QORLMod::Event::ATTR_NAME_ATTR_NAME).c_str(),
                              event.getValueString(Interface::QORLMod::Device::ATTR_NAME_TYPE).c_str(),
                              event.getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID).c_str(),
                              m_clock.sleeps()});
        m_changed.notify_all();
    }

    bool waitForEvents(std::size_t count, std::chrono::milliseconds patience = PATIENCE)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, patience, [&] { return m_seen.size() >= count; });
    }
    std::vector<Seen> seen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    const FakeClock& m_clock;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Seen> m_seen;
};

class EventThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool listed = [] {
            DeviceOperationRegistry<WatchedRoot>::classOperations().push_back(
                Common::shared_ptr<Core::DeviceOperation>(new CountingRead()));
            return true;
        }();
        (void)listed;
        Core::setEventThreadClock(&m_clock);
        Core::setEventDriverLink(&m_driver);
    }
    void TearDown() override
    {
        Core::setEventThreadClock(nullptr);
        Core::setEventDriverLink(nullptr);
    }

    Common::shared_ptr<TickStampingSubscriber> subscriber()
    {
        return Common::shared_ptr<TickStampingSubscriber>(new TickStampingSubscriber(m_clock));
    }

    static Core::EventSourceSettings setting(const char* name, const char* value)
    {
        Core::EventSourceSettings settings;
        if (value != nullptr)
            settings[Common::string(name)] = Core::AttributeValue(value);
        return settings;
    }

    // Waits until the threads have slept at least this often in all.
    bool waitForTicks(std::uint64_t ticks)
    {
        const auto giveUp = std::chrono::steady_clock::now() + PATIENCE;
        while (m_clock.sleeps() < ticks) {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // At least this many ticks before the first event and between any two.
    static void expectPausesOfAtLeast(const std::vector<TickStampingSubscriber::Seen>& seen, std::uint64_t ticks)
    {
        std::uint64_t previous = 0;
        for (const TickStampingSubscriber::Seen& event : seen) {
            EXPECT_GE(event.ticks - previous, ticks);
            previous = event.ticks;
        }
    }

    FakeClock m_clock;
    RecordingDriverLink m_driver;
    ScopedWatchedRoot m_root;
};

// ---------------------------------------------------------------------------
// The polling source.

TEST_F(EventThreadsTest, PollerWithoutAnIntervalStillPausesBeforeEveryRefresh)
{
    EventSourceQORLModTreeDelta source;
    Core::EventSourceSettings settings;
    Common::shared_ptr<TickStampingSubscriber> watcher = subscriber();
    source.subscribe(settings, m_root.get(), watcher, Core::EventContext());
    EXPECT_EQ(source.pollInterval(), 0u);

    ASSERT_TRUE(watcher->waitForEvents(5));
    source.unsubscribe(m_root.get(), watcher);
    EXPECT_EQ(source.watchedDeviceCount(), 0u);

    const std::vector<TickStampingSubscriber::Seen> seen = watcher->seen();
    expectPausesOfAtLeast(seen, 1);
    for (const TickStampingSubscriber::Seen& event : seen) {
        EXPECT_EQ(event.attributeName, REFRESH_COUNT);
        EXPECT_EQ(event.type, "ATTR_VALUE_TYPE_MOD_ROOT");
        EXPECT_EQ(event.uniqueId, ROOT_ID);
    }
}

TEST_F(EventThreadsTest, PollerRefreshesOnceItsIntervalHasPassed)
{
    EventSourceQORLModTreeDelta source;
    Core::EventSourceSettings settings =
        setting(Interface::QORLMod::EventSourceTreeDelta::ATTR_NAME_POLL_INTERVAL_DELAY, "3000");
    Common::shared_ptr<TickStampingSubscriber> watcher = subscriber();
    source.subscribe(settings, m_root.get(), watcher, Core::EventContext());

    ASSERT_TRUE(watcher->waitForEvents(3));
    source.unsubscribe(m_root.get(), watcher);

    // The clock counts whole seconds: three of them have passed once more
    // than 2000 ms of 100 ms ticks were slept, so at least 21 ticks.
    expectPausesOfAtLeast(watcher->seen(), 21);
}

TEST_F(EventThreadsTest, IntervalIsTheSmallestNonZeroRequestOrAFirstZero)
{
    struct Row {
        const char* name;
        const char* first;
        const char* second;
        std::uint32_t expected;
    };
    const Row rows[] = {
        {"no setting, then 60000", nullptr, "60000", 0},
        {"0, then 5", "0", "5", 0},
        {"500000, then 400000", "500000", "400000", 400000},
        {"400000, then 500000", "400000", "500000", 400000},
        {"1000, then 0", "1000", "0", 1000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EventSourceQORLModTreeDelta poller;
        EventSourceVexmar driver;
        EXPECT_EQ(poller.pollInterval(), EventThreadSource::INTERVAL_UNSET);
        EXPECT_EQ(driver.delayTolerance(), EventThreadSource::INTERVAL_UNSET);

        Common::shared_ptr<TickStampingSubscriber> first = subscriber();
        Common::shared_ptr<TickStampingSubscriber> second = subscriber();
        for (const auto& [request, watcher] : {std::make_pair(row.first, first), std::make_pair(row.second, second)}) {
            Core::EventSourceSettings pollSettings =
                setting(Interface::QORLMod::EventSourceTreeDelta::ATTR_NAME_POLL_INTERVAL_DELAY, request);
            Core::EventSourceSettings driverSettings =
                setting(Interface::StorageMod::EventSourceVexmar::ATTR_NAME_DELAY_TOLERANCE, request);
            poller.subscribe(pollSettings, m_root.get(), watcher, Core::EventContext());
            driver.subscribe(driverSettings, m_root.get(), watcher, Core::EventContext());
        }
        EXPECT_EQ(poller.pollInterval(), row.expected);
        EXPECT_EQ(driver.delayTolerance(), row.expected);
        // Both subscribers watch the same device: one thread per source.
        EXPECT_EQ(poller.watchedDeviceCount(), 1u);
        EXPECT_EQ(driver.watchedDeviceCount(), 1u);

        for (const Common::shared_ptr<TickStampingSubscriber>& watcher : {first, second}) {
            poller.unsubscribe(m_root.get(), watcher);
            driver.unsubscribe(m_root.get(), watcher);
        }
        EXPECT_EQ(poller.watchedDeviceCount(), 0u);
        EXPECT_EQ(driver.watchedDeviceCount(), 0u);
    }
}

TEST_F(EventThreadsTest, AThreadStopsOnlyWhenItsDevicesLastSubscriberGoes)
{
    EventSourceQORLModTreeDelta source;
    Core::EventSourceSettings settings;
    Common::shared_ptr<TickStampingSubscriber> twice = subscriber();
    Common::shared_ptr<TickStampingSubscriber> once = subscriber();
    source.subscribe(settings, m_root.get(), twice, Core::EventContext());
    source.subscribe(settings, m_root.get(), once, Core::EventContext());
    source.subscribe(settings, m_root.get(), twice, Core::EventContext());

    // Both pairs of the twice-subscribed subscriber go at once.
    source.unsubscribe(m_root.get(), twice);
    EXPECT_EQ(source.watchedDeviceCount(), 1u);
    const std::size_t seenBefore = once->seen().size();
    ASSERT_TRUE(once->waitForEvents(seenBefore + 2));

    source.unsubscribe(m_root.get(), once);
    EXPECT_EQ(source.watchedDeviceCount(), 0u);
}

TEST_F(EventThreadsTest, DestroyingASourceStopsItsThreads)
{
    EventSourceQORLModTreeDelta* source = new EventSourceQORLModTreeDelta();
    Core::EventSourceSettings settings;
    Common::shared_ptr<TickStampingSubscriber> watcher = subscriber();
    source->subscribe(settings, m_root.get(), watcher, Core::EventContext());
    ASSERT_TRUE(watcher->waitForEvents(1));

    // The thread reads the source's interval field: it must be gone first.
    delete source;
    const std::size_t seen = watcher->seen().size();
    const std::uint64_t ticks = m_clock.sleeps();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(watcher->seen().size(), seen);
    EXPECT_EQ(m_clock.sleeps(), ticks);
}

TEST_F(EventThreadsTest, SourcesAcceptOnlyTheRoot)
{
    EventSourceQORLModTreeDelta poller;
    EventSourceVexmar driver;
    DevicePtr leaf(new Leaf());
    for (Core::DeviceEventSource* source : {static_cast<Core::DeviceEventSource*>(&poller),
                                            static_cast<Core::DeviceEventSource*>(&driver)}) {
        EXPECT_TRUE(source->accepts(m_root.get()));
        EXPECT_FALSE(source->accepts(leaf));
        EXPECT_FALSE(source->accepts(DevicePtr()));
    }
}

// ---------------------------------------------------------------------------
// The driver source.

TEST_F(EventThreadsTest, DriverThreadRegistersRefreshesOnAReportAndUnregisters)
{
    EventSourceVexmar source;
    Core::EventSourceSettings settings =
        setting(Interface::StorageMod::EventSourceVexmar::ATTR_NAME_DELAY_TOLERANCE, "2500");
    Common::shared_ptr<TickStampingSubscriber> watcher = subscriber();
    source.subscribe(settings, m_root.get(), watcher, Core::EventContext());

    ASSERT_TRUE(m_driver.waitForCalls(2));
    std::vector<DriverCall> calls = m_driver.calls();
    const std::uint64_t context = calls[0].doubleWord(16);
    EXPECT_NE(context, 0u);
    for (std::uint32_t kind : {1u, 2u}) {
        const DriverCall& call = calls[kind - 1];
        EXPECT_EQ(call.handle, nullptr);
        EXPECT_EQ(call.infoClass, 0x6003u);
        EXPECT_EQ(call.reserved, 0u);
        ASSERT_EQ(call.length, 24u);
        EXPECT_EQ(call.word(0), kind);
        EXPECT_EQ(call.word(4), 2u);  // 2500 / 1000
        EXPECT_EQ(call.doubleWord(8), reinterpret_cast<std::uint64_t>(&VQEventCallBack));
        EXPECT_EQ(call.doubleWord(16), context);
    }

    // Nothing is refreshed until the library reports.
    ASSERT_TRUE(waitForTicks(m_clock.sleeps() + 20));
    EXPECT_TRUE(watcher->seen().empty());

    EXPECT_EQ(VQEventCallBack(0, nullptr, nullptr, reinterpret_cast<void*>(context)), 0);
    ASSERT_TRUE(watcher->waitForEvents(1));
    EXPECT_EQ(watcher->seen()[0].attributeName, REFRESH_COUNT);

    source.unsubscribe(m_root.get(), watcher);
    calls = m_driver.calls();
    ASSERT_EQ(calls.size(), 4u);
    for (std::uint32_t kind : {1u, 2u}) {
        const DriverCall& call = calls[kind + 1];
        EXPECT_EQ(call.infoClass, 0x6004u);
        ASSERT_EQ(call.length, 16u);
        EXPECT_EQ(call.word(0), kind);
        EXPECT_EQ(call.word(4), 0u);
        EXPECT_EQ(call.doubleWord(8), context);
    }
}

TEST_F(EventThreadsTest, DriverReceivesAThousandthOfTheTolerance)
{
    const struct {
        const char* tolerance;
        std::uint32_t delay;
    } rows[] = {{"2500", 2}, {"999", 0}, {"1000", 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tolerance);
        RecordingDriverLink driver;
        Core::setEventDriverLink(&driver);
        EventSourceVexmar source;
        Core::EventSourceSettings settings =
            setting(Interface::StorageMod::EventSourceVexmar::ATTR_NAME_DELAY_TOLERANCE, row.tolerance);
        Common::shared_ptr<TickStampingSubscriber> watcher = subscriber();
        source.subscribe(settings, m_root.get(), watcher, Core::EventContext());
        ASSERT_TRUE(driver.waitForCalls(1));
        EXPECT_EQ(driver.calls()[0].word(4), row.delay);
        source.unsubscribe(m_root.get(), watcher);
    }
}

TEST_F(EventThreadsTest, DriverThreadPausesBeforeEveryRefreshHoweverOftenTheLibraryReports)
{
    EventSourceVexmar source;
    Core::EventSourceSettings settings;
    Common::shared_ptr<TickStampingSubscriber> watcher = subscriber();
    source.subscribe(settings, m_root.get(), watcher, Core::EventContext());
    ASSERT_TRUE(m_driver.waitForCalls(2));
    void* context = reinterpret_cast<void*>(m_driver.calls()[0].doubleWord(16));

    // Reports keep arriving. One that arrives while a refresh runs is
    // absorbed by it, so the library is made to report until the next event.
    const auto giveUp = std::chrono::steady_clock::now() + PATIENCE;
    for (std::size_t events = 1; events <= 4; ++events) {
        do {
            VQEventCallBack(0, nullptr, nullptr, context);
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp);
        } while (!watcher->waitForEvents(events, std::chrono::milliseconds(1)));
    }
    source.unsubscribe(m_root.get(), watcher);
    expectPausesOfAtLeast(watcher->seen(), 1);
}

// Reports to the library's callback while it is being told of a refresh.
class ReportingSubscriber : public TickStampingSubscriber {
public:
    using TickStampingSubscriber::TickStampingSubscriber;
    void publishEvent(Core::AttributeSource& event) override
    {
        VQEventCallBack(0, nullptr, nullptr, context.load());
        TickStampingSubscriber::publishEvent(event);
    }
    std::atomic<void*> context{nullptr};
};

TEST_F(EventThreadsTest, AReportArrivingDuringARefreshIsAbsorbedByIt)
{
    EventSourceVexmar source;
    Core::EventSourceSettings settings;
    Common::shared_ptr<ReportingSubscriber> watcher(new ReportingSubscriber(m_clock));
    source.subscribe(settings, m_root.get(), watcher, Core::EventContext());
    ASSERT_TRUE(m_driver.waitForCalls(2));
    void* context = reinterpret_cast<void*>(m_driver.calls()[0].doubleWord(16));
    watcher->context.store(context);

    VQEventCallBack(0, nullptr, nullptr, context);
    ASSERT_TRUE(watcher->waitForEvents(1));
    // Long enough for a second refresh, had the report not been absorbed.
    ASSERT_TRUE(waitForTicks(m_clock.sleeps() + 20));
    EXPECT_EQ(watcher->seen().size(), 1u);
    source.unsubscribe(m_root.get(), watcher);
}

TEST_F(EventThreadsTest, CallbackIgnoresAContextThatIsNoLiveThread)
{
    int notAThread = 0;
    EXPECT_EQ(VQEventCallBack(0, nullptr, nullptr, &notAThread), 0);
    EXPECT_EQ(VQEventCallBack(0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(notAThread, 0);
}

TEST_F(EventThreadsTest, AThreadWhoseDeviceIsDetachedEndsByItselfAndKeepsItsRecord)
{
    EventSourceVexmar source;
    Core::EventSourceSettings settings;
    DevicePtr leaf(new Leaf());
    Common::shared_ptr<TickStampingSubscriber> watcher = subscriber();
    // Directly, past accepts: a detached device that is not a root.
    source.subscribe(settings, leaf, watcher, Core::EventContext());

    // Registered and unregistered again without being stopped.
    ASSERT_TRUE(m_driver.waitForCalls(4));
    EXPECT_EQ(m_driver.calls()[3].infoClass, 0x6004u);
    EXPECT_EQ(source.watchedDeviceCount(), 1u);

    source.unsubscribe(leaf, watcher);
    EXPECT_EQ(source.watchedDeviceCount(), 0u);
    EXPECT_TRUE(watcher->seen().empty());
}

// ---------------------------------------------------------------------------
// Through the registry, as a client would use it.

TEST_F(EventThreadsTest, ASubscriptionStartsPublishesAndStopsThePollingSource)
{
    Core::EventSourceRegistry::registerCreator(
        Interface::QORLMod::EventSourceTreeDelta::EVENT_SOURCE_QORLMOD_TREE_DELTA,
        new EventSourceCreator<EventSourceQORLModTreeDelta>());
    Core::EventSourceRegistry::Entry* entry = nullptr;
    ASSERT_TRUE(Core::EventSourceRegistry::findEntry(
        Interface::QORLMod::EventSourceTreeDelta::EVENT_SOURCE_QORLMOD_TREE_DELTA, entry));

    Core::EventSourceSettingsMap sources;
    sources[Interface::QORLMod::EventSourceTreeDelta::EVENT_SOURCE_QORLMOD_TREE_DELTA] =
        setting(Interface::QORLMod::EventSourceTreeDelta::ATTR_NAME_POLL_INTERVAL_DELAY, "0");
    Common::shared_ptr<TickStampingSubscriber> watcher = subscriber();
    {
        Common::shared_ptr<Core::EventSubscription> subscription = Core::EventSubscription::create(sources);
        ASSERT_NE(entry->instance, nullptr);
        EXPECT_TRUE(subscription->accepts(m_root.get()));
        subscription->subscribe(m_root.get(), watcher, Core::EventContext());
        ASSERT_TRUE(watcher->waitForEvents(2));
    }
    EXPECT_EQ(entry->instance, nullptr);
    EXPECT_EQ(entry->useCount, 0u);

    const std::size_t seen = watcher->seen().size();
    const std::uint64_t ticks = m_clock.sleeps();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(watcher->seen().size(), seen);
    EXPECT_EQ(m_clock.sleeps(), ticks);
}

}  // namespace

}  // namespace event_threads_test
