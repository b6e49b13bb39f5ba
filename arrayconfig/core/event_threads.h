// The two device event sources and their threads. EventSourceVexmar watches
// for changes the driver-information library reports (VQEventThread registers
// the callback VQEventCallBack and refreshes when it has fired);
// EventSourceQORLModTreeDelta polls (EventPollerThread refreshes whenever the
// poll interval has passed). Both accept only the root device and run one
// thread per watched device, on a private snapshot of the tree: each refresh
// re-enumerates the snapshot, and the differences between the snapshot before
// and after become events for every subscriber of that device.
#ifndef ARRAYCONFIG_CORE_EVENT_THREADS_H
#define ARRAYCONFIG_CORE_EVENT_THREADS_H

#include <atomic>
#include <cstdint>
#include <ctime>

#include "common/containers.h"
#include "common/pointers.h"
#include "common/string.h"
#include "common/synchronization.h"
#include "core/attributes.h"
#include "core/device.h"
#include "core/device_events.h"

namespace Core {
// The delay tolerance; the driver library receives a thousandth of it.
// The poll interval in milliseconds.

// The driver library's set-object-info entry as the driver event thread
// reaches it. The command layer, which binds the library, sits above the
// device model and plugs its binding in at start-up; until it has, the
// thread's register and unregister records go nowhere (their statuses are
// never looked at anyway).
class EventDriverLink {
public:
    virtual ~EventDriverLink() = default;
    virtual std::uint32_t setObjectInfo(void* handle, std::uint32_t infoClass, std::uint32_t reserved, void* buffer,
                                        std::uint32_t* length) = 0;
};

// The link stays the caller's; null unplugs it. Set it before any event
// thread starts.
void setEventDriverLink(EventDriverLink* link);

// Time as the event threads see it: whole seconds of the time of day, and
// their pauses. Tests put a clock of their own here.
class EventThreadClock {
public:
    virtual ~EventThreadClock() = default;
    virtual std::time_t now() = 0;
    virtual void sleep(unsigned int milliseconds) = 0;
};

// The clock stays the caller's; null restores the system clock. Set it while
// no event thread runs.
void setEventThreadClock(EventThreadClock* clock);

// A device's subscribers in subscription order, each with its context.
typedef Common::list<Common::pair<Common::shared_ptr<EventSubscriber>, EventContext> > EventSubscriberList;

}  // namespace Core

// The part both thread classes share: the snapshot, the loop, the refresh and
// the publishing. A thread class adds how it waits for a change and what it
// tells the driver library at its start and end.
class EventWatchThread : public Common::Synchronization::Threadable, public EventDelta, public Core::CloneConsumer {
public:
    // Reads the watched device's identity now, on the subscribing thread:
    // the thread itself never reads the live device's attributes, which the
    // thread that drives the tree may be changing.
    EventWatchThread(Common::Synchronization::RecursiveProcessMutex& sourceLock,
                     const Common::shared_ptr<std::atomic<bool> >& running, const std::atomic<std::uint32_t>* interval,
                     const Common::shared_ptr<Core::Device>& device,
                     const Common::shared_ptr<Core::EventSubscriberList>& subscribers);

    void operator()() override;

protected:
    // Runs before the snapshot is taken, and after it is released.
    virtual void started() {}
    virtual void stopped() {}
    // Returns once a refresh is due or the running flag has fallen. Every
    // wait pauses at least one tick, whatever the interval: a loop that
    // refreshed without pause would hold the re-enumeration lock nearly
    // without break and starve the thread that drives the tree.
    virtual void waitForChange() = 0;
    // With the source lock held, after the subscribers were told: the state
    // before the refresh is about to be released.
    virtual void refreshed(const Common::shared_ptr<Core::Device>& before) = 0;

    bool isRunning() const { return m_running->load(); }

    Common::shared_ptr<std::atomic<bool> > m_running;
    const std::atomic<std::uint32_t>* m_interval;
    Common::shared_ptr<Core::Device> m_device;
    Common::shared_ptr<Core::EventSubscriberList> m_subscribers;

private:
    bool watchedDeviceDetached() const;
    void refresh(const Common::shared_ptr<Core::Device>& snapshotDevice);

    Common::Synchronization::RecursiveProcessMutex& m_sourceLock;
    Common::string m_watchedUniqueId;
    bool m_watchedIsRoot;
};

// Waits for the driver library's report; registered with the library for the
// whole of its body.
class VQEventThread : public EventWatchThread {
public:
    VQEventThread(const Common::shared_ptr<std::atomic<bool> >& running, const std::atomic<std::uint32_t>* interval,
                  const Common::shared_ptr<Core::Device>& device,
                  const Common::shared_ptr<Core::EventSubscriberList>& subscribers);
    ~VQEventThread() override;

    // Guards m_pending; made on first use.
    static Common::Synchronization::RecursiveProcessMutex& callbackLock();

