#include "reads/read_array_controller_info.h"

#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "discovery/allowed_controller_discovery.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "reads/attribute_publishing.h"
#include "reads/capability_controller_publisher.h"
#include "reads/read_passes.h"
#include "schema/array_controller.h"
#include "schema/global_capability_mask.h"
#include "schema/owning_controller.h"
#include "schema/storage_system.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {

namespace {

using namespace AttributePublishing;
using namespace ReadPasses;

// Configuration layouts this program reads: 13, or 15 once logical-drive
// alignment is switched on.
constexpr std::uint8_t CONFIG_LAYOUT_LIMIT = 13;
constexpr std::uint8_t CONFIG_LAYOUT_LIMIT_WITH_ALIGNMENT = 15;
// dwEvenMoreControllerFlags bit 8: the controller runs in ZMR mode.
constexpr std::uint32_t EVEN_MORE_FLAGS_ZMR_MODE = 1u << 8;
// Firmware version of three early models that must be upgraded.
constexpr char UPGRADE_FIRMWARE_VERSION[] = "2.04";

FirmwareFamilyLookup g_familyLookup = &WriteAllowedControllerDiscovery::firmwareFamilyForControllerName;

// The maker's product data, consistent with the family table of discovery.
constexpr const char* UPGRADE_MODELS[] = {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_ABERLY,
                                          StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_BRAMWICK,
                                          StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_CALDRESS};
constexpr auto& ENCRYPTION_LOCKOUT_MODEL = StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_PELLINOR;
// The family of the controllers inside the QMA storage systems: they have no
// MNP status.
constexpr auto& NO_MNP_FAMILY = StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_STRATA;
// wEncryptionStatus bit 0: the encryption configuration is open.
constexpr std::uint16_t ENCRYPTION_CONFIGURATION_OPEN = 0x0001;

bool isUpgradeModel(const Common::string& name)
{
    for (const char* model : UPGRADE_MODELS)
        if (name == model)
            return true;
    return false;
}

// The configuration layout of every configured logical drive is one this
// program reads. Failed commands and unconfigured numbers decide nothing.
bool configurationLayoutsReadable(Schema::ArrayController& controller, std::uint16_t count)
{
    const std::uint8_t limit = Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport
                                   ? CONFIG_LAYOUT_LIMIT_WITH_ALIGNMENT
                                   : CONFIG_LAYOUT_LIMIT;
    std::uint16_t counted = 0;
    for (std::uint32_t number = 0; number < controller.maxLogicalDrives() && counted < count; ++number) {
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(static_cast<std::uint16_t>(number));
        if (!sense.execute(controller) || sense.payload()->wAssignedDrives == 0)
            continue;
        ++counted;
        if (sense.payload()->bConfigModMajorVer > limit)
            return false;
    }
    return true;
}

// Parallel-SCSI controllers of a storage system need an access ID on every
// path; the first path that answers without one fails the check.
bool accessIdsPresent(Schema::ArrayController& controller)
{
    const Common::shared_ptr<Core::Device> parent = controller.getParent();
    const Common::shared_ptr<Core::Device> owner = parent ? findOwningController(parent) : parent;
    auto* system = owner ? dynamic_cast<Schema::StorageSystem*>(owner.get()) : nullptr;
    if (system == nullptr)
        return true;
    for (auto path = system->getControllerPaths().begin(); path != system->getControllerPaths().end(); ++path) {
        ConcreteBMICDevice access(path->handle, false, 32, 128);
        SenseControllerCommand<SenseControllerParametersTrait> sense;
        if (sense.execute(access) && sense.payload()->sAccessID[0] == '\0')
            return false;
    }
    return true;
}

class ReadArrayControllerInfoFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn answer;
        if (hasText(*device, StorageArrayController::ATTR_NAME_CONTROLLER_STATE,
                    StorageArrayController::ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_NOT_PRESENT))
            answer.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        return answer;
    }
};

}  // namespace

void setFirmwareFamilyLookup(FirmwareFamilyLookup lookup)
{
    g_familyLookup = lookup;
}

ReadArrayControllerInfo::ReadArrayControllerInfo() : Core::DeviceOperation(FIRST_AND_LATE_PASSES) {}

ReadArrayControllerInfo::~ReadArrayControllerInfo() = default;

Common::string ReadArrayControllerInfo::getName() const
{
    return Common::string(StorageArrayController::OPERATION_READ_ARRAY_CONTROLLER_INFO);
}

int ReadArrayControllerInfo::getKind() const
{
    return READ_KIND;
}

Common::shared_ptr<Core::Capability> ReadArrayControllerInfo::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    const Common::shared_ptr<Core::Device> owner = device ? findOwningController(device) : device;
    if (owner && hasText(*owner, Interface::QORLMod::Device::ATTR_NAME_TYPE,
                         StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER))
        return buildControllerCapabilities(device);
    return Common::shared_ptr<Core::Capability>(new Core::Capability());
}

Common::shared_ptr<Core::Filter> ReadArrayControllerInfo::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new ReadArrayControllerInfoFilter());
}

