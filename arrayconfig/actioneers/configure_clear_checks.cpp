// The check a Configure section passes before the clear that the reset flag
// or ClearConfigurationWithDataLoss= YES asks for. Once the clear has run, a
// script the run refuses leaves the controller with no configuration at all;
// so every step of the section is judged first, in the run's order, against
// the controller as the clear would leave it, and nothing is sent.
//
// The steps other than the creation of arrays and logical drives (the
// firmware flash, each new logical drive's presentation and path settings,
// the controller settings and the host lines) are the run's own functions
// run dry: what each would change is carried to the later ones in a
// DryRunModel (the logical drives made by then, the presentation state, the
// hosts named). They write to a collector of the check's own, of which only
// a refusal's entry moves to the run's: a warning is the run's to give when
// it meets the line.
//
// The new arrays and their spares are the run's own steps too: the run makes
// them in the device tree alone until their first logical drive is written,
// so they run on the controller staged in the tree as the clear leaves it (a
// ClearedStage), which is read again from the controller when they are done.
// A caching array caches logical drives the stage does not hold: its drives
// are chosen as its creation chooses them, and the stage marks them taken.
//
// The logical drives are still judged by a plan of the arrays made (their
// drives, and the space and numbers the earlier logical drives take), which
// asks the creation's own readers and rules: each logical drive's values and
// numbering, the levels, parity groups and strip sizes the controller's
// description offers on the array's drives, and the size range their layout
// leaves. The level a drive without one takes by default, a caching logical
// drive's values (but for the geometry of a restored count and the drive it
// caches) and what the controller alone refuses stay with the creation.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "actioneers/array_letters.h"
#include "actioneers/capability_queries.h"
#include "actioneers/configure.h"
#include "actioneers/controller_settings_support.h"
#include "actioneers/creation_level_rules.h"
#include "actioneers/drive_selection.h"
#include "common/error_catalogue.h"
#include "common/size_utils.h"
#include "common/string_utils.h"
#include "core/attribute_text.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array.h"
#include "schema/filters/creation_filters.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"
#include "script/error_collector.h"
#include "script/script_grammar.h"
#include "script/script_model_readers.h"

