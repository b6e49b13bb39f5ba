// Chooses the primary or secondary boot volume of an array controller: the
// identifier of one of its logical drives or of a remote volume it reaches,
// kept in the controller's parameter block.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_SET_BOOT_VOLUME_H
#define ARRAYCONFIG_OPERATIONS_WRITE_SET_BOOT_VOLUME_H

#include "commands/device_access.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/storage_system.h"

namespace Operations {

class WriteSetBootVolume : public Schema::VisitorArrayController,
                           public Schema::VisitorStorageSystem,
                           public Core::DeviceOperation,
                           public Core::CapabilityPublisher {
public:
    WriteSetBootVolume();
    ~WriteSetBootVolume() override;

    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // False for a volume whose status rules out booting from it; a volume
    // without a status may be chosen.
    static bool volumeUsable(const Common::shared_ptr<Core::Device>& volume);
    // True when the text starts with 32 hexadecimal digits (the 16 bytes of
    // a volume identifier) and names, in any letter case, a volume the
    // argument tree of the device offers.
    static bool identifierOffered(const Common::shared_ptr<Core::Device>& device, const Common::string& identifier);

private:
    Core::OperationReturn setBootVolume(Core::Device& device, BMICDevice& access);
    Common::shared_ptr<Core::Capability> buildLocationCapability(const Common::shared_ptr<Core::Device>& device,
                                                                 const Common::string& current);
};

}  // namespace Operations

#endif
