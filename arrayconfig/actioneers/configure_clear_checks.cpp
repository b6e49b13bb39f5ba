// The checks a Configure section passes before the clear that the reset flag
// or ClearConfigurationWithDataLoss asks for. Once the clear has run, a
// logical drive the controller refuses leaves it with no configuration at
// all; what can be known before the clear is checked here, against the
// controller's own description of the levels and strip sizes it offers and
// against the drives it holds, with the numbers and texts the creation steps
// would give after the clear. Only a request that cannot succeed on the
// cleared controller is refused: what depends on the new array's exact
// layout (the sector variants, the exact size range) stays with the creation.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "actioneers/actioneer_names.h"
#include "actioneers/capability_queries.h"
#include "actioneers/configure.h"
#include "actioneers/drive_selection.h"
#include "common/error_catalogue.h"
#include "common/size_utils.h"
#include "common/string_utils.h"
#include "core/attribute_text.h"
#include "core/device_finder.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"
#include "script/error_collector.h"
#include "script/script_model_readers.h"

namespace {

using namespace ErrorCatalogue;

namespace N = ActioneerNames;

typedef Common::shared_ptr<Core::Device> DevicePtr;

// The read-information operations whose capability tree describes a
// controller's levels and their strip sizes, and the limit on a parity
// level's full stripe (drives times strip) that the creation honours.
const char OPERATION_READ_ARRAY_CONTROLLER_INFO[] = "OPERATION_READ_ARRAY_CONTROLLER_INFO";
const char OPERATION_READ_STORAGE_SYSTEM_INFO[] = "OPERATION_READ_STORAGE_SYSTEM_INFO";
const char ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE[] = "ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE";
const char CLEAR_CHECK_CLEAR_YES[] = "YES";
const char ATTR_VALUE_RAID_1ADM[] = "ATTR_VALUE_RAID_1ADM";
const char ATTR_VALUE_RAID_10ADM[] = "ATTR_VALUE_RAID_10ADM";
const char ATTR_VALUE_RAID_1E[] = "ATTR_VALUE_RAID_1E";
const char ATTR_VALUE_RAID_51[] = "ATTR_VALUE_RAID_51";
const char ATTR_VALUE_RAID_61[] = "ATTR_VALUE_RAID_61";
// Parity-group counts the creation offers: from 2 while below the drive
// count and below this bound.
constexpr unsigned long long CLEAR_CHECK_PARITY_GROUP_BOUND = 255;


CapabilityNode controllerDescription(const DevicePtr& controller)
{
    const char* operation = Core::attributeText(controller, N::ATTR_NAME_TYPE) == N::ATTR_VALUE_TYPE_ARRAY_CONTROLLER
                                ? OPERATION_READ_ARRAY_CONTROLLER_INFO
                                : OPERATION_READ_STORAGE_SYSTEM_INFO;
    if (!controller->hasOperation(operation))
        return CapabilityNode();
    return controller->getOperation(operation)->buildCapabilities(controller->getSharedThis());
}

bool isClearCheckParityGroupLevel(const std::string& raid)
{
    return raid == N::ATTR_VALUE_RAID_50 || raid == N::ATTR_VALUE_RAID_60;
}

// The levels whose full stripe the controller does not limit.
bool isStripeUnlimitedLevel(const std::string& raid)
{
    return raid == N::ATTR_VALUE_RAID_0 || raid == N::ATTR_VALUE_RAID_1 || raid == N::ATTR_VALUE_RAID_10 ||
           raid == ATTR_VALUE_RAID_1ADM || raid == ATTR_VALUE_RAID_10ADM || raid == ATTR_VALUE_RAID_1E;
}

// The data drives of the level on driveCount drives in groups; false when
// the layout cannot be made.
bool layoutDataDrives(const std::string& raid, unsigned long long driveCount, unsigned long long groups,
                      std::uint16_t& dataDrives)
{
    if (driveCount > 0xFFFF || groups > 0xFF)
        return false;
    return Schema::LogicalDrive::computeDataDrives(Common::string(raid.c_str()), static_cast<std::uint16_t>(driveCount),
                                                   static_cast<std::uint8_t>(groups), dataDrives);
}

// Whether the cleared controller would offer the level on an array of
// driveCount drives (0: not known, the description alone decides).
bool levelOffered(const CapabilityNode& description, const std::string& raid, unsigned long long driveCount)
{
    if (!findCapabilityValue(description, N::ATTR_NAME_RAID, raid))
        return false;
    if (driveCount == 0)
        return true;
    std::uint16_t dataDrives = 0;
    if (!isClearCheckParityGroupLevel(raid))
        return layoutDataDrives(raid, driveCount, 0, dataDrives);
    for (unsigned long long groups = 2; groups < driveCount && groups < CLEAR_CHECK_PARITY_GROUP_BOUND; ++groups)
        if (layoutDataDrives(raid, driveCount, groups, dataDrives))
            return true;
    return false;
}

unsigned long long driveBlocks(const DevicePtr& drive)
{
    return std::strtoull(Core::attributeText(drive, N::ATTR_NAME_TOTAL_BLOCKS).c_str(), nullptr, 10);
}

// The physical drives of the controller, or of the storage system that
// holds it: after the clear every one of them is free.
Common::list<DevicePtr> controllerDrives(const DevicePtr& controller)
{
    DevicePtr start = controller;
    const DevicePtr parent = controller->getParent();
    if (parent && Core::attributeText(parent, N::ATTR_NAME_TYPE) == N::ATTR_VALUE_TYPE_STORAGE_SYSTEM)
        start = parent;
    Core::DeviceFinder finder(start);
    finder.addCriterion(Core::AttributePair(N::ATTR_NAME_TYPE, Core::AttributeValue(N::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)));
    Common::list<DevicePtr> drives;
    finder.findAll(drives, Core::DeviceFinder::SEARCH_DOWN);
    return drives;
}

// One array sub-section as the cleared controller would meet it.
struct PlannedArray {
    unsigned long long driveCount = 0;      // 0: not known ("*")
    unsigned long long smallestBlocks = 0;  // 0: not known (a count or "*")
    unsigned long long plannedBlocks = 0;   // the sizes its logical drives ask for so far
};

// What the controller offers whatever its arrays: the description's levels
// and strip sizes, and the full-stripe limit of its parity levels.
struct ControllerOffer {
    CapabilityNode description;
    bool stripeLimited = false;
    unsigned long long stripeLimit = 0;
};

// One logical-drive sub-section on its planned array; false with the entry
// made when the cleared controller cannot create it.
bool checkLogicalDrive(const ScriptCommandList& commands, const ControllerOffer& offer, PlannedArray& array,
                       CError& errors)
{
    std::string number, raid, parityGroups, stripSize, size, sizeBlocks;
    bool caching = false;
    unsigned long long repeat = 1;
    for (const ScriptCommand* command : commands) {
        if (command->scope != SCOPE_LOGICAL_DRIVE)
            continue;
        switch (command->kind) {
        case CommandType::LOGICAL_DRIVE:
            number = command->value;
            break;
        case CommandType::CACHING_LOGICAL_DRIVE:
            caching = true;
            break;
        case CommandType::RAID:
            raid = command->value;
            break;
        case CommandType::NPG:
            parityGroups = command->value;
            break;
        case CommandType::STRIPSIZE:
        case CommandType::STRIPESIZE:
            stripSize = command->value;
            break;
        case CommandType::SIZE:
            size = command->value;
            break;
        case CommandType::SIZEBLOCKS:
            sizeBlocks = command->value;
            break;
        case CommandType::REPEAT:
            repeat = StringUtils::isNumber(command->value) ? driveCountValue(command->value) : 0;
            break;
        default:
            break;
        }
    }
    // A caching drive, a drive without a level (the controller's default) and
    // malformed values are the creation's to judge, as without a clear.
    if (caching || raid.empty())
        return true;
    const std::string volume = ", Volume: " + number;

    // The creation asks for RAID 10 where the array does not take RAID 1.
    if (raid == N::ATTR_VALUE_RAID_1 && !levelOffered(offer.description, raid, array.driveCount) &&
        levelOffered(offer.description, N::ATTR_VALUE_RAID_10, array.driveCount))
        raid = N::ATTR_VALUE_RAID_10;
    if (!levelOffered(offer.description, raid, array.driveCount)) {
        errors.addError(ERROR_INVALID_RAID, volume + ", Requested: RAID" + ScriptModel::stripRaidValuePrefix(raid));
        return false;
    }

    unsigned long long groups = 0;
    if (isClearCheckParityGroupLevel(raid)) {
        if (parityGroups.empty() || !StringUtils::isNumber(parityGroups))
            return true;
        groups = driveCountValue(parityGroups);
        std::uint16_t dataDrives = 0;
        if (array.driveCount != 0 &&
            (groups < 2 || groups >= array.driveCount || groups >= CLEAR_CHECK_PARITY_GROUP_BOUND ||
             !layoutDataDrives(raid, array.driveCount, groups, dataDrives))) {
            errors.addError(ERROR_INVALID_PARITY_GROUPS, volume + ", Requested: " + parityGroups);
            return false;
        }
    } else if (!parityGroups.empty() && parityGroups != "1") {
        errors.addError(ERROR_INVALID_PARITY_GROUPS, volume + ", Requested: " + parityGroups);
        return false;
    }

    if (!stripSize.empty()) {
        const std::string stripBlocks = stripSizeKilobytesToBlocks(stripSize);
        if (stripBlocks.empty()) {
            errors.addError(ERROR_INVALID_STRIP_SIZE, "");
            return false;
        }
        const CapabilityNode level = findCapabilityValue(offer.description, N::ATTR_NAME_RAID, raid);
        bool offered = static_cast<bool>(findCapabilityValue(level, N::ATTR_NAME_STRIPE_SIZE, stripBlocks));
        if (offered && offer.stripeLimited && !isStripeUnlimitedLevel(raid) && array.driveCount != 0) {
            const unsigned long long divisor = raid == ATTR_VALUE_RAID_51 || raid == ATTR_VALUE_RAID_61 ? 2
                                               : isClearCheckParityGroupLevel(raid) && groups != 0 ? groups
                                                                                         : 1;
            offered = array.driveCount * std::strtoull(stripBlocks.c_str(), nullptr, 10) / divisor <= offer.stripeLimit;
        }
        if (!offered) {
            errors.addError(ERROR_INVALID_STRIP_SIZE, volume + ", Requested: " + stripSize);
            return false;
        }
    }

    // The drives' whole capacity, less the redundancy, bounds every size the
    // new array can take; the exact maximum is less (metadata, whole
    // cylinders) and stays with the creation.
    std::uint16_t dataDrives = 0;
    const bool wholeSize = size.empty() || size == "MAX" || size == "MAXMBR" || size == "*";
    if (array.smallestBlocks == 0 || (wholeSize && sizeBlocks.empty()) ||
        !layoutDataDrives(raid, array.driveCount, isClearCheckParityGroupLevel(raid) ? groups : 0, dataDrives) ||
        (!sizeBlocks.empty() && !StringUtils::isNumber(sizeBlocks)) || (sizeBlocks.empty() && !StringUtils::isNumber(size)))
        return true;
    const unsigned long long each = !sizeBlocks.empty() ? std::strtoull(sizeBlocks.c_str(), nullptr, 10)
                                                        : std::strtoull(size.c_str(), nullptr, 10) * SizeUtils::BLOCKS_PER_MB;
    const unsigned long long capacity = array.smallestBlocks * dataDrives;
    const unsigned long long count = wholeSize || repeat == 0 ? 1 : repeat;
    const unsigned long long room = capacity > array.plannedBlocks ? capacity - array.plannedBlocks : 0;
    if (each > room || (each != 0 && count > room / each)) {
        char detail[160];
        std::snprintf(detail, sizeof detail, " Volume: %s, Requested: %llu MB", number.c_str(),
                      each / SizeUtils::BLOCKS_PER_MB);
        errors.addError(ERROR_INVALID_SIZE, detail);
        return false;
    }
    array.plannedBlocks += each * count;
    return true;
}

}  // namespace


