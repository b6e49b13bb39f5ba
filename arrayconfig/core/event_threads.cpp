#include "core/event_threads.h"

#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "core/operation_return.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/event_source_tree_delta.h"
#include "interface/qorl_mod/mod_root.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/event_source_vexmar.h"

namespace QorlDevice = Interface::QORLMod::Device;

namespace {

typedef Common::Synchronization::ScopedMutexLock<Common::Synchronization::RecursiveProcessMutex> ScopedLock;

// A thread looks at its running flag, its report flag and the clock this
// often; a stop request or a driver report is noticed within one tick.
constexpr unsigned int POLL_TICK_MILLISECONDS = 100;
constexpr std::uint32_t MILLISECONDS_PER_SECOND = 1000;

// Info classes of the driver library's set-object-info entry.
constexpr std::uint32_t INFO_CLASS_REGISTER_EVENTS = 0x6003;
constexpr std::uint32_t INFO_CLASS_UNREGISTER_EVENTS = 0x6004;
// Each record goes to the library twice, with these kinds, in this order.
constexpr std::uint32_t RECORD_KINDS[] = {1, 2};

constexpr auto& MOD_ROOT_TYPE = Interface::QORLMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT;

// Little-endian, natural alignment, as the driver library reads them.
struct EventRegisterRecord {
    std::uint32_t kind;
    // The delay tolerance in thousandths.
    std::uint32_t delay;
    std::uint64_t callback;
    std::uint64_t context;
};
static_assert(sizeof(EventRegisterRecord) == 24, "register record layout");

struct EventUnregisterRecord {
    std::uint32_t kind;
    std::uint32_t reserved;
    std::uint64_t context;
};
static_assert(sizeof(EventUnregisterRecord) == 16, "unregister record layout");

class SystemClock : public Core::EventThreadClock {
public:
    std::time_t now() override { return std::time(nullptr); }
    void sleep(unsigned int milliseconds) override { Common::sleepMilliseconds(static_cast<int>(milliseconds)); }
};

SystemClock g_systemClock;
std::atomic<Core::EventThreadClock*> g_clock(nullptr);
std::atomic<Core::EventDriverLink*> g_driverLink(nullptr);

Core::EventThreadClock& eventClock()
{
    Core::EventThreadClock* clock = g_clock.load();
    return clock != nullptr ? *clock : g_systemClock;
}

// The status is not looked at: a thread whose registration failed simply
// never sees a report and ends normally when stopped.
void sendToDriver(std::uint32_t infoClass, void* record, std::uint32_t length)
{
    Core::EventDriverLink* link = g_driverLink.load();
    if (link == nullptr)
        return;
    std::uint32_t recordLength = length;
    link->setObjectInfo(nullptr, infoClass, 0, record, &recordLength);
}

bool isModRoot(const Core::Device& device)
{
    return device.hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE, MOD_ROOT_TYPE);
}

// The driver threads alive now, guarded by the callback lock: the callback
// trusts no context it is handed, so a report that arrives for a thread that
// has already gone touches nothing.
Common::list<VQEventThread*>& liveDriverThreads()
{
    static Common::list<VQEventThread*> threads;
    return threads;
}

// Holds the top of a snapshot as its one child. A re-enumeration starts from
// its device's shared pointer, which a detached copy does not have (the root
// keeps one to itself, but its copy cannot share the copy's own count);
// attached here, the snapshot's top gets one, so its refreshes really run.
class SnapshotHolder : public Core::DeviceComposite {
public:
    Common::string buildUniqueId() const override { return Common::string(); }
    Common::shared_ptr<Core::Device> clone() const override { return Common::shared_ptr<Core::Device>(); }
    Core::OperationReturn accept(Core::VisitorDevice*) override
    {
        return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE);
    }
};

// Discovery and reads run at every level and rediscover the children;
// associations do not run, and the write lists wait for first use.
class EventRefreshPredicate : public Core::Device::ReenumeratePredicate {
public:
    bool includeAssociationOperation(Common::shared_ptr<Core::Device>, const Common::string&) override { return false; }
    bool deferOperationLists() override { return true; }
};

}  // namespace

