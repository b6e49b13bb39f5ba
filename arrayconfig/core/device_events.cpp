/*
 * Shares event sources between subscriptions and turns tree differences into events. Creators wait
 * in a fixed table by name; creating a subscription raises the use count of each entry it names,
 * the first such subscription makes the source, and the last one destroyed deletes it. Subscribing
 * hands a device to those sources and records the pair, which the destructor takes back before it
 * lowers the counts. The table and the sources' lifetimes are guarded by one recursive registry
 * lock. Independently of the table, EventDelta walks two snapshots side by side and sends the
 * subscriber one attribute set per difference.
 */
#include "core/attributes.h"
#include "core/device_events.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/event.h"

#include <cstdio>
#include <cstring>

namespace QorlDevice = Interface::QORLMod::Device;
namespace QorlEvent = Interface::QORLMod::Event;

namespace Common {

time::time() : m_time(std::time(nullptr)) {}

string time::toString() const
{
    // localtime_r rather than localtime: events are built on event threads,
    // and localtime's shared result would be overwritten by another thread.
    std::tm calendar{};
    localtime_r(&m_time, &calendar);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024 and 01.
    std::snprintf(text, sizeof text, "%04d:%02d:%02d:%02d:%02d:%02d", calendar.tm_year + 1900, calendar.tm_mon + 1,
                  calendar.tm_mday, calendar.tm_hour, calendar.tm_min, calendar.tm_sec);
    return string(text);
}

}  // namespace Common

namespace Core {

namespace {

// Slots 0 to g_entryCount - 1 are in use. Entries are never moved or removed, so an Entry pointer
// stays usable after later registrations; its fields may still be read or changed only under the
// registry lock.
EventSourceRegistry::Entry g_entries[EventSourceRegistry::CAPACITY];
unsigned int g_entryCount;

typedef Common::Synchronization::ScopedMutexLock<Common::Synchronization::RecursiveProcessMutex> RegistryLock;

}  // namespace

Common::Synchronization::RecursiveProcessMutex& EventSourceRegistry::lock()
{
    // Local to the function so that the mutex exists even when a creator is registered during
    // static initialisation, before this file's own objects would be ready.
    static Common::shared_ptr<Common::Synchronization::RecursiveProcessMutex> mutex(
        new Common::Synchronization::RecursiveProcessMutex());
    return *mutex;
}

bool EventSourceRegistry::findEntry(const Common::string& name, Entry*& entry)
{
    for (unsigned int i = 0; i < g_entryCount; ++i) {
        const char* stored = g_entries[i].name;
        // Comparing lengths first keeps memcmp inside both texts and stops a prefix from matching:
        // "disk" (4) is not "disks" (5).
        if (std::strlen(stored) == name.length() && std::memcmp(stored, name.c_str(), name.length()) == 0) {
            entry = &g_entries[i];
            return true;
        }
    }
    return false;
}

void EventSourceRegistry::registerCreator(const Common::string& name, EventSourceCreatorBase* creator)
{
    RegistryLock guard(lock());
    Entry* existing = nullptr;
    // A name with an embedded NUL could never be found again once stored.
    const bool fits = name.length() < NAME_CAPACITY && std::strlen(name.c_str()) == name.length();
    if (findEntry(name, existing) || !fits || g_entryCount >= CAPACITY) {
        // Ownership passed with the call and no result is returned, so the caller must not touch
        // the creator afterwards, whether it was kept or not.
        delete creator;
        return;
    }
    Entry& entry = g_entries[g_entryCount];
    std::memcpy(entry.name, name.c_str(), name.length());
    entry.name[name.length()] = '\0';
    entry.creator = creator;
    entry.instance = nullptr;
    entry.useCount = 0;
    ++g_entryCount;
}

unsigned int EventSourceRegistry::entryCount()
{
    RegistryLock guard(lock());
    return g_entryCount;
}

namespace {

// The entry's instance as a device source, or null.
DeviceEventSource* deviceSourceOf(const Common::string& name)
{
    EventSourceRegistry::Entry* entry = nullptr;
    if (!EventSourceRegistry::findEntry(name, entry) || entry->instance == nullptr)
        return nullptr;
    // An instance that is some other kind of EventSource gives null here: callers pass over it,
    // yet it is still counted and released like the rest.
    return dynamic_cast<DeviceEventSource*>(entry->instance);
}

}  // namespace

EventSubscription::EventSubscription(const EventSourceSettingsMap& sources) : m_sources(sources) {}

Common::shared_ptr<EventSubscription> EventSubscription::create(const EventSourceSettingsMap& sources)
{
    RegistryLock guard(EventSourceRegistry::lock());
    // Made before any count is raised: if a creator throws, destroying this object gives back the
    // counts raised so far. Its destructor then locks again while guard still holds the lock,
    // which needs the recursive mutex.
    Common::shared_ptr<EventSubscription> subscription(new EventSubscription(sources));
    for (EventSourceSettingsMap::const_iterator source = subscription->m_sources.begin();
         source != subscription->m_sources.end(); ++source) {
        EventSourceRegistry::Entry* entry = nullptr;
        if (!EventSourceRegistry::findEntry(source->first, entry))
            continue;
        // Map keys are unique, so one subscription raises an entry at most once. Two subscriptions
        // naming the same source take the count to 1, then 2; their destruction takes it to 1,
        // then 0, and only the last step deletes the instance.
        if (entry->useCount > 0) {
            ++entry->useCount;
        } else {
            entry->instance = entry->creator->create();
            // Set only after create has returned, so a creator that throws leaves the entry unused
            // and the next subscription tries again.
            entry->useCount = 1;
        }
        subscription->m_countedSources.push_back(source->first);
    }
    return subscription;
}

void EventSubscription::subscribe(const Common::shared_ptr<Device>& device,
                                  const Common::shared_ptr<EventSubscriber>& subscriber, const EventContext& context)
{
    RegistryLock guard(EventSourceRegistry::lock());
    for (const Common::string& name : m_countedSources) {
        DeviceEventSource* source = deviceSourceOf(name);
        if (source == nullptr || !source->accepts(device))
            continue;
        // Recorded before the source is called, so a pair is still unsubscribed later if subscribe
        // throws partway. The record does not say which source took it.
        m_records.push_back(Common::pair<Common::shared_ptr<Device>, Common::shared_ptr<EventSubscriber> >(
            device, subscriber));
        // The counted names all come from the keys of m_sources, so this lookup finds the existing
        // settings and never inserts an empty entry.
        source->subscribe(m_sources[name], device, subscriber, context);
    }
}

// Asks only the sources counted at creation, as subscribe does: a source registered later under a
// name in the settings changes neither answer.
bool EventSubscription::accepts(const Common::shared_ptr<Device>& device)
{
    RegistryLock guard(EventSourceRegistry::lock());
    for (const Common::string& name : m_countedSources) {
        DeviceEventSource* source = deviceSourceOf(name);
        if (source != nullptr && source->accepts(device))
            return true;
    }
    return false;
}

EventSubscription::~EventSubscription()
{
    RegistryLock guard(EventSourceRegistry::lock());
    for (const Common::string& name : m_countedSources) {
        EventSourceRegistry::Entry* entry = nullptr;
        if (!EventSourceRegistry::findEntry(name, entry))
            continue;
        if (DeviceEventSource* source = deviceSourceOf(name)) {
            // Must come before the count is lowered, while the instance surely exists. Records
            // carry no source, so each source is offered all the pairs it accepts, including ones
            // another source recorded; unsubscribe has to cope with a pair it does not hold.
            for (const auto& record : m_records)
                if (source->accepts(record.first))
                    source->unsubscribe(record.first, record.second);
        }
        // The test for zero keeps the unsigned count from wrapping round. The instance is deleted
        // and cleared under the registry lock, so no other thread can look it up half destroyed.
        if (entry->useCount > 0 && --entry->useCount == 0) {
            delete entry->instance;
            entry->instance = nullptr;
        }
    }
}

}  // namespace Core

