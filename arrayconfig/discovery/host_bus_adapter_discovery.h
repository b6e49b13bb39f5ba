// Puts the host-side adapters of the machine below the root device: fibre
// adapters by their port name, the listed host bus adapters by their PCI
// location, and every array controller once more in its host-port role, by
// its ports' SAS addresses or by its slot and access id.
#ifndef ARRAYCONFIG_DISCOVERY_HOST_BUS_ADAPTER_DISCOVERY_H
#define ARRAYCONFIG_DISCOVERY_HOST_BUS_ADAPTER_DISCOVERY_H

#include "commands/vexmar_records.h"
#include "common/containers.h"
#include "core/attributes.h"
#include "core/device_operation.h"
#include "schema/device_class.h"
#include "schema/mod_root.h"

namespace Operations {

class DiscoverHostBusAdapter : public Schema::VisitorModRoot, public Core::DeviceOperation {
public:
    DiscoverHostBusAdapter();
    ~DiscoverHostBusAdapter() override;

    Core::OperationReturn visit(Schema::ModRoot& root) override;
    Common::string getName() const override;
    int getKind() const override;

    // The bus, PCI location, slot, board id and OK status of one adapter.
    static void publishHostDeviceAttributes(Core::Device& adapter, const _VEXMAR_HOST_DEVICE_INFO& record);

    // The ports' non-zero SAS addresses from a SENSE SUBSYSTEM INFORMATION
    // reply of `length` bytes: internal ports first, at most eight of each,
    // and never an entry that lies beyond the bytes received.
    static Common::list<Core::AttributeValue> sasAddresses(const unsigned char* reply, std::size_t length);

private:
    static Common::map<unsigned int, Common::string> sm_busTypeNames;
};

} // namespace Operations

#endif
