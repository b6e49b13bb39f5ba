#include "schema/storage_system.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "common/synchronization.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/storage_system.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlDevice = Interface::QORLMod::Device;

namespace Schema {

namespace {

StorageSystem::SystemScan g_systemScan = nullptr;

// Path a comes before path b.
bool comesBefore(const StorageSystem::ControllerPath& a, const StorageSystem::ControllerPath& b)
{
    if (a.active != b.active)
        return a.active != 0;
    if (a.slot != b.slot)
        return a.slot < b.slot;
    if (a.port != b.port)
        return a.port < b.port;
    return reinterpret_cast<std::uintptr_t>(a.hostHandle) < reinterpret_cast<std::uintptr_t>(b.hostHandle);
}

// The limits of the fixed-form ownership map: a new system's map covers 32
// logical drives whatever the controller's own limits.
const ConcreteBMICDevice& fixedFormLimits()
{
    static const ConcreteBMICDevice limits(nullptr, false, DriveMapLayout::FIXED_LOGICAL_DRIVES,
                                           DriveMapLayout::FIXED_PHYSICAL_DRIVES);
    return limits;
}

}  // namespace

void StorageSystem::installSystemScan(SystemScan scan)
{
    g_systemScan = scan;
}

StorageSystem::StorageSystem(const ControllerPath& path, std::int16_t maxLogicalDrives,
                             std::int16_t maxPhysicalDrives, const Common::string& chassisSerialNumber,
                             const Common::string& productId, const Common::string& busType)
    : ConcreteBMICDevice(path.handle, true, static_cast<std::uint16_t>(maxLogicalDrives),
                         static_cast<std::uint16_t>(maxPhysicalDrives)),
      ConcreteSCSIDevice(path.handle),
      m_productId(productId),
      m_busType(busType),
      m_preferredPathMap(fixedFormLimits())
{
    // The system keeps its own lock, shared by the devices below it.
    m_useParentLock = false;
    addControllerPath(path);
    publishType(*this, Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    publishAttribute(Core::AttributePair(Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER,
                                         chassisSerialNumber));
}

StorageSystem::StorageSystem(const StorageSystem& other)
    : DeviceBase<StorageSystem, Core::DeviceComposite>(other),
      ConcreteBMICDevice(other),
      ConcreteSCSIDevice(other),
      DeviceOperationRegistry<StorageSystem>(other),
      PoolMarker<StorageSystem, 4>(other),
      m_initiators(other.m_initiators),
      m_controllerPaths(other.m_controllerPaths),
      m_productId(other.m_productId),
      m_busType(other.m_busType),
      m_preferredPathMode(other.m_preferredPathMode),
      m_preferredPathMap(other.m_preferredPathMap)
{
}

StorageSystem::~StorageSystem() = default;

void StorageSystem::addControllerPath(const ControllerPath& path)
{
    m_controllerPaths.push_back(path);
    sortPaths();
}

void StorageSystem::clearControllerPaths()
{
    m_controllerPaths.clear();
    ConcreteBMICDevice::setHandle(nullptr);
    ConcreteSCSIDevice::setHandle(nullptr);
}

void StorageSystem::sortPaths()
{
    // Neighbour exchange over the whole list: a system has a handful of paths.
    std::vector<ControllerPath> paths(m_controllerPaths.begin(), m_controllerPaths.end());
    for (std::size_t pass = 1; pass < paths.size(); ++pass) {
        for (std::size_t i = 0; i + pass < paths.size(); ++i) {
            if (!comesBefore(paths[i], paths[i + 1]))
                std::swap(paths[i], paths[i + 1]);
        }
    }
    m_controllerPaths.assign(paths.begin(), paths.end());
    void* handle = m_controllerPaths.empty() ? nullptr : m_controllerPaths.front().handle;
    ConcreteBMICDevice::setHandle(handle);
    ConcreteSCSIDevice::setHandle(handle);
}

void StorageSystem::setPreferredPath(std::uint8_t mode, const PreferredPathMap& map)
{
    m_preferredPathMode = mode;
    m_preferredPathMap = map;
}

bool StorageSystem::isSameDevice(const Core::Device* other) const
{
    return other != nullptr &&
           other->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER) &&
           other->getValueString(Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER) ==
               getValueString(Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER);
}

Common::string StorageSystem::buildUniqueId() const
{
    return Common::string("SS:") +
           getValueString(Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER);
}

void StorageSystem::updateFrom(Common::shared_ptr<Core::Device> twin)
{
    // Equal serial numbers make a twin whatever its class; only a storage
    // system has paths to take over.
    const StorageSystem* system = dynamic_cast<const StorageSystem*>(twin.get());
    if (system == nullptr)
        return;
    if (system != this) {
        m_initiators = system->m_initiators;
        m_productId = system->m_productId;
        m_busType = system->m_busType;
        m_controllerPaths = system->m_controllerPaths;
        m_preferredPathMap = system->m_preferredPathMap;
    }
    sortPaths();
}

Core::OperationReturn StorageSystem::rediscoverControllerPaths(StorageSystem& system)
{
    // Without an installed scan nothing was looked for, which is not the same
    // as a scan that did not find the system: the paths are kept.
    if (g_systemScan == nullptr)
        return Core::OperationReturn();
    Common::map<Common::string, StorageSystem*> found;
    g_systemScan(found);
    const Common::string serialNumber =
        system.getValueString(Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER);
    bool matched = false;
    for (auto& entry : found) {
        const Common::shared_ptr<Core::Device> owner(entry.second);
        if (entry.first == serialNumber) {
            system.updateFrom(owner);
            matched = true;
        }
    }
    if (matched)
        return Core::OperationReturn();
    // A scan that misses the system (a path down for a moment, a slow
    // answer) is no proof that it is gone: without paths every later command
    // would go nowhere and the run could still end clean. The paths stay, and
    // the miss is reported with the system's id.
    Core::OperationReturn missed(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
    missed.publishAttribute(Core::AttributePair(QorlDevice::ATTR_NAME_UNIQUE_ID,
                                                Core::AttributeValue(system.buildUniqueId())));
    return missed;
}

Common::list<Core::OperationReturn> StorageSystem::reenumerate(ReenumeratePredicate& predicate)
{
    Common::Synchronization::ScopedMutexLock<Common::Synchronization::ProcessMutex> runLock(*reenumMutex);
    ScopedDeviceLock lock(*this);
    notifyBeforeReenumerate();
    const Core::OperationReturn paths = rediscoverControllerPaths(*this);
    Common::list<Core::OperationReturn> results = doReenumerate(predicate);
    if (!paths.isSuccess())
        results.push_front(paths);
    return results;
}

std::uint32_t StorageSystem::queryFlag() const
{
    if (m_controllerPaths.empty() || m_controllerPaths.front().busType != BUS_TYPE_SCSI)
        return 0;
    return SCSI_BUS_QUERY_FLAG;
}

bool StorageSystem::rescan()
{
    Core::DeviceFinder finder(getSharedThis());
    finder.addCriterion(Common::pair<Common::string, Core::AttributeValue>(
        QorlDevice::ATTR_NAME_TYPE,
        Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
    Common::list<Common::shared_ptr<Core::Device> > controllers;
    finder.findAll(controllers, Core::DeviceFinder::SEARCH_DOWN);
    bool answer = true;
    for (const auto& controller : controllers) {
        if (!answer)
            break;
        SCSIDevice* access = dynamic_cast<SCSIDevice*>(controller.get());
        answer = access != nullptr && access->rescan();
    }
    return answer;
}

Core::OperationReturn StorageSystem::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorStorageSystem>(*this, visitor);
}

const char* StorageSystem::preferredPathUnavailableReason(const Common::shared_ptr<Core::Device>& owner)
{
    if (!owner ||
        !owner->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                      Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM))
        return Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE;
    Core::DeviceFinder below(owner);
    below.addCriterion(Core::AttributePair(
        QorlDevice::ATTR_NAME_TYPE,
        Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
    const Common::shared_ptr<Core::Device> controller = below.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    if (controller &&
        controller->hasPrivateAttributeWithValue(
            Interface::StorageMod::ArrayController::ATTR_NAME_ALTERNATE_QMA_PREFERRED_PATH_ALGORITHM,
            Interface::StorageMod::ArrayController::ATTR_VALUE_ALTERNATE_QMA_PREFERRED_PATH_ALGORITHM_TRUE))
        return Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE;
    if (!owner->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_REDUNDANCY_MODE))
        return ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_CONTROLLER_NOT_REDUNDANT;
    if (!owner->hasAttributeWithValue(
            Interface::StorageMod::StorageSystem::ATTR_NAME_REDUNDANCY_MODE,
            Interface::StorageMod::ArrayController::ATTR_VALUE_REDUNDANCY_MODE_ASYMMETRICAL_ACTIVE_ACTIVE))
        return ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_REDUNDANCY_MODE_NOT_ASYMMETRICAL_ACTIVE_ACTIVE;
    return nullptr;
}

}  // namespace Schema
