#include "discovery/devices/discover_hba_enclosure.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "commands/controller_iterators.h"
#include "commands/scsi_command.h"
#include "core/attributes.h"
#include "discovery/devices/discovery_support.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/sep.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "schema/sep.h"
#include "schema/storage_enclosure.h"

namespace Operations {

namespace {

constexpr std::uint8_t TYPE_END_DEVICE = 0x10;
constexpr std::uint8_t TYPE_EXPANDER = 0x20;
constexpr std::uint8_t TYPE_ENCLOSURE_SERVICES = 0x0D;
const std::string NO_ADDRESS(16, '0');
constexpr std::size_t KEY_PREFIX = 2;

constexpr unsigned SCSI_TIMEOUT = 15;
constexpr std::uint32_t HBA_ENCLOSURE_INQUIRY_LENGTH = 96;
constexpr std::size_t PRODUCT_ID = 16;
constexpr std::size_t PRODUCT_ID_LENGTH = 16;
constexpr std::size_t PRODUCT_REVISION = 32;
constexpr std::size_t PRODUCT_REVISION_LENGTH = 4;
constexpr std::size_t SERIAL_HEADER = 4;

std::string hex2(std::uint8_t value)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string hbaEnclosureDeviceText(const std::uint8_t* at, std::size_t length, bool trimRight, bool trimLeft)
{
    const Common::string printable = DiscoverySupport::printableText(reinterpret_cast<const char*>(at), length);
    std::string text(printable.c_str(), printable.length());
    while (trimRight && !text.empty() && isBlank(text.back()))
        text.pop_back();
    std::size_t first = 0;
    while (trimLeft && first < text.size() && isBlank(text[first]))
        ++first;
    return text.substr(first);
}

void hbaEnclosurePublishText(Core::Device& device, const char* name, const std::string& value)
{
    if (!value.empty())
        device.publishAttribute(
            Core::AttributePair(Common::string(name), Core::AttributeValue(Common::string(value.c_str()))));
}

class TopologyWalk {
public:
    explicit TopologyWalk(const std::vector<HbaTopologyRecord>& records)
    {
        for (const HbaTopologyRecord& record : records) {
            const std::string parentKey = hex2(record.portIdentifier) + record.attachedAddress;
            if (record.deviceType == TYPE_EXPANDER) {
                const std::string ownKey = hex2(record.phyIdentifier) + record.sasAddress;
                if (m_attached.find(ownKey) == m_attached.end()) {
                    m_attached[ownKey];
                    m_children[parentKey].push_back(ownKey);
                }
                m_attached[ownKey].push_back(&record);
            } else if ((record.deviceType == TYPE_END_DEVICE || record.deviceType == TYPE_ENCLOSURE_SERVICES) &&
                       record.attachedAddress != NO_ADDRESS) {
                m_attached[parentKey].push_back(&record);
            }
        }
    }

    std::vector<EnclosureServicesDevice> run()
    {
        for (const auto& [key, expanders] : m_children)
            if (key.size() > KEY_PREFIX && key.substr(KEY_PREFIX) == NO_ADDRESS)
                for (const std::string& expander : expanders)
                    walk(expander, 1);
        return m_found;
    }

private:
    void walk(const std::string& expander, unsigned depth)
    {
        // Records can make an expander its own descendant; each expander is
        // walked once, which also bounds the depth by the record count.
        if (!m_walked.insert(expander).second)
            return;
        const auto attached = m_attached.find(expander);
        if (attached != m_attached.end())
            for (const HbaTopologyRecord* record : attached->second)
                if (record->deviceType == TYPE_ENCLOSURE_SERVICES)
                    m_found.push_back(EnclosureServicesDevice{record->handle, depth});
        const auto children = m_children.find(expander);
        if (children != m_children.end()) {
            const std::vector<std::string> below = children->second;
            for (const std::string& child : below)
                walk(child, depth + 1);
        }
    }

