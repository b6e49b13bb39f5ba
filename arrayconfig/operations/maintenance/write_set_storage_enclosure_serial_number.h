// Writes a new chassis serial number into a storage enclosure of an external
// storage system: the enclosure's 32-byte chassis serial block is read,
// given the serial and written back, both through the storage system's 0xC5
// pass-through to the enclosure's box.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_SET_STORAGE_ENCLOSURE_SERIAL_NUMBER_H
#define ARRAYCONFIG_OPERATIONS_WRITE_SET_STORAGE_ENCLOSURE_SERIAL_NUMBER_H

#include <cstddef>

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/storage_enclosure.h"

namespace Operations {

class WriteSetStorageEnclosureSerialNumber : public Schema::VisitorStorageEnclosure,
                                             public Core::DeviceOperation,
                                             public Core::CapabilityPublisher {
public:
    static constexpr std::size_t MINIMUM_LENGTH = 10;
    static constexpr std::size_t MAXIMUM_LENGTH = 12;

    WriteSetStorageEnclosureSerialNumber();
    ~WriteSetStorageEnclosureSerialNumber() override;

    Core::OperationReturn visit(Schema::StorageEnclosure& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // The serial as the enclosure stores it: upper case, an 11-character
    // serial with one space appended. False for a text that is not 10 to 12
    // letters and digits.
    static bool storedSerial(const Common::string& text, std::string& stored);
};

}  // namespace Operations

#endif