namespace Core {

void setEventDriverLink(EventDriverLink* link)
{
    g_driverLink.store(link);
}

void setEventThreadClock(EventThreadClock* clock)
{
    g_clock.store(clock);
}

}  // namespace Core

// ---------------------------------------------------------------------------
// The thread body shared by both sources.

EventWatchThread::EventWatchThread(Common::Synchronization::RecursiveProcessMutex& sourceLock,
                                   const Common::shared_ptr<std::atomic<bool> >& running,
                                   const std::atomic<std::uint32_t>* interval,
                                   const Common::shared_ptr<Core::Device>& device,
                                   const Common::shared_ptr<Core::EventSubscriberList>& subscribers)
    : m_running(running),
      m_interval(interval),
      m_device(device),
      m_subscribers(subscribers),
      m_sourceLock(sourceLock),
      m_watchedUniqueId(device->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID)),
      m_watchedIsRoot(isModRoot(*device))
{
}

void EventWatchThread::operator()()
{
    started();

    // The snapshot: a private deep copy of the whole tree, attached below a
    // holder, and in it the copy of the watched device.
    Common::shared_ptr<Core::Device> root = m_device;
    if (!m_watchedIsRoot) {
        Core::DeviceFinder upwards(m_device);
        upwards.addCriterion(Core::AttributePair(QorlDevice::ATTR_NAME_TYPE, MOD_ROOT_TYPE));
        root = upwards.findFirst(Core::DeviceFinder::SEARCH_UP);
    }
    Common::shared_ptr<Core::Device> holder(new SnapshotHolder());
    Common::shared_ptr<Core::Device> snapshotTop = root ? root->cloneDetached() : Common::shared_ptr<Core::Device>();
    Common::shared_ptr<Core::Device> watchedCopy;
    if (snapshotTop) {
        holder->publishDevice(snapshotTop);
        Core::DeviceFinder downwards(snapshotTop);
        downwards.addCriterion(Core::AttributePair(QorlDevice::ATTR_NAME_UNIQUE_ID, m_watchedUniqueId));
        watchedCopy = downwards.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    }

    // Without a copy of the watched device there is nothing to refresh.
    while (watchedCopy && isRunning() && !watchedDeviceDetached()) {
        waitForChange();
        if (!isRunning() || watchedDeviceDetached())
            break;
        refresh(watchedCopy);
    }

    stopped();
    if (snapshotTop)
        snapshotTop->Reset();
}

bool EventWatchThread::watchedDeviceDetached() const
{
    return !m_watchedIsRoot && !m_device->hasParent();
}

void EventWatchThread::refresh(const Common::shared_ptr<Core::Device>& snapshotDevice)
{
    ScopedLock lock(m_sourceLock);
    Common::shared_ptr<Core::Device> before = snapshotDevice->cloneDetached();
    EventRefreshPredicate predicate;
    snapshotDevice->reenumerate(predicate);
    // A copy, so a subscriber that subscribes another while being told does
    // not change the walk under it.
    const Core::EventSubscriberList subscribers = *m_subscribers;
    for (const auto& subscription : subscribers)
        publishTreeDelta(subscription.first, before, snapshotDevice);
    refreshed(before);
}

// ---------------------------------------------------------------------------
// The driver event thread.

VQEventThread::VQEventThread(const Common::shared_ptr<std::atomic<bool> >& running,
                             const std::atomic<std::uint32_t>* interval, const Common::shared_ptr<Core::Device>& device,
                             const Common::shared_ptr<Core::EventSubscriberList>& subscribers)
    : EventWatchThread(EventSourceVexmar::sourceLock(), running, interval, device, subscribers), m_pending(false)
{
    ScopedLock lock(callbackLock());
    liveDriverThreads().push_back(this);
}

VQEventThread::~VQEventThread()
{
    ScopedLock lock(callbackLock());
    liveDriverThreads().remove(this);
}

Common::Synchronization::RecursiveProcessMutex& VQEventThread::callbackLock()
{
    static Common::shared_ptr<Common::Synchronization::RecursiveProcessMutex> mutex(
        new Common::Synchronization::RecursiveProcessMutex());
    return *mutex;
}

