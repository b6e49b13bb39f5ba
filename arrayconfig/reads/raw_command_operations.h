// Four operations that send one BMIC or SCSI command a caller has built
// itself through the device model: the caller puts a pointer to its command
// object into the operation's argument and performs the operation on a
// device; data the device returns lands in the command's own buffer and the
// outcome stays in its status part. Nothing in this program builds that
// argument and no start-up set-up enables them.
#ifndef ARRAYCONFIG_READS_RAW_COMMAND_OPERATIONS_H
#define ARRAYCONFIG_READS_RAW_COMMAND_OPERATIONS_H

#include "commands/bmic_command.h"
#include "commands/scsi_command.h"
#include "core/attributes.h"
#include "core/device_operation.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/device.h"

namespace Core {
// The arguments: a Common::Any holding exactly a BmicCommand* or a
// ScsiCommand* (a pointer to a derived class must be stored as the base
// pointer type), not null.
}  // namespace Core

namespace Operations {

// What one family of the operations sends and through which access.
struct BmicCommandFamily {
    typedef BmicCommand Command;
    typedef BMICDevice Access;
    static constexpr const char* ARGUMENT = Interface::StorageMod::Device::ATTR_NAME_BMIC_COMMAND;
    static constexpr const char* UNAVAILABLE_REASON =
        Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_BMIC_DEVICE;
};

struct ScsiCommandFamily {
    typedef ScsiCommand Command;
    typedef SCSIDevice Access;
    static constexpr const char* ARGUMENT = Interface::StorageMod::Device::ATTR_NAME_SCSI_COMMAND;
    static constexpr const char* UNAVAILABLE_REASON =
        Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_SCSI_DEVICE;
};

// The visit shared by the family: accepts any device, sends the caller's
// command through the device's access and reports the outcome.
template <class Family>
class RawCommandOperation : public Core::DeviceOperation {
public:
    explicit RawCommandOperation(int phaseMask) : Core::DeviceOperation(phaseMask) {}
    ~RawCommandOperation() override = default;

    Core::OperationReturn visit(Core::Device& device) override;
};

// Available on devices that have the family's access.
template <class Family>
class RawCommandFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

class ReadBMICCommandFilter : public RawCommandFilter<BmicCommandFamily> {};
class WriteBMICCommandFilter : public RawCommandFilter<BmicCommandFamily> {};
class ReadSCSICommandFilter : public RawCommandFilter<ScsiCommandFamily> {};
class WriteSCSICommandFilter : public RawCommandFilter<ScsiCommandFamily> {};

class ReadBMICCommand : public RawCommandOperation<BmicCommandFamily> {
public:
    ReadBMICCommand();
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

class WriteBMICCommand : public RawCommandOperation<BmicCommandFamily> {
public:
    WriteBMICCommand();
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

class ReadSCSICommand : public RawCommandOperation<ScsiCommandFamily> {
public:
    ReadSCSICommand();
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

class WriteSCSICommand : public RawCommandOperation<ScsiCommandFamily> {
public:
    WriteSCSICommand();
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

extern template class RawCommandOperation<BmicCommandFamily>;
extern template class RawCommandOperation<ScsiCommandFamily>;
extern template class RawCommandFilter<BmicCommandFamily>;
extern template class RawCommandFilter<ScsiCommandFamily>;

}  // namespace Operations

#endif
