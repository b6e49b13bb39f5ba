#include "discovery/devices/discover_storage_enclosure.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "commands/controller_commands.h"
#include "commands/drive_map_instances.h"
#include "commands/enclosure_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "discovery/attribute_text.h"
#include "discovery/devices/discover_hba_enclosure.h"
#include "discovery/devices/discovery_support.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/sep.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array_controller.h"
#include "schema/controller_status_filters.h"
#include "schema/drive_cage.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/owning_controller.h"
#include "schema/sep.h"
#include "schema/storage_enclosure.h"
#include "schema/storage_system.h"

namespace QorlDevice = Interface::QORLMod::Device;
namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageArrayController = Interface::StorageMod::ArrayController;
namespace StorageStorageEnclosure = Interface::StorageMod::StorageEnclosure;

namespace Operations {

namespace {

using namespace DiscoverySupport;
using AttributeText::decimal;
using AttributeText::publish;

constexpr unsigned STORAGE_ENCLOSURE_PARALLEL_BOXES_PER_BUS = 2;
constexpr unsigned STORAGE_ENCLOSURE_SAS_BOX_LIMIT = 255;
constexpr unsigned MULTI_DOMAIN_PATHS = 8;
// dwYetMoreControllerFlags bit 17: the controller reports its enclosures'
// redundant paths.
constexpr std::uint32_t YET_MORE_FLAGS_PATH_ENTRIES = 1u << 17;
// Character positions in the 16-character product id of a parallel box.
constexpr std::size_t DUPLEX_MARK_POSITION = 14;
constexpr std::size_t BAY_COUNT_POSITION = 11;
constexpr std::size_t DUPLEX_HALF_POSITION = 15;

// The maker's product data: the firmware family of its QMA enclosure
// controllers and the product id of their shelves.
constexpr auto& QMA_FAMILY = StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_STRATA;
constexpr char QMA_SHELF_PRODUCT_ID[] = "VXW STRATA SHELF";
constexpr std::uint8_t DRIVES_PER_BUS_8 = 8;
constexpr std::uint8_t DRIVES_PER_BUS_16 = 16;

// Published even when empty, as the enclosure's own subscriber entry does.
void publishDirect(Core::Device& device, const char* name, const Common::string& value)
{
    device.publishAttribute(Core::AttributePair(name, Core::AttributeValue(value)));
}

struct BoxStates {
    Common::string fan;
    Common::string power;
    Common::string temperature;
};

BoxStates statesOf(const ALARM_STRUCTURE& alarm)
{
    const std::uint8_t a = alarm.bAlarmStatus;
    const std::uint8_t t = alarm.bTempStatus;
    const std::uint8_t v = alarm.bValidAlarmBits;
    BoxStates states;
    if (bit(v, 0))
        states.fan = bit(a, 4)   ? StorageStorageEnclosure::ATTR_VALUE_FAN_STATUS_DEGRADED
                     : bit(a, 0) ? StorageStorageEnclosure::ATTR_VALUE_FAN_STATUS_FAILURE
                                 : StorageStorageEnclosure::ATTR_VALUE_FAN_STATUS_OK;
    states.power = !bit(v, 3) ? StorageStorageEnclosure::ATTR_VALUE_POWER_SUPPLY_STATUS_NOT_REDUNDANT
                   : bit(a, 3)
                       ? StorageStorageEnclosure::ATTR_VALUE_POWER_SUPPLY_STATUS_REDUNDANT_DEGRADED
                       : StorageStorageEnclosure::ATTR_VALUE_POWER_SUPPLY_STATUS_REDUNDANT;
    if (bit(v, 1))
        states.temperature =
            bit(t, 0)   ? StorageStorageEnclosure::ATTR_VALUE_TEMPERATURE_STATUS_WARNING_CONDITION
            : bit(t, 1) ? StorageStorageEnclosure::ATTR_VALUE_TEMPERATURE_STATUS_CRITICAL_CONDITION
                        : StorageStorageEnclosure::ATTR_VALUE_TEMPERATURE_STATUS_OK;
    return states;
}

bool critical(const BoxStates& s)
{
    return s.fan == StorageStorageEnclosure::ATTR_VALUE_FAN_STATUS_FAILURE ||
           s.temperature == StorageStorageEnclosure::ATTR_VALUE_TEMPERATURE_STATUS_CRITICAL_CONDITION;
}

bool degraded(const BoxStates& s)
{
    return s.fan == StorageStorageEnclosure::ATTR_VALUE_FAN_STATUS_DEGRADED ||
           s.power == StorageStorageEnclosure::ATTR_VALUE_POWER_SUPPLY_STATUS_REDUNDANT_DEGRADED ||
           s.temperature == StorageStorageEnclosure::ATTR_VALUE_TEMPERATURE_STATUS_WARNING_CONDITION;
}

Common::list<Common::shared_ptr<Core::Device> > enclosuresBelow(Core::Device& device)
{
    Common::list<Common::shared_ptr<Core::Device> > found;
    const Common::shared_ptr<Core::Device> self = sharedOf(device);
    if (!self)
        return found;
    Core::DeviceFinder finder(self);
    finder.addCriterion(Core::AttributePair(
        QorlDevice::ATTR_NAME_TYPE,
        Core::AttributeValue(StorageStorageEnclosure::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE)));
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    return found;
}

// One visit of a controller or storage system.
class EnclosureWalk {
public:
    EnclosureWalk(Core::Device& device, ConcreteBMICDevice& access, const IDENTIFY_CONTROLLER& identify,
                  Common::list<Common::shared_ptr<Core::Device> >& existing)
        : m_device(device), m_access(access), m_identify(identify), m_existing(existing),
          m_sas(hasSasFeatures(identify))
    {
        const Common::shared_ptr<Core::Device> self = sharedOf(device);
        m_owner = self ? findOwningController(self) : self;
    }

