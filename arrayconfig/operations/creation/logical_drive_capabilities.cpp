// The capability tree of a new logical drive on an array: RAID levels as the
// controller describes them, parity-group counts, stripe sizes, the two track
// geometries with their size ranges and volume options, and the root options.
#include "core/attributes.h"
#include "core/capability.h"
#include "core/device_finder.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/creation/write_create_logical_drive.h"
#include "operations/creation_support.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/number_parsing.h"
#include "schema/owning_controller.h"

namespace ConfigArrayController = Interface::ConfigMod::ArrayController;
namespace QorlCapability = Interface::QORLMod::Capability;
namespace StorageArrayController = Interface::StorageMod::ArrayController;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

namespace {

using Capability = Common::shared_ptr<Core::Capability>;
using Creation::DevicePtr;
using Creation::firstChildNamed;
using Interface::StorageMod::GlobalCapabilityMaskClass;
using Schema::parseLeadingNumber;

Capability logicalDriveNewClass(const char* name, const char* instanceType, const char* range)
{
    return Capability(new CapabilityClass(
        Core::AttributeValue(name), Core::AttributeValue(instanceType),
        Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
        Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE), Core::AttributeValue(range)));
}

Capability newStringClass(const char* name)
{
    return logicalDriveNewClass(name, QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                                QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
}

Capability logicalDriveNewInstance(const Common::string& value, bool isDefault)
{
    return Capability(new CapabilityInstance(Core::AttributeValue(value), isDefault, false));
}

void markDefault(Core::Capability& instance)
{
    instance.publishAttribute(
        Core::AttributePair(QorlCapability::ATTR_NAME_DEFAULT_VALUE,
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_DEFAULT_VALUE_TRUE)));
}

// A class of fixed text values, the default among them.
Capability closedClass(const char* name, std::initializer_list<const char*> values, const char* defaultValue)
{
    Capability cls = newStringClass(name);
    for (const char* value : values)
        cls->publishCapability(logicalDriveNewInstance(Common::string(value), Common::string(value) == defaultValue));
    return cls;
}

void setRange(Core::Capability& cls, std::uint64_t minimum, std::uint64_t maximum)
{
    cls.publishAttribute(Core::AttributePair(QorlCapability::ATTR_NAME_MAXIMUM_VALUE,
                                             Core::AttributeValue(Creation::unsignedText(maximum))));
    cls.publishAttribute(Core::AttributePair(QorlCapability::ATTR_NAME_MINIMUM_VALUE,
                                             Core::AttributeValue(Creation::unsignedText(minimum))));
}

bool isParityLevel(const Common::string& level)
{
    return level == StorageLogicalDrive::ATTR_VALUE_RAID_5 ||
           level == StorageLogicalDrive::ATTR_VALUE_RAID_50 ||
           level == StorageLogicalDrive::ATTR_VALUE_RAID_51 ||
           level == StorageLogicalDrive::ATTR_VALUE_RAID_6 ||
           level == StorageLogicalDrive::ATTR_VALUE_RAID_60 ||
           level == StorageLogicalDrive::ATTR_VALUE_RAID_61;
}

struct SectorVariant {
    const char* text;
    std::uint32_t sectors;
    std::uint64_t minimum;
};

const SectorVariant VARIANTS[] = {
    {"63", 63, WriteCreateLogicalDrive::MINIMUM_BLOCKS_63},
    {"32", 32, WriteCreateLogicalDrive::MINIMUM_BLOCKS_32},
};

}  // namespace

