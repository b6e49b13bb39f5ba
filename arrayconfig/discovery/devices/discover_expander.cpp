/*
 * Finds the expanders a controller reports and publishes them under the controller itself or under
 * the enclosure they belong to. Both visit methods call discoverExpanders, which lists the
 * physical devices, picks the expanders, identifies each one and compares its box index with the
 * one expected for the parent. Commands for an enclosure go through its owning controller, while
 * the results are still attached to the enclosure. DiscoverExpanderFilter holds back controllers
 * that are not local and enclosures without a box index.
 */
#include "discovery/devices/discover_expander.h"

#include <cstdio>
#include <cstring>

#include "commands/ciss_commands.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "discovery/attribute_text.h"
#include "discovery/devices/discovery_support.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/sep.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "schema/expander.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace Operations {

namespace {

using namespace DiscoverySupport;
using AttributeText::decimal;
using AttributeText::publish;

constexpr std::uint8_t EXPANDER_DEVICE_TYPE = 5;
constexpr std::size_t DEVICE_TYPE_BYTE = 16;
// Masks off the top two bits of address byte 3; the remaining six must be zero. A byte of 0xC0
// passes, 0x41 does not.
constexpr std::uint8_t LUN_BYTE3_MASK = 0x3F;
// A controller's own expanders name box 255.
constexpr std::uint8_t EXPANDER_CONTROLLER_BOX = 255;
// Same number as EXPANDER_CONTROLLER_BOX but applied to another field: this one is compared with
// bPhysicalBox, the other with bBoxIndex.
constexpr std::uint8_t UNKNOWN_BOX = 255;
constexpr unsigned PATHS = 8;
constexpr std::size_t EXPANDER_WWID_BYTES = 8;

Core::OperationReturn discoverExpanders(Core::Device& device, BMICDevice& access, SCSIDevice& scsi, void* handle,
                                        std::uint8_t expectedBox)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const Common::shared_ptr<Core::Device> self = sharedOf(device);
    const Common::shared_ptr<Core::Device> owner = self ? findOwningController(self) : self;
    ReportPhysicalLunsType2 report;
    // When the list of devices cannot be read, the result is still success, with no expanders
    // published.
    if (!report.execute(scsi))
        return result;
    // Stays false when no owner or controller is found, and the active path is then left out.
    bool multiPath = false;
    if (owner) {
        Core::DeviceFinder finder(owner);
        finder.addCriterion(Core::AttributePair(
            Interface::QORLMod::Device::ATTR_NAME_TYPE,
            Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
        const Common::shared_ptr<Core::Device> controller = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
        multiPath = controller && controller->hasPrivateAttributeWithValue(
                                      Interface::StorageMod::ArrayController::ATTR_NAME_MULTI_PATH_SUPPORTED,
                                      Interface::StorageMod::ArrayController::ATTR_VALUE_MULTI_PATH_SUPPORTED_TRUE);
    }
    for (auto entry = report.begin(); entry != report.end() && result.isSuccess(); ++entry) {
        if ((*entry)[DEVICE_TYPE_BYTE] != EXPANDER_DEVICE_TYPE || ((*entry)[3] & LUN_BYTE3_MASK) != 0)
            continue;
        ConcretePassThruDevice::Target target;
        target.controllerHandle = handle;
        // Assembles the address with byte 0 lowest: bytes 01 02 followed by zeros give 0x0201. The
        // bytes are combined by OR, so the address has to start at zero.
        for (unsigned i = 0; i < 8; ++i)
            target.address |= static_cast<std::uint64_t>((*entry)[i]) << (8 * i);
        auto* expander = new Schema::Expander(target);
        // Takes ownership at once, so the continue and return below release an expander that is
        // not published. The raw pointer remains for calls that need the derived type.
        Common::shared_ptr<Core::Device> held(expander);
        Common::copy_ptr<PHYSICAL_DRIVE_STATUS> reply(1, false, sizeof(PHYSICAL_DRIVE_STATUS));
        // Cleared first so that fields the reply does not fill read as zero instead of leftover
        // memory.
        std::memset(reply.get(), 0, sizeof(PHYSICAL_DRIVE_STATUS));
        result = Schema::PhysicalDrive::identifyPhysicalDrive(owner, access, expander->getDeviceNumber(), reply);
        // One failed identify ends the whole discovery with that failure; expanders published
        // before it stay published.
        if (!result.isSuccess())
            return result;
        const PHYSICAL_DRIVE_STATUS& status = *reply;
        // Every expander in the list is identified for each parent, and this test keeps only those
        // of the box being discovered.
        if (status.bBoxIndex != expectedBox)
            continue;
        const Common::string port = printableText(status.sPhysicalPort, sizeof(status.sPhysicalPort));
        if (port.length() != 0 && port != "  ")
            publish(*expander, Interface::StorageMod::Expander::ATTR_NAME_PORT,
                    port == "??" ? Common::string(Interface::StorageMod::Expander::ATTR_VALUE_PORT_UNKNOWN) : port);
        // Both 0 and 255 mean that there is no box number to show.
        if (status.bPhysicalBox != 0 && status.bPhysicalBox != UNKNOWN_BOX)
            publish(*expander, Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX, decimal(status.bPhysicalBox));
        // The model field holds the vendor in its first 8 characters and the product in the next
        // 16, as in SCSI inquiry data.
        publish(*expander, Interface::StorageMod::StorageEnclosure::ATTR_NAME_VENDOR_ID,
                printableText(status.sDriveModel, 8));
        publish(*expander, Interface::StorageMod::SEP::ATTR_NAME_PRODUCT_ID, printableText(status.sDriveModel + 8, 16));
        publish(*expander, Interface::StorageMod::Expander::ATTR_NAME_FIRMWARE_REVISION,
                printableText(status.sDriveFirmwareRevision, sizeof(status.sDriveFirmwareRevision)));
        Common::string wwid;
        for (std::size_t i = 0; i < EXPANDER_WWID_BYTES; ++i) {
            // Two hexadecimal digits and the terminator. Leading zeros are kept, so 0x0A becomes
            // "0A" and the whole name has 16 digits.
            char digits[3];
            std::snprintf(digits, sizeof(digits), "%02X", status.bWWID[i]);
            wwid += Common::string(digits);
        }
        publish(*expander, Interface::StorageMod::Expander::ATTR_NAME_WWID, wwid);
        const std::uint8_t active = status.bActivePathNumber;
        // The range test has to come first, as the number is used both as a shift and as an array
        // index. The path must also be marked present: with map 0x05, path 2 qualifies and path 1
        // does not.
        if (multiPath && active < PATHS && ((status.bRedundantPathPresentMap >> active) & 1u)) {
            const char* ports[PATHS] = {status.sMultiPathPort1, status.sMultiPathPort2, status.sMultiPathPort3,
                                        status.sMultiPathPort4, status.sMultiPathPort5, status.sMultiPathPort6,
                                        status.sMultiPathPort7, status.sMultiPathPort8};
            const std::uint8_t boxes[PATHS] = {status.bMultiPathBox1, status.bMultiPathBox2, status.bMultiPathBox3,
                                               status.bMultiPathBox4, status.bMultiPathBox5, status.bMultiPathBox6,
                                               status.bMultiPathBox7, status.bMultiPathBox8};
            publish(*expander, Interface::StorageMod::Expander::ATTR_NAME_ACTIVE_PATH_PORT,
                    printableText(ports[active], 2));
            publish(*expander, Interface::StorageMod::Expander::ATTR_NAME_ACTIVE_PATH_BOX, decimal(boxes[active]));
        }
        // Done last, so the tree receives the expander with its attributes already set.
        device.publishDevice(held);
    }
    return result;
}

class DiscoverExpanderFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn answer;
        if (hasText(*device, Interface::QORLMod::Device::ATTR_NAME_TYPE,
                    Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)) {
            if (!hasText(*device, Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                         Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL)) {
                answer.setUnavailableReason(
                    Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
                return answer;
            }
            return FilterSASControllerFeatures().apply(device);
        }
        // Only enclosures are held to this test; without a box index there is nothing to match an
        // expander against.
        if (hasText(*device, Interface::QORLMod::Device::ATTR_NAME_TYPE,
                    Interface::StorageMod::StorageEnclosure::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE) &&
            !device->hasPrivateAttribute(Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX_INDEX))
            answer.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        return answer;
    }
};

}  // namespace

