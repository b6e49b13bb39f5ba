// The frame every storage device class is built on. A class Schema::X has, in
// this order, the bases
//   DeviceBase<X, Core::DeviceComposite or Core::Device>  (clone)
//   zero, one or two access mix-ins (commands/device_access.h,
//     commands/forward_devices.h)
//   DeviceOperationRegistry<X>                            (its operations)
//   PoolMarker<X, N>                                      (capacity marker)
// and supplies isSameDevice, buildUniqueId and accept (through acceptVisitor
// with its own VisitorX), plus updateFrom where it keeps members of its own.
// The type value each constructor publishes first is in device_types.h.
//
// An operation becomes applicable to class X by deriving from VisitorX; the
// dispatch casts the operation across to that interface at run time, so a
// visitor interface needs no base and no destructor of its own.
#ifndef ARRAYCONFIG_SCHEMA_DEVICE_CLASS_H
#define ARRAYCONFIG_SCHEMA_DEVICE_CLASS_H

#include <cstddef>
#include <cstdint>

#include "common/allocator.h"
#include "common/any.h"
#include "common/pointers.h"
#include "common/string.h"
#include "core/device.h"
#include "core/operation_registry.h"
#include "core/operation_return.h"
#include "interface/qorl_mod/operation_return.h"

namespace Schema {

class ModRoot;
class ArrayController;
class Array;
class LogicalDrive;
class PhysicalDrive;
class StorageSystem;
class StorageEnclosure;
class SEP;
class DriveCage;
class Expander;
class HostBusAdapter;
class ExternalArrayController;
class FailedArrayController;
class NonBrivaneController;
class PairedController;
class Initiator;
class MirrorGroup;
class ParityGroup;
class DiskExtent;
class RemoteVolume;
class NonBrivanePhysicalDrive;
class Phy;
class TapeDrive;

// clang-format off
class VisitorModRoot { public: virtual Core::OperationReturn visit(ModRoot& device) = 0; };
class VisitorArrayController { public: virtual Core::OperationReturn visit(ArrayController& device) = 0; };
class VisitorArray { public: virtual Core::OperationReturn visit(Array& device) = 0; };
class VisitorLogicalDrive { public: virtual Core::OperationReturn visit(LogicalDrive& device) = 0; };
class VisitorPhysicalDrive { public: virtual Core::OperationReturn visit(PhysicalDrive& device) = 0; };
class VisitorStorageSystem { public: virtual Core::OperationReturn visit(StorageSystem& device) = 0; };
class VisitorStorageEnclosure { public: virtual Core::OperationReturn visit(StorageEnclosure& device) = 0; };
class VisitorSEP { public: virtual Core::OperationReturn visit(SEP& device) = 0; };
class VisitorDriveCage { public: virtual Core::OperationReturn visit(DriveCage& device) = 0; };
class VisitorExpander { public: virtual Core::OperationReturn visit(Expander& device) = 0; };
class VisitorHostBusAdapter { public: virtual Core::OperationReturn visit(HostBusAdapter& device) = 0; };
class VisitorExternalArrayController { public: virtual Core::OperationReturn visit(ExternalArrayController& device) = 0; };
class VisitorFailedArrayController { public: virtual Core::OperationReturn visit(FailedArrayController& device) = 0; };
class VisitorNonBrivaneController { public: virtual Core::OperationReturn visit(NonBrivaneController& device) = 0; };
class VisitorPairedController { public: virtual Core::OperationReturn visit(PairedController& device) = 0; };
class VisitorInitiator { public: virtual Core::OperationReturn visit(Initiator& device) = 0; };
class VisitorMirrorGroup { public: virtual Core::OperationReturn visit(MirrorGroup& device) = 0; };
class VisitorParityGroup { public: virtual Core::OperationReturn visit(ParityGroup& device) = 0; };
class VisitorDiskExtent { public: virtual Core::OperationReturn visit(DiskExtent& device) = 0; };
class VisitorRemoteVolume { public: virtual Core::OperationReturn visit(RemoteVolume& device) = 0; };
class VisitorNonBrivanePhysicalDrive { public: virtual Core::OperationReturn visit(NonBrivanePhysicalDrive& device) = 0; };
class VisitorPhy { public: virtual Core::OperationReturn visit(Phy& device) = 0; };
class VisitorTapeDrive { public: virtual Core::OperationReturn visit(TapeDrive& device) = 0; };
// clang-format on

// First base of every class: supplies clone() through X's copy constructor.
// Base is Core::DeviceComposite for classes that hold children, Core::Device
// for leaves.
template <class X, class Base>
using DeviceBase = Common::CloneableInherit<Base, Common::shared_ptr<Core::Device>, X>;

// Last base of every class. No allocation goes through it: devices come from
// the ordinary heap, so N limits nothing.
template <class X, std::size_t N>
using PoolMarker = Common::LocalStaticAllocator<X, N, Common::LOCAL_MEM_FULL_ALLOC_FROM_HEAP>;

// The body of every accept: the visitor's own visit for class X, or
// ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE when the visitor is null or is no
// VisitorX (the operation is not meant for this class). The visit's result
// replaces the not-reachable status entirely.
template <class VisitorX, class X>
Core::OperationReturn acceptVisitor(X& device, Core::VisitorDevice* visitor)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE);
    if (visitor == nullptr)
        return result;
    VisitorX* own = dynamic_cast<VisitorX*>(visitor);
    if (own == nullptr)
        return result;
    result = own->visit(device);
    return result;
}

// Publishes ATTR_NAME_TYPE; every constructor does this first.
void publishType(Core::Device& device, const char* typeValue);

// True when other is not null and its ATTR_NAME_TYPE text is typeValue; the
// same-device test of the classes that compare kinds by attribute.
bool hasType(const Core::Device* other, const char* typeValue);

// Unsigned decimal without leading zeros, as numbers appear in unique ids and
// numeric attributes.
Common::string decimalText(std::uint64_t value);

// The unique id of a device, or the empty text for an empty pointer.
Common::string uniqueIdOf(const Common::shared_ptr<Core::Device>& device);

// The unique id of the device's parent; empty while the device is detached.
Common::string parentUniqueId(const Core::Device& device);

// The nearest device at or above start (start first, then its ancestors)
// whose ATTR_NAME_TYPE is typeValue; empty when none, or when the search meets
// a device that is no longer valid.
Common::shared_ptr<Core::Device> findAncestorOfType(const Common::shared_ptr<Core::Device>& start,
                                                    const char* typeValue);

// The unique id of the owning controller of the device's parent (empty when
// detached or when none is found): the prefix of most ids below a controller.
Common::string owningControllerIdOfParent(const Core::Device& device);

// One row of the table of all device classes.
struct DeviceClassInfo {
    const char* className;
    const char* typeValue;
    // A leading comma marks a tag appended to an ancestor's id.
    const char* uniqueIdTag;
    std::size_t poolCapacity;
    bool composite;
};

inline constexpr std::size_t DEVICE_CLASS_COUNT = 23;
extern const DeviceClassInfo DEVICE_CLASSES[DEVICE_CLASS_COUNT];

// The row of a type value, or null.
const DeviceClassInfo* findDeviceClass(const Common::string& typeValue);

}  // namespace Schema

#endif