void WriteCreateLogicalDrive::buildSectorVariants(Core::Capability& sectorsClass, const Common::string& level,
                                                  std::uint16_t drives, std::uint16_t dataDrives,
                                                  std::uint16_t stripe, std::uint64_t freeBlocks,
                                                  const DevicePtr& owner, const DevicePtr& arrayController,
                                                  const DevicePtr& array) const
{
    (void)level;
    // The remaining count wraps when the controller reports more drives
    // than its maximum, and then never limits.
    const std::uint64_t maximumVolumes = parseLeadingNumber<std::uint64_t>(
        Creation::privateText(*arrayController, StorageArrayController::ATTR_NAME_MAX_LOGICAL_VOLUMES));
    const std::uint64_t remaining =
        maximumVolumes - parseLeadingNumber<std::uint64_t>(owner->getValueString(
                             Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT));
    std::uint16_t alignmentBlocks = 1;
    if (GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport)
        alignmentBlocks = static_cast<std::uint16_t>(parseLeadingNumber<std::uint32_t>(array->getValueString(
                                                         Interface::StorageMod::Array::ATTR_NAME_ALIGNMENT_SIZE)) /
                                                     512);

    Capability instances[2] = {logicalDriveNewInstance(Common::string(VARIANTS[0].text), false),
                               logicalDriveNewInstance(Common::string(VARIANTS[1].text), false)};
    std::uint64_t largest[2] = {};
    for (int v = 0; v < 2; ++v)
        largest[v] = Schema::LogicalDrive::maximumBlocks(array, m_cachingLogicalDrive, freeBlocks, VARIANTS[v].sectors,
                                                         stripe, drives, dataDrives);
    // One rule picks the default, so that the check before a clear, which
    // has no array to ask, picks the same.
    const std::uint32_t chosen = Schema::LogicalDrive::defaultSectors(largest[0], largest[1]);
    for (int v = 0; v < 2; ++v) {
        const SectorVariant& variant = VARIANTS[v];
        const std::uint64_t usable = largest[v];
        if (!Schema::LogicalDrive::offersSectors(usable, variant.sectors))
            continue;
        Capability sizeClass = logicalDriveNewClass(StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS,
                                                    QorlCapability::ATTR_VALUE_INSTANCE_TYPE_BLOCK,
                                                    QorlCapability::ATTR_VALUE_INSTANCE_RANGE_OPEN);
        setRange(*sizeClass, variant.minimum, usable);
        if (variant.sectors == chosen)
            markDefault(*instances[v]);
        sectorsClass.publishCapability(instances[v]);
        instances[v]->publishCapability(sizeClass);
        sizeClass->publishCapability(logicalDriveNewInstance(Creation::unsignedText(usable), true));

        std::uint64_t unit = variant.minimum;
        std::uint64_t count = usable / unit;
        if (GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport && alignmentBlocks != 0 &&
            unit % alignmentBlocks != 0) {
            const std::uint64_t alignedUnit = unit + alignmentBlocks - unit % alignmentBlocks;
            count = usable / alignedUnit;
            if (alignedUnit * count + unit <= usable)
                ++count;
        }
        count = std::min(count, remaining);
        Capability volumesClass =
            logicalDriveNewClass(Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUMES_TO_CREATE,
                                 QorlCapability::ATTR_VALUE_INSTANCE_TYPE_BLOCK,
                                 QorlCapability::ATTR_VALUE_INSTANCE_RANGE_OPEN);
        volumesClass->publishCapability(logicalDriveNewInstance(Common::string("1"), true));
        instances[v]->publishCapability(volumesClass);
        setRange(*volumesClass, 1, count);
        instances[v]->publishCapability(
            closedClass(Interface::ConfigMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS_MODIFIER,
                        {StorageArrayController::ATTR_VALUE_USEABLE_BLOCKS_MODIFIER_TOTAL,
                         StorageArrayController::ATTR_VALUE_USEABLE_BLOCKS_MODIFIER_PER_VOLUME},
                        StorageArrayController::ATTR_VALUE_USEABLE_BLOCKS_MODIFIER_TOTAL));
    }
}

