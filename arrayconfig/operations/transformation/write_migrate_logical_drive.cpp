#include "operations/transformation/write_migrate_logical_drive.h"

#include <vector>

#include "common/compound_values.h"
#include "core/attributes.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/transformation_support.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/number_parsing.h"
#include "schema/owning_controller.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

namespace {

using namespace Transformation;
using Interface::StorageMod::GlobalCapabilityMaskClass;

constexpr std::uint8_t MAX_PARITY_GROUPS = 255;

bool isPlainLevel(const Common::string& raid)
{
    return raid == StorageLogicalDrive::ATTR_VALUE_RAID_0 ||
           raid == StorageLogicalDrive::ATTR_VALUE_RAID_1 ||
           raid == StorageLogicalDrive::ATTR_VALUE_RAID_10 ||
           raid == StorageLogicalDrive::ATTR_VALUE_RAID_1E;
}

std::uint64_t safeStripeLimit(const Core::Device& owner)
{
    const Common::Any value =
        owner.getPrivateAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE);
    const unsigned long long* held = value.get<unsigned long long>();
    return held ? *held : 0;
}

Capability parityClass(const char* name, std::initializer_list<const char*> values, const char* defaultValue,
                       const Common::string& current)
{
    Capability cls = newClass(name, QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                              QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE,
                              QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    for (const char* value : values)
        cls->publishCapability(newInstance(value, value == defaultValue, current == value));
    return cls;
}

void migrateLogicalDriveMarkDefault(const Capability& instance)
{
    instance->publishAttribute(
        Core::AttributePair(QorlCapability::ATTR_NAME_DEFAULT_VALUE,
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_DEFAULT_VALUE_TRUE)));
}

Capability lastChild(const Capability& cls)
{
    Capability last;
    for (auto child = cls->childrenBegin(); child != cls->childrenEnd(); ++child)
        last = *child;
    return last;
}

void migrateLogicalDriveTests(Core::FilterReturn& result, const DevicePtr& logicalDrive,
                              WriteMigrateLogicalDrive& operation)
{
    logicalDriveTransformationTests(result, logicalDrive);
    if (result.isAvailable() && !hasChildren(operation.buildCapabilities(logicalDrive)))
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_TRANSFORMATION_NOT_AVAILABLE);
}

}  // namespace

WriteMigrateLogicalDrive::WriteMigrateLogicalDrive() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}
WriteMigrateLogicalDrive::~WriteMigrateLogicalDrive() = default;

Common::string WriteMigrateLogicalDrive::getName() const
{
    return Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE;
}

int WriteMigrateLogicalDrive::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteMigrateLogicalDrive::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(
        new OperationFilter<WriteMigrateLogicalDrive>(this, &migrateLogicalDriveTests));
}