namespace {

using namespace ErrorCatalogue;

typedef Common::shared_ptr<Core::Device> DevicePtr;

// The capability tree of the controller's read-information operation (of an
// array controller or of a storage system): the levels and strip sizes it
// offers whatever arrays it holds, which is what the cleared controller
// offers.
CapabilityNode controllerDescription(const DevicePtr& controller)
{
    const char* operation = Core::attributeText(controller, Interface::QORLMod::Device::ATTR_NAME_TYPE) ==
                                    Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER
                                ? Interface::StorageMod::ArrayController::OPERATION_READ_ARRAY_CONTROLLER_INFO
                                : Interface::StorageMod::StorageSystem::OPERATION_READ_STORAGE_SYSTEM_INFO;
    if (!controller->hasOperation(operation))
        return CapabilityNode();
    return controller->getOperation(operation)->buildCapabilities(controller->getSharedThis());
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
    if (!findCapabilityValue(description, Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID, raid))
        return false;
    return driveCount == 0 || Schema::LogicalDrive::laysOutOn(Common::string(raid.c_str()), driveCount);
}

unsigned long long driveBlocks(const DevicePtr& drive)
{
    return std::strtoull(
        Core::attributeText(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS).c_str(), nullptr, 10);
}

// One array of the script as the cleared controller would meet it.
struct PlannedArray {
    bool caching = false;
    unsigned long long driveCount = 0;      // the data drives its creation would choose
    unsigned long long smallestBlocks = 0;  // 0 for a caching array, whose drives no size is judged on
    unsigned long long reservedBlocks = 0;  // those of the smallest drive the controller keeps for itself
    unsigned long long usedPerDrive = 0;    // the blocks its logical drives take on each drive so far
    std::set<std::string> numbers;          // its logical drives' zero-based numbers
};

// An array the run's own creation made on the staged controller, as the
// planned logical drives meet it: its data drives, the smallest of them and
// what the controller keeps of it.
PlannedArray plannedArrayOf(const DevicePtr& array)
{
    PlannedArray planned;
    planned.caching = Core::attributeText(array, Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE) ==
                      Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE;
    const Common::shared_ptr<Core::DeviceAssociation> drives =
        array->getAssociation(Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE);
    if (!drives)
        return planned;
    for (auto drive = drives->devicesBegin(); drive != drives->devicesEnd(); ++drive) {
        if (!*drive)
            continue;
        ++planned.driveCount;
        if (planned.caching)
            continue;
        const unsigned long long blocks = driveBlocks(*drive);
        if (planned.smallestBlocks == 0 || blocks < planned.smallestBlocks) {
            planned.smallestBlocks = blocks;
            planned.reservedBlocks = std::strtoull(
                Core::attributeText(*drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_RIS_BLOCKS).c_str(),
                nullptr, 10);
        }
    }
    return planned;
}

// The controller as the clear leaves it, staged in the device tree: no array,
// no logical drive, every drive of an array unassigned. The run makes a new
// array and its spares in the tree alone until its first logical drive is
// written, so on the stage they run as the run's own steps and send nothing;
// staging sends nothing either. When the stage ends the tree is read again
// from the controller, and every later step meets the controller as it is.
class ClearedStage {
public:
    explicit ClearedStage(DevicePtr section) : m_section(std::move(section))
    {
        // A storage system's drives and logical drives hang below the
        // system, beside its array controllers.
        DevicePtr root = m_section;
        const DevicePtr parent = m_section->getParent();
        if (parent && Core::attributeText(parent, Interface::QORLMod::Device::ATTR_NAME_TYPE) ==
                          Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM)
            root = parent;
        for (const char* type : {Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE,
                                 Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY})
            for (const DevicePtr& device : devicesOfType(root, type))
                if (const DevicePtr holder = device->getParent())
                    holder->unpublishDevice(device);
        for (const DevicePtr& drive :
             devicesOfType(root, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)) {
            const std::string role =
                Core::attributeText(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE);
            if (role != Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_DATA &&
                role != Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_SPARE)
                continue;
            drive->publishAttribute(Core::AttributePair(
                Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                Core::AttributeValue(Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED)));
            drive->removeAssociation(Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE);
            drive->removeAssociation(Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE);
        }
        // The operations the controller offers are those of the staged tree.
        m_section->Refresh();
        if (root.get() != m_section.get())
            root->Refresh();
    }
    ~ClearedStage()
    {
        Core::Device::ReenumeratePredicate everything;
        m_section->reenumerate(everything);
    }
    ClearedStage(const ClearedStage&) = delete;
    ClearedStage& operator=(const ClearedStage&) = delete;

    // The drives of an array of the script that the stage does not hold.
    static void take(const Common::list<DevicePtr>& drives)
    {
        for (const DevicePtr& drive : drives)
            drive->publishAttribute(Core::AttributePair(
                Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                Core::AttributeValue(Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_DATA)));
    }

private:
    static Common::list<DevicePtr> devicesOfType(const DevicePtr& root, const char* type)
    {
        Core::DeviceFinder finder(root);
        finder.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, Core::AttributeValue(type)));
        Common::list<DevicePtr> found;
        finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
        return found;
    }

    DevicePtr m_section;
};

// What the controller offers whatever its arrays: the description's levels
// and strip sizes, and the full-stripe limit of its parity levels.
struct ControllerOffer {
    DevicePtr controller;
    CapabilityNode description;
    bool stripeLimited = false;
    unsigned long long stripeLimit = 0;
};

// What the cleared controller would offer on a planned array of driveCount
// drives (0: not known, the description alone decides): the description's
// levels that lay out on the drives, the parity groups they split into, and
// the level's strip sizes whose full stripe the controller takes.
class DescribedLevelOffer : public LevelOffer {
public:
    DescribedLevelOffer(const ControllerOffer& offer, unsigned long long driveCount)
        : m_offer(offer), m_driveCount(driveCount)
    {
    }