namespace {

// Both hold a value, of the same type, and that type calls them equal; values
// that hold nothing never count as equal.
bool sameValue(const Core::AttributeValue& left, const Core::AttributeValue& right)
{
    const Common::Any::ValueInterface* leftValue = left.getValue().content();
    const Common::Any::ValueInterface* rightValue = right.getValue().content();
    return leftValue != nullptr && rightValue != nullptr && leftValue->equals(*rightValue);
}

}  // namespace

void EventDelta::publishTreeDelta(const Common::shared_ptr<Core::EventSubscriber>& subscriber,
                                  const Common::shared_ptr<Core::Device>& before,
                                  const Common::shared_ptr<Core::Device>& after)
{
    if (before && after) {
        // Two tops that are not the same device give no event of their own,
        // but their children are still compared.
        if (before->isSameDevice(after.get()))
            publishAttributeDelta(subscriber, before, after);
    } else {
        publishDeviceDelta(subscriber, before, after);
    }

    // Children of after still without a partner. Each match takes one out, so what is left at the
    // end is new. Old children A, B against new B, C give: A deleted, B compared with B, C new.
    Core::DeviceList unmatched;
    if (after)
        for (Core::DeviceList::iterator child = after->childrenBegin(); child != after->childrenEnd(); ++child)
            unmatched.push_back(*child);

    if (before) {
        for (Core::DeviceList::iterator child = before->childrenBegin(); child != before->childrenEnd(); ++child) {
            Common::shared_ptr<Core::Device> twin;
            for (Core::DeviceList::iterator candidate = unmatched.begin(); candidate != unmatched.end(); ++candidate) {
                if ((*child)->isSameDevice(candidate->get())) {
                    twin = *candidate;
                    // Taken out so that no second old child can pair with it; twin already shares
                    // the device, and the break avoids using the erased iterator.
                    unmatched.erase(candidate);
                    break;
                }
            }
            // With no twin the recursion reports the child as deleted and then, having nothing to
            // match below it, each of its descendants too.
            publishTreeDelta(subscriber, *child, twin);
        }
    }

    for (const Common::shared_ptr<Core::Device>& added : unmatched)
        publishTreeDelta(subscriber, Common::shared_ptr<Core::Device>(), added);
}

