/*
 * Finds the processors that belong to a visited controller or storage enclosure and publishes them
 * with identity and version attributes. Both visits reduce their device to BMIC access, SCSI
 * access, a handle and a box number, then share one path: discover lists candidates, examine
 * identifies one and drops it if its box differs. Identity must be published before versions,
 * because the version lookup depends on the product ID. When listing or identifying fails, the
 * known children are kept and the error is returned. An enclosure owned by a host bus adapter
 * bypasses this path and publishes the processor object it already holds.
 */
#include "discovery/devices/discover_sep.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/ciss_commands.h"
#include "commands/controller_commands.h"
#include "commands/enclosure_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "discovery/attribute_text.h"
#include "discovery/devices/discovery_support.h"
#include "discovery/devices/sep_product_id.h"
#include "discovery/product_table.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/sep.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array_controller.h"
#include "schema/controller_devices.h"
#include "schema/drive_cage.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"
#include "schema/sep.h"
#include "schema/storage_enclosure.h"
#include "schema/storage_system.h"

namespace QorlDevice = Interface::QORLMod::Device;
namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageSep = Interface::StorageMod::SEP;

namespace Operations {

namespace {

using namespace DiscoverySupport;
using AttributeText::decimal;

// Stands for the controller itself as the visited box. It is matched against the box index of a
// reply, and as a physical box number it is left unpublished.
constexpr std::uint8_t CONTROLLER_BOX = 255;
// Also the fallback when an enclosure yields no box index; like the controller value, it is not
// published as a physical box.
constexpr std::uint8_t NO_BOX = 0;
constexpr std::uint8_t LUN_TYPE_SEP = 6;
constexpr std::size_t LUN_DEVICE_TYPE = 16;
constexpr std::size_t LUN_LEVEL_BYTE = 3;
// Drops the top two bits of the level byte before the test against zero: 0x40 gives 0 and passes,
// 0x41 gives 1 and is skipped.
constexpr std::uint8_t LUN_LEVEL_MASK = 0x3F;
constexpr std::size_t LUN_ADDRESS_LENGTH = 8;
// The reply has room for 16 device numbers; a larger count would read the
// numbers from the bytes after the field.
constexpr std::uint8_t SEP_NUMBER_SLOTS = 16;
constexpr std::uint8_t PATH_COUNT = 8;
// The model field of the reply holds two texts back to back: the vendor in bytes 0 to 7 and the
// product in bytes 8 to 23.
constexpr std::size_t VENDOR_LENGTH = 8;
constexpr std::size_t PRODUCT_LENGTH = 16;
constexpr std::size_t SEP_WWID_BYTES = 8;

// The version attributes, by component type of the vendor version buffer and
// by element position of the element-descriptor page.
const char* const VERSION_BUFFER_NAMES[ReadEnclosureSubcomponentVersions::COMPONENT_TYPES] = {
    Interface::StorageMod::ArrayController::ATTR_NAME_SEP_VERSION,
    StorageSep::ATTR_NAME_BPM_VERSION,
    StorageSep::ATTR_NAME_FCM_VERSION,
    StorageSep::ATTR_NAME_HMM_VERSION,
    StorageSep::ATTR_NAME_7_SEGMENT_LED_DISPLAY_VERSION,
    StorageSep::ATTR_NAME_ISMIC_VERSION,
    StorageSep::ATTR_NAME_POWER_SUPPLY_VERSION};
// A name's place in the list is its link to the parsed version, so inserting or swapping an entry
// would publish versions under wrong names, and a shorter list would leave null names at its end.
const char* const ELEMENT_VERSION_NAMES[ReadEnclosureSubcomponentVersions2::POSITIONS] = {
    StorageSep::ATTR_NAME_DRIVE_BAY_VERSION,
    StorageSep::ATTR_NAME_DRIVE_BAY_CONNECTOR_VERSION,
    StorageSep::ATTR_NAME_ENCLOSURE_VERSION,
    StorageSep::ATTR_NAME_POWER_SUPPLY_VERSION,
    StorageSep::ATTR_NAME_FAN_MODULE_1_VERSION,
    StorageSep::ATTR_NAME_FAN_MODULE_2_VERSION,
    StorageSep::ATTR_NAME_PORT_A_ENCLOSURE_LINK_MODULE_VERSION,
    StorageSep::ATTR_NAME_PORT_A1_SAS_EXTERNAL_CONNECTOR_VERSION,
    StorageSep::ATTR_NAME_PORT_A2_SAS_EXTERNAL_CONNECTOR_VERSION,
    StorageSep::ATTR_NAME_PORT_A_SAS_EXPANDER_VERSION,
    StorageSep::ATTR_NAME_PORT_A_ALPHANUMERIC_DISPLAY_VERSION,
    StorageSep::ATTR_NAME_PORT_A_TEMPERATURE_SENSOR_VERSION,
    StorageSep::ATTR_NAME_PORT_B_ENCLOSURE_LINK_MODULE_VERSION,
    StorageSep::ATTR_NAME_PORT_B1_SAS_EXTERNAL_CONNECTOR_VERSION,
    StorageSep::ATTR_NAME_PORT_B2_SAS_EXTERNAL_CONNECTOR_VERSION,
    StorageSep::ATTR_NAME_PORT_B_SAS_EXPANDER_VERSION,
    StorageSep::ATTR_NAME_PORT_B_ALPHANUMERIC_DISPLAY_VERSION,
    StorageSep::ATTR_NAME_PORT_B_TEMPERATURE_SENSOR_VERSION,
    StorageSep::ATTR_NAME_MIDPLANE_LOGIC_VERSION,
    StorageSep::ATTR_NAME_LED_CONTROL_PSOC_VERSION,
    StorageSep::ATTR_NAME_MIDPLANE_TEMPERATURE_SENSOR_VERSION,
    StorageSep::ATTR_NAME_POWER_CONVERTER_BOX_VERSION};
constexpr char SEP_VERSION_PREFIX[] = "(1) ";

// An empty value publishes nothing, so a missing attribute means the reply had no text for it. The
// version step relies on this when it tests for the product ID.
void publishText(Core::Device& device, const char* name, const Common::string& value)
{
    if (!value.empty())
        device.publishAttribute(Core::AttributePair(Common::string(name), Core::AttributeValue(value)));
}

// A reply text field: at most its width, up to its first NUL, control
// characters dropped, blanks kept.
Common::string field(const char* at, std::size_t width)
{
    return printableText(at, width);
}

Common::string portText(const char* at)
{
    const Common::string port = field(at, 2);
    if (port == "??")
        return Common::string(Interface::StorageMod::Expander::ATTR_VALUE_PORT_UNKNOWN);
    if (port == "  ")
        return Common::string();
    return port;
}

// The owner can be a storage system and not a controller, so the array controller is searched from
// it downward. No owner, or no controller found, counts as not supported.
bool multiPathSupported(const Common::shared_ptr<Core::Device>& owner)
{
    if (!owner)
        return false;
    Core::DeviceFinder finder(owner);
    finder.addCriterion(Common::pair<Common::string, Core::AttributeValue>(
        QorlDevice::ATTR_NAME_TYPE,
        Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
    const Common::shared_ptr<Core::Device> controller = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    return controller && controller->hasPrivateAttributeWithValue(
                             Interface::StorageMod::ArrayController::ATTR_NAME_MULTI_PATH_SUPPORTED,
                             Interface::StorageMod::ArrayController::ATTR_VALUE_MULTI_PATH_SUPPORTED_TRUE);
}

// What stays the same for the candidates of one discovery run. It refers to the visited device and
// the command access without owning them, so it must not outlive the visit.
struct Step {
    Core::Device& visited;
    Common::shared_ptr<Core::Device> owner;
    BMICDevice& access;
    std::uint8_t box;
};

// The table length is deduced from the array type, so a table can grow without a change here. The
// comparison is exact, which is why the caller trims the key first.
template <std::size_t N>
bool isOneOf(const Common::string& key, const char* const (&models)[N])
{
    for (const char* model : models)
        if (key == model)
            return true;
    return false;
}

// Takes ownership of the raw pointer: it goes into a shared pointer first, so the early returns
// free a processor that is not published. Success therefore does not mean that something was
// published.
Core::OperationReturn examine(const Step& step, Schema::SEP* made)
{
    const Common::shared_ptr<Core::Device> sep(made);
    Common::copy_ptr<PHYSICAL_DRIVE_STATUS> reply(1, false, sizeof(PHYSICAL_DRIVE_STATUS));
    // Cleared so that fields the command leaves unfilled read as zero or empty text, not as
    // leftover memory.
    std::memset(reply.get(), 0, sizeof(PHYSICAL_DRIVE_STATUS));
    const Core::OperationReturn result =
        Schema::PhysicalDrive::identifyPhysicalDrive(step.owner, step.access, made->getDeviceNumber(), reply);
    // The failure goes back to discover, whose loop then stops and keeps the known processors.
    if (!result.isSuccess())
        return result;
    // A processor of another box is no error, just not this device's child. With box 255 for the
    // controller, a reply with box index 2 is dropped here and is published when the enclosure
    // with index 2 is visited.
    if (reply->bBoxIndex != step.box)
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    publishSEPIdentity(*made, *reply, multiPathSupported(step.owner));
    // Has to follow the identity step, which sets the product ID, and runs before the processor is
    // attached to the visited device.
    publishSEPVersions(*made, sep);
    step.visited.publishDevice(sep);
    return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
}

// A candidate list that cannot be read, or a processor that does not answer,
// says nothing about the processors known from earlier passes: they are kept
// (not detached as stale) and the failure stays in the result, so that it
// reaches the error file instead of ending as a silent omission.
Core::OperationReturn keepKnown(Core::Device& visited, const Core::OperationReturn& result)
{
    keepKnownChildren(visited, StorageSep::ATTR_VALUE_TYPE_SEP);
    return result;
}

// Shared by both visits. A storage system is asked for the device numbers of one box; otherwise
// the physical LUN list is read and filtered. In both cases examine makes the final decision by
// box index, and the first failure ends the run while processors published before it stay.
Core::OperationReturn discover(Core::Device& visited, BMICDevice& bmic, SCSIDevice& scsi, void* handle,
                               std::uint8_t box)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    const Common::shared_ptr<Core::Device> self = sharedOf(visited);
    // Without a shared pointer to the visited device the owner stays null, and the run takes the
    // LUN list path below.
    const Step step{visited, self ? findOwningController(self) : self, bmic, box};
    if (step.owner && hasText(*step.owner, QorlDevice::ATTR_NAME_TYPE,
                              Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM)) {
        SenseControllerCommand<SenseBusParametersTrait> sense;
        // Selects the box whose processors the command reports, so it must be set before sending.
        sense.m_parameter = box;
        if (!sendCommandPublishStatus(sense, bmic, result))
            return keepKnown(visited, result);
        const SENSE_BUS_PARAMETERS& bus = *sense.payload();
        // A reported count of 3 stays 3, while 20 is cut to 16.
        const std::uint8_t count = bus.bSEPCount < SEP_NUMBER_SLOTS ? bus.bSEPCount : SEP_NUMBER_SLOTS;
        for (std::uint8_t i = 0; i < count && result.isSuccess(); ++i)
            result = examine(step, new Schema::SEP(static_cast<unsigned short>(bus.wSEPDeviceNumbers[i])));
        return result.isSuccess() ? result : keepKnown(visited, result);
    }
    ReportPhysicalLunsType2 luns;
    if (!sendCommandPublishStatus(luns, scsi, result))
        return keepKnown(visited, result);
    for (auto entry = luns.begin(); entry != luns.end() && result.isSuccess(); ++entry) {
        // Two conditions keep an entry: its device type is 6, and its level byte is zero below the
        // top two bits. The others are skipped before an identify command is spent on them.
        if ((*entry)[LUN_DEVICE_TYPE] != LUN_TYPE_SEP || ((*entry)[LUN_LEVEL_BYTE] & LUN_LEVEL_MASK) != 0)
            continue;
        ConcretePassThruDevice::Target target;
        target.controllerHandle = handle;
        // The address is the first eight bytes of the entry; the level byte tested above lies
        // inside it at offset 3, the device type outside it at offset 16.
        std::memcpy(&target.address, entry->data(), LUN_ADDRESS_LENGTH);
        // Built from handle and address here, not from a device number as above; examine gets the
        // number from the object in both cases.
        result = examine(step, new Schema::SEP(target));
    }
    return result.isSuccess() ? result : keepKnown(visited, result);
}

// Decides where the operation is offered. An array controller must be local and pass the SAS
// feature filter; a storage enclosure needs a box index unless its parent is a host bus adapter. A
// null device or one of another type gets an answer without an unavailable reason.
class DiscoverSEPFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn answer;
        if (!device)
            return answer;
        if (hasText(*device, QorlDevice::ATTR_NAME_TYPE,
                    Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)) {
            if (!hasText(*device, Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                         Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL)) {
                answer.setUnavailableReason(
                    Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
                return answer;
            }
            return FilterSASControllerFeatures().apply(device);
        }
        if (hasText(*device, QorlDevice::ATTR_NAME_TYPE,
                    Interface::StorageMod::StorageEnclosure::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE)) {
            const Common::shared_ptr<Core::Device> parent = device->getParent();
            // No box index is needed here, because the visit of such an enclosure publishes the
            // processor it already holds and compares no boxes.
            if (parent && hasText(*parent, QorlDevice::ATTR_NAME_TYPE,
                                  Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA))
                return answer;
            // The visit matches replies against this index, so without it there is nothing to
            // select the enclosure's processors by.
            if (!device->hasPrivateAttribute(Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX_INDEX))
                answer.setUnavailableReason(
                    Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        }
        return answer;
    }
};

}  // namespace

// Chooses one of two ways to read versions by the product key; a model in neither table gets none.
// A failed read just leaves attributes out and is not reported, so the processor is still
// published with its identity.
void publishSEPVersions(Schema::SEP& sep, const Common::shared_ptr<Core::Device>& held)
{
    // The identity step leaves the product ID out when its text is empty, and then there is no
    // model to look up.
    if (!sep.hasAttribute(StorageSep::ATTR_NAME_PRODUCT_ID))
        return;
    // Not attached to any device yet, so the expander rule of the lookup
    // cannot apply: only the table rows and raw texts decide the model here.
    const Common::string key = Common::trim(lookupSEPProductId(held));
    namespace Table = Discovery::ProductTable;
    if (isOneOf(key, Table::VERSION_BUFFER_MODELS)) {
        // The reader works on this memory through a raw pointer, so the vector is declared first
        // and outlives it.
        std::vector<std::uint8_t> buffer(ReadEnclosureSubcomponentVersions::LENGTH, 0);
        ReadEnclosureSubcomponentVersions versions(buffer.data());
        // Parsing is tried only after the command succeeded, since the buffer otherwise holds no
        // reply.
        if (!versions.execute(sep) || !versions.parseVersions())
            return;
        for (int type = 0; type < ReadEnclosureSubcomponentVersions::COMPONENT_TYPES; ++type)
            publishText(sep, VERSION_BUFFER_NAMES[type], versions.versions[type]);
        return;
    }
    if (!isOneOf(key, Table::DIAGNOSTIC_PAGE_MODELS))
        return;
    std::vector<std::uint8_t> configuration(ReadEnclosureConfigurationDiagnosticPage::BUFFER_LENGTH, 0);
    ReadEnclosureConfigurationDiagnosticPage page(configuration.data());
    if (!page.execute(sep))
        return;
    // Published before the second command is sent, so this version remains even if the element
    // versions cannot be read. A revision of "1.20" becomes "(1) 1.20".
    publishText(sep, Interface::StorageMod::ArrayController::ATTR_NAME_SEP_VERSION,
                Common::string(SEP_VERSION_PREFIX) + page.productRevision());
    std::vector<std::uint8_t> elements(ReadEnclosureSubcomponentVersions2::LENGTH, 0);
    ReadEnclosureSubcomponentVersions2 versions(elements.data());
    // The element versions are parsed with the help of the configuration page, so that page must
    // have been read first and its buffer must still be alive.
    if (!versions.execute(sep) || !versions.parseVersions(configuration.data()))
        return;
    for (int position = 0; position < ReadEnclosureSubcomponentVersions2::POSITIONS; ++position)
        publishText(sep, ELEMENT_VERSION_NAMES[position], versions.versions[position]);
}

// Copies the fields of an identify reply into attributes. Empty texts are left out by publishText,
// and the active path attributes are added only when multipath is supported and the reply marks
// the active path as present.
void publishSEPIdentity(Core::Device& sep, const PHYSICAL_DRIVE_STATUS& reply, bool multiPath)
{
    publishText(sep, Interface::StorageMod::Expander::ATTR_NAME_PORT, portText(reply.sPhysicalPort));
    // Box 0 and box 255 are not numbers of a physical box, so the attribute is left out for them.
    if (reply.bPhysicalBox != NO_BOX && reply.bPhysicalBox != CONTROLLER_BOX)
        publishText(sep, Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX, decimal(reply.bPhysicalBox));
    publishText(sep, Interface::StorageMod::StorageEnclosure::ATTR_NAME_VENDOR_ID,
                field(reply.sDriveModel, VENDOR_LENGTH));
    publishText(sep, StorageSep::ATTR_NAME_PRODUCT_ID, field(reply.sDriveModel + VENDOR_LENGTH, PRODUCT_LENGTH));
    publishText(sep, StorageSep::ATTR_NAME_FIRMWARE_REVISION,
                field(reply.sDriveFirmwareRevision, sizeof reply.sDriveFirmwareRevision));
    std::string wwid;
    for (std::size_t i = 0; i < SEP_WWID_BYTES; ++i) {
        // Room for two hex digits and the terminating NUL. Leading zeros are kept, so byte 0x0A
        // gives "0A" and the eight bytes give sixteen characters.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", reply.bWWID[i]);
        wwid += digits;
    }
    publishText(sep, StorageSep::ATTR_NAME_WWID, Common::string(wwid.c_str()));
    const std::uint8_t path = reply.bActivePathNumber;
    // The range test comes before the shift and keeps the index inside the two tables below. For
    // path 2 the map must have bit 0x04 set.
    if (!multiPath || path >= PATH_COUNT || (reply.bRedundantPathPresentMap & (1u << path)) == 0)
        return;
    // Paths count from 0 but the field names from 1, so path 2 selects the third port and the
    // third box. Both tables must keep the same order.
    const char* ports[PATH_COUNT] = {reply.sMultiPathPort1, reply.sMultiPathPort2, reply.sMultiPathPort3,
                                     reply.sMultiPathPort4, reply.sMultiPathPort5, reply.sMultiPathPort6,
                                     reply.sMultiPathPort7, reply.sMultiPathPort8};
    const std::uint8_t boxes[PATH_COUNT] = {reply.bMultiPathBox1, reply.bMultiPathBox2, reply.bMultiPathBox3,
                                            reply.bMultiPathBox4, reply.bMultiPathBox5, reply.bMultiPathBox6,
                                            reply.bMultiPathBox7, reply.bMultiPathBox8};
    publishText(sep, Interface::StorageMod::Expander::ATTR_NAME_ACTIVE_PATH_PORT, field(ports[path], 2));
    publishText(sep, Interface::StorageMod::Expander::ATTR_NAME_ACTIVE_PATH_BOX, decimal(boxes[path]));
}

DiscoverSEP::DiscoverSEP() : Core::DeviceOperation(ALL_DISCOVERY_PASSES) {}

DiscoverSEP::~DiscoverSEP() = default;

// Needs the controller as both BMIC and SCSI device, because the identify command uses the first
// and the LUN list the second; if either is missing, the visit fails before a command is sent.
Core::OperationReturn DiscoverSEP::visit(Schema::ArrayController& controller)
{
    auto* bmic = dynamic_cast<ConcreteBMICDevice*>(&controller);
    auto* scsi = dynamic_cast<ConcreteSCSIDevice*>(&controller);
    if (bmic == nullptr || scsi == nullptr)
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    return discover(controller, *bmic, *scsi, scsi->handle(), CONTROLLER_BOX);
}

// The owner is searched from the parent upward, not from the enclosure. It decides the path: a
// host bus adapter means the processor is already held, another owner must offer both command
// interfaces.
Core::OperationReturn DiscoverSEP::visit(Schema::StorageEnclosure& enclosure)
{
    const Common::shared_ptr<Core::Device> parent = enclosure.getParent();
    const Common::shared_ptr<Core::Device> owner = parent ? findOwningController(parent) : parent;
    if (owner && hasText(*owner, QorlDevice::ATTR_NAME_TYPE,
                         Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA)) {
        // An enclosure without a held processor is still a success, just with nothing to publish.
        if (enclosure.m_enclosureProcessor)
            enclosure.publishDevice(enclosure.m_enclosureProcessor);
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    }
    // A missing owner gives two null pointers and so ends in the same failure as an owner without
    // the interfaces.
    auto* bmic = owner ? dynamic_cast<ConcreteBMICDevice*>(owner.get()) : nullptr;
    auto* scsi = owner ? dynamic_cast<ConcreteSCSIDevice*>(owner.get()) : nullptr;
    if (bmic == nullptr || scsi == nullptr)
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    const Common::Any boxIndex =
        enclosure.getPrivateAttribute(Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX_INDEX);
    // Read as std::uint8_t, so the attribute must be stored in that type; a null result makes the
    // run use box 0.
    const std::uint8_t* box = boxIndex.get<std::uint8_t>();
    return discover(enclosure, *bmic, *scsi, scsi->handle(), box != nullptr ? *box : NO_BOX);
}

Common::string DiscoverSEP::getName() const
{
    return Common::string(Interface::StorageMod::ArrayController::OPERATION_DISCOVER_SEPS);
}

int DiscoverSEP::getKind() const
{
    return DISCOVER_KIND;
}

Common::shared_ptr<Core::Filter> DiscoverSEP::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new DiscoverSEPFilter());
}

}  // namespace Operations
