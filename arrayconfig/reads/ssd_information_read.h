// The read that asks a solid-state drive itself how worn it is: SAS drives
// through LOG SENSE pages, SATA drives through the ATA general-purpose logs,
// sent as ATA commands to a drive behind a controller outside the RAID
// family and wrapped in ATA PASS-THROUGH (16) to a drive behind a RAID
// controller. It publishes on the drive the same wear attributes as the
// physical-drive read does from the controller's data. No start-up set-up
// enables it: it exists in the registry for a host that does.
#ifndef ARRAYCONFIG_READS_SSD_INFORMATION_READ_H
#define ARRAYCONFIG_READS_SSD_INFORMATION_READ_H

#include <cstddef>
#include <cstdint>

#include "common/pointers.h"
#include "core/attributes.h"
#include "core/device_operation.h"
#include "schema/non_brivane_physical_drive.h"
#include "schema/physical_drive.h"

namespace Operations {

class ReadSSDInfo : public Schema::VisitorPhysicalDrive,
                    public Schema::VisitorNonBrivanePhysicalDrive,
                    public Core::DeviceOperation,
                    public Core::PrivateAttributePublisher {
public:
    // The wear record, in the ATA log B6 and in LOG SENSE page 36 alike
    // (big-endian 16-bit fields).
    static constexpr std::size_t WEAR_HOURS_OFFSET = 18;
    static constexpr std::size_t WEAR_USED_OFFSET = 26;
    static constexpr std::size_t WEAR_LOG_FULL_OFFSET = 28;
    static constexpr std::size_t WEAR_RECORD_LENGTH = 30;
    static constexpr std::size_t PAGE_MAP_LENGTH = 32;
    static constexpr std::size_t ATA_DIRECTORY_LENGTH = 512;

    ReadSSDInfo();
    ~ReadSSDInfo() override;

    Core::OperationReturn visit(Schema::PhysicalDrive& drive) override;
    Core::OperationReturn visit(Schema::NonBrivanePhysicalDrive& drive) override;
    using Core::DeviceOperation::visit;

    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    static void readSasInfo(Common::shared_ptr<Core::Device> drive);
    // direct: ATA commands through the drive's VQDevice; otherwise wrapped
    // for its SCSIDevice.
    static void readSataInfo(Common::shared_ptr<Core::Device> drive, bool direct);

    // Every page code the 32-byte map marks, ascending, each as "%02x ".
    static Common::string pageListText(const std::uint8_t* pageMap);
    // The map of the log addresses whose word in the 512-byte ATA log
    // directory is not zero.
    static void directoryToPageMap(const std::uint8_t* directory, std::uint8_t* pageMap);
    // Hours, utilisation, and from them the remaining days and the two
    // warnings, then whether the wear log is full, from a wear record of at
    // least WEAR_RECORD_LENGTH bytes.
    static void publishWearFigures(Core::Device& drive, const std::uint8_t* record);
};

}  // namespace Operations

#endif
