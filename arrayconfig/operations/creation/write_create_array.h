// A new array of unassigned physical drives, named by unique id, below a
// storage system or array controller. Only the device tree changes: the
// controller learns of the array with its first logical drive.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_CREATE_ARRAY_H
#define ARRAYCONFIG_OPERATIONS_WRITE_CREATE_ARRAY_H

#include "commands/drive_maps.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/storage_system.h"

namespace Operations {

class WriteCreateArray : public Schema::VisitorStorageSystem,
                         public Schema::VisitorArrayController,
                         public Core::DeviceOperation,
                         public Core::CapabilityPublisher {
public:
    WriteCreateArray();
    ~WriteCreateArray() override;

    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // Builds (without hanging it into the tree) an array of the drives in
    // `drives` below `controller`, sized from `access`; the result carries
    // ATTR_NAME_ARRAY_NUMBER when an array was made.
    static Core::OperationReturn createArray(bool caching, const DriveMap& drives, const Common::string& interface,
                                             Common::shared_ptr<Core::Device> controller, const BMICDevice& access,
                                             Common::shared_ptr<Core::Device>& array);


protected:
    Core::OperationReturn execute(Core::Device& device, BMICDevice& access);
    // The interfaces and their unassigned drives of eligible status; only
    // the solid-state ones when solidStateOnly.
    static Common::shared_ptr<Core::Capability> buildDriveCapabilities(Common::shared_ptr<Core::Device> device,
                                                                        bool solidStateOnly);

    bool m_cachingArray = false;
};

}  // namespace Operations

#endif
