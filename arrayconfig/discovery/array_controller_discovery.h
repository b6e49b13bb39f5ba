// Puts the array controllers into the device tree: the local controllers of
// this host below the root device, and the remote controllers of a storage
// system, one per controller path, below that system. A controller's name is
// its identity across re-enumerations; it enters the tree only when its model
// passes the allow list.
#ifndef ARRAYCONFIG_DISCOVERY_ARRAY_CONTROLLER_DISCOVERY_H
#define ARRAYCONFIG_DISCOVERY_ARRAY_CONTROLLER_DISCOVERY_H

#include "commands/device_access.h"
#include "commands/vexmar_records.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/device_class.h"
#include "schema/mod_root.h"
#include "schema/storage_system.h"

namespace Operations {

class DiscoverArrayController : public Schema::VisitorStorageSystem,
                                public Schema::VisitorModRoot,
                                public Core::DeviceOperation {
public:
    DiscoverArrayController();
    ~DiscoverArrayController() override;

    Core::OperationReturn visit(Schema::StorageSystem& system) override;
    Core::OperationReturn visit(Schema::ModRoot& root) override;
    Common::string getName() const override;
    int getKind() const override;

    // IDENTIFY CONTROLLER through the controller's own access; publishes the
    // firmware version, dotted for the family that shows it so.
    static Core::OperationReturn readFirmwareVersion(Schema::ArrayController& controller);

    // The name of a local controller: its serial number (SENSE SUBSYSTEM
    // INFORMATION), else its slot, else its PCI location, else its handle.
    static Common::string localControllerName(BMICDevice& access, void* handle, const _VEXMAR_HOST_DEVICE_INFO& record);
    // The same, with a failed SENSE SUBSYSTEM INFORMATION reported into
    // `report` (a controller without serial numbers is no failure).
    static Common::string localControllerName(BMICDevice& access, void* handle, const _VEXMAR_HOST_DEVICE_INFO& record,
                                              Core::OperationReturn& report);

    // The record's board id: PCI subsystem id on PCI, EISA id on EISA, else 0.
    static std::uint32_t boardId(const _VEXMAR_HOST_DEVICE_INFO& record);

    // Publishes the location, bus, slot and board attributes of a local
    // controller, the slot suffix included.
    static void publishLocalAttributes(Core::Device& controller, const _VEXMAR_HOST_DEVICE_INFO& record);

    // The dotted form of a 4-character revision ("0150" as "1.50"); any other
    // text as it is.
    static Common::string dottedRevision(const Common::string& version);
};

} // namespace Operations

#endif
