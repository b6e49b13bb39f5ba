// Re-enumeration: how the device tree learns the hardware. Five passes over a
// subtree run the operations each class list names, in list order.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "common/synchronization.h"
#include "core/attributes.h"
#include "core/device.h"
#include "core/device_events.h"
#include "core/device_operation.h"
#include "core/module.h"
#include "core/module_switches.h"
#include "core/operation_availability.h"
#include "core/operation_registry.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/event.h"
#include "interface/qorl_mod/operation_return.h"

namespace QorlDevice = Interface::QORLMod::Device;
namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Core {

namespace {

// Operation kinds and phase-mask bits as the passes test them.
constexpr int KIND_READ = DeviceOperation::KIND_READ;
constexpr int KIND_DISCOVER = DeviceOperation::KIND_DISCOVER;
constexpr int KIND_ASSOCIATION = DeviceOperation::KIND_ASSOCIATION;
constexpr int PHASE_DISCOVERY_PASS = DeviceOperation::PHASE_DISCOVERY_PASS;
constexpr int PHASE_ASSOCIATION_PASS = DeviceOperation::PHASE_ASSOCIATION_PASS;
constexpr int PHASE_LATE_READ_PASS = DeviceOperation::PHASE_LATE_READ_PASS;
constexpr int CONTEXT_PHASE_FIRST = 1;
constexpr int CONTEXT_PHASE_LATE = 2;

Common::string formatSeconds(float seconds)
{
    char text[64] = {};
    std::snprintf(text, sizeof text, "%f", static_cast<double>(seconds));
    return Common::string(text);
}

OperationRegistry* classListOf(const Common::shared_ptr<Device>& device)
{
    return dynamic_cast<OperationRegistry*>(device.get());
}

// The child after `done` in the parent's list as it stands now: the entry
// following `done` when it is still listed, else the entry that now holds
// the place `done` had (a child removed meanwhile is skipped, one added
// meanwhile is seen). `position` is the index of `done` on entry and of the
// returned entry on exit.
DeviceList::iterator nextChild(Device& parent, const Common::shared_ptr<Device>& done, std::size_t& position)
{
    std::size_t index = 0;
    for (DeviceList::iterator it = parent.childrenBegin(); it != parent.childrenEnd(); ++it, ++index)
        if (it->get() == done.get()) {
            position = index + 1;
            return ++it;
        }
    DeviceList::iterator it = parent.childrenBegin();
    for (index = 0; index < position && it != parent.childrenEnd(); ++index)
        ++it;
    return it;
}

}  // namespace

Common::shared_ptr<Common::Synchronization::ProcessMutex> Device::reenumMutex(
    new Common::Synchronization::ProcessMutex());
Common::shared_ptr<OperationContext> Device::sm_defaultContext(new OperationContext(CONTEXT_PHASE_FIRST));
Common::shared_ptr<DeviceEventPublisher> Device::sm_beforeReenumerateSubscribers(new DeviceEventPublisher());

bool Device::subscribeDeviceEvent(const Common::string& eventType, Common::shared_ptr<DeviceEventSubscriber> subscriber)
{
    if (eventType != Interface::QORLMod::Event::ATTR_VALUE_DEVICE_EVENT_TYPE_BEFORE_REENUMERATE)
        return false;
    if (!subscriber)
        return false;
    Common::list<Common::shared_ptr<DeviceEventSubscriber> >& subscribers =
        sm_beforeReenumerateSubscribers->m_subscribers;
    for (const Common::shared_ptr<DeviceEventSubscriber>& listed : subscribers)
        if (listed.get() == subscriber.get())
            return true;
    subscribers.push_back(subscriber);
    return true;
}

void Device::notifyBeforeReenumerate()
{
    const Common::shared_ptr<Device> self = getSharedThis();
    // A subscriber that subscribes another while being told must not change
    // the walk under it.
    const Common::list<Common::shared_ptr<DeviceEventSubscriber> > subscribers =
        sm_beforeReenumerateSubscribers->m_subscribers;
    for (const Common::shared_ptr<DeviceEventSubscriber>& subscriber : subscribers)
        subscriber->notify(self);
}

Common::list<OperationReturn> Device::reenumerate(ReenumeratePredicate& predicate)
{
    Common::Synchronization::ScopedMutexLock<Common::Synchronization::ProcessMutex> runLock(*reenumMutex);
    ScopedDeviceLock lock(*this);
    notifyBeforeReenumerate();
    return doReenumerate(predicate);
}

Common::list<OperationReturn> Device::Refresh()
{
    // Only the device itself: its reads, associations and writes are redone,
    // its children neither rediscovered nor dropped.
    class RefreshPredicate : public ReenumeratePredicate {
    public:
        bool includeDiscoverOperation(Common::shared_ptr<Device>, const Common::string&) override { return false; }
        bool descendInto(Common::shared_ptr<Device>) override { return false; }
        bool rediscoverChildren(Common::shared_ptr<Device>) override { return false; }
    };
    ScopedDeviceLock lock(*this);
    RefreshPredicate predicate;
    return reenumerate(predicate);
}

Common::list<OperationReturn> Device::Reset()
{
    // Nothing runs; every device below is visited and its children, marked
    // stale and not found again, are dropped.
    class ResetPredicate : public ReenumeratePredicate {
    public:
        bool includeAssociationOperation(Common::shared_ptr<Device>, const Common::string&) override { return false; }
        bool includeDiscoverOperation(Common::shared_ptr<Device>, const Common::string&) override { return false; }
        bool includeReadOperation(Common::shared_ptr<Device>, const Common::string&) override { return false; }
        bool includeWriteOperation(Common::shared_ptr<Device>, const Common::string&) override { return false; }
    };
    ScopedDeviceLock lock(*this);
    ResetPredicate predicate;
    return reenumerate(predicate);
}

Common::list<OperationReturn> Device::doReenumerate(ReenumeratePredicate& predicate)
{
    // The passes reach the protected lists and flags of every device of the
    // subtree, so they live in a class local to this member function.
    class Run {
    public:
        Run(ReenumeratePredicate& predicate, Common::list<OperationReturn>& results,
            const Common::shared_ptr<OperationContext>& context)
            : m_predicate(predicate), m_results(results), m_context(context)
        {
        }

        // True when some discover operation failed, or one that was available
        // in the previous run was refused now.
        bool discoveryIncomplete() const { return m_discoveryIncomplete; }

        void clearAssociations(const Common::shared_ptr<Device>& device)
        {
            device->unpublishAllAssociations();
            eachChild(device, &Run::clearAssociations);
        }

        void discoverAndRead(const Common::shared_ptr<Device>& device)
        {
            {
                ScopedDeviceLock lock(*device);
                const OperationList previouslyAvailable = device->m_operations;
                device->m_operations.clear();
                device->m_unavailableOperations.clear();

                const bool rediscover = m_predicate.rediscoverChildren(device);
                if (rediscover)
                    for (DeviceList::iterator it = device->childrenBegin(); it != device->childrenEnd(); ++it)
                        if ((*it)->isReenumerable())
                            (*it)->m_stale = true;

                // The discoveries that came back incomplete: the children
                // they reported last time stay as they were last seen.
                Common::list<Common::string> incomplete;
                if (OperationRegistry* registry = classListOf(device)) {
                    for (OperationRegistry::iterator it = registry->begin(); it != registry->end(); ++it) {
                        const Common::shared_ptr<DeviceOperation> operation = *it;
                        const int kind = operation->getKind();
                        if (kind != KIND_READ && kind != KIND_DISCOVER)
                            continue;
                        const Common::string name = operation->getName();
                        FilterReturn answer = applyOperationFilter(*operation, device);
                        if (!answer.isAvailable()) {
                            device->m_unavailableOperations.push_back(makeUnavailableRecord(answer, name));
                            if (kind == KIND_DISCOVER && wasListed(previouslyAvailable, operation) &&
                                (operation->getPhaseMask() & PHASE_DISCOVERY_PASS) != 0 &&
                                m_predicate.includeDiscoverOperation(device, name)) {
                                // Found available last time and refused now,
                                // in a run that meant to rediscover with it: a
                                // passing condition of the controller, not
                                // proof that its devices are gone.
                                incomplete.push_back(name);
                                reportRefusedDiscovery(device, name, answer);
                            }
                            continue;
                        }
                        if ((operation->getPhaseMask() & PHASE_DISCOVERY_PASS) != 0) {
                            const bool include = kind == KIND_READ ? m_predicate.includeReadOperation(device, name)
                                                                   : m_predicate.includeDiscoverOperation(device, name);
                            if (include) {
                                const std::vector<Device*> waiting =
                                    kind == KIND_DISCOVER && rediscover ? staleChildren(*device) : std::vector<Device*>();
                                const OperationReturn result = perform(device, operation, m_context);
                                if (kind == KIND_DISCOVER && rediscover)
                                    markReportedChildren(*device, waiting, name);
                                if (kind == KIND_DISCOVER && !result.isSuccess()) {
                                    // A failed discovery may have reported only
                                    // some children, or none.
                                    incomplete.push_back(name);
                                    m_discoveryIncomplete = true;
                                }
                            }
                        }
                        operation->setContext(sm_defaultContext);
                        device->m_operations.push_back(operation);
                    }
                }

                if (rediscover) {
                    for (DeviceList::iterator it = device->childrenBegin(); it != device->childrenEnd();) {
                        const Common::shared_ptr<Device> child = *it;
                        if (!child->m_stale) {
                            ++it;
                        } else if (keptByIncompleteDiscovery(*child, incomplete)) {
                            // Children of an incomplete discovery stay as they
                            // were last seen rather than vanish from the tree.
                            // Those another discovery of the same device did
                            // not find again are gone: a storage system
                            // cleared of its logical drives no longer offers
                            // its initiators' discovery, and that must not
                            // keep the deleted arrays in the tree.
                            child->m_stale = false;
                            ++it;
                        } else {
                            it = device->unpublishDevice(child);
                        }
                    }
                }
            }
            eachChild(device, &Run::discoverAndRead);
        }

        void associate(const Common::shared_ptr<Device>& device)
        {
            {
                ScopedDeviceLock lock(*device);
                if (OperationRegistry* registry = classListOf(device)) {
                    for (OperationRegistry::iterator it = registry->begin(); it != registry->end(); ++it) {
                        const Common::shared_ptr<DeviceOperation> operation = *it;
                        if (operation->getKind() != KIND_ASSOCIATION ||
                            (operation->getPhaseMask() & PHASE_ASSOCIATION_PASS) == 0)
                            continue;
                        const Common::string name = operation->getName();
                        if (!m_predicate.includeAssociationOperation(device, name))
                            continue;
                        FilterReturn answer = applyOperationFilter(*operation, device);
                        if (answer.isAvailable())
                            perform(device, operation, Common::shared_ptr<OperationContext>());
                        else
                            device->m_unavailableOperations.push_back(makeUnavailableRecord(answer, name));
                    }
                }
            }
            eachChild(device, &Run::associate);
        }

        void lateRead(const Common::shared_ptr<Device>& device)
        {
            eachChild(device, &Run::lateRead);
            ScopedDeviceLock lock(*device);
            OperationRegistry* registry = classListOf(device);
            if (registry == nullptr)
                return;
            for (OperationRegistry::iterator it = registry->begin(); it != registry->end(); ++it) {
                const Common::shared_ptr<DeviceOperation> operation = *it;
                if (operation->getKind() != KIND_READ)
                    continue;
                const Common::string name = operation->getName();
                FilterReturn answer = applyOperationFilter(*operation, device);
                if (!answer.isAvailable()) {
                    device->m_unavailableOperations.push_back(makeUnavailableRecord(answer, name));
                    continue;
                }
                if ((operation->getPhaseMask() & PHASE_LATE_READ_PASS) != 0 &&
                    m_predicate.includeReadOperation(device, name))
                    perform(device, operation, m_context);
                operation->setContext(sm_defaultContext);
                device->m_operations.push_back(operation);
            }
        }

        void listOperations(const Common::shared_ptr<Device>& device)
        {
            {
                ScopedDeviceLock lock(*device);
                device->m_operationListsPending = true;
                if (!m_predicate.deferOperationLists())
                    device->buildOperationLists(m_results, m_predicate);
            }
            eachChild(device, &Run::listOperations);
        }

    private:
        typedef void (Run::*Pass)(const Common::shared_ptr<Device>&);

        // Each child is fetched only after the previous one is done, from the
        // list as it then stands.
        void eachChild(const Common::shared_ptr<Device>& device, Pass pass)
        {
            if (!m_predicate.descendInto(device))
                return;
            ScopedDeviceLock lock(*device);
            std::size_t position = 0;
            for (DeviceList::iterator it = device->childrenBegin(); it != device->childrenEnd();) {
                const Common::shared_ptr<Device> child = *it;
                (this->*pass)(child);
                it = nextChild(*device, child, position);
            }
        }

        // No pass hands arguments to an operation: whatever a caller set and
        // never performed is dropped before the operation runs here.
        OperationReturn perform(const Common::shared_ptr<Device>& device,
                                const Common::shared_ptr<DeviceOperation>& operation,
                                const Common::shared_ptr<OperationContext>& context)
        {
            operation->clearArguments();
            if (context)
                operation->setContext(context);
            const OperationReturn result = device->performOperation(operation);
            m_results.push_back(result);
            return result;
        }

        static std::vector<Device*> staleChildren(Device& device)
        {
            std::vector<Device*> stale;
            for (DeviceList::iterator it = device.childrenBegin(); it != device.childrenEnd(); ++it)
                if ((*it)->m_stale)
                    stale.push_back(it->get());
            return stale;
        }

        // Every child now present that was waiting to be found again, or was
        // not there before, was reported by the discovery that just ran.
        static void markReportedChildren(Device& device, const std::vector<Device*>& waiting, const Common::string& name)
        {
            for (DeviceList::iterator it = device.childrenBegin(); it != device.childrenEnd(); ++it) {
                Device& child = **it;
                if (child.m_stale)
                    continue;
                const bool wasWaiting = std::find(waiting.begin(), waiting.end(), &child) != waiting.end();
                if (wasWaiting || child.m_discoveredBy.empty())
                    child.m_discoveredBy = name;
            }
        }

        // A child that no discovery claims is kept whenever any came back
        // incomplete, as it cannot be told which one would have found it.
        static bool keptByIncompleteDiscovery(const Device& child, const Common::list<Common::string>& incomplete)
        {
            if (incomplete.empty())
                return false;
            if (child.m_discoveredBy.empty())
                return true;
            return std::find(incomplete.begin(), incomplete.end(), child.m_discoveredBy) != incomplete.end();
        }

        static bool wasListed(const OperationList& operations, const Common::shared_ptr<DeviceOperation>& operation)
        {
            return std::any_of(
                operations.begin(), operations.end(),
                [&](const Common::shared_ptr<DeviceOperation>& listed) { return listed.get() == operation.get(); });
        }

        // A refused operation leaves no result of its own; this entry makes
        // the refusal of a discovery visible to the caller.
        void reportRefusedDiscovery(const Common::shared_ptr<Device>& device, const Common::string& name,
                                    const FilterReturn& answer)
        {
            OperationReturn refused(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
            for (AttributeSource::const_iterator it = answer.attributesBegin(); it != answer.attributesEnd(); ++it)
                refused.publishAttribute(AttributePair(it->first, it->second));
            AttributePublisher::publishAttribute(
                refused, AttributePair(QorlDevice::ATTR_NAME_UNIQUE_ID, device->getUniqueId()));
            AttributePublisher::publishAttribute(refused, AttributePair(QorlReturn::ATTR_NAME_OPERATION_NAME, name));
            m_results.push_back(refused);
            m_discoveryIncomplete = true;
        }

        ReenumeratePredicate& m_predicate;
        Common::list<OperationReturn>& m_results;
        Common::shared_ptr<OperationContext> m_context;
        bool m_discoveryIncomplete = false;
    };

    ScopedDeviceLock lock(*this);
    Common::Timer timer;
    timer.start();
    Common::list<OperationReturn> results;

    Common::shared_ptr<OperationContext> context(new OperationContext(CONTEXT_PHASE_FIRST));
    context->setValue(OperationContext::ATTR_NAME_REENUMERATE_SOURCE_DEVICE_ID,
                      getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID));

    Run run(predicate, results, context);
    // A device that neither hangs in a tree nor is the root has no shared
    // pointer to start from; such runs only report themselves.
    if (Common::shared_ptr<Device> self = getSharedThis()) {
        run.clearAssociations(self);
        run.discoverAndRead(getSharedThis());
        run.associate(getSharedThis());
        context->setPhase(CONTEXT_PHASE_LATE);
        run.lateRead(getSharedThis());
        run.listOperations(getSharedThis());
    }

    if (Interface::QORLMod::isDebugXMLFileEnabled())
        writeDebugXmlFile(*this);

    // The run's own entry is a failure when a discovery came back incomplete:
    // the children it would have reported are kept as last seen, and the
    // caller must not take the tree for a faithful picture.
    OperationReturn own(run.discoveryIncomplete() ? QorlReturn::ATTR_VALUE_STATUS_FAILURE
                                                  : QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    AttributePublisher::publishAttribute(own, AttributePair(QorlDevice::ATTR_NAME_UNIQUE_ID, getUniqueId()));
    AttributePublisher::publishAttribute(own,
                                         AttributePair(QorlReturn::ATTR_NAME_OPERATION_NAME,
                                                       QorlDevice::OPERATION_DEVICE_INTERFACE));
    if (Interface::QORLMod::isProfilingEnabled())
        AttributePublisher::publishAttribute(own,
                                             AttributePair(QorlReturn::ATTR_NAME_PERFORM_TIME,
                                                           formatSeconds(timer.elapsedSeconds())));
    results.push_back(own);
    return results;
}

}  // namespace Core
