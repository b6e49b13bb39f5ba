// One extent of a logical drive as the host system sees it: a stretch of
// blocks with its mount point. It exists to be found, listed and matched: no
// operation visits it.
#ifndef ARRAYCONFIG_SCHEMA_DISK_EXTENT_H
#define ARRAYCONFIG_SCHEMA_DISK_EXTENT_H

#include <cstdint>

#include "core/attributes.h"
#include "schema/device_class.h"

namespace Schema {

class DiskExtent : public DeviceBase<DiskExtent, Core::Device>,
                   public DeviceOperationRegistry<DiskExtent>,
                   public PoolMarker<DiskExtent, 1> {
public:
    // Offset and size in 512-byte blocks; an empty mount point is not
    // published.
    DiskExtent(std::uint32_t number, std::uint64_t offset, std::uint64_t size, const Common::string& mountPoint);
    DiskExtent(const DiskExtent& other);
    ~DiskExtent() override;

    // Type and number texts only: neither the parent nor the extent's place.
    bool isSameDevice(const Core::Device* other) const override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;
};

}  // namespace Schema

#endif