    bool offersLevel(const std::string& raid) const override
    {
        return levelOffered(m_offer.description, raid, m_driveCount);
    }

    bool offersParityGroups(const std::string& raid, const std::string& parityGroups) const override
    {
        if (!Schema::LogicalDrive::isMultiGroupLevel(Common::string(raid.c_str())))
            return parityGroups == "1";
        return m_driveCount == 0 || Schema::LogicalDrive::laysOutInGroups(Common::string(raid.c_str()), m_driveCount,
                                                                          driveCountValue(parityGroups));
    }

    bool offersStripSize(const std::string& raid, const std::string& parityGroups,
                         const std::string& stripBlocks) const override
    {
        const std::vector<std::string> sizes = stripSizes(raid, parityGroups);
        return std::find(sizes.begin(), sizes.end(), stripBlocks) != sizes.end();
    }

    std::vector<std::string> stripSizes(const std::string& raid, const std::string& parityGroups) const override
    {
        const CapabilityNode level =
            findCapabilityValue(m_offer.description, Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID, raid);
        std::vector<std::string> sizes;
        const unsigned long long groups =
            Schema::LogicalDrive::isMultiGroupLevel(Common::string(raid.c_str())) ? driveCountValue(parityGroups) : 0;
        for (const std::string& size : getLevelStripeSizes(level, parityGroups))
            if (!m_offer.stripeLimited || m_driveCount == 0 ||
                Schema::LogicalDrive::fullStripeWithinLimit(Common::string(raid.c_str()), m_driveCount,
                                                            std::strtoull(size.c_str(), nullptr, 10), groups,
                                                            m_offer.stripeLimit))
                sizes.push_back(size);
        return sizes;
    }

    unsigned long long driveCount() const override { return m_driveCount; }

private:
    const ControllerOffer& m_offer;
    unsigned long long m_driveCount;
};

