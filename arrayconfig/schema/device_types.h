// The ATTR_NAME_TYPE value of every storage device class, each in the
// constant namespace of its class. Only the type values live here; the other
// constants of a class's namespace are declared once, in that class's header,
// so that every header can be included together with every other.
#ifndef ARRAYCONFIG_SCHEMA_DEVICE_TYPES_H
#define ARRAYCONFIG_SCHEMA_DEVICE_TYPES_H

#include "core/attributes.h"

namespace Interface::QORLMod::ModRoot {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_MOD_ROOT);
}

namespace Interface::StorageMod {
namespace ArrayController {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
}
namespace Array {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_ARRAY);
}
namespace LogicalDrive {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_LOGICAL_DRIVE);
}
namespace PhysicalDrive {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_PHYSICAL_DRIVE);
}
namespace StorageSystem {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_STORAGE_SYSTEM);
}
namespace StorageEnclosure {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_STORAGE_ENCLOSURE);
}
namespace SEP {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_SEP);
}
namespace DriveCage {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_DRIVE_CAGE);
}
namespace Expander {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_EXPANDER);
}
namespace HostBusAdapter {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_HBA);
}
namespace ExternalArrayController {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_EXTERNAL_ARRAY_CONTROLLER);
}
namespace FailedArrayController {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_FAILED_ARRAY_CONTROLLER);
}
namespace NonBrivaneController {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER);
}
namespace PairedController {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_PAIRED_CONTROLLER);
}
namespace Initiator {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_INITIATOR);
}
namespace MirrorGroup {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_MIRROR_GROUP);
}
namespace ParityGroup {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_PARITY_GROUP);
}
namespace DiskExtent {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_DISK_EXTENT);
}
namespace RemoteVolume {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_REMOTE_VOLUME);
}
namespace NonBrivanePhysicalDrive {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_NON_BRIVANE_PHYSICAL_DRIVE);
}
namespace Phy {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_PHY);
}
namespace TapeDrive {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_TAPE_DRIVE);
}
}  // namespace Interface::StorageMod

#endif
