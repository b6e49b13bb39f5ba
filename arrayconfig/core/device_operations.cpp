// The operation lists of a device and performing an operation on it.
#include <cstdio>

#include "common/log.h"
#include "common/synchronization.h"
#include "core/attributes.h"
#include "core/device.h"
#include "core/device_operation.h"
#include "core/module_switches.h"
#include "core/operation_availability.h"
#include "core/operation_registry.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Core {

namespace {

// The kind of the operations whose lists are built here (Core::DeviceOperation::getKind).
constexpr int KIND_WRITE = 1;

// Operation objects are shared by every device of a class. Whatever way a
// perform ends (a result or an exception), the arguments a caller set for it
// must not survive to reach the next device the object runs on.
class ArgumentsClearedOnExit {
public:
    explicit ArgumentsClearedOnExit(DeviceOperation& operation) : m_operation(operation) {}
    ~ArgumentsClearedOnExit() { m_operation.clearArguments(); }
    ArgumentsClearedOnExit(const ArgumentsClearedOnExit&) = delete;
    ArgumentsClearedOnExit& operator=(const ArgumentsClearedOnExit&) = delete;

private:
    DeviceOperation& m_operation;
};

// Seconds as "%f" of the single-precision elapsed time.
Common::string formatSeconds(float seconds)
{
    char text[64] = {};
    std::snprintf(text, sizeof text, "%f", static_cast<double>(seconds));
    return Common::string(text);
}

}  // namespace

void Device::buildOperationLists(Common::list<OperationReturn>& results, ReenumeratePredicate& predicate)
{
    (void)results;
    ScopedDeviceLock lock(*this);
    if (!m_operationListsPending)
        return;
    const Common::shared_ptr<Device> self = getSharedThis();
    OperationRegistry* registry = dynamic_cast<OperationRegistry*>(this);
    if (registry != nullptr) {
        for (OperationRegistry::iterator it = registry->begin(); it != registry->end(); ++it) {
            const Common::shared_ptr<DeviceOperation> operation = *it;
            if (operation->getKind() != KIND_WRITE)
                continue;
            const Common::string name = operation->getName();
            if (!predicate.includeWriteOperation(self, name))
                continue;
            FilterReturn answer = applyOperationFilter(*operation, self);
            if (answer.isAvailable()) {
                operation->clearArguments();
                operation->setContext(sm_defaultContext);
                m_operations.push_back(operation);
            } else {
                m_unavailableOperations.push_back(makeUnavailableRecord(answer, name));
            }
        }
    }
    m_operationListsPending = false;
}

void Device::buildPendingOperationLists()
{
    ScopedDeviceLock lock(*this);
    if (!m_operationListsPending)
        return;
    ReenumeratePredicate everyWriteOperation;
    Common::list<OperationReturn> scratch;
    buildOperationLists(scratch, everyWriteOperation);
}

void Device::clearUnavailableOperations()
{
    ScopedDeviceLock lock(*this);
    m_unavailableOperations.clear();
}

UnavailableOperationList::iterator Device::unavailableOperationsBegin()
{
    ScopedDeviceLock lock(*this);
    buildPendingOperationLists();
    return m_unavailableOperations.begin();
}

UnavailableOperationList::iterator Device::unavailableOperationsEnd()
{
    ScopedDeviceLock lock(*this);
    return m_unavailableOperations.end();
}

bool Device::hasUnavailableOperation(const Common::string& name)
{
    return !getUnavailableOperation(name).isNull();
}

Common::shared_ptr<AttributeSource> Device::getUnavailableOperation(const Common::string& name)
{
    ScopedDeviceLock lock(*this);
    buildPendingOperationLists();
    for (const Common::shared_ptr<AttributeSource>& record : m_unavailableOperations)
        if (record->getValueString(QorlReturn::ATTR_NAME_OPERATION_NAME) == name)
            return record;
    return Common::shared_ptr<AttributeSource>();
}

OperationList::iterator Device::operationsBegin()
{
    ScopedDeviceLock lock(*this);
    buildPendingOperationLists();
    return m_operations.begin();
}

OperationList::iterator Device::operationsEnd()
{
    ScopedDeviceLock lock(*this);
    return m_operations.end();
}

bool Device::hasOperation(const Common::string& name)
{
    return !getOperation(name).isNull();
}

Common::shared_ptr<DeviceOperation> Device::getOperation(const Common::string& name)
{
    ScopedDeviceLock lock(*this);
    buildPendingOperationLists();
    for (const Common::shared_ptr<DeviceOperation>& operation : m_operations)
        if (operation->getName() == name)
            return operation;
    return Common::shared_ptr<DeviceOperation>();
}

OperationReturn Device::performOperation(Common::shared_ptr<DeviceOperation> operation)
{
    ScopedDeviceLock lock(*this);
    Common::Timer timer;
    timer.start();

    // A caller that looked up a name nobody offers holds an empty pointer;
    // there is nothing that could reach this device.
    OperationReturn result(operation ? QorlReturn::ATTR_VALUE_STATUS_DEVICE_DELETED
                                     : QorlReturn::ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE);
    Common::string operationName;
    if (operation) {
        ArgumentsClearedOnExit clearedOnExit(*operation);
        operationName = operation->getName();
        if (!m_stale) {
            Common::Log::writeFormatted("%s %s", "Performing Operation: ", operationName.c_str());
            result = operation->visit(*this);
        }
    }

    // Identifiers of contained devices are built from their parent's; a device
    // that has lost its parent reports the identifier it had when attached.
    const Common::string uniqueId =
        (m_parent == nullptr && hasAttribute(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID))
            ? getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID)
            : getUniqueId();
    AttributePublisher::publishAttribute(result,
                                         AttributePair(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID, uniqueId));
    AttributePublisher::publishAttribute(result, AttributePair(QorlReturn::ATTR_NAME_OPERATION_NAME, operationName));
    const bool profiling = Interface::QORLMod::isProfilingEnabled();
    if (profiling)
        AttributePublisher::publishAttribute(result,
                                             AttributePair(QorlReturn::ATTR_NAME_PERFORM_TIME,
                                                           formatSeconds(timer.elapsedSeconds())));

    if (!result.isSuccess() || profiling) {
        for (AttributeSource::const_iterator it = result.attributesBegin(); it != result.attributesEnd(); ++it) {
            const Common::string line = it->first + " = " + it->second.getValue().toString();
            Common::Log::write(line.c_str());
        }
        Common::Log::writeFormatted("%s", "");
    }
    return result;
}

}  // namespace Core
