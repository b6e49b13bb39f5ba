/*
 * Stores the identifier of a boot volume in a controller's parameters, as either the primary or
 * the secondary choice. The filter works out whether the device has a suitable controller and
 * something to boot from, and buildCapabilities publishes a tree of precedence, location and
 * volume identifier. Both visit methods lead to setBootVolume, which checks the identifier before
 * it rewrites the parameter block. Listing and checking draw on the same helper, offeredVolumes,
 * so a change to what counts as a bootable volume affects both.
 */
#include "operations/settings/write_set_boot_volume.h"

#include <cctype>
#include <cstring>

#include "commands/scsi_status.h"
#include "common/compound_values.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/remote_volume.h"
#include "interface/storage_mod/storage_system.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "operations/creation_support.h"
#include "operations/settings_support.h"
#include "schema/controller_status_filters.h"
#include "schema/logical_drive.h"

namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlDevice = Interface::QORLMod::Device;
namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageArrayController = Interface::StorageMod::ArrayController;
namespace StorageReason = Interface::StorageMod::UnavailableOperationReason;

namespace Operations {

namespace {

using Settings::CapabilityPtr;
using Settings::DevicePtr;

// A volume identifier is 16 bytes, written as two hexadecimal digits each.
constexpr std::size_t IDENTIFIER_BYTES = 16;
// 32 digits, the least that identifierOffered accepts.
constexpr std::size_t IDENTIFIER_DIGITS = 2 * IDENTIFIER_BYTES;

// A volume with one of these statuses is neither listed nor accepted. The same list serves local
// drives and remote volumes.
const char* const UNUSABLE_STATUSES[] = {
    Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED,
    Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_NOT_CONFIGURED,
    Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_WRONG_DRIVE_REPLACED,
    Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_DRIVE_IMPROPERLY_CONNECTED,
    Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_NOT_YET_AVAILABLE,
    Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_DISABLED_FROM_SCSI_ID_CONFLICT,
    Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_EJECTED,
    Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS,
};

bool isControllerOrStorageSystem(const DevicePtr& device)
{
    return device->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                         StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER) ||
           device->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                         Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM);
}

// The local volumes and then the remote volumes the argument tree offers.
void offeredVolumes(const DevicePtr& device, Creation::DeviceList& local, Creation::DeviceList& remote)
{
    // For a null device or one of another type both lists are left as they came in, which for the
    // callers here means empty.
    if (!device || !isControllerOrStorageSystem(device))
        return;
    // A local drive has to pass two tests: it must not be a cache logical drive, and its status
    // must be usable. Remote volumes, below, have to pass only the status test.
    for (const DevicePtr& drive :
         Creation::findAllOfType(device, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
        if (!drive->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE,
                                          Interface::StorageMod::LogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_CACHE) &&
            WriteSetBootVolume::volumeUsable(drive))
            local.push_back(drive);
    for (const DevicePtr& volume :
         Creation::findAllOfType(device, Interface::StorageMod::RemoteVolume::ATTR_VALUE_TYPE_REMOTE_VOLUME))
        if (WriteSetBootVolume::volumeUsable(volume))
            remote.push_back(volume);
}

// Ignores the case of letters, so "600a" and "600A" name the same volume. Comparing the lengths
// first also keeps the index inside both strings.
bool sameIdentifier(const Common::string& a, const Common::string& b)
{
    if (a.length() != b.length())
        return false;
    // The casts to unsigned char are required because toupper is undefined for negative values
    // other than EOF, and plain char may be signed.
    for (std::size_t i = 0; i < a.length(); ++i)
        if (std::toupper(static_cast<unsigned char>(a.c_str()[i])) != std::toupper(static_cast<unsigned char>(b.c_str()[i])))
            return false;
    return true;
}

// Narrows down from the device to its controller and then to what it could boot from. The first
// check that fails supplies the reason, and the search for volumes comes last.
class WriteSetBootVolumeFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        if (!isControllerOrStorageSystem(device))
            return result;
        result = FilterControllerStatus().apply(device);
        if (!result.isAvailable())
            return result;
        if (device->hasAttributeWithValue(StorageArrayController::ATTR_NAME_LOCATION,
                                          StorageArrayController::ATTR_VALUE_LOCATION_REMOTE))
            return result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        // A storage system without a controller below it has nothing to keep
        // the choice in.
        const DevicePtr controller = Settings::arrayControllerAtOrBelow(device);
        // The device may be a storage system, so the bus type and the boot volume attribute are
        // read from the controller found here, while the location was read from the device itself.
        if (!controller ||
            controller->hasAttributeWithValue(StorageArrayController::ATTR_NAME_BUS_TYPE,
                                              StorageArrayController::ATTR_VALUE_BUS_TYPE_FIBRE))
            return result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        // Only the presence of the attribute is tested, so a controller whose value is still empty
        // passes.
        if (!controller->hasAttribute(StorageArrayController::ATTR_NAME_BOOT_VOLUME_PRIMARY))
            return result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        // A single remote volume makes the operation available even if there are no local arrays.
        // Its status is not looked at here; offeredVolumes drops unusable volumes later.
        if (!Creation::findAllOfType(device, Interface::StorageMod::RemoteVolume::ATTR_VALUE_TYPE_REMOTE_VOLUME)
                 .empty())
            return result;
        const Creation::DeviceList arrays =
            Creation::findAllOfType(device, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY);
        if (arrays.empty())
            return result.setUnavailableReason(StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED);
        // One array with a status other than failed is enough: a failed array beside a working one
        // still leaves the operation available. An array without a status does not count towards
        // this.
        for (const DevicePtr& array : arrays)
            if (array->hasAttribute(QorlReturn::ATTR_NAME_STATUS) &&
                !array->hasAttributeWithValue(QorlReturn::ATTR_NAME_STATUS,
                                              Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED))
                return result;
        return result.setUnavailableReason(
            Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK);
    }
};

}  // namespace