    std::map<std::string, std::vector<const HbaTopologyRecord*>> m_attached;
    std::map<std::string, std::vector<std::string>> m_children;
    std::set<std::string> m_walked;
    std::vector<EnclosureServicesDevice> m_found;
};

void probe(Core::Device& adapter, void* adapterHandle, const CSMIDeviceIterator& records,
           const EnclosureServicesDevice& found)
{
    ConcretePassThruDevice::Target target;
    target.controllerHandle = adapterHandle;
    records.sasAddressValue(found.handle, target.address);
    Schema::SEP* processor = new Schema::SEP(target);
    const Common::shared_ptr<Core::Device> held(processor);
    SCSIDevice& access = static_cast<ConcretePassThruDevice&>(*processor);

    std::uint8_t inquiry[HBA_ENCLOSURE_INQUIRY_LENGTH] = {};
    SCSIIdentify identify(inquiry, HBA_ENCLOSURE_INQUIRY_LENGTH);
    identify.setBypassCacheLookup(true);
    if (!identify.execute(access))
        return;
    const std::string depth = std::to_string(found.depth);
    const std::string sasAddress = records.sasAddress(found.handle).c_str();
    const std::string firmware = hbaEnclosureDeviceText(inquiry + PRODUCT_REVISION, PRODUCT_REVISION_LENGTH, true, false);
    const std::string product = hbaEnclosureDeviceText(inquiry + PRODUCT_ID, PRODUCT_ID_LENGTH, false, false);
    hbaEnclosurePublishText(*processor, Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX, depth);
    hbaEnclosurePublishText(*processor, Interface::StorageMod::StorageEnclosure::ATTR_NAME_PORT,
                            std::to_string(records.phyIdentifier(found.handle)));
    hbaEnclosurePublishText(*processor, Interface::StorageMod::Expander::ATTR_NAME_WWID, sasAddress);
    hbaEnclosurePublishText(*processor, Interface::StorageMod::SEP::ATTR_NAME_FIRMWARE_REVISION, firmware);
    hbaEnclosurePublishText(*processor, Interface::StorageMod::StorageEnclosure::ATTR_NAME_PRODUCT_ID, product);

    std::string serial;
    std::uint8_t page[VPDPage80::LENGTH] = {};
    VPDPage80 serialNumber(page);
    serialNumber.setBypassCacheLookup(true);
    serialNumber.setTimeout(SCSI_TIMEOUT);
    if (serialNumber.execute(access)) {
        // The page's own count, held to the bytes the buffer received.
        const std::size_t length = std::min<std::size_t>(page[3], VPDPage80::LENGTH - SERIAL_HEADER);
        serial = hbaEnclosureDeviceText(page + SERIAL_HEADER, length, true, true);
    }

    Schema::StorageEnclosure* enclosure =
        new Schema::StorageEnclosure(static_cast<unsigned char>(found.depth), Common::string(serial.c_str()),
                                     Common::string(sasAddress.c_str()), 0);
    const Common::shared_ptr<Core::Device> box(enclosure);
    enclosure->m_enclosureProcessor = held;
    hbaEnclosurePublishText(*enclosure, Interface::StorageMod::SEP::ATTR_NAME_FIRMWARE_REVISION, firmware);
    hbaEnclosurePublishText(*enclosure, Interface::StorageMod::StorageEnclosure::ATTR_NAME_PRODUCT_ID, product);
    adapter.publishDevice(box);
}

}  // namespace

std::vector<EnclosureServicesDevice> enclosureServicesDevices(const std::vector<HbaTopologyRecord>& records)
{
    return TopologyWalk(records).run();
}

Core::OperationReturn discoverHostBusAdapterEnclosures(Core::Device& adapter, void* adapterHandle)
{
    const CSMIDeviceIterator devices(adapterHandle);
    std::vector<HbaTopologyRecord> records;
    for (auto handle = devices.begin(); handle != devices.end(); ++handle) {
        HbaTopologyRecord record;
        record.handle = *handle;
        record.deviceType = devices.deviceType(*handle);
        record.phyIdentifier = devices.phyIdentifier(*handle);
        record.portIdentifier = devices.portIdentifier(*handle);
        record.sasAddress = devices.sasAddress(*handle).c_str();
        record.attachedAddress = devices.attachedSASAddress(*handle).c_str();
        records.push_back(record);
    }
    for (const EnclosureServicesDevice& found : enclosureServicesDevices(records))
        probe(adapter, adapterHandle, devices, found);
    return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
}

}  // namespace Operations