// One logical-drive sub-section, read and numbered already, on its planned
// array; false with the entry made when the cleared controller cannot
// create it.
bool checkLogicalDrive(const LogicalDriveRequest& request, const ControllerOffer& offer, PlannedArray& array,
                       CError& errors)
{
    const std::string& number = request.number;
    std::string raid = request.raid;
    const std::string& parityGroups = request.parityGroups;
    const std::string& size = request.size;
    const std::string& sizeBlocks = request.sizeBlocks;
    const unsigned long long repeat = request.repeat;
    // A drive without a level takes the controller's default, which the
    // creation works out on the array it meets.
    if (raid.empty())
        return true;

    // The creation's own level rules, asked of what the cleared controller
    // would offer on this array.
    const DescribedLevelOffer levels(offer, array.driveCount);
    substituteRaid10ForRaid1(levels, raid);
    if (!checkOfferedLevel(levels, number, raid, parityGroups, errors) ||
        !checkOfferedParityGroups(levels, number, raid, parityGroups, errors))
        return false;
    const bool multiGroup = Schema::LogicalDrive::isMultiGroupLevel(Common::string(raid.c_str()));
    const unsigned long long groups = multiGroup ? driveCountValue(parityGroups) : 0;
    if (!request.stripBlocks.empty() &&
        !checkOfferedStripSize(levels, number, raid, parityGroups, request.stripBlocks, errors))
        return false;

    // Every drive of a new array meets the size range the creation offers
    // on the space the drives before it leave, with the run's own rules for
    // a size in megabytes, a count of blocks and a restored count.
    const bool wholeSize = isWholeSize(size);
    // The layout the drive meets on its planned array, when the script
    // tells enough of the array to know it.
    std::uint16_t dataDrives = 0;
    const bool laidOut = array.smallestBlocks != 0 &&
                         layoutDataDrives(raid, array.driveCount, multiGroup ? groups : 0, dataDrives);
    // The strip the drive is laid out in: the script's, else the level's
    // default, as the creation takes it.
    const std::string stripBlocks =
        !request.stripBlocks.empty()
            ? request.stripBlocks
            : defaultStripeSizeOf(
                  findCapabilityValue(offer.description, Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID, raid),
                  parityGroups);
    const auto stripe = static_cast<std::uint16_t>(std::strtoul(stripBlocks.c_str(), nullptr, 10));
    const std::uint64_t freeBlocks =
        laidOut ? Schema::Array::freeBlocks(array.driveCount, array.smallestBlocks, array.reservedBlocks,
                                            array.usedPerDrive)
                : 0;
    const std::string restored = sizeBlocks.empty() ? restoredSizeBlocks(size, request.capturedBlocks) : std::string();
    const std::string blocksAsked = restored.empty() ? sizeBlocks : restored;
    // A whole size asked in megabytes takes whatever the space holds.
    const bool sized = !wholeSize || !sizeBlocks.empty();
    // Without Sectors= the creation's own default for the space the drive
    // meets; where that is not known, or no geometry fits it, the 32 sectors
    // that any space large enough for a drive gets.
    std::uint32_t sectors =
        request.sectors.empty() ? 32 : static_cast<std::uint32_t>(std::strtoul(request.sectors.c_str(), nullptr, 10));
    if (request.sectors.empty() && laidOut && (sized || !restored.empty())) {
        const std::uint32_t chosen = Schema::LogicalDrive::defaultSectors(
            offer.controller, false, freeBlocks, stripe, static_cast<std::uint16_t>(array.driveCount), dataDrives);
        if (chosen != 0)
            sectors = chosen;
    }
    // The range the creation offers on what the drives before this one
    // leave free, with the same limits of the geometry.
    const std::uint64_t maximum =
        laidOut ? Schema::LogicalDrive::maximumBlocks(offer.controller, false, freeBlocks, sectors, stripe,
                                                      static_cast<std::uint16_t>(array.driveCount), dataDrives)
                : 0;
    // A restore whose capture's count the geometry cannot make is refused
    // by the run whatever the array: so here, before anything is cleared.
    if (!restored.empty()) {
        const std::string unkept = unkeptSizeDetail(number, computeRequestedBlocks(size, restored, std::string()),
                                                    std::to_string(sectors), maximum);
        if (!unkept.empty()) {
            errors.addError(ERROR_INVALID_SIZE, unkept);
            return false;
        }
    }
    if (!laidOut)
        return true;
    // An array whose earlier drives left less than the creation takes does
    // not offer it at all.
    if (maximum < FilterCreateLogicalDrive::MIN_CREATABLE_BLOCKS) {
        errors.addError(ERROR_CANNOT_CREATE_LOGICAL_DRIVE,
                        CError::getUnavailableReasonText(
                            Interface::ConfigMod::UnavailableOperationReason::
                                ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_CREATION_NOT_AVAILABLE));
        return false;
    }
    // A whole size takes all the room there is.
    if (!sized) {
        array.usedPerDrive = std::max(array.usedPerDrive, array.smallestBlocks - std::min(array.smallestBlocks,
                                                                                           array.reservedBlocks));
        return true;
    }
    const unsigned long long each = computeRequestedBlocks(size, blocksAsked, std::string());
    const unsigned long long count = wholeSize || repeat == 0 ? 1 : repeat;
    const std::string outOfRange = sizeOutOfRangeDetail(number, each, Schema::LogicalDrive::minimumBlocks(sectors),
                                                        maximum, wholeSize, count, !blocksAsked.empty());
    if (!outOfRange.empty()) {
        errors.addError(ERROR_INVALID_SIZE, outOfRange);
        return false;
    }
    // The earlier drives take what the creation makes of them, which
    // within the cylinder table is less than they asked for, laid out in
    // whole rows of strips.
    const std::uint64_t kept = Schema::LogicalDrive::keptBlocks(each, sectors);
    const std::uint64_t perDrive = stripe != 0 ? Schema::LogicalDrive::blocksPerDrive(kept, stripe, dataDrives)
                                               : (kept + dataDrives - 1) / std::max<std::uint16_t>(dataDrives, 1);
    array.usedPerDrive += perDrive * count;
    return true;
}

}  // namespace

