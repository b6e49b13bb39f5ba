#include "operations/creation/write_auto_configure_storage.h"

#include "interface/config_mod/array.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/storage_system.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/creation_support.h"
#include "schema/array.h"
#include "schema/filters/creation_filters.h"
#include "schema/owning_controller.h"

namespace Operations {

namespace {

using Creation::DevicePtr;

// Any level the array's creation offers: its default.
constexpr char ANY_RAID[] = "Any";

class WriteAutoConfigureStorageFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = FilterConfigureUnusedSpace().apply(device);
        if (!result.isAvailable())
            result = FilterConfigureUnassignedPhysicalDrive().apply(device);
        return result;
    }
};

Core::OperationReturn readAgainAfter(const Core::OperationReturn& result, const DevicePtr& controller)
{
    if (!result.isSuccess())
        return result;
    return Creation::readAgain(controller) ? result : Creation::failureResult();
}

}  // namespace

WriteAutoConfigureStorage::WriteAutoConfigureStorage() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteAutoConfigureStorage::~WriteAutoConfigureStorage() = default;

Common::string WriteAutoConfigureStorage::getName() const
{
    return Common::string(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_AUTO_CONFIGURE_STORAGE);
}

int WriteAutoConfigureStorage::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteAutoConfigureStorage::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteAutoConfigureStorageFilter());
}

Common::shared_ptr<Core::Capability> WriteAutoConfigureStorage::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    if (device && device->hasOperation(
                      Interface::ConfigMod::ArrayController::OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE))
        return device
            ->getOperation(Interface::ConfigMod::ArrayController::OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE)
            ->buildCapabilities(device);
    for (const DevicePtr& array :
         Creation::findAllOfType(device, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)) {
        const auto* data = dynamic_cast<const Schema::Array*>(array.get());
        if (data != nullptr && !data->getDataDriveMap().empty() &&
            array->hasOperation(Interface::ConfigMod::Array::OPERATION_WRITE_CONFIGURE_UNUSED_SPACE))
            return array->getOperation(Interface::ConfigMod::Array::OPERATION_WRITE_CONFIGURE_UNUSED_SPACE)
                ->buildCapabilities(array);
    }
    return Common::shared_ptr<Core::Capability>(new Core::Capability());
}

Core::OperationReturn WriteAutoConfigureStorage::visit(Schema::StorageSystem& device)
{
    return execute(device);
}

Core::OperationReturn WriteAutoConfigureStorage::visit(Schema::ArrayController& device)
{
    return execute(device);
}

Core::OperationReturn WriteAutoConfigureStorage::execute(Core::Device& device)
{
    const Common::string raid = getArgumentString(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID);
    const Common::string assignSpare =
        hasArgument(Interface::ConfigMod::ArrayController::ATTR_NAME_ASSIGN_SPARE)
            ? getArgumentString(Interface::ConfigMod::ArrayController::ATTR_NAME_ASSIGN_SPARE)
            : Common::string(Interface::StorageMod::ArrayController::ATTR_VALUE_ASSIGN_SPARE_FALSE);
    const DevicePtr controller = findOwningController(device.getSharedThis());
    if (!controller)
        return Creation::failureResult();

    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (controller->hasOperation(
            Interface::ConfigMod::ArrayController::OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE)) {
        const Common::shared_ptr<Core::DeviceOperation> unassigned = controller->getOperation(
            Interface::ConfigMod::ArrayController::OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE);
        Creation::setApplyArgument(unassigned, Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID, raid);
        Creation::setApplyArgument(unassigned, Interface::ConfigMod::ArrayController::ATTR_NAME_ASSIGN_SPARE,
                                   assignSpare);
        result = readAgainAfter(controller->performOperation(unassigned), controller);
    }
    if (!result.isSuccess())
        return result;

    const bool anyRaid = FilterConfigureUnassignedPhysicalDrive().apply(controller).isAvailable();
    for (const DevicePtr& array :
         Creation::findAllOfType(controller, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)) {
        if (!result.isSuccess())
            break;
        if (!array->hasOperation(Interface::ConfigMod::Array::OPERATION_WRITE_CONFIGURE_UNUSED_SPACE))
            continue;
        const Common::shared_ptr<Core::DeviceOperation> unused =
            array->getOperation(Interface::ConfigMod::Array::OPERATION_WRITE_CONFIGURE_UNUSED_SPACE);
        Creation::setApplyArgument(unused, Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID,
                                   anyRaid ? Common::string(ANY_RAID) : raid);
        result = readAgainAfter(array->performOperation(unused), controller);
    }
    return result;
}

}  // namespace Operations
