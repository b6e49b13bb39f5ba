#include "discovery/devices/discover_tape_drive.h"

#include <cstdio>
#include <cstring>

#include "commands/controller_commands.h"
#include "commands/drive_iterators.h"
#include "commands/drive_map_instances.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "discovery/attribute_text.h"
#include "discovery/devices/discovery_support.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/drive_cage.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/sep.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "interface/storage_mod/storage_system.h"
#include "interface/storage_mod/tape_drive.h"
#include "schema/array_controller.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"
#include "schema/tape_drive.h"

namespace QorlDevice = Interface::QORLMod::Device;

namespace Operations {

namespace {

using namespace DiscoverySupport;
using AttributeText::decimal;
using AttributeText::publish;

constexpr std::uint32_t TAPE_DRIVE_PARALLEL_OBJECT_NUMBER_BASE = 128;
constexpr std::uint8_t DEVICE_TYPE_MASK = 0x7F;
constexpr std::uint8_t SEQUENTIAL_ACCESS = 1;
constexpr std::uint8_t CD_DVD = 5;
constexpr std::uint8_t PERIPHERAL_TYPE_MASK = 0x1F;
constexpr std::uint8_t UNKNOWN_POSITION = 255;
constexpr unsigned TAPE_DRIVE_PATHS = 8;
constexpr const char* OBDR_VENDORS[] = {"KORRIN  ", "VXW     "};
// Offsets in the special-inquiry reply of the one-button disaster-recovery
// mark of the standard inquiry.
constexpr std::size_t OBDR_MARK_OFFSET = 58;
constexpr char OBDR_MARK[] = "DR-";

Common::string positionText(std::uint8_t value, const char* unknown)
{
    return value == UNKNOWN_POSITION ? Common::string(unknown) : decimal(value);
}

const char* obdrMode(const PASS_THROUGH_SPECIAL_INQUIRY& inquiry)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&inquiry);
    bool vendor = false;
    for (const char* name : OBDR_VENDORS)
        vendor = vendor || std::memcmp(inquiry.standardInquiryResponse.sVendorID, name, 8) == 0;
    if (!vendor || std::memcmp(bytes + OBDR_MARK_OFFSET, OBDR_MARK, 3) != 0)
        return Interface::StorageMod::TapeDrive::ATTR_VALUE_OBDR_MODE_NOT_SUPPORTED;
    return (bytes[14] & PERIPHERAL_TYPE_MASK) == CD_DVD
               ? Interface::StorageMod::TapeDrive::ATTR_VALUE_OBDR_MODE_SUPPORTED_ENABLED
               : Interface::StorageMod::TapeDrive::ATTR_VALUE_OBDR_MODE_SUPPORTED_DISABLED;
}