    void run()
    {
        if (!m_sas) {
            for (unsigned second = 0; second < STORAGE_ENCLOSURE_PARALLEL_BOXES_PER_BUS; ++second)
                for (unsigned first = 0; first < m_identify.bProtocolChipCount; ++first)
                    probe(static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second));
            return;
        }
        if (m_identify.bEnclosureCount == 0)
            return;
        unsigned answered = 0;
        for (unsigned first = 0; first < STORAGE_ENCLOSURE_SAS_BOX_LIMIT; ++first) {
            if (probe(static_cast<std::uint8_t>(first), 0))
                ++answered;
            if (answered >= m_identify.bEnclosureCount)
                break;
        }
    }

private:
    bool ownerIs(const char* type) const
    {
        return m_owner && hasText(*m_owner, QorlDevice::ATTR_NAME_TYPE, type);
    }

    bool probe(std::uint8_t first, std::uint8_t second)
    {
        SenseControllerCommand<SenseBusParametersTrait> sense;
        sense.m_parameter = static_cast<std::uint32_t>(first) | (static_cast<std::uint32_t>(second) << 8);
        if (!sense.execute(m_access))
            return false;
        const SENSE_BUS_PARAMETERS& box = *sense.payload();
        const bool specialFamily =
            m_owner && m_owner->hasPrivateAttributeWithValue(
                           StorageArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY, QMA_FAMILY);
        const bool qmaShelf = specialFamily && box.bInquiryValid != 0 &&
                              std::memcmp(box.boxInquiryData.sProductID, QMA_SHELF_PRODUCT_ID, 16) == 0;
        if (!isServerCage(box) && !(m_sas && box.bBayCount != 0) && !qmaShelf)
            return false;

        std::uint8_t target = 0;
        if (ownerIs(StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)) {
            target = static_cast<std::uint8_t>(((first + 1) << 4) | box.bSCSITargetID);
        } else if (ownerIs(Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM)) {
            const std::uint8_t perBus = m_identify.bDrivesPerBus;
            target = perBus == DRIVES_PER_BUS_8 || perBus == DRIVES_PER_BUS_16
                         ? static_cast<std::uint8_t>((first + 1) << 4)
                         : static_cast<std::uint8_t>((first << 5) | (second << 4));
            target = static_cast<std::uint8_t>(target | box.bSCSITargetID);
        }
        const std::uint8_t number = m_sas ? box.bPhysicalBox
                                          : static_cast<std::uint8_t>(second * m_identify.bProtocolChipCount + first + 1);
        const Common::string serial = serialNumber(box, target);
        const bool external = bit(box.wConnectionFlags, 0);
        const Common::string identity = identityOf(serial, external, first, second);
        const BoxStates states = statesOf(box.alarmData);

        for (auto known = m_identities.begin(); known != m_identities.end(); ++known)
            if (*known == identity) {
                secondSighting(identity, first, second, states);
                return true;
            }
        m_identities.push_back(identity);
        newEnclosure(box, number, serial, identity, target, first, second, external, states);
        return true;
    }

