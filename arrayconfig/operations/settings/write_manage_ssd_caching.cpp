#include "operations/settings/write_manage_ssd_caching.h"

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "discovery/capability_mask.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/settings_support.h"
#include "schema/logical_drive.h"

namespace Operations {

namespace {

using Settings::CapabilityPtr;
using Switches = Interface::StorageMod::CapabilityMaskSwitches;

// The cache-parameter names are those the caching creation publishes.

// The write policies by the number the cache-parameter block holds (1 to 5).
const char* const POLICIES[] = {
    Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_READONLY,
    Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_WRITETHROUGH,
    Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_WRITEBACKSAFE,
    Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_WRITEBACKUNSAFE,
    Interface::StorageMod::ArrayController::ATTR_VALUE_CACHE_WRITE_POLICY_WRITETHROUGHNOLOAD,
};
constexpr unsigned COMMAND_LIMIT = 64;
// The last byte of the caching algorithm's details is the warm depth.
constexpr std::size_t WARM_DEPTH_DETAIL = 11;

class WriteManageSSDCachingFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        if (!Switches::m_EnableAcousticDebug)
            return result.setUnavailableReason(
                Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED);
        if (!device->hasAttributeWithValue(
                Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN))
            return result.setUnavailableReason(
                Interface::ConfigMod::LogicalDrive::ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_CACHING_VOLUME);
        return result;
    }
};

CapabilityPtr limitClass(const char* name)
{
    CapabilityPtr limit =
        Settings::argumentClass(name, Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_BLOCK, false);
    Settings::publishLimits(*limit, 0, COMMAND_LIMIT);
    Settings::addInstance(*limit, Common::string("0"), true, false);
    return limit;
}

}  // namespace

WriteManageSSDCaching::WriteManageSSDCaching() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteManageSSDCaching::~WriteManageSSDCaching() = default;

Common::string WriteManageSSDCaching::getName() const
{
    return Common::string(Interface::ConfigMod::ArrayController::OPERATION_WRITE_MODIFY_SSD_CACHING_PARAMETERS);
}

int WriteManageSSDCaching::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteManageSSDCaching::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteManageSSDCachingFilter());
}

Common::shared_ptr<Core::Capability> WriteManageSSDCaching::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    CapabilityPtr root(new Core::Capability());
    if (!device)
        return root;
    const Common::string current =
        device->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHE_WRITE_POLICY);
    CapabilityPtr policy =
        Settings::argumentClass(Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHE_WRITE_POLICY,
                                Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING, true);
    auto offer = [&](const char* value, bool isDefault) {
        Settings::addInstance(*policy, Common::string(value), isDefault, current == value);
    };
    if (Switches::m_EnableAcousticDebug) {
        offer(Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_WRITEBACKUNSAFE, false);
        if (!device->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID,
                                           Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_0))
            offer(Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_WRITEBACKSAFE, false);
    }
    offer(Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_READONLY, true);
    offer(Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_WRITETHROUGH, false);
    offer(Interface::StorageMod::ArrayController::ATTR_VALUE_CACHE_WRITE_POLICY_WRITETHROUGHNOLOAD, false);
    root->publishCapability(policy);
    if (!Switches::m_EnableZRQMasking) {
        root->publishCapability(limitClass(Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LU_WRITE_COMMANDS));
        root->publishCapability(limitClass(Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LU_READ_COMMANDS));
    }
    return root;
}

LU_CACHE_CREATE WriteManageSSDCaching::presentParameters(const LOGICAL_DRIVE_CONFIG& config, std::uint16_t primary)
{
    LU_CACHE_CREATE block{};
    block.bCachingAlgorithm = config.bLUCacheCachingAlgorithm;
    block.bWritePolicy = config.bLUCacheWritePolicy;
    block.wPrimaryLUN = primary;
    block.dwCacheLineSizeBlocks = config.dwCacheLineSizeBlocks;
    // Sending 0 for a limit the caller did not name would lift the cache's
    // present limit without being asked to.
    block.bMaxWriteCommands = config.bLUMaxWriteCmds;
    block.bMaxReadCommands = config.bLUMaxReadCmds;
    block.bWarmDepth = config.bLUCacheAlgorithmDetails[WARM_DEPTH_DETAIL];
    return block;
}

Core::OperationReturn WriteManageSSDCaching::visit(Schema::LogicalDrive& device)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const std::uint16_t primary = Schema::LogicalDrive::getDriveNumber(device);
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(primary);
    if (!sendCommandPublishStatus(sense, device, result))
        return Core::OperationReturn(Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED);
    const LOGICAL_DRIVE_CONFIG& config = *sense.payload();
    LU_CACHE_CREATE block = presentParameters(config, primary);

    if (hasArgument(Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHE_WRITE_POLICY)) {
        const Common::string policy =
            getArgumentString(Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHE_WRITE_POLICY);
        bool known = false;
        for (std::uint8_t i = 0; i < std::size(POLICIES); ++i)
            if (policy == POLICIES[i]) {
                block.bWritePolicy = static_cast<std::uint8_t>(i + 1);
                known = true;
            }
        if (!known)
            setArgumentStatus(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                              Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHE_WRITE_POLICY, result);
    }
    const struct {
        const char* name;
        std::uint8_t& field;
    } limits[] = {{Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LU_WRITE_COMMANDS, block.bMaxWriteCommands},
                  {Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LU_READ_COMMANDS, block.bMaxReadCommands}};
    for (const auto& limit : limits) {
        if (!hasArgument(limit.name))
            continue;
        const unsigned char value = Common::parseNumber<unsigned char>(getArgumentString(limit.name));
        if (value > COMMAND_LIMIT)
            setArgumentStatus(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, limit.name,
                              result);
        else
            limit.field = value;
    }
    SetSSDCacheChangeParameters change(block, config.wLUCacheOtherUnitNumber);
    sendCommandPublishStatus(change, device, result);
    return result;
}

}  // namespace Operations
