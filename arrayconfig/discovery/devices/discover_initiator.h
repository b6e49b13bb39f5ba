// Discovery of the host initiators a storage system knows: from its access
// list, its table of connection names, its logged-in devices, the host-bus
// adapters of this server and (where supported) its host attributes.
#ifndef ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_INITIATOR_H
#define ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_INITIATOR_H

#include <cstdint>

#include "commands/bmic_command.h"
#include "common/pointers.h"
#include "core/device_operation.h"
#include "schema/storage_system.h"

// GET LOGGED IN DEVICES (BMIC 0xD8): an 8-byte header first, whose
// big-endian count says how many 16-byte entries follow, then the whole list.
class GetLoggedInDevices : public BmicCommand {
public:
    static constexpr std::uint8_t OPCODE = 0xD8;
    static constexpr std::uint32_t HEADER_SIZE = 8;
    static constexpr std::uint32_t ENTRY_SIZE = 16;
    // A controller keeps at most this many logins per selector; a larger
    // count in a reply is not believed, so the second transfer is bounded.
    static constexpr std::uint32_t MAX_ENTRIES = 127;

    explicit GetLoggedInDevices(std::uint8_t selector);

    // Entries received (0 before a successful send).
    std::uint32_t count() const { return m_count; }
    const std::uint8_t* entry(std::uint32_t n) const { return m_payload.get() + HEADER_SIZE + n * ENTRY_SIZE; }

protected:
    bool send(BMICDevice& device, BmicRequest& request) override;

private:
    std::uint32_t m_parameter;
    std::uint32_t m_count = 0;
    Common::copy_ptr<std::uint8_t> m_payload;
};

namespace Operations {

class DiscoverInitiator : public Schema::VisitorStorageSystem, public Core::DeviceOperation {
public:
    DiscoverInitiator();
    ~DiscoverInitiator() override;
    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    using Core::DeviceOperation::visit;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