    Common::string serialNumber(const SENSE_BUS_PARAMETERS& box, std::uint8_t target)
    {
        auto* system = m_owner ? dynamic_cast<Schema::StorageSystem*>(m_owner.get()) : nullptr;
        if (system != nullptr &&
            system->getBusType() == StorageArrayController::ATTR_VALUE_BUS_TYPE_FIBRE) {
            std::uint8_t buffer[ReadChassisSerialNumber::LENGTH] = {};
            ConcreteC5PassThroughDevice shelf(system->ConcreteSCSIDevice::handle(), target);
            ReadChassisSerialNumber read(buffer);
            if (read.execute(shelf))
                return printableText(reinterpret_cast<const char*>(buffer) + 2, sizeof(buffer) - 2);
        }
        return printableText(box.sChassisSerialNumber, sizeof(box.sChassisSerialNumber));
    }

    Common::string identityOf(const Common::string& serial, bool external, std::uint8_t first, std::uint8_t second)
    {
        const Common::string pair = decimal(first) + decimal(second);
        if (m_sas)
            return (serial.length() != 0 ? serial
                                         : m_device.getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID)) +
                   pair;
        if (serial.length() != 0)
            return serial;
        if (external)
            return pair;
        if (m_device.hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER))
            return m_device.getValueString(Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER);
        if (m_device.hasAttribute(StorageArrayController::ATTR_NAME_CONTROLLER_SERIAL_NUMBER))
            return m_device.getValueString(StorageArrayController::ATTR_NAME_CONTROLLER_SERIAL_NUMBER) +
                   pair;
        return m_device.getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID) + pair;
    }

    void newEnclosure(const SENSE_BUS_PARAMETERS& box, std::uint8_t number, const Common::string& serial,
                      const Common::string& identity, std::uint8_t target, std::uint8_t first, std::uint8_t second,
                      bool external, const BoxStates& states)
    {
        auto* enclosure = new Schema::StorageEnclosure(number, serial, identity, target);
        Common::shared_ptr<Core::Device> device(enclosure);
        enclosure->addBoxPort(Schema::StorageEnclosure::BoxPort(first, second));
        publish(*enclosure, StorageArrayController::ATTR_NAME_LOCATION,
                external ? StorageArrayController::ATTR_VALUE_LOCATION_EXTERNAL
                         : StorageArrayController::ATTR_VALUE_LOCATION_INTERNAL);
        if (!m_sas)
            publish(*enclosure, StorageStorageEnclosure::ATTR_NAME_BUS_MODE,
                    box.boxInquiryData.sProductID[DUPLEX_MARK_POSITION] == 'D'
                        ? StorageStorageEnclosure::ATTR_VALUE_BUS_MODE_DUPLEX
                        : StorageStorageEnclosure::ATTR_VALUE_BUS_MODE_SIMPLEX);
        publish(*enclosure, StorageStorageEnclosure::ATTR_NAME_FAN_STATUS, states.fan);
        publish(*enclosure, StorageStorageEnclosure::ATTR_NAME_POWER_SUPPLY_STATUS, states.power);
        publish(*enclosure, StorageStorageEnclosure::ATTR_NAME_TEMPERATURE_STATUS, states.temperature);
        publish(*enclosure, QorlReturn::ATTR_NAME_STATUS,
                critical(states)   ? StorageStorageEnclosure::ATTR_VALUE_STATUS_CRITICAL
                : degraded(states) ? StorageStorageEnclosure::ATTR_VALUE_STATUS_DEGRADED
                                   : Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK);
        if (box.bRedundantPathPresentMap != 0 || box.bRedundantPathFailureMap != 0)
            publishDirect(
                *enclosure, StorageStorageEnclosure::ATTR_NAME_MULTI_DOMAIN_STATUS,
                box.bRedundantPathFailureMap != 0
                    ? StorageStorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE
                : (bit(box.wConnectionFlags, 13) || bit(box.wConnectionFlags, 14))
                    ? StorageStorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_CABLING_NOT_RECOMMENDED
                    : StorageStorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_OK);
        if (m_sas) {
            publishDirect(*enclosure, StorageStorageEnclosure::ATTR_NAME_PORT,
                          printableText(box.sPhysicalPort, sizeof(box.sPhysicalPort)));
            enclosure->publishPrivateAttribute(Core::PrivateAttributePair(
                StorageStorageEnclosure::ATTR_NAME_BOX_INDEX, Common::Any(first)));
            if (box.bInquiryValid != 0) {
                const BOX_INQUIRY_DATA& inquiry = box.boxInquiryData;
                publishDirect(*enclosure, StorageStorageEnclosure::ATTR_NAME_PRODUCT_ID,
                              printableText(inquiry.sProductID, sizeof(inquiry.sProductID)));
                publishDirect(*enclosure, StorageStorageEnclosure::ATTR_NAME_VENDOR_ID,
                              printableText(inquiry.sVendorID, sizeof(inquiry.sVendorID)));
                publishDirect(*enclosure, Interface::StorageMod::SEP::ATTR_NAME_FIRMWARE_REVISION,
                              printableText(inquiry.sProductRevision, sizeof(inquiry.sProductRevision)));
            }
        }
        if (m_identify.dwYetMoreControllerFlags & YET_MORE_FLAGS_PATH_ENTRIES)
            publishPaths(*enclosure, box);
        for (auto known = m_existing.begin(); known != m_existing.end(); ++known)
            if (enclosure->isSameDevice(known->get())) {
                m_existing.erase(known);
                break;
            }
        m_device.publishDevice(device);
    }

    static void publishPaths(Core::Device& enclosure, const SENSE_BUS_PARAMETERS& box)
    {
        const char* ports[MULTI_DOMAIN_PATHS] = {box.sMultiPathPort1, box.sMultiPathPort2, box.sMultiPathPort3,
                                                 box.sMultiPathPort4, box.sMultiPathPort5, box.sMultiPathPort6,
                                                 box.sMultiPathPort7, box.sMultiPathPort8};
        const std::uint8_t boxes[MULTI_DOMAIN_PATHS] = {box.bMultiPathBox1, box.bMultiPathBox2, box.bMultiPathBox3,
                                                        box.bMultiPathBox4, box.bMultiPathBox5, box.bMultiPathBox6,
                                                        box.bMultiPathBox7, box.bMultiPathBox8};
        Common::list<Core::AttributeValue> paths;
        const std::uint8_t listed = box.bRedundantPathPresentMap | box.bRedundantPathFailureMap;
        for (unsigned i = 0; i < MULTI_DOMAIN_PATHS; ++i) {
            if (!bit(listed, i))
                continue;
            Common::map<Common::string, Core::AttributeValue> entry;
            entry[Common::string(StorageStorageEnclosure::ATTR_NAME_PORT)] =
                Core::AttributeValue(printableText(ports[i], 2));
            entry[Common::string(StorageStorageEnclosure::ATTR_NAME_BOX)] = Core::AttributeValue(decimal(boxes[i]));
            entry[Common::string(StorageStorageEnclosure::ATTR_NAME_MULTI_DOMAIN_STATUS)] =
                Core::AttributeValue(Common::Any(static_cast<const char*>(
                    bit(box.bRedundantPathFailureMap, i)
                        ? StorageStorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE
                        : StorageStorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_OK)));
            entry[Common::string(StorageStorageEnclosure::ATTR_NAME_IS_PATH_ACTIVE)] =
                Core::AttributeValue(Common::Any(static_cast<const char*>(
                    box.bActivePathNumber == i
                        ? StorageStorageEnclosure::ATTR_VALUE_IS_PATH_ACTIVE_TRUE
                        : StorageStorageEnclosure::ATTR_VALUE_IS_PATH_ACTIVE_FALSE)));
            paths.push_back(Core::AttributeValue(Common::Any(entry)));
        }
        Core::AttributePublisher::publishAttribute(
            enclosure, Core::AttributePair(StorageStorageEnclosure::ATTR_NAME_MULTI_DOMAIN_PATHS,
                                           Core::AttributeValue(Common::Any(paths))));
    }

    void secondSighting(const Common::string& identity, std::uint8_t first, std::uint8_t second, BoxStates states)
    {
        Schema::StorageEnclosure* enclosure = nullptr;
        const Common::list<Common::shared_ptr<Core::Device> > found = enclosuresBelow(m_device);
        for (auto it = found.begin(); it != found.end() && enclosure == nullptr; ++it) {
            auto* candidate = dynamic_cast<Schema::StorageEnclosure*>(it->get());
            if (candidate != nullptr && candidate->getIdentity() == identity)
                enclosure = candidate;
        }
        if (enclosure == nullptr)
            return;
        enclosure->addBoxPort(Schema::StorageEnclosure::BoxPort(first, second));
        if (enclosure->hasAttribute(StorageStorageEnclosure::ATTR_NAME_FAN_STATUS))
            states.fan = enclosure->getValueString(StorageStorageEnclosure::ATTR_NAME_FAN_STATUS);
        else
            publish(*enclosure, StorageStorageEnclosure::ATTR_NAME_FAN_STATUS, states.fan);
        if (hasText(*enclosure, StorageStorageEnclosure::ATTR_NAME_POWER_SUPPLY_STATUS,
                    StorageStorageEnclosure::ATTR_VALUE_POWER_SUPPLY_STATUS_NOT_REDUNDANT) ||
            !enclosure->hasAttribute(StorageStorageEnclosure::ATTR_NAME_POWER_SUPPLY_STATUS))
            publish(*enclosure, StorageStorageEnclosure::ATTR_NAME_POWER_SUPPLY_STATUS, states.power);
        else
            states.power = enclosure->getValueString(StorageStorageEnclosure::ATTR_NAME_POWER_SUPPLY_STATUS);
        if (enclosure->hasAttribute(StorageStorageEnclosure::ATTR_NAME_TEMPERATURE_STATUS))
            states.temperature = enclosure->getValueString(StorageStorageEnclosure::ATTR_NAME_TEMPERATURE_STATUS);
        else
            publish(*enclosure, StorageStorageEnclosure::ATTR_NAME_TEMPERATURE_STATUS, states.temperature);
        // Degraded is tested first for a box seen again.
        publish(*enclosure, QorlReturn::ATTR_NAME_STATUS,
                degraded(states)   ? StorageStorageEnclosure::ATTR_VALUE_STATUS_DEGRADED
                : critical(states) ? StorageStorageEnclosure::ATTR_VALUE_STATUS_CRITICAL
                                   : Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK);
        if (m_sas)
            enclosure->publishPrivateAttribute(Core::PrivateAttributePair(
                StorageStorageEnclosure::ATTR_NAME_BOX_INDEX, Common::Any(first)));
    }

    Core::Device& m_device;
    ConcreteBMICDevice& m_access;
    const IDENTIFY_CONTROLLER& m_identify;
    Common::list<Common::shared_ptr<Core::Device> >& m_existing;
    const bool m_sas;
    Common::shared_ptr<Core::Device> m_owner;
    Common::list<Common::string> m_identities;
};

