// The enclosures below a host bus adapter, found in the adapter's SAS
// topology as the driver library lists it: the records are grouped into a
// tree of expanders, and every enclosure-services device hanging off an
// expander becomes an enclosure whose box number is the expander's depth.
#ifndef ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_HBA_ENCLOSURE_H
#define ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_HBA_ENCLOSURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/device.h"
#include "core/device_operation.h"

namespace Operations {

// One device record of the adapter's topology.
struct HbaTopologyRecord {
    void* handle = nullptr;
    std::uint8_t deviceType = 0;
    std::uint8_t phyIdentifier = 0;
    std::uint8_t portIdentifier = 0;
    std::string sasAddress;       // 16 hexadecimal digits
    std::string attachedAddress;  // 16 zeros when nothing is reported
};

struct EnclosureServicesDevice {
    void* handle = nullptr;
    unsigned depth = 0;
};

// The enclosure-services devices below the root expanders, in walk order,
// each with the depth of its expander (1 for a root expander).
std::vector<EnclosureServicesDevice> enclosureServicesDevices(const std::vector<HbaTopologyRecord>& records);

// Probes each enclosure-services device below the adapter's driver handle
// and publishes an enclosure for every one that answers INQUIRY.
Core::OperationReturn discoverHostBusAdapterEnclosures(Core::Device& adapter, void* adapterHandle);

}  // namespace Operations

#endif
