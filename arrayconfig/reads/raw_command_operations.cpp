#include "reads/raw_command_operations.h"

#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/device.h"
#include "reads/read_passes.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

using namespace ReadPasses;

// The reads run in no re-enumeration pass (NO_PASS), only when performed.
// Kind-1 operations never run in a pass whatever their mask; the writes take
// DISCOVER_AND_READ_PASSES only to place them like the other write operations.
constexpr int WRITE_KIND = Core::DeviceOperation::KIND_WRITE;

void publishArgumentFault(Core::OperationReturn& result, const char* status, const char* argument)
{
    result.publishAttribute(Core::AttributePair(QorlReturn::ATTR_NAME_STATUS, Core::AttributeValue(status)));
    result.publishAttribute(Core::AttributePair(QorlReturn::ATTR_NAME_ARGUMENT_NAME, Core::AttributeValue(argument)));
}

}  // namespace

template <class Family>
Core::OperationReturn RawCommandOperation<Family>::visit(Core::Device& device)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(Family::ARGUMENT))
        publishArgumentFault(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                             Family::ARGUMENT);
    typename Family::Access* access = dynamic_cast<typename Family::Access*>(&device);
    if (!result.isSuccess() || access == nullptr)
        return result;
    // Only the exact pointer type is taken: the command must be the family's
    // base class as the caller stored it, never reinterpreted.
    const Core::AttributeValue argument = getArgument(Family::ARGUMENT);
    typename Family::Command* const* command = argument.getValue().template get<typename Family::Command*>();
    if (command != nullptr && *command != nullptr)
        sendCommandPublishStatus(**command, *access, result);
    else
        publishArgumentFault(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                             Family::ARGUMENT);
    return result;
}

template <class Family>
Core::FilterReturn RawCommandFilter<Family>::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn answer;
    if (!device || dynamic_cast<typename Family::Access*>(device.get()) == nullptr)
        answer.setUnavailableReason(Family::UNAVAILABLE_REASON);
    return answer;
}

template class RawCommandOperation<BmicCommandFamily>;
template class RawCommandOperation<ScsiCommandFamily>;
template class RawCommandFilter<BmicCommandFamily>;
template class RawCommandFilter<ScsiCommandFamily>;

ReadBMICCommand::ReadBMICCommand() : RawCommandOperation(NO_PASS) {}

Common::string ReadBMICCommand::getName() const
{
    return Common::string(Interface::StorageMod::Device::OPERATION_READ_BMIC_COMMAND);
}

int ReadBMICCommand::getKind() const
{
    return READ_KIND;
}

Common::shared_ptr<Core::Filter> ReadBMICCommand::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new ReadBMICCommandFilter());
}

WriteBMICCommand::WriteBMICCommand() : RawCommandOperation(DISCOVER_AND_READ_PASSES) {}

Common::string WriteBMICCommand::getName() const
{
    return Common::string(Interface::StorageMod::Device::OPERATION_WRITE_BMIC_COMMAND);
}

int WriteBMICCommand::getKind() const
{
    return WRITE_KIND;
}

Common::shared_ptr<Core::Filter> WriteBMICCommand::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteBMICCommandFilter());
}

ReadSCSICommand::ReadSCSICommand() : RawCommandOperation(NO_PASS) {}

Common::string ReadSCSICommand::getName() const
{
    return Common::string(Interface::StorageMod::Device::OPERATION_READ_SCSI_COMMAND);
}

int ReadSCSICommand::getKind() const
{
    return READ_KIND;
}

Common::shared_ptr<Core::Filter> ReadSCSICommand::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new ReadSCSICommandFilter());
}

WriteSCSICommand::WriteSCSICommand() : RawCommandOperation(DISCOVER_AND_READ_PASSES) {}

Common::string WriteSCSICommand::getName() const
{
    return Common::string(Interface::StorageMod::Device::OPERATION_WRITE_SCSI_COMMAND);
}

int WriteSCSICommand::getKind() const
{
    return WRITE_KIND;
}

Common::shared_ptr<Core::Filter> WriteSCSICommand::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteSCSICommandFilter());
}

}  // namespace Operations