DiscoverExpander::DiscoverExpander() : Core::DeviceOperation(ALL_DISCOVERY_PASSES) {}

DiscoverExpander::~DiscoverExpander() = default;

Core::OperationReturn DiscoverExpander::visit(Schema::ArrayController& device)
{
    // The controller is tree node, command access and SCSI device in one. The base is named to
    // select the handle of its SCSI side.
    return discoverExpanders(device, device, device, device.ConcreteSCSIDevice::handle(), EXPANDER_CONTROLLER_BOX);
}

Core::OperationReturn DiscoverExpander::visit(Schema::StorageEnclosure& device)
{
    const Common::shared_ptr<Core::Device> parent = device.getParent();
    // The search for the owner starts at the parent; a missing parent leaves the owner null, which
    // the casts below turn into a failure.
    const Common::shared_ptr<Core::Device> owner = parent ? findOwningController(parent) : parent;
    auto* bmic = owner ? dynamic_cast<ConcreteBMICDevice*>(owner.get()) : nullptr;
    auto* scsi = owner ? dynamic_cast<ConcreteSCSIDevice*>(owner.get()) : nullptr;
    // Both interfaces are needed: the SCSI side lists the devices and the BMIC side identifies
    // them.
    if (bmic == nullptr || scsi == nullptr)
        return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
    const Common::Any boxIndex =
        device.getPrivateAttribute(Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX_INDEX);
    const unsigned char* box = boxIndex.get<unsigned char>();
    // Falls back to box 0 when the attribute holds no unsigned char.
    return discoverExpanders(device, *bmic, *scsi, scsi->handle(), box != nullptr ? *box : 0);
}

Common::string DiscoverExpander::getName() const
{
    return Common::string(Interface::StorageMod::ArrayController::OPERATION_DISCOVER_EXPANDERS);
}

int DiscoverExpander::getKind() const
{
    return DISCOVER_KIND;
}

Common::shared_ptr<Core::Filter> DiscoverExpander::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new DiscoverExpanderFilter());
}

}  // namespace Operations