WriteSetBootVolume::WriteSetBootVolume() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetBootVolume::~WriteSetBootVolume() = default;

Common::string WriteSetBootVolume::getName() const
{
    return Common::string(StorageArrayController::OPERATION_WRITE_SET_BOOT_VOLUME);
}

int WriteSetBootVolume::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteSetBootVolume::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteSetBootVolumeFilter());
}

// Works by exclusion: a volume is usable unless its status matches an entry of the list, so a
// status not named there passes.
bool WriteSetBootVolume::volumeUsable(const Common::shared_ptr<Core::Device>& volume)
{
    for (const char* status : UNUSABLE_STATUSES)
        if (volume->hasAttributeWithValue(QorlReturn::ATTR_NAME_STATUS, status))
            return false;
    return true;
}

// Accepts an identifier only if it is well formed and belongs to a volume that offeredVolumes
// finds at this moment. A volume that has failed since the choices were listed is therefore
// refused.
bool WriteSetBootVolume::identifierOffered(const Common::shared_ptr<Core::Device>& device,
                                           const Common::string& identifier)
{
    // The length test has to come first because the loop reads 32 characters. A longer text can
    // pass this stage, but it must still equal a volume's whole identifier below.
    if (identifier.length() < IDENTIFIER_DIGITS)
        return false;
    for (std::size_t i = 0; i < IDENTIFIER_DIGITS; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(identifier.c_str()[i])))
            return false;
    Creation::DeviceList local;
    Creation::DeviceList remote;
    offeredVolumes(device, local, remote);
    // Local and remote volumes carry their identifier under the same attribute name, so one loop
    // serves both lists.
    for (const Creation::DeviceList* volumes : {&local, &remote})
        for (const DevicePtr& volume : *volumes)
            if (volume->hasAttribute(Interface::StorageMod::RemoteVolume::ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER) &&
                sameIdentifier(
                    volume->getValueString(Interface::StorageMod::RemoteVolume::ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER),
                    identifier))
                return true;
    return false;
}

