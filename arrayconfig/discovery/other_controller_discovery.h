// Puts the storage controllers of other kinds than the array controllers
// below the root device, USB controllers left out, named by their PCI
// location or driver handle, from the driver's controller record alone.
#ifndef ARRAYCONFIG_DISCOVERY_OTHER_CONTROLLER_DISCOVERY_H
#define ARRAYCONFIG_DISCOVERY_OTHER_CONTROLLER_DISCOVERY_H

#include <cstddef>
#include <cstdint>

#include "core/device_operation.h"
#include "schema/device_class.h"
#include "schema/mod_root.h"

// The driver's record of another controller (information class 16).
struct VexmarControllerInfo {
    std::uint8_t pciBus;
    std::uint8_t pciDevice;
    std::uint8_t pciFunction;
    std::uint8_t reserved1[2];
    char description[80];
    char deviceName[80];
    std::uint8_t reserved2[160];
    std::uint8_t listed; // 0: the record is not taken
    std::uint8_t reserved3[2];
    std::uint32_t subsystemId;
};
static_assert(sizeof(VexmarControllerInfo) == 332);
static_assert(offsetof(VexmarControllerInfo, description) == 5);
static_assert(offsetof(VexmarControllerInfo, deviceName) == 85);
static_assert(offsetof(VexmarControllerInfo, listed) == 325);
static_assert(offsetof(VexmarControllerInfo, subsystemId) == 328);

namespace Operations {

class DiscoverNonBrivaneController : public Schema::VisitorModRoot, public Core::DeviceOperation {
public:
    DiscoverNonBrivaneController();
    ~DiscoverNonBrivaneController() override;

    Core::OperationReturn visit(Schema::ModRoot& root) override;
    Common::string getName() const override;
    int getKind() const override;

    static void discoverController(Core::Device& root, const VexmarControllerInfo& record, void* handle);
    // Sixteen upper-case hexadecimal digits, most significant byte first.
    static Common::string handleToHex(void* handle);
};

} // namespace Operations

#endif
