// Splits every mirrored logical drive of an array into two halves: the drives
// the caller picks (one of each mirror pair, two of each three-way group)
// keep the logical drive one mirror level lower, the others become a new
// logical drive, hidden on request.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_SPLIT_ARRAY_H
#define ARRAYCONFIG_OPERATIONS_WRITE_SPLIT_ARRAY_H

#include <cstdint>
#include <set>

#include "commands/drive_maps.h"
#include "common/containers.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array.h"

namespace Operations {

class WriteSplitArray : public Schema::VisitorArray, public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    WriteSplitArray();
    ~WriteSplitArray() override;

    Core::OperationReturn visit(Schema::Array& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // One class per mirror pair of two-way mirrors, the same pairs on every
    // logical drive; appended to the root only when true.
    static bool buildMirrorPairCapabilities(const PhysicalDriveMap& dataDrives,
                                            const Common::list<Common::shared_ptr<Core::Device>>& logicalDrives,
                                            const Common::shared_ptr<Core::Device>& controller,
                                            const Common::shared_ptr<Core::Capability>& root);
    // One class per mirror group of three-way mirrors.
    static bool buildMirrorGroupCapabilities(const PhysicalDriveMap& dataDrives,
                                             const Common::list<Common::shared_ptr<Core::Device>>& logicalDrives,
                                             const Common::shared_ptr<Core::Device>& controller,
                                             const Common::shared_ptr<Core::Capability>& root);
    static Common::string getPhysicalDriveUniqueId(const Common::shared_ptr<Core::Device>& controller,
                                                   std::uint16_t index);

    // The filter tests up to the logical drives, shared with the backup
    // operation, which tests its controller in its own way.
    static void requireSplittableLogicalDrives(Core::FilterReturn& result, Schema::Array& array,
                                               const Common::shared_ptr<Core::Device>& self);
protected:
    // The split of every logical drive of the array, its other half hidden on
    // request and, for a backup, marked with the time of the split.
    static Core::OperationReturn performSplit(WriteSplitArray& operation, Schema::Array& array, bool hide,
                                              bool markBackup);
    // The mirror classes of the array; false when they cannot be built.
    static bool buildMirrorCapabilities(Schema::Array& array, const Common::shared_ptr<Core::Capability>& root);
    // The drives named by the arguments form one choice of every class of the
    // tree: one drive of each pair, two of each three-way group, no other
    // drive. A split of any other drive set would leave a half without data.
    static bool isOneChoicePerClass(const Common::shared_ptr<Core::Capability>& root,
                                    const Common::list<Common::string>& ids, bool threeWay);
    // The selection map from the arguments; argument failures in the result.
    static PhysicalDriveMap selectedDrives(const Core::DeviceOperation& operation, Schema::Array& array,
                                           const Common::shared_ptr<Core::Device>& owner,
                                           Core::OperationReturn& result);
    // The numbers the other halves get, one per logical drive of the array
    // still to be split (pending) in ascending order, all below the
    // controller's limit; empty when the controller has too few free numbers
    // left.
    static Common::list<std::uint16_t> otherHalfNumbers(Schema::Array& array,
                                                        const Common::shared_ptr<Core::Device>& owner,
                                                        const std::set<std::uint16_t>& pending);
};

}  // namespace Operations

#endif