Core::OperationReturn discoverEnclosures(Core::Device& device, ConcreteBMICDevice& access)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    Common::list<Common::shared_ptr<Core::Device> > existing = enclosuresBelow(device);
    SenseControllerCommand<IdentifyControllerTrait> identify;
    if (!sendCommandPublishStatus(identify, access, result)) {
        // A controller that does not answer identify has not lost its
        // enclosures: they stay, and the failure is reported.
        keepKnownChildren(device, StorageStorageEnclosure::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE);
        return result;
    }
    EnclosureWalk(device, access, *identify.payload(), existing).run();
    for (auto gone = existing.begin(); gone != existing.end(); ++gone)
        device.unpublishDevice(*gone);
    return result;
}

class DiscoverStorageEnclosureFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn answer;
        const bool storageSystem = hasText(*device, QorlDevice::ATTR_NAME_TYPE,
                                           Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM);
        bool localGranted = false;
        if (hasText(*device, StorageArrayController::ATTR_NAME_LOCATION,
                    StorageArrayController::ATTR_VALUE_LOCATION_LOCAL)) {
            answer = FilterControllerStatus().apply(device);
            localGranted = answer.isAvailable();
        }
        const bool adapter = hasText(*device, QorlDevice::ATTR_NAME_TYPE,
                                     Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA);
        if (answer.isAvailable() && !storageSystem && !localGranted && !adapter)
            answer.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        return answer;
    }
};

}  // namespace

