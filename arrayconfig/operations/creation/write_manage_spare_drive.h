// Sets the whole spare set of an array (and, where the controller roams
// spares, its rebuild mode): in the tree only while the array has no logical
// drive, else in the configuration record of every drive that takes spares.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_SPARE_DRIVE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_SPARE_DRIVE_H

#include <cstdint>

#include "commands/drive_maps.h"
#include "common/containers.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array.h"

namespace Operations {

class WriteManageSpareDrive : public Schema::VisitorArray,
                              public Core::DeviceOperation,
                              public Core::CapabilityPublisher {
public:
    WriteManageSpareDrive();
    ~WriteManageSpareDrive() override;

    Core::OperationReturn visit(Schema::Array& array) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // One instance per eligible candidate into `idClass`; the count added.
    static std::uint16_t listSpareCandidates(const Common::list<Common::shared_ptr<Core::Device>>& candidates,
                                             Core::Capability& idClass, const DriveMap& spareMap, bool predictive,
                                             bool roamingSupported, std::uint64_t minimumBlocks,
                                             const Common::string& interface, bool dedicatedList);
};

}  // namespace Operations

#endif
