// The read that turns what the owning controller reports about a physical
// drive into attributes of the drive: identity, size, location, paths,
// interface, temperatures, status, erase progress and error statistics.
// The publishers take the reply and the controller facts they depend on, so
// each can be checked on its own against a hand-made reply.
#ifndef ARRAYCONFIG_READS_PHYSICAL_DRIVE_READ_H
#define ARRAYCONFIG_READS_PHYSICAL_DRIVE_READ_H

#include <cstdint>

#include "commands/payloads/monitoring_payloads.h"
#include "commands/payloads/physical_drive_payloads.h"
#include "common/pointers.h"
#include "core/device_operation.h"
#include "schema/physical_drive.h"

namespace Operations {

class ReadPhysicalDriveInfo : public Schema::VisitorPhysicalDrive, public Core::DeviceOperation {
public:
    // What the visit learns of the controllers above the drive before it
    // publishes anything.
    struct ControllerFacts {
        bool bigDriveSupport = false;
        bool sasFeatures = false;
        bool ownerIsStorageSystem = false;
        bool multiPathSupported = false;
        bool rapidParityInitializationSupported = false;
    };

    ReadPhysicalDriveInfo();
    ~ReadPhysicalDriveInfo() override;

    Core::OperationReturn visit(Schema::PhysicalDrive& drive) override;
    using Core::DeviceOperation::visit;

    Common::string getName() const override;
    int getKind() const override;

    // The size in logical blocks that both the status and the size
    // attribute use.
    static std::uint64_t driveSize(const PHYSICAL_DRIVE_STATUS& reply, bool bigDriveSupport);

    static void publishLocation(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply, const ControllerFacts& facts);
    static void publishMultiDomainPaths(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply);
    // Status when the identify succeeded, up to the point where the erase
    // progress is needed: true when the drive's erase must be asked for.
    static bool publishStatusBeforeErase(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply,
                                         bool bigDriveSupport);
    static void publishFailedIdentifyStatus(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply);
    // The erase word of the drive, or nothing when the erase-progress
    // command failed (received false).
    static void publishEraseProgress(Core::Device& drive, bool received, std::uint16_t eraseWord);
    // The drive's erase word from a reply of received bytes; false when the
    // word lies outside them.
    static bool eraseWordOf(const std::uint8_t* reply, std::size_t received, std::uint16_t driveIndex,
                            std::uint16_t& eraseWord);
    static void publishIdentityDetails(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply,
                                       const ControllerFacts& facts);
    static void publishTransferRateAndMode(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply);
    static void publishAuthentication(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply);
    static void publishSSDWear(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply);
    static void publishEncryption(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply);
    static void publishStatistics(Core::Device& drive, const SENSE_MNP_STATISTICS& statistics);
    // Sends SENSE MNP STATISTICS for the drive and publishes its answer.
    static void publishDriveStatistics(Common::shared_ptr<Core::Device> owner, Schema::PhysicalDrive& drive,
                                       bool sasFeatures);
};

}  // namespace Operations

#endif
