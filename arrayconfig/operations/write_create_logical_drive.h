// One logical drive, or several of one size, in an array's free space: the
// layout rules that turn the arguments into the controller's configuration
// record, the capability tree of those arguments, the run that writes the
// record once per volume, and the hand-over of new drives to the tree.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_CREATE_LOGICAL_DRIVE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_CREATE_LOGICAL_DRIVE_H

#include <cstdint>

#include "commands/drive_maps.h"
#include "commands/payloads/logical_drive_payloads.h"
#include "common/containers.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array.h"

namespace Operations {

class WriteCreateLogicalDrive : public Schema::VisitorArray,
                                public Core::DeviceOperation,
                                public Core::CapabilityPublisher {
public:
    // The smallest drives, per track geometry.
    static constexpr std::uint64_t MINIMUM_BLOCKS_32 = 32640;
    static constexpr std::uint64_t MINIMUM_BLOCKS_63 = 32130;
    static constexpr std::uint16_t DEFAULT_VOLUME_LIMIT = 32;

    WriteCreateLogicalDrive();
    ~WriteCreateLogicalDrive() override;

    Core::OperationReturn visit(Schema::Array& array) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // --- Layout rules. ---
    void applyRaidLevel(const Schema::Array& array, LOGICAL_DRIVE_CONFIG& record, Common::string& level) const;
    void applyParityLayout(LOGICAL_DRIVE_CONFIG& record, const Common::string& level) const;
    void applyParityInitializationMethod(LOGICAL_DRIVE_CONFIG& record) const;
    static bool isRapidParityInitializationRequested(const LOGICAL_DRIVE_CONFIG& record);
    bool isRapidParityInitializationAvailable(Schema::Array& array, const Core::Device& controller) const;
    static bool sparesAllowed(const Core::Device& controller, const LOGICAL_DRIVE_CONFIG& record);
    static bool isAcceleratedIoPath(const Common::shared_ptr<Core::Device>& array);
    std::uint64_t maximumSize(const Schema::Array& array, const Core::Device& controller,
                              const Common::string& level) const;
    static bool fitsAfterAlignment(const Schema::Array& array, std::uint64_t& dataOffset, std::uint64_t blocksPerDrive,
                                   std::uint32_t alignmentBytes);
    bool applySizeAndGeometry(LOGICAL_DRIVE_CONFIG& record, const Core::Device& controller, std::uint16_t& volumes,
                              std::uint16_t existing, std::uint64_t maximum, Common::string& failureReason) const;
    static void allocateLogicalDriveNumbers(const Common::list<Common::shared_ptr<Core::Device>>& existing,
                                            Common::list<unsigned short>& numbers, std::uint16_t count);

    // --- Controller cache of a new drive. ---
    void applyLogicalDriveAccelerator(Schema::Array& array, std::uint16_t number, Core::OperationReturn& result) const;

    // --- The tree after the creation. ---
    static void publishNewLogicalDrives(Schema::Array& array, const LogicalDriveMap& created);

    // The number of set bits of the array's data-drive map.
    static std::uint16_t driveCount(const Schema::Array& array);

protected:
    // The arguments a request must carry in a usable form before any command
    // goes out; a refusal leaves the controller untouched.
    Core::OperationReturn checkArgumentForms() const;

    bool m_cachingLogicalDrive = false;
    bool m_primaryByArgument = false;
    std::uint16_t m_primaryDriveNumber = 0;

private:
    void buildSectorVariants(Core::Capability& sectorsClass, const Common::string& level, std::uint16_t drives,
                             std::uint16_t dataDrives, std::uint16_t stripe, std::uint64_t freeBlocks,
                             const Common::shared_ptr<Core::Device>& owner,
                             const Common::shared_ptr<Core::Device>& arrayController,
                             const Common::shared_ptr<Core::Device>& array) const;
};

}  // namespace Operations

#endif