Core::OperationReturn ReadArrayControllerInfo::visit(Schema::ArrayController& controller)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const Common::shared_ptr<Core::OperationContext> context = getContext();
    if (context && context->isLatePass()) {
        publishLogicalDriveCounts(controller);
        return result;
    }
    if (WriteBusRescanType::getBusRescanType())
        controller.rescan();

    publishText(controller, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK);
    remove(controller, StorageArrayController::ATTR_NAME_CONTROLLER_STATE);

    const Common::string name = controller.getValueString(StorageArrayController::ATTR_NAME_CONTROLLER_NAME);
    const Common::string version = controller.getValueString(StorageArrayController::ATTR_NAME_FIRMWARE_VERSION);
    const Common::string family = g_familyLookup != nullptr ? g_familyLookup(name) : Common::string();
    publishPrivate(controller, StorageArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY, Common::Any(family));

    if (isUpgradeModel(name) && version == UPGRADE_FIRMWARE_VERSION)
        controller.publishControllerState(
            StorageArrayController::ATTR_VALUE_CONTROLLER_STATE_HALVERN_204_FIRMWARE_NEEDS_UPGRADE);
    else if (name == StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_GENERIC)
        controller.publishControllerState(
            StorageArrayController::ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_NOT_RECOGNIZED);

    SenseControllerCommand<IdentifyControllerTrait> identifyCommand;
    if (family != StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_UNKNOWN &&
        sendCommandPublishStatus(identifyCommand, controller, result)) {
        const IDENTIFY_CONTROLLER& identify = *identifyCommand.payload();
        if (name == ENCRYPTION_LOCKOUT_MODEL) {
            remove(controller, StorageArrayController::ATTR_NAME_ENCRYPTION_CONFIG_LOCKOUT);
            if ((identify.wEncryptionStatus & ENCRYPTION_CONFIGURATION_OPEN) == 0)
                publishText(controller, StorageArrayController::ATTR_NAME_ENCRYPTION_CONFIG_LOCKOUT,
                            StorageArrayController::ATTR_VALUE_ENCRYPTION_CONFIG_LOCKOUT_TRUE);
        }
        if (identify.dwEvenMoreControllerFlags & EVEN_MORE_FLAGS_ZMR_MODE)
            controller.publishControllerState(StorageArrayController::ATTR_VALUE_CONTROLLER_STATE_UNSUPPORTED_ZMR_MODE);
        publishDisabledConfigStatus(controller, identify);

        const std::uint16_t count = identify.bConfiguredLogicalDrives == 0xFF ? identify.wExtendedLogicalUnitCount
                                                                             : identify.bConfiguredLogicalDrives;
        const bool local = hasText(controller, StorageArrayController::ATTR_NAME_LOCATION,
                                   StorageArrayController::ATTR_VALUE_LOCATION_LOCAL);
        const bool remote = hasText(controller, StorageArrayController::ATTR_NAME_LOCATION,
                                    StorageArrayController::ATTR_VALUE_LOCATION_REMOTE);
        if (!configurationLayoutsReadable(controller, count)) {
            controller.publishControllerState(
                StorageArrayController::ATTR_VALUE_CONTROLLER_STATE_NEED_UPDATED_STORAGEMOD_VERSION);
        } else {
            publishIdentifyAttributes(controller, identify);
            SenseControllerCommand<SenseSubsystemInformationTrait> subsystem;
            if (result.isSuccess() && sendCommandPublishStatus(subsystem, controller, result))
                publishSubsystemInformation(controller, *subsystem.payload());
            SenseControllerCommand<SenseRedundantParameterTrait> redundant;
            if (remote && result.isSuccess() && sendCommandPublishStatus(redundant, controller, result))
                publishRedundancyAttributes(controller, *redundant.payload());
            SenseControllerCommand<SenseControllerCacheConfigStatusTrait> cache;
            if (result.isSuccess() && sendCommandPublishStatus(cache, controller, result))
                publishCacheAndBatteryAttributes(controller, *cache.payload(), identify);
            if (local) {
                SenseControllerCommand<SenseControllerParametersTrait> parameters;
                if (result.isSuccess() && sendCommandPublishStatus(parameters, controller, result))
                    publishControllerParameters(controller, identify, *parameters.payload(), Common::string());
                SenseControllerCommand<SenseSurfaceStatusTrait> surface;
                if (result.isSuccess() && sendCommandPublishStatus(surface, controller, result))
                    publishSurfaceAnalysisAttributes(controller, identify, surface.m_payload);
                SenseControllerCommand<SenseMNPStatusTrait> mnp;
                if (family != NO_MNP_FAMILY && result.isSuccess() && sendCommandPublishStatus(mnp, controller, result))
                    publishMNPDelay(controller, identify, *mnp.payload());
            }
        }
        if (!controller.isSASFeaturesSupported() &&
            hasText(controller, StorageArrayController::ATTR_NAME_BUS_TYPE,
                    StorageArrayController::ATTR_VALUE_BUS_TYPE_SCSI) &&
            !accessIdsPresent(controller))
            controller.publishControllerState(StorageArrayController::ATTR_VALUE_CONTROLLER_STATE_HBA_HAS_NO_ACCESS_ID);
    }
    if (!result.isSuccess())
        controller.publishControllerState(
            StorageArrayController::ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_COMMUNICATION_ERROR);
    return result;
}

}  // namespace Operations