bool CConfigActioneer::clearsConfiguration(ScriptControllerSection* record) const
{
    return m_reset || scriptClearsConfiguration(record);
}

bool CConfigActioneer::checkBeforeClear(ScriptControllerSection* record)
{
    const DevicePtr controller = record->device();
    // The steps run on a collector of their own: a refusal's entry moves to
    // the run's, while the warnings are the run's to give when it meets them.
    CError dryErrors("");
    dryErrors.setControllerContext(record->controller->m_id, record->controller->m_name);
    CError& errors = dryErrors;
    // The clear resets the controller's settings, which turns presentation
    // off.
    DryRunModel model;
    struct DryView {
        CConfigActioneer& actioneer;
        CError* runErrors;
        ~DryView()
        {
            runErrors->takeErrorsFrom(*actioneer.m_error);
            actioneer.m_error = runErrors;
            actioneer.m_dry = nullptr;
        }
    } dryView{*this, m_error};
    m_error = &dryErrors;
    m_dry = &model;
    bool sspEnabled = false;
    bool automaticPath = true;
    getSspAndPathModeFlags(record, sspEnabled, automaticPath);
    // The flash comes right after the clear.
    const ScriptCommand* flash = findCommand(*record->commands, SCOPE_CONTROLLER, CommandType::FLASH_FIRMWARE);
    if (flash != nullptr && !flashControllerFirmware(controller, flash->value, false))
        return false;
    ControllerOffer offer;
    offer.controller = controller;
    offer.description = controllerDescription(controller);
    std::string stripeLimitText;
    offer.stripeLimited = ScriptModel::getPrivateAttributeText(
        controller, Interface::StorageMod::ArrayController::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE, stripeLimitText);
    offer.stripeLimit =
        StringUtils::isNumber(stripeLimitText) ? std::strtoull(stripeLimitText.c_str(), nullptr, 10) : 0;
    const DevicePtr owner = Operations::findOwningController(controller);
    bool ok = true;
    const ScriptSectionList arrays = splitArraySections(record, ok);

    // The new arrays and their spares are made first, by the run's own steps
    // on the controller staged as the clear leaves it. What each gives the
    // planned logical drives, or the refusal of the first array that cannot
    // be made, is taken up below in the run's order; the stage ends before
    // any later step, which meets the controller as it is.
    CError arrayErrors("");
    arrayErrors.setControllerContext(record->controller->m_id, record->controller->m_name);
    // The cleared controller holds no array and no logical drive.
    std::map<int, PlannedArray> planned;
    std::vector<int> arrayIndexes(arrays.size(), 0);
    size_t refusedArray = arrays.size();
    {
        const ClearedStage stage(controller);
        CError* const stepErrors = m_error;
        m_error = &arrayErrors;
        int nextArray = 0;
        for (size_t a = 0; ok && a < arrays.size() && refusedArray == arrays.size(); ++a) {
            const ArrayRequest request = readArrayRequest(*arrays[a]->commands);
            const bool cachingArray = request.caching;
            refusedArray = a;
            // A controller without the kind of array asked for stays so. A
            // caching array caches logical drives the stage does not hold,
            // so only a controller without caching arrays refuses it here.
            if (!arrayCreationOffered(*arrays[a], cachingArray, arrayErrors))
                break;
            // The array rules of the creation, on a controller whose arrays
            // the clear removed: the arrays there are those the script made
            // before.
            const std::string& identifier = request.identifier;
            const int index = identifier == NEXT_WORD ? nextArray : arrayLetterToIndex(identifier);
            const bool exists = identifier != NEXT_WORD && planned.count(index) != 0;
            const ArrayIdentifierUse use = judgeArrayIdentifier(request, exists, nextArray, arrayErrors);
            if (use == ArrayIdentifierUse::REFUSED)
                break;
            arrayIndexes[a] = index;
            if (use == ArrayIdentifierUse::NEW) {
                ++nextArray;
                if (!checkNewArraySpares(*arrays[a], owner, identifier, request.spares, arrayErrors))
                    break;
                if (cachingArray) {
                    // Made from the drives its creation chooses, which no
                    // later array then takes.
                    Common::list<DevicePtr> chosen;
                    if (!chooseArrayDrives(controller, request.drives, request.interfaceType, request.spares, chosen))
                        break;
                    ClearedStage::take(chosen);
                    planned[index].caching = true;
                    planned[index].driveCount = chosen.size();
                } else {
                    // The run's own creation, with the drives and spares it
                    // chooses.
                    const ActioneerDevice staged = createArray(controller, false, request.drives,
                                                               request.interfaceType, request.spares,
                                                               request.rebuildMode);
                    if (!staged || arrayErrors.hasErrors())
                        break;
                    planned[index] = plannedArrayOf(staged);
                }
            }
            refusedArray = arrays.size();
        }
        m_error = stepErrors;
        m_createdArrays.clear();
    }

    long long plannedLogicalDrives = 0;
    const long long maximum = maxLogicalDrives(controller);
    const NamedLogicalDrives namedNumbers = namedLogicalDriveNumbers(*record->commands);
    for (size_t a = 0; a < arrays.size() && ok; ++a) {
        if (a == refusedArray) {
            errors.takeErrorsFrom(arrayErrors);
            return false;
        }
        PlannedArray& array = planned[arrayIndexes[a]];

        const ScriptSectionList drives = splitLogicalDriveSections(arrays[a].get(), ok);
        for (size_t d = 0; d < drives.size() && ok; ++d) {
            LogicalDriveRequest request;
            ok = readLogicalDriveRequest(
                *drives[d]->commands, plannedLogicalDrives, maximum,
                [&array](const std::string& number) { return array.numbers.count(ScriptModel::decrementNumberText(number)) != 0; },
                namedNumbers, request, errors, false);
            if (!ok)
                break;
            if (plannedLogicalDrives + request.repeat > maximum) {
                errors.addError(ERROR_CANNOT_CREATE_LOGICAL_DRIVE,
                                " Volume: " + request.number + ", the controller takes at most " +
                                    std::to_string(maximum) + " logical drives");
                return false;
            }
            // A caching drive's rules are its creation's own, but for the
            // geometry of a restored count, which its fixed sectors decide.
            if (!request.caching && !array.caching) {
                ok = checkLogicalDrive(request, offer, array, errors);
            } else if (request.sizeBlocks.empty()) {
                const std::string restored = restoredSizeBlocks(request.size, request.capturedBlocks);
                const std::string unkept =
                    restored.empty() ? std::string()
                                     : unkeptSizeDetail(request.number,
                                                        computeRequestedBlocks(request.size, restored, std::string()),
                                                        CACHING_LOGICAL_DRIVE_SECTORS);
                if (!unkept.empty()) {
                    errors.addError(ERROR_INVALID_SIZE, unkept);
                    ok = false;
                }
            }
            // A caching drive caches one the run has made by then: the
            // creation finds no other drive to ask for its operation.
            int64_t cached = 0;
            if (ok && request.caching &&
                !ActioneerSupport::scriptNumberInRange(request.cachedDrive, 1, plannedLogicalDrives, cached)) {
                errors.addError(ERROR_CANNOT_CREATE_CACHING_LOGICAL_DRIVE, " Volume: " + request.number);
                ok = false;
            }
            for (unsigned short made = 0; made < request.repeat; ++made)
                array.numbers.insert(std::to_string(plannedLogicalDrives++));
            // Once made, the drives are presented as the section asks; they
            // are not there yet, so their controller stands for them.
            model.logicalDrives = plannedLogicalDrives;
            ok = ok && presentNewLogicalDrives(controller, controller, sspEnabled, automaticPath) &&
                 applyLogicalDriveSettings(drives[d].get(), controller, request.number);
        }
    }
    // The controller's settings and then its host lines come after the
    // arrays, as in the run, on the logical drives the run has made by then.
    ok = ok && applyControllerSettings(record);
    return ok && !errors.hasErrors();
}