Common::shared_ptr<Core::Capability> WriteCreateLogicalDrive::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Capability root(new Core::Capability());
    auto* array = dynamic_cast<Schema::Array*>(device.get());
    const DevicePtr owner = array ? findOwningController(device) : DevicePtr();
    const DevicePtr arrayController = Creation::arrayControllerOf(owner);

    root->publishCapability(
        closedClass(StorageLogicalDrive::ATTR_NAME_AUTO_REENUMERATE, {"YES", "NO"}, "NO"));
    root->publishCapability(closedClass(Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUME_VISIBLE,
                                        {ConfigArrayController::ATTR_VALUE_VOLUME_VISIBLE_TRUE,
                                         ConfigArrayController::ATTR_VALUE_VOLUME_VISIBLE_FALSE},
                                        ConfigArrayController::ATTR_VALUE_VOLUME_VISIBLE_TRUE));
    // Without an array controller there is no description to offer from.
    if (!array || !owner || !arrayController)
        return root;

    const std::uint16_t drives = driveCount(*array);
    std::uint64_t freeBlocks =
        parseLeadingNumber<std::uint64_t>(array->getValueString(Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS));
    if (GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport) {
        const std::uint64_t reserve = parseLeadingNumber<std::uint64_t>(
            array->getValueString(Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT));
        freeBlocks = reserve >= freeBlocks ? 0 : freeBlocks - reserve;
    }
    const bool rapidParity = isRapidParityInitializationAvailable(*array, *arrayController);

    const char* readName =
        owner->hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                     StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)
            ? StorageArrayController::OPERATION_READ_ARRAY_CONTROLLER_INFO
            : Interface::StorageMod::StorageSystem::OPERATION_READ_STORAGE_SYSTEM_INFO;
    const Common::shared_ptr<Core::DeviceOperation> read = owner->getOperation(readName);
    const Capability description = read ? read->buildCapabilities(owner) : Capability();
    const Capability levels = firstChildNamed(description, StorageLogicalDrive::ATTR_NAME_RAID);

    const bool roamingExcludesRaid0 =
        arrayController->hasPrivateAttributeWithValue(
            StorageArrayController::ATTR_NAME_ROAMING_SPARES_SUPPORTED,
            StorageArrayController::ATTR_VALUE_ROAMING_SPARES_SUPPORTED_TRUE) &&
        array->getSpareRebuildMode() == Schema::Array::SPARE_REBUILD_MODE_ROAMING &&
        !arrayController->hasPrivateAttributeWithValue(
            StorageArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
            StorageArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED);
    const bool hasFullStripeLimit =
        owner->hasPrivateAttribute(StorageArrayController::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE);
    const std::uint64_t fullStripeLimit = Creation::privateUnsigned64(
        *owner, StorageArrayController::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE, 0);

    Capability raidClass = newStringClass(StorageLogicalDrive::ATTR_NAME_RAID);
    if (levels) {
        for (auto entry = levels->childrenBegin(); entry != levels->childrenEnd(); ++entry) {
            const Common::string level = (*entry)->getValueString(StorageLogicalDrive::ATTR_NAME_RAID);
            const bool multiGroup = Schema::LogicalDrive::isMultiGroupLevel(level);
            const bool parity = isParityLevel(level);
            const Capability stripes = firstChildNamed(*entry, StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE);
            Capability groupClass;
            std::uint8_t count = multiGroup ? Schema::LogicalDrive::FIRST_PARITY_GROUP_COUNT : 0;
            do {
                if (level == StorageLogicalDrive::ATTR_VALUE_RAID_0 && roamingExcludesRaid0)
                    break;
                std::uint16_t dataDrives = 0;
                const bool valid = Schema::LogicalDrive::computeDataDrives(level, drives, count, dataDrives);
                if (valid) {
                    Capability levelInstance = logicalDriveNewInstance(level, false);
                    Capability countInstance = logicalDriveNewInstance(Creation::unsignedText(count), !groupClass);
                    Capability stripeClass = newStringClass(StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE);
                    bool offered = false;
                    if (stripes) {
                        for (auto size = stripes->childrenBegin(); size != stripes->childrenEnd(); ++size) {
                            const Common::string text =
                                (*size)->getValueString(StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE);
                            Capability stripeInstance = logicalDriveNewInstance(
                                text, (*size)->hasAttribute(QorlCapability::ATTR_NAME_DEFAULT_VALUE));
                            Capability sectorsClass = newStringClass(StorageLogicalDrive::ATTR_NAME_SECTORS);
                            const std::uint16_t stripeNumber = static_cast<std::uint16_t>(parseLeadingNumber<short>(text));
                            if (hasFullStripeLimit &&
                                !Schema::LogicalDrive::fullStripeWithinLimit(level, drives, stripeNumber,
                                                                             multiGroup ? count : 0, fullStripeLimit))
                                continue;
                            buildSectorVariants(*sectorsClass, level, drives, dataDrives, stripeNumber, freeBlocks,
                                                owner, arrayController, device);
                            if (sectorsClass->childrenBegin() == sectorsClass->childrenEnd())
                                continue;
                            stripeInstance->publishCapability(sectorsClass);
                            stripeClass->publishCapability(stripeInstance);
                            offered = true;
                        }
                    }
                    if (offered) {
                        if (multiGroup) {
                            if (!groupClass)
                                groupClass = newStringClass(StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT);
                            countInstance->publishCapability(stripeClass);
                            groupClass->publishCapability(countInstance);
                            levelInstance->publishCapability(groupClass);
                        } else {
                            levelInstance->publishCapability(stripeClass);
                        }
                        raidClass->publishCapability(levelInstance);
                        if (parity && rapidParity)
                            levelInstance->publishCapability(closedClass(
                                StorageArrayController::ATTR_NAME_PARITY_INITIALIZATION_METHOD,
                                {ConfigArrayController::ATTR_VALUE_PARITY_INITIALIZATION_METHOD_DEFAULT,
                                 StorageArrayController::ATTR_VALUE_PARITY_INITIALIZATION_METHOD_RAPID},
                                ConfigArrayController::ATTR_VALUE_PARITY_INITIALIZATION_METHOD_DEFAULT));
                        Core::CapabilityFinder defaults(stripeClass);
                        defaults.addCriterion(Core::AttributePair(
                            QorlCapability::ATTR_NAME_DEFAULT_VALUE,
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_DEFAULT_VALUE_TRUE)));
                        if (!defaults.findFirst()) {
                            Capability last;
                            for (auto child = stripeClass->childrenBegin(); child != stripeClass->childrenEnd(); ++child)
                                last = *child;
                            markDefault(*last);
                        }
                    }
                    if (GlobalCapabilityMaskClass::m_EnableExperimental && parity) {
                        levelInstance->publishCapability(closedClass(
                            StorageLogicalDrive::ATTR_NAME_PARITY_DISTRIBUTION,
                            {StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_LEFT_ASYMMETRIC,
                             StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_RIGHT_ASYMMETRIC,
                             StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_LEFT_SYMMETRIC,
                             StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_RIGHT_SYMMETRIC},
                            StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_LEFT_ASYMMETRIC));
                        levelInstance->publishCapability(
                            closedClass(StorageLogicalDrive::ATTR_NAME_PARITY_SHIFT,
                                        {StorageLogicalDrive::ATTR_VALUE_PARITY_SHIFT_EVERY_STRIPE,
                                         StorageLogicalDrive::ATTR_VALUE_PARITY_SHIFT_EVERY_16_STRIPES,
                                         StorageLogicalDrive::ATTR_VALUE_PARITY_SHIFT_NEVER},
                                        StorageLogicalDrive::ATTR_VALUE_PARITY_SHIFT_EVERY_16_STRIPES));
                    }
                }
                if (!multiGroup)
                    break;
                ++count;
            } while (count < drives && count != Schema::LogicalDrive::PARITY_GROUP_COUNT_BOUND);
        }
    }
    if (raidClass->childrenBegin() == raidClass->childrenEnd())
        return root;
    root->publishCapability(raidClass);
    Capability last;
    for (auto child = raidClass->childrenBegin(); child != raidClass->childrenEnd(); ++child)
        last = *child;
    markDefault(*last);

    const bool cachePresent =
        arrayController->hasAttributeWithValue(
            StorageArrayController::ATTR_NAME_CACHE_BOARD_PRESENT,
            StorageArrayController::ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE) &&
        !arrayController->hasAttributeWithValue(
            ConfigArrayController::ATTR_NAME_CACHE_STATE,
            ConfigArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_BATTERY_WAS_HOT_REMOVED);
    const bool flashCache = arrayController->hasPrivateAttributeWithValue(
                                StorageArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY,
                                StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK) &&
                            arrayController->getValueString(
                                StorageArrayController::ATTR_NAME_CACHE_SIZE_TOTAL_NON_BBBWC) != "0";
    if (!isAcceleratedIoPath(device) && (cachePresent || flashCache))
        root->publishCapability(
            closedClass(StorageLogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR,
                        {StorageLogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED,
                         StorageLogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED},
                        StorageLogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED));
    return root;
}

}  // namespace Operations