// Builds the location level of the tree, with the identifiers of the matching volumes below each
// location. The caller passes the identifier currently stored for one precedence, so the primary
// and secondary branches can mark different volumes.
Common::shared_ptr<Core::Capability> WriteSetBootVolume::buildLocationCapability(const DevicePtr& device,
                                                                                 const Common::string& current)
{
    CapabilityPtr location(
        new CapabilityClass(Core::AttributeValue(StorageArrayController::ATTR_NAME_VOLUME_LOCATION),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_NONE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
    Creation::DeviceList local;
    Creation::DeviceList remote;
    offeredVolumes(device, local, remote);
    // The volumes member is a reference, so this table must not outlive the two lists declared
    // above it.
    const struct {
        const char* value;
        const Creation::DeviceList& volumes;
    } places[] = {{StorageArrayController::ATTR_VALUE_VOLUME_LOCATION_LOCAL, local},
                  {StorageArrayController::ATTR_VALUE_VOLUME_LOCATION_REMOTE, remote}};
    // Both locations are published even when one has no volumes; its identifier class is then
    // simply empty.
    for (const auto& place : places) {
        CapabilityPtr instance = Settings::addInstance(*location, Common::string(place.value), false, false);
        if (place.value == StorageArrayController::ATTR_VALUE_VOLUME_LOCATION_LOCAL)
            instance->publishAttribute(Core::AttributePair(
                QorlCapability::ATTR_NAME_DEFAULT_VALUE,
                Core::AttributeValue(QorlCapability::ATTR_VALUE_DEFAULT_VALUE_TRUE)));
        CapabilityPtr identifiers =
            Settings::argumentClass(QorlDevice::ATTR_NAME_UNIQUE_ID,
                                    QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING, true);
        for (const DevicePtr& volume : place.volumes) {
            const Common::string identifier =
                volume->getValueString(Interface::StorageMod::RemoteVolume::ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER);
            // An identifier equal to the one the controller holds is marked as the current choice;
            // if none is equal, nothing is marked.
            Settings::addInstance(*identifiers, identifier, false, identifier == current);
        }
        instance->publishCapability(identifiers);
    }
    return location;
}

Common::shared_ptr<Core::Capability> WriteSetBootVolume::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    CapabilityPtr root(new Core::Capability());
    // Without a device there is no controller to read and no volume to list, so the tree stays
    // empty.
    if (!device)
        return root;
    const DevicePtr controller = Settings::arrayControllerAtOrBelow(device);
    // A device without a controller gives empty strings here, and the tree is still built.
    const Common::string primary =
        controller ? controller->getValueString(StorageArrayController::ATTR_NAME_BOOT_VOLUME_PRIMARY)
                   : Common::string();
    const Common::string secondary =
        controller ? controller->getValueString(StorageArrayController::ATTR_NAME_BOOT_VOLUME_SECONDARY)
                   : Common::string();
    CapabilityPtr precedence =
        Settings::argumentClass(StorageArrayController::ATTR_NAME_BOOT_VOLUME_PRECEDENCE,
                                QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING, true);
    // Each precedence needs a location branch of its own, because the volume that is current as
    // primary need not be current as secondary.
    Settings::addInstance(
        *precedence, Common::string(StorageArrayController::ATTR_VALUE_BOOT_VOLUME_PRECEDENCE_PRIMARY),
        true, false)
        ->publishCapability(buildLocationCapability(device, primary));
    Settings::addInstance(
        *precedence,
        Common::string(StorageArrayController::ATTR_VALUE_BOOT_VOLUME_PRECEDENCE_SECONDARY), false,
        false)
        ->publishCapability(buildLocationCapability(device, secondary));
    root->publishCapability(precedence);
    return root;
}

// The same object is passed twice: as a Core::Device for finding the volumes, and as a BMICDevice
// for reaching the parameters.
Core::OperationReturn WriteSetBootVolume::visit(Schema::ArrayController& device)
{
    return setBootVolume(device, device);
}

Core::OperationReturn WriteSetBootVolume::visit(Schema::StorageSystem& device)
{
    return setBootVolume(device, device);
}

// Shared by both visit methods. The parameter block is not touched until the identifier has been
// found among the offered volumes. The result starts as success, and a failed argument check
// records its status in it before returning.
Core::OperationReturn WriteSetBootVolume::setBootVolume(Core::Device& device, BMICDevice& access)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(QorlDevice::ATTR_NAME_UNIQUE_ID)) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          QorlDevice::ATTR_NAME_UNIQUE_ID, result);
        return result;
    }
    const Common::string identifier = getArgumentString(QorlDevice::ATTR_NAME_UNIQUE_ID);
    // Whatever text arrived would otherwise be decoded into the field and
    // make the controller boot from no volume at all.
    if (!identifierOffered(device.getSharedThis(), identifier)) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          QorlDevice::ATTR_NAME_UNIQUE_ID, result);
        return result;
    }
    // Only the explicit secondary value selects the secondary field; a missing precedence argument
    // therefore means primary.
    const bool secondary =
        hasArgumentWithValue(StorageArrayController::ATTR_NAME_BOOT_VOLUME_PRECEDENCE,
                             StorageArrayController::ATTR_VALUE_BOOT_VOLUME_PRECEDENCE_SECONDARY);
    // The first 32 characters are known to be hexadecimal digits by now, because identifierOffered
    // has tested them.
    const Common::string bytes = hexStringToBytes(identifier);
    // The callback edits one of the two boot fields and leaves the other as the block holds it, so
    // setting a primary volume keeps the secondary one.
    Settings::rewriteControllerParameters(access, result, [&](CONTROLLER_PARAMETERS& block) {
        char* field = secondary ? block.sSecondaryBootLUN : block.sPrimaryBootLUN;
        // Clearing the field first ensures that a short value is followed by zeros and not by the
        // tail of the former identifier.
        std::memset(field, 0, IDENTIFIER_BYTES);
        // Copies by length because an identifier may contain zero bytes, at which a string copy
        // would stop. At most 16 bytes are taken: 20 would be cut to 16, and 10 would leave six
        // zeros at the end.
        std::memcpy(field, bytes.c_str(), bytes.length() < IDENTIFIER_BYTES ? bytes.length() : IDENTIFIER_BYTES);
        return true;
    });
    return result;
}

}  // namespace Operations