DiscoverStorageEnclosure::DiscoverStorageEnclosure() : Core::DeviceOperation(ALL_DISCOVERY_PASSES) {}

DiscoverStorageEnclosure::~DiscoverStorageEnclosure() = default;

Core::OperationReturn DiscoverStorageEnclosure::visit(Schema::ArrayController& device)
{
    return discoverEnclosures(device, device);
}

Core::OperationReturn DiscoverStorageEnclosure::visit(Schema::StorageSystem& device)
{
    return discoverEnclosures(device, device);
}

Core::OperationReturn DiscoverStorageEnclosure::visit(Schema::HostBusAdapter& device)
{
    return discoverHostBusAdapterEnclosures(device, device.ConcreteSCSIDevice::handle());
}

Common::string DiscoverStorageEnclosure::getName() const
{
    return Common::string(StorageArrayController::OPERATION_DISCOVER_STORAGE_ENCLOSURES);
}

int DiscoverStorageEnclosure::getKind() const
{
    return DISCOVER_KIND;
}

Common::shared_ptr<Core::Filter> DiscoverStorageEnclosure::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new DiscoverStorageEnclosureFilter());
}

DiscoverDriveCage::DiscoverDriveCage() : Core::DeviceOperation(ALL_DISCOVERY_PASSES) {}

