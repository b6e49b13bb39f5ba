#include "reads/progress_expand_rebuild_read.h"

#include <cstdio>

#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/logical_drive.h"
#include "reads/attribute_publishing.h"
#include "reads/read_passes.h"
#include "schema/logical_drive.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

namespace {

using namespace AttributePublishing;
using namespace ReadPasses;

constexpr std::uint32_t PROGRESS_EXPAND_REBUILD_ALL_32_BITS = 0xFFFFFFFFu;

class ReadExpandRebuildInfoFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn answer;
        const bool ready =
            device->hasAttribute(QorlReturn::ATTR_NAME_STATUS) &&
            device->hasAttribute(StorageLogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE) &&
            device->hasAttribute(StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS) &&
            (device->hasAttribute(StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_EXPAND) ||
             device->hasAttribute(StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD));
        if (!ready)
            answer.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        return answer;
    }
};

std::uint64_t numberOf(const Core::Device& device, const char* name)
{
    std::int64_t value = 0;
    StringUtils::toInt64(value, device.getValueString(name));
    return static_cast<std::uint64_t>(value);
}

void publishBoth(Core::Device& logicalDrive, Core::OperationReturn& result, const char* name,
                 const Common::string& value)
{
    publishText(logicalDrive, name, value);
    Core::AttributePublisher::publishAttribute(result, Core::AttributePair(name, Core::AttributeValue(value)));
}

Common::string percentText(double percent)
{
    char text[48];
    std::snprintf(text, sizeof(text), "%f", percent);
    return Common::string(text);
}

// A count beyond the total (among them the saturated count kept when the
// controller gives none) or a zero total has no meaningful percentage: only
// the count is published then, never a wrapped or infinite figure.
void publishRunning(Core::Device& logicalDrive, Core::OperationReturn& result, std::uint64_t total,
                    std::uint64_t left, const char* percentName, const char* leftName)
{
    if (total != 0 && left <= total)
        publishBoth(logicalDrive, result, percentName, percentText(static_cast<double>(total - left) * 100.0 / total));
    publishBoth(logicalDrive, result, leftName, decimal(left));
}

}  // namespace

ReadExpandRebuildInfo::ReadExpandRebuildInfo() : Core::DeviceOperation(NO_PASS) {}

ReadExpandRebuildInfo::~ReadExpandRebuildInfo() = default;

Common::string ReadExpandRebuildInfo::getName() const
{
    return Common::string(StorageLogicalDrive::OPERATION_READ_EXPAND_REBUILD_INFO);
}

int ReadExpandRebuildInfo::getKind() const
{
    return READ_KIND;
}

Common::shared_ptr<Core::Filter> ReadExpandRebuildInfo::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new ReadExpandRebuildInfoFilter());
}

std::uint64_t ReadExpandRebuildInfo::blocksLeft(const LOGICAL_DRIVE_STATUS& status)
{
    if (status.dwBlocksLeftToRecover == PROGRESS_EXPAND_REBUILD_ALL_32_BITS && status.qwBigBlocksLeftToRecover != 0)
        return status.qwBigBlocksLeftToRecover;
    return status.dwBlocksLeftToRecover;
}

void ReadExpandRebuildInfo::publishProgress(Core::Device& logicalDrive, std::uint64_t left,
                                            Core::OperationReturn& result)
{
    const Common::string status = logicalDrive.getValueString(QorlReturn::ATTR_NAME_STATUS);
    if (status == StorageLogicalDrive::ATTR_VALUE_STATUS_RECOVERING)
        publishRunning(logicalDrive, result,
                       numberOf(logicalDrive, StorageLogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE), left,
                       StorageLogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE,
                       StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD);
    else if (status == StorageLogicalDrive::ATTR_VALUE_STATUS_READY_FOR_RECOVERY)
        publishBoth(logicalDrive, result, StorageLogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE, percentText(0.0));
    else if (status == StorageLogicalDrive::ATTR_VALUE_STATUS_EXPANDING)
        publishRunning(logicalDrive, result,
                       numberOf(logicalDrive, StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS), left,
                       StorageLogicalDrive::ATTR_NAME_EXPAND_PERCENT_COMPLETE,
                       StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_EXPAND);
    else if (status == StorageLogicalDrive::ATTR_VALUE_STATUS_QUEUED_FOR_EXPANSION)
        publishBoth(logicalDrive, result, StorageLogicalDrive::ATTR_NAME_EXPAND_PERCENT_COMPLETE, percentText(0.0));
}

Core::OperationReturn ReadExpandRebuildInfo::visit(Schema::LogicalDrive& logicalDrive)
{
    for (const char* name : {StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_EXPAND,
                             StorageLogicalDrive::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD,
                             StorageLogicalDrive::ATTR_NAME_EXPAND_PERCENT_COMPLETE,
                             StorageLogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE})
        remove(logicalDrive, name);
    SenseLogicalDriveCommand<SenseLogicalDriveStatusTrait> command(Schema::LogicalDrive::getDriveNumber(logicalDrive));
    command.setBypassCacheLookup(true);
    command.setMergeIntoCache(true);
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (!sendCommandPublishStatus(command, logicalDrive, result))
        return result;
    publishText(logicalDrive, QorlReturn::ATTR_NAME_STATUS, Schema::LogicalDrive::statusText(*command.payload()));
    publishProgress(logicalDrive, blocksLeft(*command.payload()), result);
    return result;
}

}  // namespace Operations
