/*
 * Retires an array by moving its logical drives into a target array in one commit.
 * buildCapabilities measures the source through figuresOf, then offers arrays without logical
 * drives that have the same data drive count and enough room, next to the drive groups a new array
 * could use. The filter refuses the operation when that tree carries an unavailable reason, and
 * visit builds the tree again to check the arguments before it stages a move. The source is marked
 * deleted after the target's commit has succeeded.
 */
#include "operations/transformation/write_replace_array.h"

#include <map>

#include "common/compound_values.h"
#include "core/attributes.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/transformation/transformation_targets.h"
#include "schema/array.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlDevice = Interface::QORLMod::Device;

namespace Operations {

namespace {

using namespace Transformation;

constexpr std::uint32_t REPLACE_ARRAY_BLOCK_BYTES = 512;

void replaceArrayTests(Core::FilterReturn& result, const DevicePtr& array, WriteReplaceArray& operation)
{
    applyTransformationFilters(result, array, true);
    // A source whose spares are too small can still be emptied onto other drives, so that status
    // passes; any other must be OK, and a missing one is refused.
    if (result.isAvailable() &&
        !array->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_STATUS,
                                      Interface::StorageMod::Array::ATTR_VALUE_STATUS_SPARE_DRIVE_SIZE_TOO_SMALL))
        requireArrayStatusOk(result, *array, false);
    requireNoFailedLogicalDrive(result, array);
    // Building the tree searches the controller's arrays, so it comes last and is skipped once a
    // test has failed.
    if (result.isAvailable())
        requireCapabilities(result, operation.buildCapabilities(array));
}

// What the source's logical drives need of a target: their summed sizes, the
// blocks each source drive uses up to the end of the last-placed one, and the
// count of each alignment size among them.
struct SourceFigures {
    bool raid0 = false;
    std::uint64_t size = 0;
    std::uint64_t usedPerDrive = 0;
    // Keyed by alignment size in bytes, so two logical drives of the same size share one entry
    // with count 2. It stays empty while alignment support is off.
    std::map<std::uint32_t, std::uint16_t> alignments;
};

SourceFigures figuresOf(const DevicePtr& array, bool alignmentOn)
{
    SourceFigures figures;
    std::uint64_t offset = 0, extent = 0;
    for (const DevicePtr& drive : findAll(array, QorlDevice::ATTR_NAME_TYPE,
                                          Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)) {
        figures.raid0 =
            figures.raid0 || drive->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID,
                                                          Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_0);
        figures.size += numberOf<std::uint64_t>(*drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS);
        const std::uint64_t own =
            numberOf<std::uint64_t>(*drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DATA_OFFSET);
        // Follows the logical drive placed last, not the largest: with offsets 0 and 1000 and
        // extents 800 and 500, the result is 1000 + 500 = 1500 blocks. The >= lets a lone drive at
        // offset 0 register its extent, which > would miss because offset starts at 0.
        if (own >= offset) {
            offset = own;
            extent = numberOf<std::uint64_t>(*drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE);
        }
        if (alignmentOn)
            ++figures
                  .alignments[numberOf<std::uint32_t>(*drive, Interface::StorageMod::Array::ATTR_NAME_ALIGNMENT_SIZE)];
    }
    figures.usedPerDrive = offset + extent;
    return figures;
}

// The blocks every drive of a candidate gives up to alignment. An alignment
// below one block gives up nothing rather than wrapping.
std::uint64_t alignmentAllowance(const SourceFigures& figures, const Core::Device& candidate)
{
    const std::uint32_t own =
        numberOf<std::uint32_t>(candidate, Interface::StorageMod::Array::ATTR_NAME_ALIGNMENT_SIZE);
    std::uint64_t blocks = 0;
    for (const auto& [size, count] : figures.alignments) {
        // The stricter of the two alignments counts. At 4096 bytes a logical drive may lose up to
        // 4096 / 512 - 1 = 7 blocks on a drive, so two of them add 14.
        const std::uint32_t alignment = std::max(size, own);
        if (alignment >= REPLACE_ARRAY_BLOCK_BYTES)
            blocks += static_cast<std::uint64_t>(count) * (alignment / REPLACE_ARRAY_BLOCK_BYTES - 1);
    }
    return blocks;
}

}  // namespace

WriteReplaceArray::WriteReplaceArray() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}
WriteReplaceArray::~WriteReplaceArray() = default;

Common::string WriteReplaceArray::getName() const
{
    return Interface::ConfigMod::Array::OPERATION_WRITE_REPLACE_ARRAY;
}

int WriteReplaceArray::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteReplaceArray::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new OperationFilter<WriteReplaceArray>(this, &replaceArrayTests));
}