bool CConfigActioneer::clearsConfiguration(ScriptControllerSection* record) const
{
    if (m_reset)
        return true;
    const ScriptCommand* clear = findCommand(*record->commands, SCOPE_CONTROLLER, CommandType::CLEAR_CONFIG);
    return clear != nullptr && clear->value == CLEAR_CHECK_CLEAR_YES;
}

bool CConfigActioneer::checkBeforeClear(ScriptControllerSection* record)
{
    const DevicePtr controller = record->device();
    ControllerOffer offer;
    offer.description = controllerDescription(controller);
    std::string stripeLimitText;
    offer.stripeLimited = ScriptModel::getPrivateAttributeText(controller, ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE,
                                                               stripeLimitText);
    offer.stripeLimit =
        StringUtils::isNumber(stripeLimitText) ? std::strtoull(stripeLimitText.c_str(), nullptr, 10) : 0;
    const Common::list<DevicePtr> allDrives = controllerDrives(controller);
    const DevicePtr owner = Operations::findOwningController(controller);
    std::set<std::string> takenDrives;
    unsigned long long drivesLeft = allDrives.size();

    bool ok = true;
    const ScriptSectionList arrays = splitArraySections(record, ok);
    for (size_t a = 0; a < arrays.size() && ok; ++a) {
        std::string driveList, interfaceType;
        bool cachingArray = false;
        for (const ScriptCommand* command : *arrays[a]->commands) {
            if (command->scope != SCOPE_ARRAY)
                continue;
            if (command->kind == CommandType::DRIVE)
                driveList = command->value;
            else if (command->kind == CommandType::DRIVETYPE)
                interfaceType = command->value;
            else if (command->kind == CommandType::CACHING_ARRAY)
                cachingArray = true;
        }
        // A caching array's rules are its creation's own.
        if (cachingArray)
            continue;
        // No array stays to take the logical drives of a section without drives.
        const std::string trimmedList = StringUtils::trim(driveList);
        if (trimmedList.empty()) {
            m_error->addError(ERROR_NO_DRIVES_SPECIFIED, "");
            return false;
        }
        PlannedArray planned;
        if (StringUtils::isNumber(trimmedList)) {
            planned.driveCount = driveCountValue(trimmedList);
            if (planned.driveCount > drivesLeft) {
                m_error->addError(ERROR_CANNOT_CREATE_ARRAY, ", Disk Selection Error:  Too many disks requested");
                return false;
            }
            drivesLeft -= planned.driveCount;
        } else if (trimmedList != "*") {
            std::vector<std::string> errors;
            const Common::list<DevicePtr> drives = selectDrives(controller, trimmedList, interfaceType, false, errors);
            for (const DevicePtr& drive : drives) {
                // A drive an earlier array of the script takes is not free for this one.
                if (!takenDrives.insert(Core::attributeText(drive, N::ATTR_NAME_UNIQUE_ID)).second)
                    errors.push_back(" Drive \"" + ScriptModel::getDriveId(drive) +
                                     "\" is taken by an earlier array of the script");
                // A failed drive (or one being erased) stays so after the
                // clear, and the array creation does not take it.
                if (owner && !Schema::PhysicalDrive::isNewArrayMaterial(*owner, *drive))
                    errors.push_back(" Drive \"" + ScriptModel::getDriveId(drive) + "\" cannot go into a new array, its status is " +
                                     ScriptModel::formatAttributeValueText(N::ATTR_NAME_STATUS,
                                                                           Core::attributeText(drive, N::ATTR_NAME_STATUS)));
                const unsigned long long blocks = driveBlocks(drive);
                if (planned.smallestBlocks == 0 || blocks < planned.smallestBlocks)
                    planned.smallestBlocks = blocks;
            }
            if (!errors.empty()) {
                for (const std::string& text : errors)
                    m_error->addError(ERROR_CANNOT_CREATE_ARRAY, ", Disk Selection Error: " + text);
                return false;
            }
            planned.driveCount = drives.size();
            drivesLeft = drivesLeft > drives.size() ? drivesLeft - drives.size() : 0;
        }

        const ScriptSectionList drives = splitLogicalDriveSections(arrays[a].get(), ok);
        for (size_t d = 0; d < drives.size() && ok; ++d)
            ok = checkLogicalDrive(*drives[d]->commands, offer, planned, *m_error);
    }
    return ok;
}

