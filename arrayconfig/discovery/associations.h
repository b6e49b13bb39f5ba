// The association operations: each links the device it runs on with the
// devices of one partner type below a search root that its predicates
// accept, under the predicates' association names. They are rebuilt on every
// re-enumeration and are how the rest of the program finds related devices.
#ifndef ARRAYCONFIG_DISCOVERY_ASSOCIATIONS_H
#define ARRAYCONFIG_DISCOVERY_ASSOCIATIONS_H

#include <cstdint>

#include "commands/drive_maps.h"
#include "core/association_operation.h"
#include "core/attributes.h"

namespace Operations {

// Bit n of a drive map; false for a bit beyond the map's bytes.
bool driveMapBit(const DriveMap& map, std::uint64_t n);

// Declares one association operation class: its constructor, name and visit,
// and its filter (the null filter for the classes that need none).
#define DISCOVERY_ASSOCIATION_OPERATION(Name)                                                                          \
    class Name : public Core::DeviceAssociationOperation {                                                             \
    public:                                                                                                            \
        Name();                                                                                                        \
        Core::OperationReturn visit(Core::Device& device) override;                                                    \
        Common::string getName() const override;                                                                       \
        Common::shared_ptr<Core::Filter> pFilterImpl() const override;                                                 \
    };

DISCOVERY_ASSOCIATION_OPERATION(AssociationArrayControllerHostBusAdapter)
DISCOVERY_ASSOCIATION_OPERATION(AssociationArrayControllerLogicalDrive)
DISCOVERY_ASSOCIATION_OPERATION(AssociationArrayControllerPhysicalDrive)
DISCOVERY_ASSOCIATION_OPERATION(AssociationArrayPhysicalDrive)
DISCOVERY_ASSOCIATION_OPERATION(AssociationLogicalDriveInitiator)
DISCOVERY_ASSOCIATION_OPERATION(AssociationMirrorGroupPhysicalDrive)
DISCOVERY_ASSOCIATION_OPERATION(AssociationParityGroupPhysicalDrive)
DISCOVERY_ASSOCIATION_OPERATION(AssociationPhysicalDrivePhysicalDrive)
DISCOVERY_ASSOCIATION_OPERATION(AssociationStorageSystemInitiator)
DISCOVERY_ASSOCIATION_OPERATION(AssociationStorageSystemPhysicalDrive)

#undef DISCOVERY_ASSOCIATION_OPERATION

// Whether a controller is a preferred path of a logical drive, given the
// controller's owning device (its storage system, or the controller itself).
class PreferredPathPredicate : public Core::DeviceAssociationOperation::AssociationPredicate {
public:
    PreferredPathPredicate(const Common::string& name, int linkMask, const Common::shared_ptr<Core::Device>& owner);
    bool test(Common::shared_ptr<Core::Device> controller, Common::shared_ptr<Core::Device> logicalDrive) override;

private:
    Common::shared_ptr<Core::Device> m_owner;
};

// A device number as drives publish it, taken as 8 bits: leading blanks,
// an optional sign, decimal digits accumulated modulo 256; 0 without digits.
std::uint8_t deviceNumber8(const Common::string& text);

} // namespace Operations

#endif
