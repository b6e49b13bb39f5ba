/*
 * Turns the per-phy tables of one identify reply into Phy children of a drive, expander or
 * enclosure processor. The three visit() overloads differ only in which number they pass to
 * discoverPhys, which sends the command, creates one Phy per table entry and publishes it on the
 * device. The filter decides beforehand where the operation is offered: for physical drives it
 * looks at the location and SAS features of the owning controller, while other device types return
 * early.
 */
#include "discovery/devices/discover_phy.h"

#include <cstring>

#include "core/attributes.h"
#include "discovery/devices/discovery_support.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/phy.h"
#include "interface/storage_mod/physical_drive.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/owning_controller.h"
#include "schema/phy.h"

namespace Operations {

namespace {

using namespace DiscoverySupport;

// Marks an empty entry in the connected-device table. The value 0 is not treated as empty, so a
// zero entry is published as an attached phy.
constexpr std::uint8_t NOTHING_ATTACHED = 0xFF;
// The reply's per-phy tables hold 256 entries; a larger count is not
// believed.
constexpr std::uint16_t PHY_TABLE_ENTRIES = 256;

// Sends the identify command for the given number and publishes one child per reported phy. The
// result of the command is returned as it is; on failure no phy has been published.
Core::OperationReturn discoverPhys(Core::Device& device, BMICDevice& access, std::uint16_t number)
{
    // The search for the owning controller starts at the parent, not at the device itself. Without
    // a parent the owner is a null pointer, and it is passed on to the identify call in that form.
    const Common::shared_ptr<Core::Device> parent = device.getParent();
    const Common::shared_ptr<Core::Device> owner = parent ? findOwningController(parent) : parent;
    Common::copy_ptr<PHYSICAL_DRIVE_STATUS> reply(1, false, sizeof(PHYSICAL_DRIVE_STATUS));
    // Clearing the reply first means that fields the command does not fill read as 0. A phy count
    // left at 0 makes the loop below publish nothing.
    std::memset(reply.get(), 0, sizeof(PHYSICAL_DRIVE_STATUS));
    const Core::OperationReturn result = Schema::PhysicalDrive::identifyPhysicalDrive(owner, access, number, reply);
    if (!result.isSuccess())
        return result;
    const PHYSICAL_DRIVE_STATUS& status = *reply;
    // Keeps the index inside the tables: a count of 24 gives phys 0 to 23, and a count of 300
    // gives 0 to 255.
    const std::uint16_t count = status.wPHYCount < PHY_TABLE_ENTRIES ? status.wPHYCount : PHY_TABLE_ENTRIES;
    for (std::uint16_t i = 0; i < count; ++i) {
        Common::shared_ptr<Core::Device> phy(new Schema::Phy(i));
        // An empty phy is still published, so the children show all reported links and not just
        // those in use. It carries only a status, since link rate, device type and index are read
        // just for attached phys.
        if (status.bPHYConnectedDeviceType[i] == NOTHING_ATTACHED) {
            phy->publishAttribute(Core::AttributePair(
                Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                Core::AttributeValue(Interface::StorageMod::Phy::ATTR_VALUE_STATUS_DEVICE_NOT_ATTACHED)));
        } else {
            phy->publishAttribute(
                Core::AttributePair(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                                    Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK)));
            phy->publishAttribute(Core::AttributePair(
                Interface::StorageMod::Phy::ATTR_NAME_NEGOTIATED_LINK_RATE,
                Core::AttributeValue(Schema::Phy::negotiatedLinkRateText(status.bNegotiatedLinkRate[i]))));
            // Device type and index are stored as raw numbers in private attributes, separate from
            // the status and link rate text published above.
            phy->publishPrivateAttribute(
                Core::PrivateAttributePair(Interface::StorageMod::Phy::ATTR_NAME_ATTACHED_DEVICE_TYPE,
                                           Common::Any(status.bPHYConnectedDeviceType[i])));
            phy->publishPrivateAttribute(
                Core::PrivateAttributePair(Interface::StorageMod::Phy::ATTR_NAME_ATTACHED_BMIC_INDEX,
                                           Common::Any(status.wPHYToAttachedDeviceIndex[i])));
        }
        // Comes after the attributes are set, so the device receives a finished phy.
        device.publishDevice(phy);
    }
    return result;
}

// Checks in order the type of the device, the location of its controller and the SAS features of
// that controller. The order matters because the later checks are made on the owner, which is
// looked up only for physical drives.
class DiscoverPhyFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn answer;
        // Expanders and enclosure processors leave here with a default answer, so the location and
        // feature checks do not apply to them.
        if (!hasText(*device, Interface::QORLMod::Device::ATTR_NAME_TYPE,
                     Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE))
            return answer;
        const Common::shared_ptr<Core::Device> owner = findOwningController(device);
        // A drive without an owning controller is handled like one whose controller is not local:
        // the operation is marked as not applicable.
        if (!owner || !hasText(*owner, Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                               Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL)) {
            answer.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
            return answer;
        }
        // The feature filter is given the controller, not the drive, and its answer is returned
        // unchanged.
        return FilterSASControllerFeatures().apply(owner);
    }
};

}  // namespace

DiscoverPhy::DiscoverPhy() : Core::DeviceOperation(ALL_DISCOVERY_PASSES) {}

DiscoverPhy::~DiscoverPhy() = default;

// Expanders and enclosure processors are addressed by their device number, a physical drive by its
// drive index; the same identify command serves all three.
Core::OperationReturn DiscoverPhy::visit(Schema::Expander& device)
{
    return discoverPhys(device, static_cast<BMICForwardDevice&>(device), device.getDeviceNumber());
}

Core::OperationReturn DiscoverPhy::visit(Schema::PhysicalDrive& device)
{
    return discoverPhys(device, static_cast<BMICForwardDevice&>(device), device.getDriveIndex());
}

Core::OperationReturn DiscoverPhy::visit(Schema::SEP& device)
{
    return discoverPhys(device, static_cast<BMICForwardDevice&>(device), device.getDeviceNumber());
}

Common::string DiscoverPhy::getName() const
{
    return Common::string(Interface::StorageMod::PhysicalDrive::OPERATION_DISCOVER_PHYS);
}

int DiscoverPhy::getKind() const
{
    return DISCOVER_KIND;
}

Common::shared_ptr<Core::Filter> DiscoverPhy::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new DiscoverPhyFilter());
}

}  // namespace Operations
