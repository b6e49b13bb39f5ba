// Turns an array of RAID 0 logical drives into a mirrored one on as many new
// drives as it has data drives: in place through the staged model, or by
// joining a hidden copy on the new drives into each logical drive.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_MIRROR_ARRAY_H
#define ARRAYCONFIG_OPERATIONS_WRITE_MIRROR_ARRAY_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array.h"
#include "schema/logical_drive.h"

namespace Operations {

// Available when some array controller at or below the device's owning
// controller reports mirror-group information, which the join needs.
class FilterReMirrorFromOfflineLDSupported : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

class WriteMirrorArray : public Schema::VisitorArray, public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    WriteMirrorArray();
    ~WriteMirrorArray() override;

    Core::OperationReturn visit(Schema::Array& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // Whether the in-place way, or the way through a temporary logical
    // drive, is possible; each merges its tests into `result`.
    bool canExpandExisting(const Common::shared_ptr<Core::Device>& array, Core::FilterReturn& result) const;
    bool canTempRemirror(const Common::shared_ptr<Core::Device>& array, Core::FilterReturn& result) const;

private:
    Core::OperationReturn remirror(Schema::Array& array, const Common::list<Common::shared_ptr<Core::Device>>& order,
                                   const DriveMap& chosen);
};

}  // namespace Operations

#endif
