// A physical drive behind an array controller or storage system, keyed by its
// drive index: the bit position it holds in every drive map of the system.
// Beside the object stand the class-level services other subsystems use on
// drives without an object: IDENTIFY PHYSICAL DRIVE and the text mappers of
// its reply.
#ifndef ARRAYCONFIG_SCHEMA_PHYSICAL_DRIVE_H
#define ARRAYCONFIG_SCHEMA_PHYSICAL_DRIVE_H

#include <cstdint>

#include "commands/device_access.h"
#include "commands/forward_devices.h"
#include "commands/payloads/physical_drive_payloads.h"
#include "core/attributes.h"
#include "schema/device_class.h"

// The last-failure-reason codes of IDENTIFY PHYSICAL DRIVE that have a value
// of their own: X(code, suffix of ATTR_VALUE_LAST_FAILURE_REASON_). Every
// code not listed maps to the UNKNOWN value.
#define SCHEMA_LAST_FAILURE_REASONS(X) \
    X(0, NO_FAILURE) \
    X(1, INIT_REPLACEMENT_TOO_SMALL) \
    X(2, ERROR_ERASING_RIS) \
    X(3, ERROR_SAVING_RIS) \
    X(4, FAIL_DRIVE_COMMAND) \
    X(5, MARK_BAD_FAILED) \
    X(6, MARK_BAD_FAILED_IN_FINISH_REMAP) \
    X(7, TIMEOUT) \
    X(8, AUTOSENSE_FAILED) \
    X(9, MEDIUM_ERROR_1) \
    X(10, MEDIUM_ERROR_2) \
    X(11, NOT_READY_BAD_SENSE) \
    X(12, NOT_READY) \
    X(13, HARDWARE_ERROR) \
    X(14, ABORTED_COMMAND) \
    X(15, WRITE_PROTECTED) \
    X(16, SPIN_UP_FAILURE_IN_RECOVER) \
    X(17, REBUILD_WRITE_ERROR) \
    X(18, HOT_PLUG_REPLACEMENT_TOO_SMALL) \
    X(19, BUS_RESET_RECOVERY_ABORTED) \
    X(20, HOT_REMOVED) \
    X(21, INIT_REQUEST_SENSE_FAILED) \
    X(22, INIT_START_UNIT_FAILED) \
    X(23, INQUIRY_FAILED) \
    X(24, NON_DISK_DEVICE) \
    X(25, READ_CAPACITY_FAILED) \
    X(26, INVALID_BLOCK_SIZE) \
    X(27, HOT_PLUG_REQUEST_SENSE_FAILED) \
    X(28, HOT_PLUG_START_UNIT_FAILED) \
    X(29, WRITE_ERROR_AFTER_REMAP) \
    X(30, INIT_RESET_RECOVERY_ABORTED) \
    X(31, DEFERRED_WRITE_ERROR) \
    X(32, MISSING_IN_SAVE_RIS) \
    X(33, WRONG_REPLACE) \
    X(34, GDP_VPD_INQUIRY_FAILED) \
    X(35, GDP_MODE_SENSE_FAILED) \
    X(36, DRIVE_NOT_IN_48BIT_MODE) \
    X(37, HOT_PLUG_DRIVE_TYPE_MIX) \
    X(38, INIT_DRIVE_TYPE_MIX) \
    X(39, PROTOCOL_ADAPTER_FAILED) \
    X(40, FAULTY_ID_BAY_EMPTY) \
    X(41, FAULTY_ID_BAY_OCCUPIED) \
    X(42, FAULTY_ID_INVALID_BAY) \
    X(43, WRITE_RETRIES_FAILED) \
    X(48, INVALID_TARGET_TSH) \
    X(49, CHIM_HUNG_BUS) \
    X(50, HOT_PLUG_DOMAIN_VALIDATION_FAILED) \
    X(51, INIT_DOMAIN_VALIDATION_FAILED) \
    X(52, INIT_HOT_PLUG_PROBE_FAILED) \
    X(53, CHIM_SCAN_FAILED) \
    X(54, QUEUE_FULL_ON_ZERO) \
    X(55, SMART_ERROR_REPORTED) \
    X(56, PHY_RESET_FAILED) \
    X(64, ONLY_ONE_CTLR_CAN_SEE_DRIVE) \
    X(65, KC_VOLUME_FAILED) \
    X(66, UNEXPECTED_REPLACEMENT) \
    X(128, OFFLINE_ERASE) \
    X(129, OFFLINE_TOO_SMALL) \
    X(130, OFFLINE_DRIVE_TYPE_MIX) \
    X(131, OFFLINE_ERASE_COMPLETE)

namespace Schema {

class PhysicalDrive : public DeviceBase<PhysicalDrive, Core::DeviceComposite>,
                      public BMICForwardDevice,
                      public ConcreteSCSIDevice,
                      public DeviceOperationRegistry<PhysicalDrive>,
                      public PoolMarker<PhysicalDrive, 129> {
public:
    // Drive types as discovery passes them; any other value publishes no
    // drive type.
    static constexpr int DRIVE_TYPE_DATA = 0;
    static constexpr int DRIVE_TYPE_SPARE = 1;
    static constexpr int DRIVE_TYPE_UNASSIGNED = 2;

    // Drives above the first 128 are addressed with this bias on controllers
    // without the SAS feature set.
    static constexpr std::uint16_t NON_SAS_DRIVE_NUMBER_BIAS = 128;

    // The reply's bit of wExtraDeviceFlags and value of dwRPM that mark a
    // solid-state drive.
    static constexpr std::uint16_t EXTRA_FLAG_SOLID_STATE = 0x20;
    static constexpr std::uint32_t RPM_SOLID_STATE = 1;

    PhysicalDrive(void* handle, std::uint16_t driveIndex, int driveType);
    PhysicalDrive(const PhysicalDrive& other);
    ~PhysicalDrive() override;

    std::uint16_t getDriveIndex() const { return m_driveIndex; }

    bool isSameDevice(const Core::Device* other) const override;
    // Leaves both stores empty, so the merge that follows leaves exactly the
    // twin's attributes and private values.
    void updateFrom(Common::shared_ptr<Core::Device> twin) override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;

    // Sends IDENTIFY PHYSICAL DRIVE for the drive index over access; device
    // is what the SAS-features test is applied to. The response always ends
    // up holding the command's payload, so callers must test the result.
    static Core::OperationReturn identifyPhysicalDrive(Common::shared_ptr<Core::Device> device, BMICDevice& access,
                                                       std::uint16_t driveIndex,
                                                       Common::copy_ptr<PHYSICAL_DRIVE_STATUS>& response);
    // The interface value of a reply, solid-state drives told apart.
    static Common::string interfaceText(const Common::copy_ptr<PHYSICAL_DRIVE_STATUS>& response);
    static Common::string interfaceCodeText(std::uint8_t code);
    static Common::string lastFailureReasonText(std::uint8_t code);
    // Whether the drive, once unassigned, is building material for a new array
    // on the owning controller: its status is not one the array creation
    // refuses. The creation's drive sets and the checks a clear runs first
    // both ask this, so a script the clear would let through is one the
    // creation takes.
    static bool isNewArrayMaterial(const Core::Device& owner, const Core::Device& drive);
    // Whether the status text is one of a drive queued for, under or after an
    // erase (completed, failed or aborted): the array creation, the spare
    // assignment and the transformations all refuse such a drive.
    static bool isEraseStatus(const Common::string& status);

private:
    std::uint16_t m_driveIndex;
};

}  // namespace Schema

#endif