void VQEventThread::started()
{
    for (std::uint32_t kind : RECORD_KINDS) {
        EventRegisterRecord record{};
        record.kind = kind;
        record.delay = m_interval->load() / MILLISECONDS_PER_SECOND;
        record.callback = reinterpret_cast<std::uint64_t>(&VQEventCallBack);
        record.context = reinterpret_cast<std::uint64_t>(this);
        sendToDriver(INFO_CLASS_REGISTER_EVENTS, &record, sizeof record);
    }
}

void VQEventThread::stopped()
{
    for (std::uint32_t kind : RECORD_KINDS) {
        EventUnregisterRecord record{};
        record.kind = kind;
        record.context = reinterpret_cast<std::uint64_t>(this);
        sendToDriver(INFO_CLASS_UNREGISTER_EVENTS, &record, sizeof record);
    }
}

void VQEventThread::waitForChange()
{
    do {
        eventClock().sleep(POLL_TICK_MILLISECONDS);
    } while (isRunning() && !m_pending.load());
}

void VQEventThread::refreshed(const Common::shared_ptr<Core::Device>& before)
{
    // A report that arrived while the refresh ran is absorbed by it.
    ScopedLock lock(callbackLock());
    m_pending.store(false);
    before->Reset();
}

extern "C" int VQEventCallBack(unsigned int, void*, void*, void* context)
{
    ScopedLock lock(VQEventThread::callbackLock());
    for (VQEventThread* thread : liveDriverThreads()) {
        if (static_cast<void*>(thread) == context) {
            thread->m_pending.store(true);
            break;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The polling thread.

EventPollerThread::EventPollerThread(const Common::shared_ptr<std::atomic<bool> >& running,
                                     const std::atomic<std::uint32_t>* interval,
                                     const Common::shared_ptr<Core::Device>& device,
                                     const Common::shared_ptr<Core::EventSubscriberList>& subscribers)
    : EventWatchThread(EventSourceQORLModTreeDelta::sourceLock(), running, interval, device, subscribers)
{
}

void EventPollerThread::waitForChange()
{
    Core::EventThreadClock& clock = eventClock();
    const std::time_t start = clock.now();
    const std::uint32_t interval = m_interval->load();
    // Whole seconds, in 32-bit unsigned arithmetic: an interval below a second
    // refreshes whenever the second changes.
    do {
        clock.sleep(POLL_TICK_MILLISECONDS);
    } while (isRunning() && static_cast<std::uint32_t>(clock.now() - start) * MILLISECONDS_PER_SECOND < interval);
}

void EventPollerThread::refreshed(const Common::shared_ptr<Core::Device>& before)
{
    before->Reset();
}

// ---------------------------------------------------------------------------
// The sources.

EventThreadSource::EventThreadSource(Common::Synchronization::RecursiveProcessMutex& sourceLock,
                                     const char* intervalSetting)
    : m_sourceLock(sourceLock), m_intervalSetting(intervalSetting)
{
}

bool EventThreadSource::accepts(const Common::shared_ptr<Core::Device>& device)
{
    ScopedLock lock(m_sourceLock);
    return device && isModRoot(*device);
}

void EventThreadSource::subscribe(Core::EventSourceSettings& settings, const Common::shared_ptr<Core::Device>& device,
                                  const Common::shared_ptr<Core::EventSubscriber>& subscriber,
                                  const Core::EventContext& context)
{
    if (!device)
        return;
    ScopedLock lock(m_sourceLock);

    // An absent setting is entered as an empty value, which reads as 0.
    std::int32_t requested = 0;
    StringUtils::toInt32(requested, settings[Common::string(m_intervalSetting)].getValue().toString());
    const std::uint32_t wanted = static_cast<std::uint32_t>(requested);
    // The smallest non-zero request wins, except that the first request sets
    // the field whatever it is, and a 0 once set stays.
    std::atomic<std::uint32_t>& interval = intervalField();
    const std::uint32_t current = interval.load();
    if (current == INTERVAL_UNSET || (wanted != 0 && wanted < current))
        interval.store(wanted);

    const Common::pair<Common::shared_ptr<Core::EventSubscriber>, Core::EventContext> entry(subscriber, context);
    for (EventThreadRecord& record : m_threads) {
        if (record.m_device->isSameDevice(device.get())) {
            record.m_subscribers->push_back(entry);
            return;
        }
    }

    EventThreadRecord record;
    record.m_running = Common::shared_ptr<std::atomic<bool> >(new std::atomic<bool>(true));
    record.m_device = device;
    record.m_subscribers = Common::shared_ptr<Core::EventSubscriberList>(new Core::EventSubscriberList());
    record.m_subscribers->push_back(entry);
    record.thread = Common::shared_ptr<EventWatchThread>(makeThread(record.m_running, device, record.m_subscribers));
    record.handle = Common::shared_ptr<Common::Synchronization::Thread>(
        new Common::Synchronization::Thread(*record.thread));
    m_threads.push_back(record);
}

void EventThreadSource::unsubscribe(const Common::shared_ptr<Core::Device>& device,
                                    const Common::shared_ptr<Core::EventSubscriber>& subscriber)
{
    if (!device)
        return;
    EventThreadRecord finished;
    {
        ScopedLock lock(m_sourceLock);
        Common::list<EventThreadRecord>::iterator record = m_threads.begin();
        while (record != m_threads.end() && !record->m_device->isSameDevice(device.get()))
            ++record;
        if (record == m_threads.end())
            return;
        Core::EventSubscriberList& subscribers = *record->m_subscribers;
        for (Core::EventSubscriberList::iterator it = subscribers.begin(); it != subscribers.end();) {
            if (it->first.get() == subscriber.get())
                it = subscribers.erase(it);
            else
                ++it;
        }
        if (!subscribers.empty())
            return;
        record->m_running->store(false);
        finished = *record;
        m_threads.erase(record);
    }
    if (finished.handle)
        finished.handle->join();
}

unsigned int EventThreadSource::watchedDeviceCount()
{
    ScopedLock lock(m_sourceLock);
    return static_cast<unsigned int>(m_threads.size());
}

void EventThreadSource::stopAllThreads()
{
    Common::list<EventThreadRecord> records;
    {
        ScopedLock lock(m_sourceLock);
        for (EventThreadRecord& record : m_threads)
            record.m_running->store(false);
        records.swap(m_threads);
    }
    for (EventThreadRecord& record : records)
        if (record.handle)
            record.handle->join();
}

EventSourceVexmar::EventSourceVexmar()
    : EventThreadSource(sourceLock(), Interface::StorageMod::EventSourceVexmar::ATTR_NAME_DELAY_TOLERANCE),
      m_delayTolerance(INTERVAL_UNSET)
{
}

EventSourceVexmar::~EventSourceVexmar()
{
    stopAllThreads();
}

Common::Synchronization::RecursiveProcessMutex& EventSourceVexmar::sourceLock()
{
    static Common::shared_ptr<Common::Synchronization::RecursiveProcessMutex> mutex(
        new Common::Synchronization::RecursiveProcessMutex());
    return *mutex;
}

EventWatchThread* EventSourceVexmar::makeThread(const Common::shared_ptr<std::atomic<bool> >& running,
                                                const Common::shared_ptr<Core::Device>& device,
                                                const Common::shared_ptr<Core::EventSubscriberList>& subscribers)
{
    return new VQEventThread(running, &m_delayTolerance, device, subscribers);
}

EventSourceQORLModTreeDelta::EventSourceQORLModTreeDelta()
    : EventThreadSource(sourceLock(), Interface::QORLMod::EventSourceTreeDelta::ATTR_NAME_POLL_INTERVAL_DELAY),
      m_pollInterval(INTERVAL_UNSET)
{
}

EventSourceQORLModTreeDelta::~EventSourceQORLModTreeDelta()
{
    stopAllThreads();
}

Common::Synchronization::RecursiveProcessMutex& EventSourceQORLModTreeDelta::sourceLock()
{
    static Common::shared_ptr<Common::Synchronization::RecursiveProcessMutex> mutex(
        new Common::Synchronization::RecursiveProcessMutex());
    return *mutex;
}

EventWatchThread* EventSourceQORLModTreeDelta::makeThread(
    const Common::shared_ptr<std::atomic<bool> >& running, const Common::shared_ptr<Core::Device>& device,
    const Common::shared_ptr<Core::EventSubscriberList>& subscribers)
{
    return new EventPollerThread(running, &m_pollInterval, device, subscribers);
}