DiscoverDriveCage::~DiscoverDriveCage() = default;

Core::OperationReturn DiscoverDriveCage::visit(Schema::StorageEnclosure& enclosure)
{
    const Common::shared_ptr<Core::Device> parent = enclosure.getParent();
    const Common::shared_ptr<Core::Device> owner = parent ? findOwningController(parent) : parent;
    const bool sas = owner && FilterSASControllerFeatures().apply(owner).isAvailable();
    auto& ports = enclosure.getBoxPortList();
    for (auto pair = ports.begin(); pair != ports.end(); ++pair) {
        SenseControllerCommand<SenseBusParametersTrait> sense;
        sense.m_parameter = static_cast<std::uint32_t>(pair->first) | (static_cast<std::uint32_t>(pair->second) << 8);
        if (!sense.execute(enclosure))
            continue;
        const SENSE_BUS_PARAMETERS& box = *sense.payload();
        DriveMaps::BusDrives drives(enclosure);
        drives.readFrom(sense.m_payload);
        Common::shared_ptr<Core::Device> cage(new Schema::DriveCage(
            pair->first, pair->second, printableText(box.sPhysicalPort, sizeof(box.sPhysicalPort)), drives));
        const BOX_INQUIRY_DATA& inquiry = box.boxInquiryData;
        publish(*cage, StorageStorageEnclosure::ATTR_NAME_PRODUCT_ID,
                printableText(inquiry.sProductID, sizeof(inquiry.sProductID)));
        publish(*cage, StorageStorageEnclosure::ATTR_NAME_VENDOR_ID,
                printableText(inquiry.sVendorID, sizeof(inquiry.sVendorID)));
        publish(*cage, Interface::StorageMod::SEP::ATTR_NAME_FIRMWARE_REVISION,
                printableText(inquiry.sProductRevision, sizeof(inquiry.sProductRevision)));
        if (sas) {
            publish(*cage, StorageStorageEnclosure::ATTR_NAME_DRIVE_BAYS, decimal(box.bBayCount));
        } else {
            const char count = inquiry.sProductID[BAY_COUNT_POSITION];
            const auto bays = static_cast<std::uint8_t>(count >= '0' && count <= '9' ? count - '0' : count - 55);
            publish(*cage, StorageStorageEnclosure::ATTR_NAME_DRIVE_BAYS, decimal(bays));
            const char mark = inquiry.sProductID[DUPLEX_MARK_POSITION];
            const char half = inquiry.sProductID[DUPLEX_HALF_POSITION];
            if (mark == 'D' && half == 'B')
                publish(*cage, StorageStorageEnclosure::ATTR_NAME_DUPLEX_LOCATION,
                        StorageStorageEnclosure::ATTR_VALUE_DUPLEX_LOCATION_BOTTOM);
            else if (mark == 'D' && half == 'T')
                publish(*cage, StorageStorageEnclosure::ATTR_NAME_DUPLEX_LOCATION,
                        StorageStorageEnclosure::ATTR_VALUE_DUPLEX_LOCATION_TOP);
        }
        publish(*cage, QorlReturn::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK);
        enclosure.publishDevice(cage);
    }
    return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
}

Common::string DiscoverDriveCage::getName() const
{
    return Common::string(StorageStorageEnclosure::OPERATION_DISCOVER_DRIVE_CAGES);
}

int DiscoverDriveCage::getKind() const
{
    return DISCOVER_KIND;
}

}  // namespace Operations