    // Set by the callback, cleared after the refresh that follows.
    std::atomic<bool> m_pending;

protected:
    void started() override;
    void stopped() override;
    void waitForChange() override;
    void refreshed(const Common::shared_ptr<Core::Device>& before) override;
};

// Refreshes whenever the poll interval has passed.
class EventPollerThread : public EventWatchThread {
public:
    EventPollerThread(const Common::shared_ptr<std::atomic<bool> >& running, const std::atomic<std::uint32_t>* interval,
                      const Common::shared_ptr<Core::Device>& device,
                      const Common::shared_ptr<Core::EventSubscriberList>& subscribers);

protected:
    void waitForChange() override;
    void refreshed(const Common::shared_ptr<Core::Device>& before) override;
};

// One watched device of a source.
struct EventThreadRecord {
    Common::shared_ptr<EventWatchThread> thread;
    Common::shared_ptr<Common::Synchronization::Thread> handle;
    // True while the thread is to go on; shared with the thread object.
    Common::shared_ptr<std::atomic<bool> > m_running;
    Common::shared_ptr<Core::Device> m_device;
    // Shared with the thread object.
    Common::shared_ptr<Core::EventSubscriberList> m_subscribers;
};

// What both sources share: records per watched device, the interval taken
// from the subscriptions, subscribing and unsubscribing.
class EventThreadSource : public Core::DeviceEventSource {
public:
    // The interval field's value while no subscription has set it.
    static constexpr std::uint32_t INTERVAL_UNSET = 300001;

    // Only the root device.
    bool accepts(const Common::shared_ptr<Core::Device>& device) override;
    void subscribe(Core::EventSourceSettings& settings, const Common::shared_ptr<Core::Device>& device,
                   const Common::shared_ptr<Core::EventSubscriber>& subscriber,
                   const Core::EventContext& context) override;
    // Stops the device's thread when its last subscriber goes; waits for it
    // without holding the source lock, since the thread may be waiting for
    // that lock before its refresh.
    void unsubscribe(const Common::shared_ptr<Core::Device>& device,
                     const Common::shared_ptr<Core::EventSubscriber>& subscriber) override;

    // Watched devices, in the order first subscribed.
    unsigned int watchedDeviceCount();

protected:
    EventThreadSource(Common::Synchronization::RecursiveProcessMutex& sourceLock, const char* intervalSetting);

    // Stops and waits for every thread still running. Each source class calls
    // it in its own destructor, before the interval field its threads read
    // goes away.
    void stopAllThreads();

    virtual std::atomic<std::uint32_t>& intervalField() = 0;
    virtual EventWatchThread* makeThread(const Common::shared_ptr<std::atomic<bool> >& running,
                                         const Common::shared_ptr<Core::Device>& device,
                                         const Common::shared_ptr<Core::EventSubscriberList>& subscribers) = 0;

    Common::list<EventThreadRecord> m_threads;

private:
    Common::Synchronization::RecursiveProcessMutex& m_sourceLock;
    const char* m_intervalSetting;
};

class EventSourceVexmar : public EventThreadSource {
public:
    EventSourceVexmar();
    ~EventSourceVexmar() override;

    // Guards the records, settings and subscriber lists of every instance;
    // made on first use.
    static Common::Synchronization::RecursiveProcessMutex& sourceLock();

    std::uint32_t delayTolerance() const { return m_delayTolerance.load(); }

protected:
    std::atomic<std::uint32_t>& intervalField() override { return m_delayTolerance; }
    EventWatchThread* makeThread(const Common::shared_ptr<std::atomic<bool> >& running,
                                 const Common::shared_ptr<Core::Device>& device,
                                 const Common::shared_ptr<Core::EventSubscriberList>& subscribers) override;

private:
    // The smallest tolerance a subscription asked for.
    std::atomic<std::uint32_t> m_delayTolerance;
};

class EventSourceQORLModTreeDelta : public EventThreadSource {
public:
    EventSourceQORLModTreeDelta();
    ~EventSourceQORLModTreeDelta() override;

    static Common::Synchronization::RecursiveProcessMutex& sourceLock();

    std::uint32_t pollInterval() const { return m_pollInterval.load(); }

protected:
    std::atomic<std::uint32_t>& intervalField() override { return m_pollInterval; }
    EventWatchThread* makeThread(const Common::shared_ptr<std::atomic<bool> >& running,
                                 const Common::shared_ptr<Core::Device>& device,
                                 const Common::shared_ptr<Core::EventSubscriberList>& subscribers) override;

private:
    // The smallest poll interval a subscription asked for, in milliseconds.
    std::atomic<std::uint32_t> m_pollInterval;
};

// The callback handed to the driver library: marks the VQEventThread given as
// context as having a report pending. Only the context is read; a context
// that is no live event thread is ignored. Always 0.
extern "C" int VQEventCallBack(unsigned int reason, void* argument1, void* argument2, void* context);

#endif