Common::shared_ptr<Core::Capability> WriteReplaceArray::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Capability root(new Core::Capability());
    auto* source = dynamic_cast<Schema::Array*>(device.get());
    const DevicePtr owner = findOwningController(device);
    // Without an array or a controller there is nothing to search; the reason on the bare root
    // makes requireCapabilities refuse the operation.
    if (source == nullptr || !owner) {
        setReason(*root, ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_VALID_REPLACEMENT_ARRAY_NOT_AVAILABLE);
        return root;
    }
    const bool alignmentOn = Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport;
    const DevicePtr controller = arrayControllerOf(device);
    const bool predictive =
        controller && controller->hasPrivateAttributeWithValue(
                          Interface::StorageMod::ArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
                          Interface::StorageMod::ArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED);
    const std::uint64_t count = source->getDataDriveMap().count();
    const SourceFigures figures = figuresOf(device, alignmentOn);

    Capability targets = newClass(QorlDevice::ATTR_NAME_UNIQUE_ID,
                                  Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_DEVICE,
                                  Interface::QORLMod::Capability::ATTR_VALUE_CARDINALITY_SINGLE,
                                  Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    for (const DevicePtr& candidate : findAll(owner, QorlDevice::ATTR_NAME_TYPE,
                                              Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)) {
        auto* array = dynamic_cast<Schema::Array*>(candidate.get());
        if (array == nullptr || candidate.get() == device.get() || !array->getLogicalDriveMap().empty())
            continue;
        const std::uint64_t drives = array->getDataDriveMap().count();
        if (drives != count || !candidate->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_STATUS,
                                                                 Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK))
            continue;
        // RAID 0 data is kept off an array with roaming spares unless the controller has
        // predictive rebuild enabled.
        if (figures.raid0 && !predictive &&
            candidate->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_SPARE_REBUILD_MODE,
                                             Interface::StorageMod::Array::ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING))
            continue;
        const std::uint64_t total = numberOf<std::uint64_t>(
            *candidate, Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE);
        const std::uint64_t reserved =
            numberOf<std::uint32_t>(*candidate, Interface::StorageMod::Array::ATTR_NAME_RIS_BLOCKS_PER_PHYSICAL_DRIVE);
        // The comparison comes first because the values are unsigned: a reservation at or above
        // the total yields 0 instead of a huge capacity.
        const std::uint64_t capacity = total > reserved ? (total - reserved) * drives : 0;
        // The allowance is per drive and so is multiplied by the drive count, while the size is
        // already a sum. For 4 drives, a size of 10000 and an allowance of 14, the need is 10056
        // blocks.
        const std::uint64_t need = figures.size + (alignmentOn ? alignmentAllowance(figures, *candidate) * drives : 0);
        if (need <= capacity)
            targets->publishCapability(
                newInstance(candidate->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID), false, false));
    }
    // A new array is asked for by blocks per drive, not by the summed size, because it takes as
    // many data drives as the source has.
    return targetChoice(Interface::ConfigMod::Array::ATTR_NAME_REPLACE_TYPE,
                        Interface::StorageMod::ArrayController::ATTR_VALUE_REPLACE_TYPE_EXISTING_ARRAY,
                        Interface::StorageMod::ArrayController::ATTR_VALUE_REPLACE_TYPE_NEW_ARRAY, targets,
                        newArrayInterfaces(owner, figures.usedPerDrive, count),
                        ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_VALID_REPLACEMENT_ARRAY_NOT_AVAILABLE);
}

Core::OperationReturn WriteReplaceArray::visit(Schema::Array& array)
{
    const DevicePtr self = array.getSharedThis();
    // Only targets the capabilities offer are taken: the source itself (whose
    // logical drives would be appended to themselves without end), an array
    // holding logical drives or of another drive count, a device that is no
    // array, or a mode the tree does not name.
    DevicePtr target;
    Core::OperationReturn result =
        resolveTarget(*this, Interface::ConfigMod::Array::ATTR_NAME_REPLACE_TYPE,
                      Interface::StorageMod::ArrayController::ATTR_VALUE_REPLACE_TYPE_NEW_ARRAY,
                      buildCapabilities(self), findOwningController(self), target);
    // On failure the method leaves before it has requested a virtual array, so there is nothing to
    // release.
    if (!result.isSuccess())
        return result;

    Common::shared_ptr<VirtualArray> staged = VirtualArrayFactory::getVirtualArray(self);
    Common::shared_ptr<VirtualArray> into = VirtualArrayFactory::getVirtualArray(target);
    // The moves are gathered on the target, in the source's staged order, and go out in the single
    // commit below.
    for (auto drive = staged->logicalDrivesBegin(); drive != staged->logicalDrivesEnd(); ++drive)
        into->moveLogicalDrive(*drive);
    result = into->commit(false);
    // Both virtual arrays are released whether or not the commit succeeded; the outcome is already
    // held in result.
    VirtualArrayFactory::releaseVirtualArray(into);
    VirtualArrayFactory::releaseVirtualArray(staged);
    // After a failed commit the source must stay, as its logical drives have not been moved.
    if (result.isSuccess())
        array.setDeleted(true);
    return result;
}

}  // namespace Operations
