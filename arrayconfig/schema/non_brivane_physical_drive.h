// A drive attached to a controller outside the array-controller family,
// keyed by the identifier text its creator sets before adding it to the
// tree (world-wide identifier, or the serial number when that reads as
// zeros). The id does not depend on where the drive hangs.
#ifndef ARRAYCONFIG_SCHEMA_NON_BRIVANE_PHYSICAL_DRIVE_H
#define ARRAYCONFIG_SCHEMA_NON_BRIVANE_PHYSICAL_DRIVE_H

#include "commands/device_access.h"
#include "schema/device_class.h"

namespace Schema {

class NonBrivanePhysicalDrive : public DeviceBase<NonBrivanePhysicalDrive, Core::DeviceComposite>,
                                public ConcreteSCSIDevice,
                                public ConcreteVQDevice,
                                public DeviceOperationRegistry<NonBrivanePhysicalDrive>,
                                public PoolMarker<NonBrivanePhysicalDrive, 129> {
public:
    explicit NonBrivanePhysicalDrive(void* handle);
    NonBrivanePhysicalDrive(const NonBrivanePhysicalDrive& other);
    ~NonBrivanePhysicalDrive() override;

    void setIdentifier(const Common::string& identifier) { m_identifier = identifier; }
    Common::string getIdentifier() const { return m_identifier; }

    bool isSameDevice(const Core::Device* other) const override;
    // Empties both stores, so the merge leaves exactly the twin's attributes
    // and private values.
    void updateFrom(Common::shared_ptr<Core::Device> twin) override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;

private:
    Common::string m_identifier;
};

}  // namespace Schema

#endif