Core::OperationReturn discoverTapes(Core::Device& device, BMICDevice& access)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    SenseControllerCommand<IdentifyControllerTrait> identifyCommand;
    if (!sendCommandPublishStatus(identifyCommand, access, result)) {
        keepKnownChildren(device, Interface::StorageMod::TapeDrive::ATTR_VALUE_TYPE_TAPE_DRIVE);
        return result;
    }
    const IDENTIFY_CONTROLLER& identify = *identifyCommand.payload();
    const bool sas = hasSasFeatures(identify);
    PhysicalDriveMap cages(access);
    buildCageMap(device, access, identify, sas, cages);
    DriveMaps::NonDiskDevices nonDisk(access);
    nonDisk.readFrom(identifyCommand.m_payload);

    const Common::shared_ptr<Core::Device> self = sharedOf(device);
    const Common::shared_ptr<Core::Device> owner = self ? findOwningController(self) : self;
    const bool ownerIsSystem = owner && hasText(*owner, QorlDevice::ATTR_NAME_TYPE,
                                                Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    const bool location = sas || ownerIsSystem;
    bool multiPath = false;
    if (owner) {
        Core::DeviceFinder finder(owner);
        finder.addCriterion(Core::AttributePair(
            QorlDevice::ATTR_NAME_TYPE,
            Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
        const Common::shared_ptr<Core::Device> controller = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
        multiPath = controller && controller->hasPrivateAttributeWithValue(
                                      Interface::StorageMod::ArrayController::ATTR_NAME_MULTI_PATH_SUPPORTED,
                                      Interface::StorageMod::ArrayController::ATTR_VALUE_MULTI_PATH_SUPPORTED_TRUE);
    }
    Common::map<std::uint32_t, void*> objects;
    if (auto* ownerAccess = owner ? dynamic_cast<ConcreteBMICDevice*>(owner.get()) : nullptr) {
        TapeDriveIterator tapes(ownerAccess->handle());
        for (auto handle = tapes.begin(); handle != tapes.end(); ++handle)
            if (objects.find(tapes.info(*handle)) == objects.end())
                objects[tapes.info(*handle)] = *handle;
    }

    const bool onCage = hasText(device, QorlDevice::ATTR_NAME_TYPE,
                                Interface::StorageMod::DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE);
    const bool onController = hasText(device, QorlDevice::ATTR_NAME_TYPE,
                                      Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER) ||
                              hasText(device, QorlDevice::ATTR_NAME_TYPE,
                                      Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    for (std::uint64_t index = 0; index < nonDisk.entryCount(); ++index) {
        if (!nonDisk.isSet(index))
            continue;
        if (!(onController && !cages.isSet(index)) && !(onCage && cages.isSet(index)))
            continue;
        const auto number = static_cast<std::uint16_t>(index + (sas ? 0 : TAPE_DRIVE_PARALLEL_OBJECT_NUMBER_BASE));
        SensePhysicalDriveCommand<PassThroughSpecialInquiryTrait, false> inquiry(PASS_THROUGH_SPECIAL_INQUIRY{}, number);
        if (!inquiry.execute(access))
            continue;
        const PASS_THROUGH_SPECIAL_INQUIRY& reply = *inquiry.payload();
        const std::uint8_t type = reply.deviceInformationResponse.bDeviceType & DEVICE_TYPE_MASK;
        if (type != SEQUENTIAL_ACCESS && type != CD_DVD)
            continue;
        Common::copy_ptr<PHYSICAL_DRIVE_STATUS> status(1, false, sizeof(PHYSICAL_DRIVE_STATUS));
        std::memset(status.get(), 0, sizeof(PHYSICAL_DRIVE_STATUS));
        Schema::PhysicalDrive::identifyPhysicalDrive(owner, access, static_cast<std::uint16_t>(index), status);
        const PHYSICAL_DRIVE_STATUS& drive = *status;
        auto object = objects.find(number);
        Common::shared_ptr<Core::Device> tape(new Schema::TapeDrive(object == objects.end() ? nullptr : object->second,
                                                                   static_cast<std::uint16_t>(index)));
        if (sas) {
            const Common::string port = printableText(drive.sPhysicalPort, sizeof(drive.sPhysicalPort));
            publish(*tape, Interface::StorageMod::Expander::ATTR_NAME_PORT,
                    port.length() == 0 || port == "??" || port == "  "
                        ? Common::string(Interface::StorageMod::Expander::ATTR_VALUE_PORT_UNKNOWN)
                        : port);
        }
        if (location) {
            publish(*tape, Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX,
                    positionText(drive.bPhysicalBox, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_BOX_UNKNOWN));
            publish(*tape, Interface::StorageMod::PhysicalDrive::ATTR_NAME_BAY,
                    positionText(drive.bPhysicalBay, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_BAY_UNKNOWN));
        }
        if (!sas) {
            publish(*tape, Interface::StorageMod::PhysicalDrive::ATTR_NAME_SCSI_BUS, decimal(drive.bSCSIBus));
            publish(*tape, Interface::StorageMod::PhysicalDrive::ATTR_NAME_SCSI_ID, decimal(drive.bSCSIID));
        }
        const std::uint8_t listed = drive.bRedundantPathPresentMap | drive.bRedundantPathFailureMap;
        if (sas && multiPath) {
            const char* ports[TAPE_DRIVE_PATHS] = {drive.sMultiPathPort1, drive.sMultiPathPort2, drive.sMultiPathPort3,
                                        drive.sMultiPathPort4, drive.sMultiPathPort5, drive.sMultiPathPort6,
                                        drive.sMultiPathPort7, drive.sMultiPathPort8};
            const std::uint8_t boxes[TAPE_DRIVE_PATHS] = {drive.bMultiPathBox1, drive.bMultiPathBox2, drive.bMultiPathBox3,
                                               drive.bMultiPathBox4, drive.bMultiPathBox5, drive.bMultiPathBox6,
                                               drive.bMultiPathBox7, drive.bMultiPathBox8};
            Common::list<Core::AttributeValue> paths;
            for (unsigned p = 0; p < TAPE_DRIVE_PATHS; ++p) {
                if (!bit(listed, p))
                    continue;
                Common::map<Common::string, Core::AttributeValue> entry;
                entry[Common::string(Interface::StorageMod::Expander::ATTR_NAME_PORT)] =
                    Core::AttributeValue(printableText(ports[p], 2));
                entry[Common::string(Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX)] =
                    Core::AttributeValue(decimal(boxes[p]));
                entry[Common::string(Interface::StorageMod::PhysicalDrive::ATTR_NAME_BAY)] =
                    Core::AttributeValue(decimal(drive.bPhysicalBay));
                entry[Common::string(Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_STATUS)] =
                    Core::AttributeValue(
                        bit(drive.bRedundantPathFailureMap, p)
                            ? Interface::StorageMod::StorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE
                            : Interface::StorageMod::StorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_OK);
                entry[Common::string(Interface::StorageMod::StorageEnclosure::ATTR_NAME_IS_PATH_ACTIVE)] =
                    Core::AttributeValue(
                        drive.bActivePathNumber == p
                            ? Interface::StorageMod::StorageEnclosure::ATTR_VALUE_IS_PATH_ACTIVE_TRUE
                            : Interface::StorageMod::StorageEnclosure::ATTR_VALUE_IS_PATH_ACTIVE_FALSE);
                paths.push_back(Core::AttributeValue(Common::Any(entry)));
            }
            Core::AttributePublisher::publishAttribute(
                *tape, Core::AttributePair(Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_PATHS,
                                           Core::AttributeValue(Common::Any(paths))));
        }
        const SCSI_STANDARD_INQUIRY_DATA& standard = reply.standardInquiryResponse;
        publish(*tape, Interface::StorageMod::SEP::ATTR_NAME_PRODUCT_ID,
                printableText(standard.sProductID, sizeof(standard.sProductID)));
        publish(*tape, Interface::StorageMod::StorageEnclosure::ATTR_NAME_VENDOR_ID,
                printableText(standard.sVendorID, sizeof(standard.sVendorID)));
        publish(*tape, Interface::StorageMod::TapeDrive::ATTR_NAME_REVISION_LEVEL,
                printableText(standard.sProductRevisionLevel, sizeof(standard.sProductRevisionLevel)));
        const auto& korrin = reply.korrinInquiryResponse;
        publish(*tape, Interface::StorageMod::TapeDrive::ATTR_NAME_KORRIN_PRODUCT_ID,
                printableText(korrin.sProductID, sizeof(korrin.sProductID)));
        publish(*tape, Interface::StorageMod::TapeDrive::ATTR_NAME_KORRIN_VENDOR_ID,
                printableText(korrin.sVendorID, sizeof(korrin.sVendorID)));
        publish(*tape, Interface::StorageMod::TapeDrive::ATTR_NAME_KORRIN_REVISION_LEVEL,
                printableText(korrin.sProductRevisionLevel, sizeof(korrin.sProductRevisionLevel)));
        publish(*tape, Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER,
                printableText(reply.deviceInformationResponse.sSerialNumber,
                              sizeof(reply.deviceInformationResponse.sSerialNumber)));
        const char* mode = obdrMode(reply);
        publish(*tape, Interface::StorageMod::TapeDrive::ATTR_NAME_OBDR_MODE, mode);
        publish(*tape, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                std::strcmp(mode, Interface::StorageMod::TapeDrive::ATTR_VALUE_OBDR_MODE_SUPPORTED_ENABLED) == 0
                    ? Interface::StorageMod::TapeDrive::ATTR_VALUE_STATUS_OK_OBDR_MODE
                    : Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK);
        if (listed != 0)
            publish(*tape, Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_STATUS,
                    drive.bRedundantPathFailureMap != 0
                        ? Interface::StorageMod::StorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE
                        : Interface::StorageMod::StorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_OK);
        device.publishDevice(tape);
    }
    return result;
}

class DiscoverTapeDriveFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn answer;
        if (hasText(*device, QorlDevice::ATTR_NAME_TYPE,
                    Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER) &&
            !hasText(*device, Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                     Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL))
            answer.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        return answer;
    }
};

}  // namespace

DiscoverTapeDrive::DiscoverTapeDrive() : Core::DeviceOperation(ALL_DISCOVERY_PASSES) {}

DiscoverTapeDrive::~DiscoverTapeDrive() = default;

Core::OperationReturn DiscoverTapeDrive::visit(Schema::ArrayController& device)
{
    return discoverTapes(device, device);
}

Core::OperationReturn DiscoverTapeDrive::visit(Schema::DriveCage& device)
{
    return discoverTapes(device, device);
}

Core::OperationReturn DiscoverTapeDrive::visit(Schema::StorageSystem& device)
{
    return discoverTapes(device, device);
}

Common::string DiscoverTapeDrive::getName() const
{
    return Common::string(Interface::StorageMod::ArrayController::OPERATION_DISCOVER_TAPE_DRIVES);
}

int DiscoverTapeDrive::getKind() const
{
    return DISCOVER_KIND;
}

Common::shared_ptr<Core::Filter> DiscoverTapeDrive::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new DiscoverTapeDriveFilter());
}

}  // namespace Operations