void EventDelta::publishDeviceDelta(const Common::shared_ptr<Core::EventSubscriber>& subscriber,
                                    const Common::shared_ptr<Core::Device>& before,
                                    const Common::shared_ptr<Core::Device>& after)
{
    // The inner parentheses matter: without them this line would declare a function instead of a
    // variable.
    const Core::AttributeValue nothing((Common::string()));
    if (!before)
        publishEvent(subscriber, after, QorlEvent::ATTR_VALUE_EVENT_QUALIFIER_NEW_DEVICE,
                     Common::string(), nothing, nothing);
    else if (!after)
        publishEvent(subscriber, before, QorlEvent::ATTR_VALUE_EVENT_QUALIFIER_DELETED_DEVICE,
                     Common::string(), nothing, nothing);
}

void EventDelta::publishAttributeDelta(const Common::shared_ptr<Core::EventSubscriber>& subscriber,
                                       const Common::shared_ptr<Core::Device>& before,
                                       const Common::shared_ptr<Core::Device>& after)
{
    const Core::AttributeValue nothing((Common::string()));

    // Starts as a copy of the new attributes and loses each name the old side also has, leaving
    // the added ones. Old A=1, B=2 against new B=3, C=4 gives A from 1 to nothing, B from 2 to 3,
    // and C from nothing to 4.
    Core::AttributeMap remaining;
    for (Core::AttributeSource::const_iterator entry = after->attributesBegin(); entry != after->attributesEnd();
         ++entry)
        remaining[entry->first] = entry->second;

    for (Core::AttributeSource::const_iterator entry = before->attributesBegin(); entry != before->attributesEnd();
         ++entry) {
        Core::AttributeMap::iterator counterpart = remaining.find(entry->first);
        if (counterpart == remaining.end()) {
            publishEvent(subscriber, before, QorlEvent::ATTR_VALUE_EVENT_QUALIFIER_CHANGED_DEVICE,
                         entry->first, entry->second, nothing);
            continue;
        }
        if (!sameValue(entry->second, counterpart->second))
            publishEvent(subscriber, before, QorlEvent::ATTR_VALUE_EVENT_QUALIFIER_CHANGED_DEVICE,
                         entry->first, entry->second, counterpart->second);
        // Comes after the event, because erasing ends the life of the value that counterpart
        // refers to.
        remaining.erase(entry->first);
    }

    for (Core::AttributeMap::const_iterator entry = remaining.begin(); entry != remaining.end(); ++entry)
        publishEvent(subscriber, after, QorlEvent::ATTR_VALUE_EVENT_QUALIFIER_CHANGED_DEVICE,
                     entry->first, nothing, entry->second);
}

void EventDelta::publishEvent(const Common::shared_ptr<Core::EventSubscriber>& subscriber,
                              const Common::shared_ptr<Core::Device>& device, const Common::string& qualifier,
                              const Common::string& attributeName, const Core::AttributeValue& oldValue,
                              const Core::AttributeValue& newValue)
{
    Core::AttributeSource event;
    if (attributeName.length() == 0)
        for (Core::AttributeSource::const_iterator entry = device->attributesBegin();
             entry != device->attributesEnd(); ++entry)
            publishAttribute(event, Core::AttributePair(entry->first, entry->second));

    // The moment this event is built, not when the device changed; events from one comparison may
    // carry different seconds.
    publishAttribute(
        event, Core::AttributePair(QorlEvent::ATTR_NAME_EVENT_TIME_STAMP, Common::time().toString()));
    publishAttribute(event, Core::AttributePair(QorlDevice::ATTR_NAME_TYPE,
                                                device->getValueString(QorlDevice::ATTR_NAME_TYPE)));
    publishAttribute(event, Core::AttributePair(QorlEvent::ATTR_NAME_EVENT_QUALIFIER, qualifier));
    publishAttribute(event,
                     Core::AttributePair(QorlDevice::ATTR_NAME_UNIQUE_ID,
                                         device->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID)));
    publishAttribute(event, Core::AttributePair(QorlEvent::ATTR_NAME_ATTR_NAME, attributeName));
    publishAttribute(event, Core::AttributePair(QorlEvent::ATTR_NAME_OLD_VALUE, oldValue));
    publishAttribute(event, Core::AttributePair(QorlEvent::ATTR_NAME_NEW_VALUE, newValue));

    // The event is a local object passed by reference, so a subscriber that wants it after
    // returning must keep a copy.
    subscriber->publishEvent(event);
}
