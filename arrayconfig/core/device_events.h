// Device events: how the device model tells interested parties that the tree
// changed. A client makes a Core::EventSubscription naming event sources, each
// with its settings, and subscribes a device with a Core::EventSubscriber; the
// sources then publish events, attribute sets saying that a device appeared,
// disappeared or changed one attribute. Sources are made on demand from
// creators registered by name; one instance of a source serves every
// subscription that names it. EventDelta turns the comparison of two
// snapshots of a tree into events.
#ifndef ARRAYCONFIG_CORE_DEVICE_EVENTS_H
#define ARRAYCONFIG_CORE_DEVICE_EVENTS_H

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "common/any.h"
#include "common/containers.h"
#include "common/pointers.h"
#include "common/string.h"
#include "common/synchronization.h"
#include "core/attributes.h"
#include "core/device.h"

namespace Common {

// A moment in whole seconds with a calendar text.
class time : public Convertible {
public:
    // Now.
    time();
    explicit time(std::time_t moment) : m_time(moment) {}

    // Local calendar time as "YYYY:MM:DD:hh:mm:ss", each field zero-filled.
    string toString() const override;

    std::time_t m_time;
};

}  // namespace Common

// The attributes of an event, and the event type of the before-reenumerate
// notification (which is not an event of this kind).
namespace Core {

// The value a subscriber's caller attaches to its subscription. Sources keep
// it beside the subscriber, release it with the subscriber and never read it.
typedef Common::shared_ptr<Common::Any> EventContext;
// One source's settings, by setting name.
typedef AttributeMap EventSourceSettings;
// Source name -> that source's settings, in ascending name order.
typedef Common::map<Common::string, EventSourceSettings> EventSourceSettingsMap;

class EventSource {
public:
    virtual ~EventSource() = default;
};

// Receives events on the source's thread, with the source's lock held; it
// must not unsubscribe from there (the unsubscribe would wait for the very
// thread it runs on).
class EventSubscriber {
public:
    virtual ~EventSubscriber() = default;
    virtual void publishEvent(AttributeSource& event) = 0;
};

// A source that watches devices.
class DeviceEventSource : public EventSource {
public:
    // Whether the source can watch this device.
    virtual bool accepts(const Common::shared_ptr<Device>& device) = 0;
    // settings is the subscription's own entry for this source.
    virtual void subscribe(EventSourceSettings& settings, const Common::shared_ptr<Device>& device,
                           const Common::shared_ptr<EventSubscriber>& subscriber, const EventContext& context) = 0;
    virtual void unsubscribe(const Common::shared_ptr<Device>& device,
                             const Common::shared_ptr<EventSubscriber>& subscriber) = 0;
};

// Marker bases: classes that publish events, and classes that work on
// snapshot copies of the tree.
class EventPublisher {
public:
    virtual ~EventPublisher() = default;
};

class CloneConsumer {
public:
    virtual ~CloneConsumer() = default;
};

}  // namespace Core

class EventSourceCreatorBase {
public:
    virtual ~EventSourceCreatorBase() = default;
    // A new source, owned by the caller.
    virtual Core::EventSource* create() = 0;
};

template <class T>
class EventSourceCreator : public EventSourceCreatorBase {
public:
    Core::EventSource* create() override { return new T(); }
};

namespace Core {

// The process-wide table of named event-source creators, in registration
// order, never emptied. Every operation below except findEntry takes the
// registry lock; findEntry's callers hold it. Lock order: the registry lock,
// then a source's own lock.
class EventSourceRegistry {
public:
    static constexpr std::size_t CAPACITY = 10;
    // With the terminating NUL: names of at most 103 characters.
    static constexpr std::size_t NAME_CAPACITY = 104;

    struct Entry {
        char name[NAME_CAPACITY];
        // Owned by the registry until the process ends.
        EventSourceCreatorBase* creator;
        // The shared source; null while no live subscription names it.
        EventSource* instance;
        // Live subscriptions that name the source.
        std::uint64_t useCount;
    };

    // Takes ownership. A name already registered keeps its first creator; a
    // name that does not fit, or a full table, is refused too. A creator not
    // kept is deleted.
    static void registerCreator(const Common::string& name, EventSourceCreatorBase* creator);
    // The first entry whose name equals the text byte for byte.
    static bool findEntry(const Common::string& name, Entry*& entry);
    static unsigned int entryCount();

    // Made on first use, released at process exit.
    static Common::Synchronization::RecursiveProcessMutex& lock();
};

// Names event sources with their settings and holds the (device, subscriber)
// records of the sources that accepted a device. Always held by a shared
// pointer; its destruction unsubscribes every record and releases the
// sources it counted.
class EventSubscription {
public:
    // Counts the subscription on each named, registered source, making the
    // source when it is the first to name it. Unregistered names are skipped.
    static Common::shared_ptr<EventSubscription> create(const EventSourceSettingsMap& sources);

    ~EventSubscription();
    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;

    // Hands the device to each named device source that accepts it, in
    // ascending name order, and records the pair for each.
    void subscribe(const Common::shared_ptr<Device>& device, const Common::shared_ptr<EventSubscriber>& subscriber,
                   const EventContext& context);
    // Whether some named device source accepts the device.
    bool accepts(const Common::shared_ptr<Device>& device);

private:
    explicit EventSubscription(const EventSourceSettingsMap& sources);

    EventSourceSettingsMap m_sources;
    Common::list<Common::pair<Common::shared_ptr<Device>, Common::shared_ptr<EventSubscriber> > > m_records;
    // The names whose use count this subscription raised: a creator
    // registered after the subscription was made must not have a count
    // lowered that was never raised.
    Common::list<Common::string> m_countedSources;
};

}  // namespace Core

// Turns the differences between two snapshots of a tree into events: the
// event threads derive from it. Every device argument may be empty.
class EventDelta : public Core::AttributePublisher, public Core::EventPublisher {
public:
    // before and after are never both empty. Depth first: a device's own
    // events precede its children's; matched and vanished children come in
    // the old order, new ones after them in the new order.
    void publishTreeDelta(const Common::shared_ptr<Core::EventSubscriber>& subscriber,
                          const Common::shared_ptr<Core::Device>& before,
                          const Common::shared_ptr<Core::Device>& after);
    // Exactly one of the two is empty: a new or a deleted device.
    void publishDeviceDelta(const Common::shared_ptr<Core::EventSubscriber>& subscriber,
                            const Common::shared_ptr<Core::Device>& before,
                            const Common::shared_ptr<Core::Device>& after);
    // Both present: one changed-device event per attribute that differs.
    void publishAttributeDelta(const Common::shared_ptr<Core::EventSubscriber>& subscriber,
                               const Common::shared_ptr<Core::Device>& before,
                               const Common::shared_ptr<Core::Device>& after);
    // Builds one event and hands it to the subscriber. An empty attribute
    // name makes it carry a copy of every attribute of the device.
    void publishEvent(const Common::shared_ptr<Core::EventSubscriber>& subscriber,
                      const Common::shared_ptr<Core::Device>& device, const Common::string& qualifier,
                      const Common::string& attributeName, const Core::AttributeValue& oldValue,
                      const Core::AttributeValue& newValue);
};

#endif