Common::shared_ptr<Core::Capability> WriteMigrateLogicalDrive::buildCapabilities(
    Common::shared_ptr<Core::Device> device)
{
    Capability root(new Core::Capability());
    const DevicePtr arrayDevice = arrayAbove(device);
    auto* array = dynamic_cast<Schema::Array*>(arrayDevice.get());
    const DevicePtr owner = findOwningController(arrayDevice);
    const DevicePtr controller = arrayControllerOf(arrayDevice);
    if (array == nullptr || !owner || !controller)
        return root;
    const std::uint16_t drives = static_cast<std::uint16_t>(array->getDataDriveMap().count());
    std::uint64_t space =
        numberOf<std::uint64_t>(*device, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS) +
        numberOf<std::uint64_t>(*array, Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS);
    if (GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport &&
        array->hasAttribute(Interface::StorageMod::Array::ATTR_NAME_MAX_LOGICAL_DRIVE_ALIGNMENT_SIZE)) {
        const std::uint32_t alignment =
            numberOf<std::uint32_t>(*array, Interface::StorageMod::Array::ATTR_NAME_MAX_LOGICAL_DRIVE_ALIGNMENT_SIZE);
        const std::uint32_t loss = static_cast<std::uint32_t>(((alignment >> 9) - 1) * drives);
        space = loss >= space ? 0 : space - loss;
    }
    if (space == 0)
        return root;
    const std::uint64_t usable = numberOf<std::uint64_t>(*device, StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS);
    const Common::string currentLevel = device->getValueString(StorageLogicalDrive::ATTR_NAME_RAID);
    const Common::string currentStripeText = device->getValueString(StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE);
    const std::uint16_t currentStripe = numberOf<std::uint16_t>(*device, StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE);
    const std::uint8_t currentGroups = device->hasAttribute(StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT)
            ? numberOf<std::uint8_t>(*device, StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT)
            : 0;
    std::uint16_t currentData = 0;
    Schema::LogicalDrive::computeDataDrives(currentLevel, drives, currentGroups, currentData);

    const char* readName =
        owner->hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                     Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)
            ? Interface::StorageMod::ArrayController::OPERATION_READ_ARRAY_CONTROLLER_INFO
            : Interface::StorageMod::StorageSystem::OPERATION_READ_STORAGE_SYSTEM_INFO;
    const Common::shared_ptr<Core::DeviceOperation> read = owner->getOperation(readName);
    const Capability levels = read ? childClass(read->buildCapabilities(owner), StorageLogicalDrive::ATTR_NAME_RAID)
             : Capability();
    if (!levels)
        return root;
    const bool roamingExcludesRaid0 =
        controller->hasPrivateAttributeWithValue(
            Interface::StorageMod::ArrayController::ATTR_NAME_ROAMING_SPARES_SUPPORTED,
            Interface::StorageMod::ArrayController::ATTR_VALUE_ROAMING_SPARES_SUPPORTED_TRUE) &&
        array->getSpareRebuildMode() == Schema::Array::SPARE_REBUILD_MODE_ROAMING &&
        !controller->hasPrivateAttributeWithValue(
            Interface::StorageMod::ArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
            Interface::StorageMod::ArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED);
    const std::uint32_t cacheSize = numberOf<std::uint32_t>(
        *controller, Interface::StorageMod::ArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE);
    const bool limited =
        owner->hasPrivateAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE);

    Capability raidClass = newClass(StorageLogicalDrive::ATTR_NAME_RAID,
                                    QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                                    QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE,
                                    QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    for (auto entry = levels->childrenBegin(); entry != levels->childrenEnd(); ++entry) {
        const Common::string level = (*entry)->getValueString(StorageLogicalDrive::ATTR_NAME_RAID);
        const bool grouped = Schema::LogicalDrive::isMultiGroupLevel(level);
        const Capability stripes = childClass(*entry, StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE);
        Capability groupClass;
        std::vector<std::uint8_t> candidates;
        if (drives != 0 && !grouped)
            candidates.push_back(0);
        for (unsigned count = 2; grouped && count < drives && count < MAX_PARITY_GROUPS; ++count)
            candidates.push_back(static_cast<std::uint8_t>(count));
        for (const std::uint8_t groups : candidates) {
            if (level == StorageLogicalDrive::ATTR_VALUE_RAID_0 && roamingExcludesRaid0)
                break;
            std::uint16_t dataDrives = 0;
            if (!Schema::LogicalDrive::computeDataDrives(level, drives, groups, dataDrives) || dataDrives == 0)
                continue;
            Capability levelInstance = newInstance(level, false, level == currentLevel);
            Capability groupInstance =
                newInstance(unsignedText(groups), !groupClass, groups == currentGroups && level == currentLevel);
            Capability stripeClass = newClass(StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE,
                                              QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                                              QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE,
                                              QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
            bool anyDefault = false;
            if (stripes)
                for (auto size = stripes->childrenBegin(); size != stripes->childrenEnd(); ++size) {
                    const Common::string text = (*size)->getValueString(StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE);
                    const std::uint16_t stripe = Schema::parseLeadingNumber<std::uint16_t>(text);
                    if (usable / dataDrives * drives > space)
                        continue;
                    if (stripe != currentStripe) {
                        const std::uint32_t needed = Common::leastCommonMultiple(
                            static_cast<std::uint32_t>(currentStripe) * currentData,
                            static_cast<std::uint32_t>(stripe) * dataDrives);
                        if (needed == 0 || cacheSize < needed)
                            continue;
                    }
                    if (limited && !isPlainLevel(level)) {
                        std::uint64_t divisor = 1;
                        if (level == StorageLogicalDrive::ATTR_VALUE_RAID_51 ||
                            level == StorageLogicalDrive::ATTR_VALUE_RAID_61)
                            divisor = 2;
                        else if (grouped)
                            divisor = groups;
                        if (static_cast<std::uint64_t>(drives) * stripe / divisor > safeStripeLimit(*owner))
                            continue;
                    }
                    const bool isDefault = (*size)->hasAttribute(QorlCapability::ATTR_NAME_DEFAULT_VALUE);
                    anyDefault = anyDefault || isDefault;
                    stripeClass->publishCapability(
                        newInstance(text, isDefault, level == currentLevel && text == currentStripeText));
                }
            if (!hasChildren(stripeClass))
                continue;
            if (!anyDefault)
                migrateLogicalDriveMarkDefault(lastChild(stripeClass));
            if (grouped) {
                if (!groupClass)
                    groupClass = newClass(StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT,
                                          QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                                          QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE,
                                          QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
                groupInstance->publishCapability(stripeClass);
                groupClass->publishCapability(groupInstance);
                levelInstance->publishCapability(groupClass);
            } else {
                levelInstance->publishCapability(stripeClass);
            }
            if (GlobalCapabilityMaskClass::m_EnableExperimental && !isPlainLevel(level)) {
                levelInstance->publishCapability(parityClass(
                    StorageLogicalDrive::ATTR_NAME_PARITY_DISTRIBUTION,
                    {StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_LEFT_ASYMMETRIC,
                     StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_RIGHT_ASYMMETRIC,
                     StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_LEFT_SYMMETRIC,
                     StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_RIGHT_SYMMETRIC},
                    StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_LEFT_ASYMMETRIC,
                    device->getValueString(StorageLogicalDrive::ATTR_NAME_PARITY_DISTRIBUTION)));
                levelInstance->publishCapability(
                    parityClass(StorageLogicalDrive::ATTR_NAME_PARITY_SHIFT,
                                {StorageLogicalDrive::ATTR_VALUE_PARITY_SHIFT_EVERY_STRIPE,
                                 StorageLogicalDrive::ATTR_VALUE_PARITY_SHIFT_EVERY_16_STRIPES,
                                 StorageLogicalDrive::ATTR_VALUE_PARITY_SHIFT_NEVER},
                                StorageLogicalDrive::ATTR_VALUE_PARITY_SHIFT_EVERY_16_STRIPES,
                                device->getValueString(StorageLogicalDrive::ATTR_NAME_PARITY_SHIFT)));
            }
            raidClass->publishCapability(levelInstance);
        }
    }
    if (hasChildren(raidClass)) {
        migrateLogicalDriveMarkDefault(lastChild(raidClass));
        root->publishCapability(raidClass);
    }
    return root;
}

Core::OperationReturn WriteMigrateLogicalDrive::visit(Schema::LogicalDrive& logicalDrive)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr self = logicalDrive.getSharedThis();
    const DevicePtr array = arrayAbove(self);
    const std::int16_t number = static_cast<std::int16_t>(Schema::LogicalDrive::getDriveNumber(logicalDrive));
    // An absent level, stripe or group count would stage 0 and divide by it:
    // each keeps the drive's current value instead.
    Common::string raid = getArgumentString(StorageLogicalDrive::ATTR_NAME_RAID);
    if (raid.empty())
        raid = logicalDrive.getValueString(StorageLogicalDrive::ATTR_NAME_RAID);
    Common::string stripeText = getArgumentString(StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE);
    if (stripeText.empty())
        stripeText = logicalDrive.getValueString(StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE);
    Common::string groupsText = hasArgument(StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT)
            ? getArgumentString(StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT)
            : Common::string();
    if (groupsText.empty() && Schema::LogicalDrive::isMultiGroupLevel(raid))
        groupsText = logicalDrive.getValueString(StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT);
    Common::string distribution, shift;
    if (!isPlainLevel(raid)) {
        distribution = getArgumentString(StorageLogicalDrive::ATTR_NAME_PARITY_DISTRIBUTION);
        shift = getArgumentString(StorageLogicalDrive::ATTR_NAME_PARITY_SHIFT);
    }
    // Only what the capabilities offer for this drive reaches the layout.
    const Capability level =
        childInstance(childClass(buildCapabilities(self), StorageLogicalDrive::ATTR_NAME_RAID),
                      StorageLogicalDrive::ATTR_NAME_RAID, raid);
    if (!level) {
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, StorageLogicalDrive::ATTR_NAME_RAID);
        return result;
    }
    std::uint64_t groups = 0;
    Capability stripeParent = level;
    if (Schema::LogicalDrive::isMultiGroupLevel(raid)) {
        stripeParent =
            childInstance(childClass(level, StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT),
                          StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT, groupsText);
        if (!stripeParent || !parseDecimal(groupsText, MAX_PARITY_GROUPS, groups)) {
            setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                              StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT);
            return result;
        }
    }
    std::uint64_t stripe = 0;
    if (!childInstance(childClass(stripeParent, StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE),
                       StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE, stripeText) ||
        !parseDecimal(stripeText, 0x7FFF, stripe) || stripe == 0) {
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE);
        return result;
    }
    if (!array)
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    return commitChange(array, [&](VirtualArray& staged) {
        staged.migrateLogicalDrive(number, raid, static_cast<std::uint8_t>(groups), static_cast<std::uint16_t>(stripe),
                                   shift, distribution);
    });
}

}  // namespace Operations
